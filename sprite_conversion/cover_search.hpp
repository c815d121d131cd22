// The exact search for a cover of the fewest objects, then the fewest tiles, of one part of a
// frame's cover problem.
//
// What it minimises: in a part every placement takes one of at most two tile counts, so among
// covers of as many objects the fewest tiles is the fewest dear placements. Two searches of one
// kind do it, each minimising a cover's weight: the first the objects (each placement weighs
// 1); the second, when the part has two tile counts, the first is proven and its cover has dear
// placements, the dear placements among the covers of that many objects (a dear placement
// weighs 1, a cheap one 0; every cover it looks for takes exactly as many objects as the first
// found, since none takes fewer).
//
// Branch and bound over the placements. A node is the placements taken on the path, the
// elements they leave uncovered and the placements still allowed. It branches on the uncovered
// element with the fewest allowed placements, trying each of them (those of least reduced cost
// first, below); in the branch of the i-th, the ones tried before it are no longer allowed,
// since every cover that takes one of them was met in that one's branch, so no cover is met
// twice.
//
// The bound is Lagrangian: any price u(e) >= 0 on each uncovered element and, in the second
// search, any price m of an object, of either sign, with K the objects a cover takes below the
// node, give each allowed placement p the reduced cost
//   r(p) = weight(p) + m - (sum of u over its uncovered elements), and
//   L(u, m) = (sum of u) - m K + (sum of the negative r(p))
// is at most the weight of every cover of the node's elements by its allowed placements (of K
// placements in the second search: it pays each r(p) it takes, at least the negative ones, and
// m K back, and covers each element at least once). Weights are integers, so a node is cut
// when the path's weight plus L(u, m) passes the best cover's weight less 1. The prices are
// integers in units of 1/65536 of a weight. At the root, up to 3000 steps of the volume
// algorithm raise them from each element's least share of a placement's weight (in the second
// search with m first at 2): each a subgradient step from the best prices met along the running
// mean of the subgradients met, which comes much nearer the best bound than steps along the last
// subgradient alone; at a node, up to 20 subgradient steps from its parent's prices. All in
// integer arithmetic, so the bound is the same on every platform. The same prices leave out a
// placement p of r(p) >= 0 when L + r(p) passes the threshold (no cover with p is lighter) and
// take p of r(p) < 0 at once when L - r(p) does (no cover without p is). An element with no
// allowed placement left cuts the node too, and a placement that shows no uncovered element is
// left out below it. When a search ends its best cover is proven the lightest; of the lightest,
// the first the search met.
//
// The first best cover is the greedy one (each time the placement that covers the most, fewest
// tiles, first in order), or, for the second search, the first's; at the root, every tenth step
// of the prices also makes a cover led by them (each time the placement of least reduced cost
// per element it adds). Every cover met is polished before it is weighed: an object that the
// others make needless is left out (the last taken first), in the first search one placement
// takes the place of two where it shows every element those two alone cover, and a cheap one
// the place of a dear one where it shows every element that one alone covers. A lighter one
// lowers the bound the search has to beat. The searches spend from one fixed bound of work: a
// step is a word of bits or an element of a placement read. The nodes are met in one order,
// fixed by the problem alone, so the same problem always gives the same cover. A cover given
// from outside (the grid cut's) is taken only when the search stops at the bound of work before
// it finds one as cheap: a finished search's cover is the problem's own.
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
