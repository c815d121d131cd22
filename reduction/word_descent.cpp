// The descent over words. For a colour c of the sub-palette and a word n around it, what the
// sum would change by with c moved to n is found for all of them in one pass over the points:
//
//   each point that c serves would cost min(|x - n|^2, its distance to its next nearest colour)
//   each point whose next nearest colour is c would cost min(|x - n|^2, its distance now)
//
// which is exact for the first and leaves out only the points to which c is neither nearest
// nor next, that a move of one step rarely reaches and could only make cheaper; so a move whose
// change is found below 0 lowers the sum. Each colour's best move is then made together with
// the others', kept where the sum, computed again, falls; else the best move alone is made.
// The points are taken a piece at a time, sorted by the colour that serves them and by their
// next colour, so that each colour's distances run over its points in a line; a point is left
// out for its next colour where no word around that colour can come nearer than its own (by
// the triangle inequality, in integers), since its change there is 0. Ties go to the lower
// colour, the first word around it.
#include "word_descent.hpp"

#include <algorithm>

namespace snes_color::reduction {

namespace {

using search::Budget;

// The points taken at a time.
constexpr std::size_t piece = 512;

// A piece's points, in the order of the colour they are counted for.
struct Sorted {
  std::int16_t l[piece];
  std::int16_t a[piece];
  std::int16_t b[piece];
  std::uint32_t weight[piece];
  std::int32_t now[piece];  // the distance each costs now
  std::int32_t kept[piece]; // what it would cost at most with the colour moved away
  std::size_t start[most_descended_colours + 2]; // the last for the points counted for none
};

// Whether a point `best` (squared) from its nearest colour and `next` from its next could come
// nearer than `best` to the next one moved by at most the root of `reach`: only where
// sqrt(next) < sqrt(best) + sqrt(reach), here squared out in integers.
constexpr bool may_gain(std::uint64_t best, std::uint64_t next, std::uint64_t reach) noexcept {
  if (next < best + reach) {
    return true;
  }
  const std::uint64_t beyond = next - best - reach;
  return beyond * beyond < 4u * best * reach;
}

static_assert(may_gain(100, 399, 100) && !may_gain(100, 400, 100) && !may_gain(0, 0, 0));

// The piece's points sorted by `by` (a colour each, or `colours` for none), with what they cost
// now and at most.
// NOLINTBEGIN(bugprone-easily-swappable-parameters): the line, then the colours and costs.
void sort_by(const EntryLine &line, std::size_t from, std::size_t count, std::size_t colours,
             const std::int32_t *by, const std::int32_t *now, const std::int32_t *kept,
             Sorted &sorted) noexcept {
  // NOLINTEND(bugprone-easily-swappable-parameters)
  std::fill(sorted.start, sorted.start + colours + 2, std::size_t{0});
  for (std::size_t e = 0; e < count; ++e) {
    ++sorted.start[static_cast<std::size_t>(by[e]) + 1u];
  }
  for (std::size_t c = 0; c <= colours; ++c) {
    sorted.start[c + 1] += sorted.start[c];
  }
  std::size_t next[most_descended_colours + 1];
  std::copy(sorted.start, sorted.start + colours + 1, next);
  for (std::size_t e = 0; e < count; ++e) {
    const std::size_t at = next[by[e]]++;
    sorted.l[at] = line.l[from + e];
    sorted.a[at] = line.a[from + e];
    sorted.b[at] = line.b[from + e];
    sorted.weight[at] = line.weight[from + e];
    sorted.now[at] = now[e];
    sorted.kept[at] = kept[e];
  }
}

// Each colour's words around it, how far it moves at most, and what each move changes.
struct Moves {
  SnesColor around[most_descended_colours][most_words_around] = {};
  std::size_t arounds[most_descended_colours] = {};
  std::uint32_t reach[most_descended_colours] = {};
  std::int64_t change[most_descended_colours][most_words_around] = {};
};

// What moving each colour to each word around it changes for the sorted points it is counted
// for: each costs min(gap, kept) in place of now.
void add_changes(const Sorted &sorted, std::size_t colours, const WordPoints &words, Moves &moves,
                 Budget &budget) noexcept {
  for (std::size_t c = 0; c < colours; ++c) {
    const std::size_t begin = sorted.start[c];
    const std::size_t end = sorted.start[c + 1];
    // A distance here counts one and a half: its sum is of 64-bit products, which cost about
    // that much more than the 32-bit minima of the search's other passes.
    budget.spend((end - begin) * std::uint64_t{moves.arounds[c]} * 3u / 2u);
    std::uint64_t now = 0;
    for (std::size_t i = begin; i < end; ++i) {
      now += std::uint64_t{sorted.weight[i]} * static_cast<std::uint32_t>(sorted.now[i]);
    }
    for (std::size_t n = 0; n < moves.arounds[c]; ++n) {
      const Point q = words[moves.around[c][n]];
      const auto ql = static_cast<std::int16_t>(q.l);
      const auto qa = static_cast<std::int16_t>(q.a);
      const auto qb = static_cast<std::int16_t>(q.b);
      // Unsigned products of 32 bits, which the compiler runs several at a time.
      std::uint64_t then = 0;
      for (std::size_t i = begin; i < end; ++i) {
        const auto dl = static_cast<std::int16_t>(sorted.l[i] - ql);
        const auto da = static_cast<std::int16_t>(sorted.a[i] - qa);
        const auto db = static_cast<std::int16_t>(sorted.b[i] - qb);
        const std::int32_t gap = dl * dl + da * da + db * db;
        const std::int32_t cost = gap < sorted.kept[i] ? gap : sorted.kept[i];
        then += std::uint64_t{sorted.weight[i]} * static_cast<std::uint32_t>(cost);
      }
      moves.change[c][n] += static_cast<std::int64_t>(then) - static_cast<std::int64_t>(now);
    }
  }
}

// The moves of `palette`'s colours and what each changes over the points of `line`.
void count_changes(const EntryLine &line, const WordPoints &words, const SubPalette &palette,
                   Moves &moves, Budget &budget) noexcept {
  const std::size_t colours = palette.size;
  for (std::size_t c = 0; c < colours; ++c) {
    moves.arounds[c] = words_around(palette.words[c], moves.around[c]);
    for (std::size_t n = 0; n < moves.arounds[c]; ++n) {
      const auto step =
          static_cast<std::uint32_t>(distance(palette.point(c), words[moves.around[c][n]]));
      moves.reach[c] = std::max(moves.reach[c], step);
    }
  }
  std::int32_t best[piece];
  std::int32_t chosen[piece];
  std::int32_t next[piece];
  std::int32_t runner[piece];
  Sorted sorted{};
  budget.spend(line.count * std::uint64_t{colours});
  for (std::size_t from = 0; from < line.count; from += piece) {
    const std::size_t count = std::min(piece, line.count - from);
    nearest_colours<true>(palette, line.l + from, line.a + from, line.b + from, count, best, chosen,
                          next, runner);
    sort_by(line, from, count, colours, chosen, best, next, sorted);
    add_changes(sorted, colours, words, moves, budget);
    // With one colour there is no next: each point is counted under its own alone.
    if (colours > 1) {
      // A point gains from its next colour's move only where that comes nearer than its own.
      for (std::size_t e = 0; e < count; ++e) {
        const auto r = static_cast<std::size_t>(runner[e]);
        runner[e] = may_gain(static_cast<std::uint32_t>(best[e]),
                             static_cast<std::uint32_t>(next[e]), moves.reach[r])
                        ? runner[e]
                        : static_cast<std::int32_t>(colours);
      }
      sort_by(line, from, count, colours, runner, best, best, sorted);
      add_changes(sorted, colours, words, moves, budget);
    }
  }
}

} // namespace

std::uint64_t line_cost(const EntryLine &line, const SubPalette &palette, Budget &budget) noexcept {
  budget.spend(line.count * std::uint64_t{palette.size});
  std::int32_t best[piece];
  std::uint64_t cost = 0;
  for (std::size_t from = 0; from < line.count; from += piece) {
    const std::size_t count = std::min(piece, line.count - from);
    nearest_distances(palette, line.l + from, line.a + from, line.b + from, count, best);
    for (std::size_t e = 0; e < count; ++e) {
      cost += std::uint64_t{line.weight[from + e]} * static_cast<std::uint32_t>(best[e]);
    }
  }
  return cost;
}

bool descend_words(const EntryLine &line, const WordPoints &words, SubPalette &palette,
                   std::uint64_t &cost, Budget &budget) noexcept {
  const std::size_t colours = palette.size;
  if (colours > most_descended_colours || line.count == 0) {
    return false;
  }
  Moves moves;
  count_changes(line, words, palette, moves, budget);
  SubPalette together = palette;
  std::int64_t single = 0;
  std::size_t single_colour = colours;
  for (std::size_t c = 0; c < colours; ++c) {
    std::size_t pick = moves.arounds[c];
    for (std::size_t n = 0; n < moves.arounds[c]; ++n) {
      if (moves.change[c][n] < 0 &&
          (pick == moves.arounds[c] || moves.change[c][n] < moves.change[c][pick])) {
        pick = n;
      }
    }
    if (pick == moves.arounds[c]) {
      continue;
    }
    together.set(c, moves.around[c][pick], words[moves.around[c][pick]]);
    if (moves.change[c][pick] < single) {
      single = moves.change[c][pick];
      single_colour = c;
    }
  }
  if (single_colour == colours) {
    return false;
  }
  const std::uint64_t moved = line_cost(line, together, budget);
  if (moved < cost) {
    palette = together;
    cost = moved;
    return true;
  }
  const SnesColor word = together.words[single_colour];
  palette.set(single_colour, word, words[word]);
  cost = line_cost(line, palette, budget);
  return true;
}

} // namespace snes_color::reduction
