// The exact search of a component: depth-first branch and bound under "at most best - 1
// groups", best the fewest groups of a packing found so far. Heuristics, each where it acts:
// - the set that fits the fewest groups is placed first, the larger set on a tie (examine);
// - a set that adds no colour to an open group is put there without branching (examine);
// - a set tries the open groups by the fewest colours it adds, then a new group, only ever the
//   next one, so that no packing is looked at twice under other group numbers (enter).
// A node is cut, each cut sound because every packing below it would break it:
// - when a set left fits no open group and no new group may be opened;
// - when the colours no group holds yet exceed the room left in the open groups that some set
//   left fits, by more than the new groups that may be opened can hold;
// - when the sets left that fit no open group, taken greedily pairwise incompatible, need more
//   new groups (one each) than may be opened.
// So when the search ends with work left, no packing has fewer groups than the best found.
#ifndef SNES_COLOR_TILES_PACKER_BRANCH_AND_BOUND_HPP
#define SNES_COLOR_TILES_PACKER_BRANCH_AND_BOUND_HPP

#include <cstddef>

#include "budget.hpp"
#include "component.hpp"
#include "packing.hpp"

namespace snes_color::tiles::packer {

// Looks for packings of the component into fewer groups than `best`, a packing of it, and
// takes each it finds as the best, until one has `lower` groups (the lower bound), the search
// is exhausted, or the budget is spent. `proven` becomes whether no packing has fewer groups
// than the best: the search ended, or it reached `lower`. Spends one step for each set weighed
// at a node against each open group, each posting updated, each set made to lack a new group's
// colours and each pair of sets compared. False when memory cannot be had; best is then as it
// was.
[[nodiscard]] bool branch_and_bound(const Component &component, std::size_t lower, Packing &best,
                                    bool &proven, search::Budget &budget) noexcept;

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_BRANCH_AND_BOUND_HPP
