// The upper bounds: packings found greedily, each a packing and so as many groups as the fewest
// at least, from which the searches start and which they try to better.
// - Best fit: the sets in canonical order (larger sets first), each put in the group where it
//   adds the fewest colours, or in a new group where it fits none.
// - Groups grown one at a time: the largest set left begins a group, then the set that adds the
//   fewest colours joins it, or, looking ahead, the set whose new colours take the most colours
//   of other sets in whole, until no set left fits.
#ifndef SNES_COLOR_TILES_PACKER_UPPER_BOUND_HPP
#define SNES_COLOR_TILES_PACKER_UPPER_BOUND_HPP

#include <cstddef>
#include <cstdint>
#include <span>

#include "budget.hpp"
#include "component.hpp"
#include "group_unions.hpp"
#include "packing.hpp"

namespace snes_color::tiles::packer {

// The group among `first`..`groups` - 1 where `set` adds the fewest colours and still fits (the
// lowest such group on a tie), else `groups`, a new group.
std::uint32_t best_fit(const GroupUnions &unions, std::size_t first, std::size_t groups,
                       std::span<const std::uint16_t> set, std::size_t capacity) noexcept;

// Packs the component's sets by best fit, in their order, into `packing` (its group array one
// entry a set); false when memory cannot be had. Spends no work.
[[nodiscard]] bool best_fit_packing(const Component &component, Packing &packing) noexcept;

// Packs the component's sets a group at a time into `packing`: the first set left begins a
// group, then sets join it while any fits. A set that adds no colour joins first; then,
// `looking_ahead`, the set whose new colours take the most colours of sets left wholly into the
// group for each colour they add, else the set that adds the fewest colours; the fewer colours
// added, then the larger set, on a tie. Spends one step for each set looked at and each posting
// looked at ahead; false when memory cannot be had.
[[nodiscard]] bool grow_groups(const Component &component, bool looking_ahead, Packing &packing,
                               search::Budget &budget) noexcept;

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_UPPER_BOUND_HPP
