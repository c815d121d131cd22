// The sub-palette search. It minimises
//
//   E = sum over searched tiles t, entries e of t: w(e) min over colours c of s(t) |x(e) - c|^2
//
// (x the entry's colour in Oklab, w its pixels times the tile's repeats, s(t) the tile's
// sub-palette), choosing the sub-palettes' colours among the 32,768 words and every tile's
// sub-palette together. The alternation that everyone starts from (each tile to its best
// sub-palette; each sub-palette refitted to its tiles' pixels) stalls in the first local
// minimum it meets; the search leaves such minima by larger moves and keeps a move only when E
// falls, so that it ends in the lowest state it has reached:
//
// - Refitting is Lloyd's method with the colours free to lie between words, each snapped to
//   its nearest word at the end (the best word for the pixels it serves: their cost is their
//   spread plus their weight times the word's squared distance to their mean). Steps snapped
//   to words stall wherever a mean moves by less than half a word, which in Oklab is most of
//   the time.
// - The alternation takes every refit, whether or not it lowers its own sub-palette's cost,
//   for a few rounds past the lowest E it has seen, then goes back to that state.
// - Jumps within a sub-palette: the colour whose removal costs least moves to the worst-served
//   pixel, and Lloyd's steps follow (k-means' local search by swaps).
// - A better start than colour groups: the tiles merged into P groups, the most alike first,
//   by what one sub-palette serving both costs beyond two (tile_grouping.hpp), each group's
//   sub-palette refitted, then alternated. With one sub-palette, k-means++ seeds (from a
//   fixed-seed generator), Lloyd's steps and many jumps.
// - Split and merge: the sub-palette whose tiles lose least by going to their next best
//   sub-palette is emptied and re-made by splitting the costliest one in two (its worse-served
//   half of tiles seeding the new one, the two alternated over its tiles); kept if E falls.
// - Iterated local search with what the budget leaves: each sub-palette in turn re-seeded from
//   its own tiles by k-means++ or jumped, the whole then alternated; kept if E falls.
// - A polish with a quarter of the budget kept back for it (and whatever the rest leaves): a
//   descent over words (word_descent.hpp), each colour moved to the word around it that its
//   tiles' pixels, each to its nearest colour, cost least with, and the tiles assigned again,
//   until no colour moves. The colours the refits leave are the words nearest to their pixels'
//   means, which is the best word only while the pixels stay with the colour; the descent
//   takes the pixels that a move gains or loses into account. Snapping to words is dear (the
//   same tiles' colours left between words would cost 4 to 12% less), and the polish wins
//   back more of it for its work than the alternation's last rounds win. It comes last, since
//   a refit would undo it; with more than 15 colours a sub-palette (8 bpp) it is skipped and
//   the budget is the rest's.
//
// The distances run a colour at a time over many entries in 16-bit lanes: a sub-palette's
// tiles' entries lie in one line for Lloyd's passes, and a tile's cost under a sub-palette other
// than its own stops once it passes its own (kept as what it costs at least, and finished only
// where that could still win). Each step spends from the budget one unit per distance of an
// entry to a colour, and the search stops where the budget runs out, with the best state it has
// reached, so the result depends on the input and the budget alone. Ties go to the lower
// sub-palette, the lower colour.
#include "palette_search.hpp"

#include "split_mix.hpp"
#include "tile_grouping.hpp"
#include "word_descent.hpp"

#include <algorithm>
#include <limits>

namespace snes_color::reduction {

namespace {

using search::Budget;

constexpr std::uint64_t no_cost = std::numeric_limits<std::uint64_t>::max();
// A cached cost that stopped where it passed the best: what the tile costs there at least.
constexpr std::uint64_t at_least_mark = std::uint64_t{1} << 63u;
// The entries a cost that may stop is summed over between looks at its bound.
constexpr std::size_t bound_chunk = 32;
// The entries of a sub-palette's line that one pass of Lloyd's method takes at a time.
constexpr std::size_t gather_piece = 256;
// The polish is kept a quarter of the budget, and descends a sub-palette at most this many steps
// before the tiles are assigned again.
constexpr std::uint64_t polish_share = 4;
constexpr unsigned polish_steps = 4;

// The seeds of k-means++ from a fixed start, so that every run draws the same.
class Random : public search::SplitMix {
public:
  constexpr Random() noexcept : SplitMix(0x5EED0F5A1E77E5u) {}
};

// The nearest integer to sum / weight, weight not 0.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a sum, then its weight.
std::int32_t rounded_mean(std::int64_t sum, std::uint64_t weight) noexcept {
  const auto w = static_cast<std::int64_t>(weight);
  const std::int64_t half = w / 2;
  return static_cast<std::int32_t>(sum >= 0 ? (sum + half) / w : -((-sum + half) / w));
}

struct ColourSums {
  std::int64_t l = 0;
  std::int64_t a = 0;
  std::int64_t b = 0;
  std::uint64_t weight = 0;
  std::uint64_t removal = 0; // what the pixels nearest to it would lose without it
};

class Search {
public:
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): colours, then sub-palettes.
  Search(const TileColours &tiles, const WordPoints &words, std::size_t colours,
         std::size_t palettes, Budget &budget) noexcept
      : tiles_(tiles), words_(words), most_(palettes), budget_(&budget),
        colours_(static_cast<std::uint32_t>(colours)) {}

  bool allocate() noexcept {
    const std::size_t count = tiles_.tiles;
    return owner_.allocate(count) && cost_.allocate(count) && second_.allocate(count) &&
           second_owner_.allocate(count) && members_.allocate(count) &&
           saved_costs_.allocate(count * max_sub_palettes) &&
           best_costs_.allocate(count * max_sub_palettes) &&
           seed_distance_.allocate(tiles_.entries) && costs_.allocate(count * max_sub_palettes) &&
           line_l_.allocate(tiles_.entries) && line_a_.allocate(tiles_.entries) &&
           line_b_.allocate(tiles_.entries) && line_weight_.allocate(tiles_.entries);
  }

  bool run(PaletteChoice &choice) noexcept {
    // The polish's share is kept back from the rest of the search, which leaves it what it
    // does not spend.
    Budget &whole = *budget_;
    const std::uint64_t kept = colours_ <= most_descended_colours ? whole.left() / polish_share : 0;
    Budget before_polish(whole.left() - kept);
    budget_ = &before_polish;
    const bool started = start();
    if (started) {
      improve();
    }
    whole.spend(before_polish.spent());
    budget_ = &whole;
    if (!started) {
      return false;
    }
    polish();
    choice.count = count_;
    std::copy(palettes_, palettes_ + count_, choice.palettes);
    choice.cost = total_;
    return true;
  }

private:
  struct Saved {
    SubPalette palettes[max_sub_palettes];
    std::size_t count = 0;
    std::uint64_t total = 0;
  };

  // Tile `tile`'s cost under `palette`, or, where it passes `bound`, the cost up to there.
  std::uint64_t bounded_cost(std::size_t tile, const SubPalette &palette,
                             std::uint64_t bound) noexcept {
    const std::size_t first = tiles_.first[tile];
    const std::size_t count = tiles_.first[tile + 1] - first;
    std::int32_t best[bound_chunk];
    std::uint64_t cost = 0;
    for (std::size_t from = first; from < first + count; from += bound_chunk) {
      const std::size_t piece = std::min(bound_chunk, first + count - from);
      budget_->spend(piece * std::uint64_t{palette.size});
      nearest_distances(palette, tiles_.l.data() + from, tiles_.a.data() + from,
                        tiles_.b.data() + from, piece, best);
      for (std::size_t e = 0; e < piece; ++e) {
        cost += std::uint64_t{tiles_.weight[from + e]} * static_cast<std::uint32_t>(best[e]);
      }
      // cppcheck-suppress unsignedLessThanZero ; the cost has grown by the piece's distances
      if (cost > bound) {
        break;
      }
    }
    return cost;
  }

  std::uint64_t cost_of(std::size_t tile, const SubPalette &palette) noexcept {
    budget_->spend((tiles_.first[tile + 1] - tiles_.first[tile]) * std::uint64_t{palette.size});
    return tile_cost(tiles_, tile, palette);
  }

  Point entry_point(std::size_t entry) const noexcept {
    return Point{tiles_.l[entry], tiles_.a[entry], tiles_.b[entry]};
  }

  // Lists the tiles of each sub-palette apart: members_[member_start_[p] ...].
  void list_members() noexcept {
    std::fill(member_start_, member_start_ + max_sub_palettes + 1, std::size_t{0});
    for (std::size_t tile = 0; tile < tiles_.tiles; ++tile) {
      ++member_start_[owner_[tile] + 1u];
    }
    for (std::size_t p = 0; p < max_sub_palettes; ++p) {
      member_start_[p + 1] += member_start_[p];
    }
    std::size_t next[max_sub_palettes] = {};
    std::copy(member_start_, member_start_ + max_sub_palettes, next);
    for (std::size_t tile = 0; tile < tiles_.tiles; ++tile) {
      members_[next[owner_[tile]]++] = static_cast<std::uint32_t>(tile);
    }
    // Their entries in the same order, in one line for each sub-palette.
    std::size_t at = 0;
    for (std::size_t p = 0; p < max_sub_palettes; ++p) {
      entry_start_[p] = at;
      for (std::size_t m = member_start_[p]; m < member_start_[p + 1]; ++m) {
        const std::size_t tile = members_[m];
        const std::size_t first = tiles_.first[tile];
        const std::size_t count = tiles_.first[tile + 1] - first;
        std::copy_n(tiles_.l.data() + first, count, line_l_.data() + at);
        std::copy_n(tiles_.a.data() + first, count, line_a_.data() + at);
        std::copy_n(tiles_.b.data() + first, count, line_b_.data() + at);
        std::copy_n(tiles_.weight.data() + first, count, line_weight_.data() + at);
        at += count;
      }
    }
    entry_start_[max_sub_palettes] = at;
  }

  // The point of the entry at `at` of the sub-palettes' lines.
  Point line_point(std::size_t at) const noexcept {
    return Point{line_l_[at], line_a_[at], line_b_[at]};
  }

  // One pass of Lloyd's method over the tiles of sub-palette p with the colours of `palette`
  // (its own, or points between words): the pixels' cost, and per colour the sums of its
  // pixels; `worst` the place in p's line of the entry that its colour serves worst (or
  // tiles_.entries). With `Removal`, what each colour's pixels would lose without it too.
  template <bool Removal>
  std::uint64_t gather(std::size_t p, const SubPalette &palette, ColourSums *sums,
                       std::size_t &worst) noexcept {
    std::fill(sums, sums + palette.size, ColourSums{});
    std::uint64_t cost = 0;
    std::uint64_t worst_cost = 0;
    worst = tiles_.entries;
    std::int32_t best[gather_piece];
    std::int32_t next[gather_piece];
    std::int32_t chosen[gather_piece];
    std::int32_t runner[gather_piece];
    const std::size_t end = entry_start_[p + 1];
    budget_->spend((end - entry_start_[p]) * std::uint64_t{palette.size});
    for (std::size_t from = entry_start_[p]; from < end; from += gather_piece) {
      const std::size_t count = std::min(gather_piece, end - from);
      nearest_colours<Removal>(palette, line_l_.data() + from, line_a_.data() + from,
                               line_b_.data() + from, count, best, chosen, next, runner);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = from + i;
        const std::uint64_t w = line_weight_[e];
        ColourSums &sum = sums[chosen[i]];
        sum.l += static_cast<std::int64_t>(w) * line_l_[e];
        sum.a += static_cast<std::int64_t>(w) * line_a_[e];
        sum.b += static_cast<std::int64_t>(w) * line_b_[e];
        sum.weight += w;
        if constexpr (Removal) {
          if (next[i] != std::numeric_limits<std::int32_t>::max()) {
            sum.removal += w * static_cast<std::uint64_t>(next[i] - best[i]);
          } else {
            sum.removal = no_cost;
          }
        }
        const std::uint64_t served = w * static_cast<std::uint32_t>(best[i]);
        cost += served;
        if (served > worst_cost) {
          worst_cost = served;
          worst = e;
        }
      }
    }
    return cost;
  }

  // Moves each colour of `centres` to the mean of its pixels in sums_, an empty one (the first
  // only) to the entry `worst`. Returns whether any moved.
  bool move_to_means(SubPalette &centres, std::size_t worst) const noexcept {
    bool moved = false;
    bool reseeded = false;
    for (std::uint32_t c = 0; c < centres.size; ++c) {
      const ColourSums &sum = sums_[c];
      Point at = centres.point(c);
      if (sum.weight != 0) {
        at = Point{rounded_mean(sum.l, sum.weight), rounded_mean(sum.a, sum.weight),
                   rounded_mean(sum.b, sum.weight)};
      } else if (!reseeded && worst != tiles_.entries) {
        at = line_point(worst);
        reseeded = true;
      }
      if (at != centres.point(c)) {
        centres.set(c, 0, at);
        moved = true;
      }
    }
    return moved;
  }

  // Lloyd's steps on `centres` over sub-palette p's tiles, from the sums of the pass just made
  // (whose worst-served entry is `worst`), at most `rounds` of them.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a sub-palette, its centres, a count.
  void lloyd_steps(std::size_t p, SubPalette &centres, unsigned rounds,
                   std::size_t worst) noexcept {
    for (unsigned round = 0; round < rounds && move_to_means(centres, worst); ++round) {
      if (round + 1 == rounds || budget_->exhausted()) {
        break;
      }
      gather<false>(p, centres, sums_, worst);
    }
  }

  // `centres` with each colour snapped to its nearest word.
  SubPalette snapped_to_words(const SubPalette &centres) const noexcept {
    SubPalette snapped = centres;
    for (std::uint32_t c = 0; c < snapped.size; ++c) {
      const SnesColor word = nearest_word(words_, centres.point(c));
      snapped.set(c, word, words_[word]);
    }
    return snapped;
  }

  // Lloyd's method on sub-palette p over its listed tiles, from its colours, with the colours
  // free to lie between words (a step snapped to words stalls wherever the means move by less
  // than half a word), then each snapped to its nearest word; kept when that costs less than
  // the palette did. Returns the palette's cost.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a sub-palette, then a count.
  std::uint64_t refit(std::size_t p, unsigned rounds) noexcept {
    const SubPalette &palette = palettes_[p];
    std::size_t worst = 0;
    const std::uint64_t cost = gather<false>(p, palette, sums_, worst);
    SubPalette centres = palette;
    lloyd_steps(p, centres, rounds, worst);
    const SubPalette snapped = snapped_to_words(centres);
    if (std::equal(snapped.words, snapped.words + snapped.size, palette.words)) {
      return cost;
    }
    const std::uint64_t moved = gather<false>(p, snapped, sums_, worst);
    if (moved >= cost) {
      return cost;
    }
    palettes_[p] = snapped;
    return moved;
  }

  // Lloyd's steps on sub-palette p as refit() makes them, taken whatever they cost: the
  // alternation's rounds go on from where the colours were snapped to.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a sub-palette, then a count.
  void drift(std::size_t p, unsigned rounds) noexcept {
    SubPalette centres = palettes_[p];
    std::size_t worst = 0;
    gather<false>(p, centres, sums_, worst);
    lloyd_steps(p, centres, rounds, worst);
    palettes_[p] = snapped_to_words(centres);
  }

  // Jumps: the colour that costs least to lose goes to the worst-served pixel, and Lloyd's
  // steps follow; kept while the cost falls.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a sub-palette, its cost, a count.
  std::uint64_t jump(std::size_t p, std::uint64_t cost, unsigned tries) noexcept {
    SubPalette &palette = palettes_[p];
    for (unsigned attempt = 0; attempt < tries && !budget_->exhausted(); ++attempt) {
      std::size_t worst = 0;
      gather<true>(p, palette, sums_, worst);
      if (worst == tiles_.entries || palette.size < 2) {
        break;
      }
      std::uint32_t cheapest = 0;
      for (std::uint32_t c = 1; c < palette.size; ++c) {
        if (sums_[c].removal < sums_[cheapest].removal) {
          cheapest = c;
        }
      }
      const SubPalette saved = palette;
      const SnesColor word = nearest_word(words_, line_point(worst));
      palette.set(cheapest, word, words_[word]);
      const std::uint64_t moved = refit(p, 6);
      if (moved >= cost) {
        palette = saved;
        break;
      }
      cost = moved;
    }
    return cost;
  }

  // At most `steps` steps of the descent over words on sub-palette p, over its tiles' pixels,
  // from what its tiles cost as assigned; returns whether its colours moved.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a sub-palette, then a count.
  bool descend(std::size_t p, unsigned steps) noexcept {
    const std::size_t first = entry_start_[p];
    const EntryLine line{line_l_.data() + first, line_a_.data() + first, line_b_.data() + first,
                         line_weight_.data() + first, entry_start_[p + 1] - first};
    std::uint64_t cost = palette_cost(p);
    bool moved = false;
    for (unsigned step = 0; step < steps && !budget_->exhausted() &&
                            descend_words(line, words_, palettes_[p], cost, *budget_);
         ++step) {
      moved = true;
    }
    return moved;
  }

  // k-means++ seeds for sub-palette p from its listed tiles' entries.
  // The entry at `pick` along the entries of sub-palette p's tiles, each as long as its weight
  // (`first`) or its weight times its squared distance to the seeds so far.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a sub-palette, then a length.
  std::size_t entry_at(std::size_t p, std::uint64_t pick, bool first) const noexcept {
    for (std::size_t m = member_start_[p]; m < member_start_[p + 1]; ++m) {
      const std::size_t tile = members_[m];
      for (std::size_t e = tiles_.first[tile]; e < tiles_.first[tile + 1]; ++e) {
        const std::uint64_t length =
            tiles_.weight[e] * (first ? std::uint64_t{1} : std::uint64_t{seed_distance_[e]});
        if (pick < length) {
          return e;
        }
        pick -= length;
      }
    }
    return tiles_.entries;
  }

  // Brings each entry's squared distance to the seeds so far down to colour c's; returns the
  // sum of weight times distance, or with `first` of the weights alone.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a sub-palette, then a colour.
  std::uint64_t note_seed(std::size_t p, std::uint32_t c, bool first) noexcept {
    const SubPalette &palette = palettes_[p];
    std::uint64_t total = 0;
    for (std::size_t m = member_start_[p]; m < member_start_[p + 1]; ++m) {
      const std::size_t tile = members_[m];
      budget_->spend(tiles_.first[tile + 1] - tiles_.first[tile]);
      for (std::size_t e = tiles_.first[tile]; e < tiles_.first[tile + 1]; ++e) {
        if (first) {
          seed_distance_[e] = std::numeric_limits<std::uint32_t>::max();
          total += tiles_.weight[e];
          continue;
        }
        const auto gap = static_cast<std::uint32_t>(distance(palette.point(c), entry_point(e)));
        seed_distance_[e] = std::min(seed_distance_[e], gap);
        total += tiles_.weight[e] * std::uint64_t{seed_distance_[e]};
      }
    }
    return total;
  }

  // k-means++ seeds for sub-palette p from its listed tiles' entries; where every pixel has its
  // colour, the rest repeat the first.
  void seed(std::size_t p) noexcept {
    SubPalette &palette = palettes_[p];
    palette.size = colours_;
    std::uint64_t total = note_seed(p, 0, true);
    for (std::uint32_t c = 0; c < colours_; ++c) {
      if (total == 0) {
        const SnesColor word = c == 0 ? SnesColor{0} : palette.words[0];
        palette.set(c, word, words_[word]);
        continue;
      }
      const std::size_t chosen = entry_at(p, random_.below(total), c == 0);
      const SnesColor word = nearest_word(words_, entry_point(chosen));
      palette.set(c, word, words_[word]);
      total = note_seed(p, c, false);
    }
  }

  // Tile `tile` to its best sub-palette, the next best noted; the costs under the sub-palettes
  // `changed` computed again, the others kept. Returns the best cost.
  std::uint64_t assign_tile(std::size_t tile, const bool *changed) noexcept {
    std::uint64_t best = no_cost;
    std::uint64_t next = no_cost;
    std::uint8_t chosen = 0;
    std::uint8_t runner = 0;
    std::uint64_t *const costs = costs_.data() + tile * max_sub_palettes;
    // The tile's own sub-palette first, so that the others' costs can stop where they pass
    // it; a cost that stopped is kept, marked, as what it is at least.
    const std::size_t own = owner_[tile] < count_ ? owner_[tile] : 0;
    for (std::size_t at = 0; at < count_; ++at) {
      const std::size_t p = at == 0 ? own : (at <= own ? at - 1 : at);
      const bool at_least = (costs[p] & at_least_mark) != 0;
      if (changed[p] || (at_least && (costs[p] & ~at_least_mark) <= best)) {
        const std::uint64_t cost = bounded_cost(tile, palettes_[p], best);
        costs[p] = cost > best ? cost | at_least_mark : cost;
      }
      const std::uint64_t cost = costs[p] & ~at_least_mark;
      if (cost < best || (cost == best && p < chosen)) {
        next = best;
        runner = chosen;
        best = cost;
        chosen = static_cast<std::uint8_t>(p);
      } else if (cost < next || (cost == next && p < runner)) {
        next = cost;
        runner = static_cast<std::uint8_t>(p);
      }
    }
    owner_[tile] = chosen;
    cost_[tile] = best;
    second_[tile] = next;
    second_owner_[tile] = runner;
    return best;
  }

  // Every tile to its best sub-palette; the cost of the next best noted. Returns E. The costs
  // under a sub-palette whose colours have not changed since they were last computed are kept.
  std::uint64_t assign() noexcept {
    bool changed[max_sub_palettes] = {};
    for (std::size_t p = 0; p < count_; ++p) {
      changed[p] = !known_[p] || known_palettes_[p].size != palettes_[p].size ||
                   !std::equal(palettes_[p].words, palettes_[p].words + palettes_[p].size,
                               known_palettes_[p].words);
      known_[p] = true;
      known_palettes_[p].size = palettes_[p].size;
      std::copy(palettes_[p].words, palettes_[p].words + palettes_[p].size,
                known_palettes_[p].words);
    }
    std::uint64_t total = 0;
    for (std::size_t tile = 0; tile < tiles_.tiles; ++tile) {
      total += assign_tile(tile, changed);
    }
    list_members();
    return total;
  }

  // Alternates assigning and refitting, each refit taken whether or not it lowers its own
  // sub-palette's cost (the colours keep moving where a refit held to falls would stall), until
  // E has not reached a new low for a few rounds; then back to the lowest state seen. Returns E.
  std::uint64_t alternate(unsigned rounds) noexcept {
    total_ = assign();
    save(best_, best_costs_);
    unsigned stale = 0;
    for (unsigned round = 0; round < rounds && !budget_->exhausted(); ++round) {
      for (std::size_t p = 0; p < count_; ++p) {
        drift(p, 8);
      }
      total_ = assign();
      if (total_ < best_.total) {
        save(best_, best_costs_);
        stale = 0;
      } else if (++stale >= 2) {
        break;
      }
    }
    if (total_ != best_.total) {
      restore(best_, best_costs_);
    }
    return total_;
  }

  std::uint64_t palette_cost(std::size_t p) const noexcept {
    std::uint64_t cost = 0;
    for (std::size_t m = member_start_[p]; m < member_start_[p + 1]; ++m) {
      cost += cost_[members_[m]];
    }
    return cost;
  }

  // The costliest sub-palette with tiles of some cost, or count_ when none.
  std::size_t costliest(std::size_t except) const noexcept {
    std::size_t chosen = count_;
    std::uint64_t most = 0;
    for (std::size_t p = 0; p < count_; ++p) {
      const std::uint64_t cost = palette_cost(p);
      if (p != except && cost > most && member_start_[p + 1] - member_start_[p] > 1) {
        most = cost;
        chosen = p;
      }
    }
    return chosen;
  }

  // Splits sub-palette p's tiles with sub-palette q: the worse-served half of them (by cost a
  // pixel) seed q, then the two are alternated over p's tiles.
  void split(std::size_t p, std::size_t q) noexcept {
    const std::size_t begin = member_start_[p];
    const std::size_t end = member_start_[p + 1];
    std::uint32_t *const list = members_.data();
    const auto per_pixel = [&](std::uint32_t tile) {
      std::uint64_t pixels = 0;
      for (std::size_t e = tiles_.first[tile]; e < tiles_.first[tile + 1]; ++e) {
        pixels += tiles_.weight[e];
      }
      return pixels == 0 ? 0u : cost_[tile] / pixels;
    };
    // Worse-served first; ties by tile.
    std::sort(list + begin, list + end, [&](std::uint32_t x, std::uint32_t y) {
      const std::uint64_t cx = per_pixel(x);
      const std::uint64_t cy = per_pixel(y);
      return cx != cy ? cx > cy : x < y;
    });
    const std::size_t half = begin + (end - begin + 1) / 2;
    for (std::size_t m = begin; m < half; ++m) {
      owner_[list[m]] = static_cast<std::uint8_t>(q);
    }
    list_members();
    seed(q);
    refit(q, 8);
    for (unsigned round = 0; round < 4 && !budget_->exhausted(); ++round) {
      for (std::size_t tile = 0; tile < tiles_.tiles; ++tile) {
        if (owner_[tile] == p || owner_[tile] == q) {
          const std::uint64_t in_p = cost_of(tile, palettes_[p]);
          const std::uint64_t in_q = cost_of(tile, palettes_[q]);
          owner_[tile] = static_cast<std::uint8_t>(in_q < in_p ? q : p);
          cost_[tile] = std::min(in_p, in_q);
        }
      }
      list_members();
      refit(p, 4);
      refit(q, 4);
    }
  }

  bool start() noexcept {
    if (most_ > 1) {
      if (!group_tiles(tiles_, words_, colours_, most_, *budget_, owner_.data(), palettes_,
                       count_)) {
        return false;
      }
      list_members();
      for (std::size_t p = 0; p < count_ && !budget_->exhausted(); ++p) {
        refit(p, 4);
      }
      total_ = alternate(8);
      return true;
    }
    count_ = 1;
    std::fill(owner_.data(), owner_.data() + tiles_.tiles, std::uint8_t{0});
    list_members();
    seed(0);
    jump(0, refit(0, 20), 24);
    total_ = assign();
    total_ = alternate(8);
    return true;
  }

  // The state before a move, and the costs that were known then, so that undoing it costs
  // no distances.
  void save(Saved &saved, HeapArray<std::uint64_t> &costs) noexcept {
    assign();
    std::copy(palettes_, palettes_ + count_, saved.palettes);
    saved.count = count_;
    saved.total = total_;
    std::copy(costs_.data(), costs_.data() + costs_.size(), costs.data());
  }
  void restore(const Saved &saved, const HeapArray<std::uint64_t> &costs) noexcept {
    std::copy(saved.palettes, saved.palettes + saved.count, palettes_);
    count_ = saved.count;
    total_ = saved.total;
    std::copy(costs.data(), costs.data() + costs_.size(), costs_.data());
    for (std::size_t p = 0; p < count_; ++p) {
      known_[p] = true;
      known_palettes_[p].size = palettes_[p].size;
      std::copy(palettes_[p].words, palettes_[p].words + palettes_[p].size,
                known_palettes_[p].words);
    }
    assign();
  }

  // What emptying sub-palette q costs: each of its tiles to its next best.
  std::uint64_t removal_cost(std::size_t q) const noexcept {
    std::uint64_t loss = 0;
    for (std::size_t m = member_start_[q]; m < member_start_[q + 1]; ++m) {
      const std::uint32_t tile = members_[m];
      loss += second_[tile] == no_cost ? no_cost / max_sub_palettes : second_[tile] - cost_[tile];
    }
    return loss;
  }

  // Iterated local search with the budget left: a sub-palette at a time, in turn, re-seeded
  // from its tiles by k-means++ (from the fixed-seed generator) or jumped, then alternated with
  // the others; kept where E falls. Ends where the budget runs out or a round of every
  // sub-palette twice over finds nothing.
  void explore() noexcept {
    Saved saved;
    unsigned failures = 0;
    for (unsigned attempt = 0; !budget_->exhausted() && failures < 2 * count_; ++attempt) {
      const std::size_t p = attempt % count_;
      save(saved, saved_costs_);
      if (member_start_[p + 1] == member_start_[p]) {
        ++failures;
        continue;
      }
      if (attempt / count_ % 2 == 0) {
        seed(p);
        drift(p, 8);
      } else {
        jump(p, refit(p, 4), 2);
      }
      const std::uint64_t total = alternate(6);
      if (total < saved.total) {
        failures = 0;
      } else {
        restore(saved, saved_costs_);
        ++failures;
      }
    }
  }

  void improve() noexcept {
    if (count_ < 2) {
      explore();
      return;
    }
    Saved saved;
    unsigned failures = 0;
    while (!budget_->exhausted() && failures < count_) {
      // The sub-palettes in order of what emptying them costs; the failures-th is tried.
      std::size_t order[max_sub_palettes] = {};
      std::uint64_t loss[max_sub_palettes] = {};
      for (std::size_t p = 0; p < count_; ++p) {
        order[p] = p;
        loss[p] = removal_cost(p);
      }
      std::sort(order, order + count_, [&](std::size_t x, std::size_t y) {
        return loss[x] != loss[y] ? loss[x] < loss[y] : x < y;
      });
      const std::size_t q = order[failures];
      save(saved, saved_costs_);
      for (std::size_t tile = 0; tile < tiles_.tiles; ++tile) {
        if (owner_[tile] == q) {
          owner_[tile] = second_owner_[tile];
          cost_[tile] = second_[tile];
        }
      }
      list_members();
      const std::size_t p = costliest(q);
      if (p == count_) {
        restore(saved, saved_costs_);
        break;
      }
      split(p, q);
      const std::uint64_t total = alternate(6);
      if (total < saved.total) {
        total_ = total;
        failures = 0;
      } else {
        restore(saved, saved_costs_);
        ++failures;
      }
    }
    for (std::size_t p = 0; p < count_ && !budget_->exhausted(); ++p) {
      jump(p, refit(p, 4), 4);
    }
    total_ = alternate(4);
    explore();
  }

  // The polish, with the budget kept for it: every sub-palette's colours moved to words around
  // them while that lowers what its tiles cost, then the tiles assigned again, until no colour
  // moves. Last, since a refit, which takes its colours to the words nearest to their means,
  // would undo it.
  void polish() noexcept {
    total_ = assign();
    for (bool moved = true; moved && !budget_->exhausted();) {
      moved = false;
      for (std::size_t p = 0; p < count_; ++p) {
        moved = descend(p, polish_steps) || moved;
      }
      total_ = assign();
    }
  }

  SubPalette palettes_[max_sub_palettes];
  // The lowest state the alternation has seen.
  Saved best_;
  const TileColours &tiles_;
  const WordPoints &words_;
  std::size_t most_;
  Budget *budget_;
  Random random_;
  std::size_t count_ = 0;
  std::uint64_t total_ = 0;
  HeapArray<std::uint8_t> owner_;
  HeapArray<std::uint64_t> cost_;
  HeapArray<std::uint64_t> second_;
  HeapArray<std::uint8_t> second_owner_;
  HeapArray<std::uint32_t> members_;
  // The entries of each sub-palette's tiles in one line (entry_start_[p] ...), so that a pass
  // over them runs in long stretches whatever the tiles' sizes.
  HeapArray<std::int16_t> line_l_;
  HeapArray<std::int16_t> line_a_;
  HeapArray<std::int16_t> line_b_;
  HeapArray<std::uint32_t> line_weight_;
  HeapArray<std::uint64_t> saved_costs_;
  HeapArray<std::uint64_t> best_costs_;
  HeapArray<std::uint32_t> seed_distance_;
  // Each tile's cost under each sub-palette as it was when last computed.
  HeapArray<std::uint64_t> costs_;
  std::size_t member_start_[max_sub_palettes + 1] = {};
  std::size_t entry_start_[max_sub_palettes + 1] = {};
  ColourSums sums_[max_colours] = {};
  std::uint32_t colours_;
  struct KnownWords {
    std::uint32_t size = 0;
    SnesColor words[max_colours] = {};
  } known_palettes_[max_sub_palettes];
  bool known_[max_sub_palettes] = {};
};

} // namespace

std::uint64_t tile_cost(const TileColours &tiles, std::size_t tile,
                        const SubPalette &palette) noexcept {
  const std::size_t first = tiles.first[tile];
  const std::size_t count = tiles.first[tile + 1] - first;
  std::int32_t best[console::tile_cells];
  nearest_distances(palette, tiles.l.data() + first, tiles.a.data() + first, tiles.b.data() + first,
                    count, best);
  std::uint64_t cost = 0;
  const std::uint32_t *const weight = tiles.weight.data() + first;
  for (std::size_t e = 0; e < count; ++e) {
    cost += std::uint64_t{weight[e]} * static_cast<std::uint32_t>(best[e]);
  }
  return cost;
}

bool search_palettes(const TileColours &tiles, const WordPoints &words, std::size_t colours,
                     std::size_t palettes, Budget &budget, PaletteChoice &choice) noexcept {
  Search search(tiles, words, std::clamp<std::size_t>(colours, 1, max_colours),
                std::clamp<std::size_t>(palettes, 1, max_sub_palettes), budget);
  if (!search.allocate()) {
    return false;
  }
  return search.run(choice);
}

} // namespace snes_color::reduction
