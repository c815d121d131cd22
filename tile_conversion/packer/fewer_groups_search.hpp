// The local search for a packing into fewer groups than a given one. With one group fewer, the
// sets of one group are dissolved into the others, each where it overfills them least; then,
// move by move, one set of an overfull group goes to the group where the colours over capacity,
// summed over the groups, fall the most or rise the least (a tie decided by the variety
// source), and may not go back there for a while, so that the walk leaves the places it has
// been; a barred move is taken still when it reaches fewer colours over than any before. It
// ends when no group is overfull (a packing with that many groups: then one fewer is tried), or
// when too many moves pass without fewer colours over than before (then another group is
// dissolved instead). It proves nothing: what it finds is a better upper bound for the exact
// search to start from.
#ifndef SNES_COLOR_TILES_PACKER_FEWER_GROUPS_SEARCH_HPP
#define SNES_COLOR_TILES_PACKER_FEWER_GROUPS_SEARCH_HPP

#include <cstddef>
#include <cstdint>

#include "budget.hpp"
#include "component.hpp"
#include "packing.hpp"

namespace snes_color::tiles::packer {

// What to look for: a packing into this many groups, spending at most this many steps.
struct FewerGroupsGoal {
  std::size_t groups = 0;
  std::uint64_t work = 0;
};

// Improves `packing` of the component, its groups numbered from 0, towards the goal's groups,
// spending at most the goal's work of the budget (one step for each posting updated, each set
// and group weighed for a move, each colour of a set counted, each entry of the tables made
// afresh). False when memory cannot be had.
[[nodiscard]] bool find_fewer_groups(const Component &component, Packing &packing,
                                     FewerGroupsGoal goal, search::Budget &budget) noexcept;

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_FEWER_GROUPS_SEARCH_HPP
