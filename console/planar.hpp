// Bit planes, the way the console stores a row of a tile in modes 0-6: a byte a plane, bit 7
// the leftmost pixel; the planes of a tile in pairs, each pair 16 bytes, a row's two bytes
// (the even plane first) together.
#ifndef SNES_COLOR_CONSOLE_PLANAR_HPP
#define SNES_COLOR_CONSOLE_PLANAR_HPP

#include <cstddef>
#include <cstdint>
#include <span>

namespace snes_color::console {

inline constexpr std::size_t planar_row_pixels = 8;

// The place, within a planar tile's bytes, of the byte of bit plane `plane` (0-7) for row
// `row` (0-7): planes 0/1 in bytes 0-15, 2/3 in 16-31, 4/5 in 32-47, 6/7 in 48-63.
constexpr std::size_t plane_offset(unsigned plane, unsigned row) noexcept {
  return std::size_t{plane / 2u} * 16u + std::size_t{row} * 2u + (plane % 2u);
}

// The byte of bit plane `plane` (0-7) of a row of 8 indices: bit 7 - x holds bit `plane` of
// the index of pixel x. Cannot fail.
constexpr std::uint8_t plane_byte(std::span<const std::uint8_t, planar_row_pixels> row,
                                  unsigned plane) noexcept {
  unsigned byte = 0;
  for (std::size_t x = 0; x < planar_row_pixels; ++x) {
    byte |= ((row[x] >> plane) & 1u) << (planar_row_pixels - 1u - x);
  }
  return static_cast<std::uint8_t>(byte);
}

// Puts a byte of bit plane `plane` (0-7) into a row of 8 indices: sets bit `plane` of the
// index of pixel x where bit 7 - x of the byte is set, and leaves the other bits. The inverse
// of plane_byte() for a row that starts at 0. Cannot fail.
constexpr void add_plane_byte(std::uint8_t byte, std::span<std::uint8_t, planar_row_pixels> row,
                              unsigned plane) noexcept {
  for (std::size_t x = 0; x < planar_row_pixels; ++x) {
    const unsigned bit = (byte >> (planar_row_pixels - 1u - x)) & 1u;
    row[x] = static_cast<std::uint8_t>(row[x] | (bit << plane));
  }
}

} // namespace snes_color::console

#endif // SNES_COLOR_CONSOLE_PLANAR_HPP
