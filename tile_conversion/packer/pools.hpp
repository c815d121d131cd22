// Pools of three: a component's best packing bettered a few groups at a time. A group and the
// two sharing the most colours with it are packed afresh, by the exact search of their sets
// alone under a small bound of work, and where their sets fit in two groups the packing takes
// the two in place of the three: still a packing, one group fewer. It proves nothing; it lowers
// the bar that the component's branch and bound must pass.
#ifndef SNES_COLOR_TILES_PACKER_POOLS_HPP
#define SNES_COLOR_TILES_PACKER_POOLS_HPP

#include "budget.hpp"
#include "component_search.hpp"

namespace snes_color::tiles::packer {

// Improves the component search's best packing (after its start()), pool after pool in order of
// the groups, until a round over the groups finds none to pack into fewer or the budget is
// spent. Spends the pools' searches' work, and a step for each pair of a pool's sets compared.
// False when memory cannot be had.
[[nodiscard]] bool improve_by_pools(ComponentSearch &component_search,
                                    search::Budget &budget) noexcept;

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_POOLS_HPP
