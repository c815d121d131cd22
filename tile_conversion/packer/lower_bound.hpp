// The lower bound L of a component: no packing of its sets has fewer groups. L is the larger of
// two bounds, each of which every packing meets:
// - |Q| for greedy families Q of pairwise incompatible sets: no two of them share a group, so
//   they sit in |Q| different groups;
// - ceil(sum over the colours of m_c / capacity), m_c a number of groups that must hold colour
//   c: the groups' sizes add up to that sum at least, and each size is at most the capacity.
//   lower_bound.cpp says why each m_c taken is sound.
// Spends one step for each pair of sets compared and each colour of a set looked at.
#ifndef SNES_COLOR_TILES_PACKER_LOWER_BOUND_HPP
#define SNES_COLOR_TILES_PACKER_LOWER_BOUND_HPP

#include <cstddef>
#include <optional>

#include "budget.hpp"
#include "component.hpp"

namespace snes_color::tiles::packer {

// The lower bound of the component's groups; nothing when memory cannot be had.
[[nodiscard]] std::optional<std::size_t> lower_bound(const Component &component,
                                                     search::Budget &budget) noexcept;

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_LOWER_BOUND_HPP
