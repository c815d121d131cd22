// The exact search for a cover of the fewest objects, then the fewest tiles, of one part of a
// frame's cover problem.
//
// Branch and bound over the placements. A node is the elements not yet covered and the
// placements still allowed. It branches on the uncovered element with the fewest allowed
// placements, trying each of them (those that cover the most uncovered elements first); in the
// branch of the i-th, the ones tried before it are no longer allowed, since every cover that
// takes one of them was met in that one's branch, so no cover is met twice.
//
// The bound: uncovered elements no two of which an allowed placement shows together (taken
// greedily, the elements of fewest placements first) need an object each, so the node's
// objects plus their number is a lower bound on any cover below it, and its tiles plus each
// such element's cheapest placement a lower bound on the tiles. A node whose bound is not
// below the best cover found, objects first and tiles next, is cut. An element with no allowed
// placement left cuts it too. When the search ends the best cover is proven the fewest objects
// and, among those, the fewest tiles.
//
// It starts from a greedy cover (each time the placement that covers the most, fewest tiles,
// first in order) or from a bound given, and it spends from a fixed bound of work: a step is a
// word of bits read. The nodes are met in one order, fixed by the problem alone, so the same
// problem always gives the same cover.
#ifndef SNES_COLOR_SPRITES_COVER_SEARCH_HPP
#define SNES_COLOR_SPRITES_COVER_SEARCH_HPP

#include <cstddef>
#include <cstdint>

#include "budget.hpp"
#include "cover_problem.hpp"
#include "heap_array.hpp"

namespace snes_color::sprites {

// What a cover costs: its objects, then its tiles.
struct CoverCost {
  friend constexpr bool operator==(const CoverCost &, const CoverCost &) noexcept = default;
  friend constexpr bool operator<(const CoverCost &a, const CoverCost &b) noexcept {
    return a.objects != b.objects ? a.objects < b.objects : a.tiles < b.tiles;
  }

  std::size_t objects = 0;
  std::size_t tiles = 0;
};

struct SearchOutcome {
  // A cover cheaper than the bound given was found: its placements (numbers in the part),
  // in the order they were chosen.
  bool found = false;
  // No cover is cheaper than the one found or, when none was, than the bound.
  bool proven = true;
  CoverCost cost{};
  HeapArray<std::uint32_t> chosen;
  std::size_t chosen_count = 0;
};

// Searches the part for its cheapest cover, starting from the greedy one or from `bound` (the
// cost of a cover known some other way) when that is cheaper. False only when memory cannot
// be had.
bool search_cover(const CoverProblem &part, CoverCost bound, search::Budget &budget,
                  SearchOutcome &outcome) noexcept;

// A bound that every cover is below: none is known.
inline constexpr CoverCost no_bound{~std::size_t{0}, ~std::size_t{0}};

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_COVER_SEARCH_HPP
