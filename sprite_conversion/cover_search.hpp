// The exact search for a cover of the fewest objects, then the fewest tiles, of one part of a
// frame's cover problem.
//
// What it minimises: in a part every placement takes one of at most two tile counts, so among
// covers of as many objects the fewest tiles is the fewest dear placements. A cover's weight is
// its objects times M plus its dear placements, M one more than the objects of the cover it
// starts from; no cover it keeps has M dear placements, so a lighter cover is exactly one of
// fewer objects, or as many and fewer tiles.
//
// Branch and bound over the placements. A node is the placements taken on the path, the
// elements they leave uncovered and the placements still allowed. It branches on the uncovered
// element with the fewest allowed placements, trying each of them (those of least reduced cost
// first, below); in the branch of the i-th, the ones tried before it are no longer allowed,
// since every cover that takes one of them was met in that one's branch, so no cover is met
// twice.
//
// The bound is Lagrangian: any price u(e) >= 0 on each uncovered element gives each allowed
// placement p the reduced cost r(p) = weight(p) - (sum of u over its uncovered elements), and
//   L(u) = (sum of u) + (sum of the negative r(p))
// is at most the weight of every cover of the node's elements by its allowed placements (a
// cover pays each r(p) it takes, at least the negative ones, and covers each element at least
// once). The prices are integers in units of 1/65536 of a weight, improved by subgradient steps
// (at most 500 at the root and 20 at a node below it) from the parent's prices, the root's
// each element's least share of a placement's weight; all in integer arithmetic, so the bound
// is the same on every platform. A node is cut when the path's weight plus L(u) reaches the
// best cover's weight. The same prices leave out a placement p of r(p) >= 0 when L(u) + r(p)
// reaches it (no cover with p is lighter) and take p of r(p) < 0 at once when L(u) - r(p) does
// (no cover without p is). An element with no allowed placement left cuts the
// node too, and a placement that shows no uncovered element is left out below it. When the
// search ends the best cover is proven the lightest, so the fewest objects and, among those,
// the fewest tiles; of the lightest, the first the search met.
//
// Its first best cover is the greedy one (each time the placement that covers the most, fewest
// tiles, first in order); at the root, every tenth step of the prices also makes a cover led by
// them (each time the placement of least reduced cost per element it adds, then the needless
// ones left out), and each lighter one found lowers the bound the search has to beat. It spends
// from a fixed bound of work: a step is a word of bits or an element of a placement read. The
// nodes are met in one order, fixed by the problem alone, so the same problem always gives the
// same cover. A cover given from outside (the grid cut's) is taken only when the search stops
// at the bound of work before it finds one as cheap: a finished search's cover is the
// problem's own.
#ifndef SNES_COLOR_SPRITES_COVER_SEARCH_HPP
#define SNES_COLOR_SPRITES_COVER_SEARCH_HPP

#include <cstddef>
#include <cstdint>
#include <span>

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
  // No cover is cheaper than the one found.
  bool proven = true;
  CoverCost cost{};
  // Its placements (numbers in the part), in the order they were taken.
  HeapArray<std::uint32_t> chosen;
  std::size_t chosen_count = 0;
  // The work the search spent.
  std::uint64_t work = 0;
};

// Searches the part for its cheapest cover. `start` is a cover of the part known some other
// way (empty when none is): the cover given back is never dearer than it, nor than the greedy
// one. False only when memory cannot be had.
bool search_cover(const CoverProblem &part, std::span<const std::uint32_t> start,
                  search::Budget &budget, SearchOutcome &outcome) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_COVER_SEARCH_HPP
