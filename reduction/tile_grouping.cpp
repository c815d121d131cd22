#include "tile_grouping.hpp"

#include <algorithm>
#include <limits>

#include "heap_array.hpp"
#include "z_order.hpp"

namespace snes_color::reduction {

namespace {

using search::Budget;

// A representative colour: a point and the pixels it stands for.
struct Representative {
  Point at;
  std::uint64_t weight = 0;
};

// A group's representatives hold at most this many (k is at most 15 where tiles are grouped:
// with one sub-palette there is nothing to group).
constexpr std::size_t most_representatives = 32;
constexpr std::uint64_t no_cost = std::numeric_limits<std::uint64_t>::max();

// What merging two representatives adds to the squared error (Ward's increase), in 1/16 of the
// search's units: w1 w2 / (w1 + w2) |x1 - x2|^2. Weights below 2^24 keep it within 64 bits.
std::uint64_t ward(const Representative &x, const Representative &y) noexcept {
  const std::uint64_t harmonic = (x.weight * y.weight * 16u) / (x.weight + y.weight);
  return harmonic * static_cast<std::uint64_t>(distance(x.at, y.at));
}

std::int32_t weighted_mean(std::int64_t x, std::uint64_t wx, std::int64_t y,
                           std::uint64_t wy) noexcept {
  const auto total = static_cast<std::int64_t>(wx + wy);
  const std::int64_t sum = x * static_cast<std::int64_t>(wx) + y * static_cast<std::int64_t>(wy);
  return static_cast<std::int32_t>(sum >= 0 ? (sum + total / 2) / total
                                            : -((-sum + total / 2) / total));
}

Representative merged(const Representative &x, const Representative &y) noexcept {
  return Representative{Point{weighted_mean(x.at.l, x.weight, y.at.l, y.weight),
                              weighted_mean(x.at.a, x.weight, y.at.a, y.weight),
                              weighted_mean(x.at.b, x.weight, y.at.b, y.weight)},
                        x.weight + y.weight};
}

// The representatives being merged, with every pair's increase kept, so that a merge
// recomputes only the merged one's, and each one's nearest. The live ones are kept first: the
// one merged away gives its place to the last, so that every scan runs over the live ones only.
class WardSet {
public:
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): pair_ is written as it is read.
  WardSet(Representative *set, std::size_t count) noexcept : set_(set), count_(count) {
    for (std::size_t i = 0; i < count_; ++i) {
      pair_[i][i] = no_cost;
      for (std::size_t j = 0; j < i; ++j) {
        pair_[i][j] = pair_[j][i] = ward(set_[i], set_[j]);
      }
    }
    for (std::size_t i = 0; i < count_; ++i) {
      find_nearest(i);
    }
  }

  // Merges the cheapest pair (the first of equals); returns what it adds.
  std::uint64_t merge_cheapest() noexcept {
    std::size_t i = 0;
    for (std::size_t x = 1; x < count_; ++x) {
      i = gap(x) < gap(i) ? x : i;
    }
    const std::size_t j = nearest_[i];
    const std::uint64_t added = pair_[i][j];
    set_[i] = merged(set_[i], set_[j]);
    for (std::size_t x = 0; x < count_; ++x) {
      if (x != i) {
        pair_[i][x] = pair_[x][i] = ward(set_[i], set_[x]);
      }
      // Ward's increase never brings a third nearer to a merged pair than it was to the
      // nearer of the two, so only the nearest of those that had i or j as theirs is lost.
      stale_[x] = x == i || nearest_[x] == i || nearest_[x] == j;
    }
    remove(j);
    for (std::size_t x = 0; x < count_; ++x) {
      if (stale_[x]) {
        find_nearest(x);
      }
    }
    return added;
  }

private:
  static constexpr std::size_t most = 2 * most_representatives;

  std::uint64_t gap(std::size_t x) const noexcept { return pair_[x][nearest_[x]]; }

  // Moves the last live one into place j.
  void remove(std::size_t j) noexcept {
    const std::size_t last = --count_;
    if (j != last) {
      set_[j] = set_[last];
      for (std::size_t x = 0; x < count_; ++x) {
        pair_[j][x] = pair_[x][j] = pair_[last][x];
      }
      pair_[j][j] = no_cost;
      nearest_[j] = nearest_[last];
      stale_[j] = stale_[last];
    }
    for (std::size_t x = 0; x < count_; ++x) {
      nearest_[x] = nearest_[x] == last ? j : nearest_[x];
    }
  }

  // Each one's pair with itself costs no_cost, so that its nearest is the least of its row
  // (the first of equals), found without branches.
  void find_nearest(std::size_t i) noexcept {
    std::uint64_t least = no_cost;
    std::size_t nearest = 0;
    const std::uint64_t *const row = pair_[i];
    for (std::size_t j = 0; j < count_; ++j) {
      const bool nearer = row[j] < least;
      least = nearer ? row[j] : least;
      nearest = nearer ? j : nearest;
    }
    nearest_[i] = nearest;
  }

  Representative *set_;
  std::size_t count_;
  // Written before it is read, pair by pair: clearing its 32 KiB would cost more than the merging.
  std::uint64_t pair_[most][most];
  std::size_t nearest_[most] = {};
  bool stale_[most] = {};
};

// Ward's merging of `count` representatives (at most 64) down to `keep`, in place, each step the
// cheapest pair (found through each one's nearest, which Ward's increase lets one keep: a merge
// never brings a third nearer to the merged pair than it was to the nearer of the two). Returns
// what the merges add, and leaves the survivors first. Steps: about count^2.
std::uint64_t ward_reduce(Representative *set, std::size_t count, std::size_t keep,
                          Budget &budget) noexcept {
  if (count <= keep) {
    return 0;
  }
  WardSet ward_set(set, count);
  budget.spend(count * count);
  std::uint64_t added = 0;
  for (std::size_t left = count; left > keep; --left) {
    added += ward_set.merge_cheapest();
    budget.spend(count * 2u);
  }
  return added;
}

struct Candidate {
  std::uint64_t cost = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t first_version = 0;
  std::uint32_t second_version = 0;
};

// The heap's order: the cheapest on top, ties by the pair.
bool later(const Candidate &x, const Candidate &y) noexcept {
  if (x.cost != y.cost) {
    return x.cost > y.cost;
  }
  return x.first != y.first ? x.first > y.first : x.second > y.second;
}

// The groups' neighbours are looked for among this many on either side in the order of their
// mean colours' Z-order codes, and this many of those kept.
constexpr std::size_t window = 32;
// The groups that are left when the merging turns to all their pairs, at most.
constexpr std::size_t endgame_most = 64;
constexpr std::size_t neighbours = 8;

class Grouping {
public:
  Grouping(const TileColours &tiles, std::size_t colours, Budget &budget) noexcept
      : tiles_(tiles), keep_(std::min(colours, most_representatives)), budget_(budget) {}

  bool allocate() noexcept {
    const std::size_t n = tiles_.tiles;
    return sets_.allocate(n * keep_) && sizes_.allocate(n) && parent_.allocate(n) &&
           version_.allocate(n) && alive_.allocate(n) && near_.allocate(n * neighbours) &&
           near_count_.allocate(n) && heap_.allocate(n * neighbours * 3 + 16) &&
           order_.allocate(n) && codes_.allocate(n);
  }

  std::size_t run(std::size_t groups) noexcept {
    const std::size_t n = tiles_.tiles;
    for (std::size_t t = 0; t < n; ++t) {
      start_group(t);
    }
    alive_count_ = n;
    find_neighbours();
    for (std::size_t t = 0; t < n; ++t) {
      for (std::size_t c = 0; c < near_count_[t]; ++c) {
        push(static_cast<std::uint32_t>(t), near_[t * neighbours + c]);
      }
    }
    const std::size_t endgame = endgame_most - 1;
    while (alive_count_ > std::max(groups, endgame)) {
      if (heap_size_ == 0) {
        // The neighbours ran out: look again among the groups that are left.
        find_neighbours();
        for (std::size_t t = 0; t < n; ++t) {
          for (std::size_t c = 0; alive_[t] != 0 && c < near_count_[t]; ++c) {
            push(static_cast<std::uint32_t>(t), near_[t * neighbours + c]);
          }
        }
        if (heap_size_ == 0) {
          break;
        }
      }
      std::pop_heap(heap_.data(), heap_.data() + heap_size_, later);
      const Candidate top = heap_[--heap_size_];
      if (alive_[top.first] == 0 || alive_[top.second] == 0 ||
          version_[top.first] != top.first_version || version_[top.second] != top.second_version) {
        continue;
      }
      merge(top.first, top.second);
    }
    finish_exhaustively(groups);
    return alive_count_;
  }

  // The groups left for the last merges and what merging each pair costs.
  struct Endgame {
    std::uint32_t live[endgame_most] = {};
    std::size_t count = 0;
    std::uint64_t cost[endgame_most][endgame_most] = {};
  };

  // The last merges, the most telling, among all pairs of the groups that are left rather than
  // among neighbours.
  void finish_exhaustively(std::size_t groups) noexcept {
    Endgame game;
    for (std::size_t g = 0; g < tiles_.tiles && game.count < endgame_most; ++g) {
      if (alive_[g] != 0) {
        game.live[game.count++] = static_cast<std::uint32_t>(g);
      }
    }
    if (game.count == endgame_most) {
      return;
    }
    for (std::size_t i = 0; i < game.count; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        game.cost[i][j] = game.cost[j][i] = exact_cost(game.live[i], game.live[j]);
      }
    }
    while (game.count > groups) {
      const std::size_t kept = merge_cheapest(game);
      for (std::size_t j = 0; j < game.count; ++j) {
        if (j != kept) {
          game.cost[kept][j] = game.cost[j][kept] = exact_cost(game.live[kept], game.live[j]);
        }
      }
    }
  }

  // Merges the cheapest pair (ties to the first found); the merged group takes the place of
  // the lower-numbered one and the last one that of the other. Returns the merged one's place.
  std::size_t merge_cheapest(Endgame &game) noexcept {
    std::size_t bi = 1;
    std::size_t bj = 0;
    for (std::size_t i = 1; i < game.count; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (game.cost[i][j] < game.cost[bi][bj]) {
          bi = i;
          bj = j;
        }
      }
    }
    const std::size_t keep = game.live[bi] < game.live[bj] ? bi : bj;
    const std::size_t drop = keep == bi ? bj : bi;
    merge_only(game.live[keep], game.live[drop]);
    --game.count;
    if (drop == game.count) {
      return keep;
    }
    game.live[drop] = game.live[game.count];
    for (std::size_t j = 0; j < game.count; ++j) {
      game.cost[drop][j] = game.cost[j][drop] = game.cost[game.count][j];
    }
    return keep == game.count ? drop : keep;
  }

  std::uint64_t exact_cost(std::size_t x, std::size_t y) noexcept {
    Representative set[2 * most_representatives];
    std::size_t size = 0;
    return merge_cost(x, y, set, size);
  }

  // The group of each tile, numbered from 0 in order of their first tile, and their
  // representatives.
  bool finish(const WordPoints &words, std::size_t colours, std::uint8_t *owner,
              SubPalette *palettes, std::size_t &count) noexcept {
    count = 0;
    const std::size_t n = tiles_.tiles;
    HeapArray<std::uint8_t> number;
    if (!number.allocate(n)) {
      return false;
    }
    for (std::size_t t = 0; t < n; ++t) {
      const std::size_t root = find(t);
      if (number[root] == 0) {
        number[root] = static_cast<std::uint8_t>(++count);
        SubPalette &palette = palettes[count - 1];
        palette.size = static_cast<std::uint32_t>(colours);
        const Representative *set = sets_.data() + root * keep_;
        const std::size_t size = sizes_[root];
        for (std::size_t c = 0; c < colours; ++c) {
          const SnesColor word = size == 0 ? SnesColor{0} : nearest_word(words, set[c % size].at);
          palette.set(c, word, words[word]);
        }
      }
      owner[t] = static_cast<std::uint8_t>(number[root] - 1u);
    }
    return true;
  }

private:
  std::size_t find(std::size_t t) noexcept {
    while (parent_[t] != t) {
      parent_[t] = parent_[parent_[t]];
      t = parent_[t];
    }
    return t;
  }

  void start_group(std::size_t t) noexcept {
    parent_[t] = static_cast<std::uint32_t>(t);
    alive_[t] = 1;
    Representative *set = sets_.data() + t * keep_;
    // A tile's entries reduced to its representatives: at most 64, merged in pieces.
    Representative piece[2 * most_representatives];
    std::size_t size = 0;
    for (std::size_t e = tiles_.first[t]; e < tiles_.first[t + 1]; ++e) {
      piece[size++] =
          Representative{Point{tiles_.l[e], tiles_.a[e], tiles_.b[e]}, tiles_.weight[e]};
      if (size == 2 * most_representatives) {
        ward_reduce(piece, size, keep_, budget_);
        size = keep_;
      }
    }
    ward_reduce(piece, size, keep_, budget_);
    size = std::min(size, keep_);
    std::copy(piece, piece + size, set);
    sizes_[t] = static_cast<std::uint8_t>(size);
  }

  Point mean_of(std::size_t g) const noexcept {
    const Representative *set = sets_.data() + g * keep_;
    std::int64_t l = 0;
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::uint64_t w = 0;
    for (std::size_t r = 0; r < sizes_[g]; ++r) {
      l += set[r].at.l * static_cast<std::int64_t>(set[r].weight);
      a += set[r].at.a * static_cast<std::int64_t>(set[r].weight);
      b += set[r].at.b * static_cast<std::int64_t>(set[r].weight);
      w += set[r].weight;
    }
    if (w == 0) {
      return Point{};
    }
    const auto total = static_cast<std::int64_t>(w);
    return Point{static_cast<std::int32_t>(l / total), static_cast<std::int32_t>(a / total),
                 static_cast<std::int32_t>(b / total)};
  }

  // Puts group h, at `gap`, among the `found` nearest so far, ordered by gap then number, at
  // most `neighbours` of them. Returns how many there are.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the list, then the one to put in.
  static std::size_t keep_nearest(std::uint32_t *best, std::int32_t *best_gap, std::size_t found,
                                  std::uint32_t h, std::int32_t gap) noexcept {
    std::size_t place = found;
    while (place > 0 &&
           (best_gap[place - 1] > gap || (best_gap[place - 1] == gap && best[place - 1] > h))) {
      if (place < neighbours) {
        best[place] = best[place - 1];
        best_gap[place] = best_gap[place - 1];
      }
      --place;
    }
    if (place < neighbours) {
      best[place] = h;
      best_gap[place] = gap;
      found = std::min(found + 1, neighbours);
    }
    return found;
  }

  // The Z-order code of a mean colour, 10 bits a coordinate.
  static std::uint32_t code_of(const Point &mean) noexcept {
    const auto unit = [](std::int32_t v, std::int32_t low) {
      return static_cast<std::uint32_t>(std::clamp((v - low) / 24, 0, 1023));
    };
    return spread_bits<10>(unit(mean.l, 0)) << 2u | spread_bits<10>(unit(mean.a, -12000)) << 1u |
           spread_bits<10>(unit(mean.b, -12000));
  }

  // Each live group's nearest few by mean colour, among its neighbours in Z-order.
  // The nearest few by mean colour of the group at `at` of the order, among those around it.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a place, then the count.
  void note_neighbours(std::size_t at, std::size_t live) noexcept {
    const std::uint32_t g = order_[at];
    const Point mean = mean_of(g);
    std::uint32_t best[neighbours] = {};
    std::int32_t best_gap[neighbours] = {};
    std::size_t found = 0;
    const std::size_t from = at > window ? at - window : 0;
    const std::size_t to = std::min(live, at + window + 1);
    for (std::size_t other = from; other < to; ++other) {
      const std::uint32_t h = order_[other];
      if (h == g) {
        continue;
      }
      found = keep_nearest(best, best_gap, found, h, distance(mean, mean_of(h)));
    }
    budget_.spend(to - from);
    std::copy(best, best + found, near_.data() + std::size_t{g} * neighbours);
    near_count_[g] = static_cast<std::uint8_t>(found);
  }

  // The analyser loses the members' ownership of their memory here.
  // NOLINTBEGIN(clang-analyzer-unix.Malloc)
  void find_neighbours() noexcept {
    const std::size_t n = tiles_.tiles;
    std::size_t live = 0;
    for (std::size_t g = 0; g < n; ++g) {
      near_count_[g] = 0;
      if (alive_[g] == 0) {
        continue;
      }
      codes_[g] = code_of(mean_of(g));
      order_[live++] = static_cast<std::uint32_t>(g);
    }
    std::sort(order_.data(), order_.data() + live, [&](std::uint32_t x, std::uint32_t y) {
      return codes_[x] != codes_[y] ? codes_[x] < codes_[y] : x < y;
    });
    for (std::size_t at = 0; at < live; ++at) {
      note_neighbours(at, live);
    }
  }
  // NOLINTEND(clang-analyzer-unix.Malloc)

  // The cost of merging groups x and y, and the representatives the merge would have.
  std::uint64_t merge_cost(std::size_t x, std::size_t y, Representative *set,
                           std::size_t &size) noexcept {
    size = sizes_[x] + sizes_[y];
    std::copy(sets_.data() + x * keep_, sets_.data() + x * keep_ + sizes_[x], set);
    std::copy(sets_.data() + y * keep_, sets_.data() + y * keep_ + sizes_[y], set + sizes_[x]);
    const std::uint64_t cost = ward_reduce(set, size, keep_, budget_);
    size = std::min(size, keep_);
    return cost;
  }

  // What merging groups x and y costs, about: each representative of the one with fewer merged
  // into its nearest of the other. Cheaper than Ward's merging of all of them by the square of
  // their number, and good enough to choose among neighbours; the last merges are costed exactly.
  std::uint64_t estimated_cost(std::size_t x, std::size_t y) noexcept {
    if (sizes_[x] + sizes_[y] <= keep_) {
      return 0;
    }
    if (sizes_[x] > sizes_[y]) {
      std::swap(x, y);
    }
    const Representative *const from = sets_.data() + x * keep_;
    const Representative *const into = sets_.data() + y * keep_;
    // Only as many as the pair holds beyond keep_ need to go.
    std::uint64_t least[most_representatives] = {};
    for (std::size_t i = 0; i < sizes_[x]; ++i) {
      least[i] = no_cost;
      for (std::size_t j = 0; j < sizes_[y]; ++j) {
        least[i] = std::min(least[i], ward(from[i], into[j]));
      }
    }
    budget_.spend(std::size_t{sizes_[x]} * sizes_[y]);
    const std::size_t going = sizes_[x] + sizes_[y] - keep_;
    std::sort(least, least + sizes_[x]);
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < going; ++i) {
      cost += least[i];
    }
    return cost;
  }

  void push(std::uint32_t x, std::uint32_t y) noexcept {
    if (x == y || alive_[x] == 0 || alive_[y] == 0 || heap_size_ == heap_.size()) {
      return;
    }
    const std::uint64_t cost = estimated_cost(x, y);
    const std::uint32_t first = std::min(x, y);
    const std::uint32_t second = std::max(x, y);
    heap_[heap_size_++] = Candidate{cost, first, second, version_[first], version_[second]};
    std::push_heap(heap_.data(), heap_.data() + heap_size_, later);
  }

  // Makes groups x and y one, in x.
  void merge_only(std::uint32_t x, std::uint32_t y) noexcept {
    Representative set[2 * most_representatives];
    std::size_t size = 0;
    merge_cost(x, y, set, size);
    std::copy(set, set + size, sets_.data() + std::size_t{x} * keep_);
    sizes_[x] = static_cast<std::uint8_t>(size);
    parent_[y] = x;
    alive_[y] = 0;
    ++version_[x];
    --alive_count_;
  }

  void merge(std::uint32_t x, std::uint32_t y) noexcept {
    merge_only(x, y);
    // The merged group's neighbours: both groups' own.
    std::uint32_t around[2 * neighbours] = {};
    std::size_t count = 0;
    for (const std::uint32_t g : {x, y}) {
      for (std::size_t c = 0; c < near_count_[g]; ++c) {
        const std::uint32_t h = near_[std::size_t{g} * neighbours + c];
        const auto root = static_cast<std::uint32_t>(find(h));
        if (root != x && std::find(around, around + count, root) == around + count) {
          around[count++] = root;
        }
      }
    }
    const std::size_t kept = std::min(count, neighbours);
    std::copy(around, around + kept, near_.data() + std::size_t{x} * neighbours);
    near_count_[x] = static_cast<std::uint8_t>(kept);
    if (heap_size_ + count > heap_.size()) {
      // Room again: the stale candidates go.
      std::size_t live = 0;
      for (std::size_t at = 0; at < heap_size_; ++at) {
        const Candidate &c = heap_[at];
        if (alive_[c.first] != 0 && alive_[c.second] != 0 && version_[c.first] == c.first_version &&
            version_[c.second] == c.second_version) {
          heap_[live++] = c;
        }
      }
      heap_size_ = live;
      std::make_heap(heap_.data(), heap_.data() + heap_size_, later);
    }
    for (std::size_t c = 0; c < count; ++c) {
      push(x, around[c]);
    }
  }

  const TileColours &tiles_;
  std::size_t keep_;
  Budget &budget_;
  HeapArray<Representative> sets_;
  HeapArray<std::uint8_t> sizes_;
  HeapArray<std::uint32_t> parent_;
  HeapArray<std::uint32_t> version_;
  HeapArray<std::uint8_t> alive_;
  HeapArray<std::uint32_t> near_;
  HeapArray<std::uint8_t> near_count_;
  HeapArray<Candidate> heap_;
  std::size_t heap_size_ = 0;
  HeapArray<std::uint32_t> order_;
  HeapArray<std::uint32_t> codes_;
  std::size_t alive_count_ = 0;
};

} // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): colours, then sub-palettes.
bool group_tiles(const TileColours &tiles, const WordPoints &words, std::size_t colours,
                 std::size_t palettes, Budget &budget, std::uint8_t *owner,
                 SubPalette *palettes_out, std::size_t &count) noexcept {
  Grouping grouping(tiles, colours, budget);
  if (!grouping.allocate()) {
    return false;
  }
  grouping.run(palettes);
  return grouping.finish(words, colours, owner, palettes_out, count);
}

} // namespace snes_color::reduction
