// The mode 7 map: 128x128 bytes, one tile number (0-255) a byte, row-major; no flips, no
// sub-palette.
#ifndef SNES_COLOR_CONSOLE_MODE7_MAP_HPP
#define SNES_COLOR_CONSOLE_MODE7_MAP_HPP

#include <cstddef>
#include <cstdint>

namespace snes_color::console {

inline constexpr std::uint32_t mode7_map_side = 128; // bytes
inline constexpr std::size_t mode7_map_bytes = std::size_t{mode7_map_side} * mode7_map_side;
inline constexpr std::size_t mode7_max_tiles = 256;

// The byte of entry (column, row), each below 128. Cannot fail.
constexpr std::size_t mode7_map_index(std::uint32_t column, std::uint32_t row) noexcept {
  return std::size_t{row} * mode7_map_side + column;
}

} // namespace snes_color::console

#endif // SNES_COLOR_CONSOLE_MODE7_MAP_HPP
