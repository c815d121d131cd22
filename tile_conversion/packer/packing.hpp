// A packing of sets into groups, and the small words every part of the packer uses of one: no
// set or group, a division that rounds up, and the numbering of groups in order of their first
// set, which makes a packing depend only on the sets and not on the numbers its groups had.
#ifndef SNES_COLOR_TILES_PACKER_PACKING_HPP
#define SNES_COLOR_TILES_PACKER_PACKING_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace snes_color::tiles::packer {

// No set, group or colour: above every number the packer gives one.
inline constexpr std::uint32_t none = 0xFFFFFFFFu;

constexpr std::size_t ceil_div(std::size_t a, std::size_t b) noexcept { return (a + b - 1) / b; }

// A packing: each set's group, and how many groups there are.
struct Packing {
  std::uint32_t *group = nullptr;
  std::size_t groups = 0;
};

// Numbers the groups of `from` (one a set, each below scratch.size()) in order of their first
// set, into `to` (which may be `from`); returns the groups used.
inline std::size_t number_in_order(std::span<const std::uint32_t> from,
                                   std::span<std::uint32_t> scratch, std::uint32_t *to) noexcept {
  std::fill(scratch.begin(), scratch.end(), none);
  std::uint32_t next = 0;
  for (std::size_t s = 0; s < from.size(); ++s) {
    std::uint32_t &number = scratch[from[s]];
    if (number == none) {
      number = next++;
    }
    to[s] = number;
  }
  return next;
}

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_PACKING_HPP
