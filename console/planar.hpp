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

// A row of 8 indices as one word, pixel x in bits 8x..8x+7, and back. Cannot fail.
constexpr std::uint64_t row_word(std::span<const std::uint8_t, planar_row_pixels> row) noexcept {
  std::uint64_t word = 0;
  for (std::size_t x = 0; x < planar_row_pixels; ++x) {
    word |= std::uint64_t{row[x]} << (8u * x);
  }
  return word;
}
constexpr void put_row_word(std::uint64_t word,
                            std::span<std::uint8_t, planar_row_pixels> row) noexcept {
  for (std::size_t x = 0; x < planar_row_pixels; ++x) {
    row[x] = static_cast<std::uint8_t>(word >> (8u * x));
  }
}

// The bits of a plane's byte, bit 7 - x in bit 8x (pixel x's place in a row word): the
// product holds the byte shifted by 9x for each x, copies that do not overlap, so that bit
// 7 - x of the x-th lands in bit 8x + 7. Cannot fail.
constexpr std::uint64_t spread_plane_byte(std::uint8_t byte) noexcept {
  return ((std::uint64_t{byte} * 0x8040201008040201u) >> 7u) & 0x0101010101010101u;
}

// The byte of bit plane `plane` (0-7) of a row word: bit 7 - x holds bit `plane` of pixel x.
// The product moves bit 8x of its first factor to 8x + 9j for each j, all different places,
// among them 63 - x. Cannot fail.
constexpr std::uint8_t plane_byte_of_word(std::uint64_t word, unsigned plane) noexcept {
  const std::uint64_t bits = (word >> plane) & 0x0101010101010101u;
  return static_cast<std::uint8_t>((bits * 0x8040201008040201u) >> 56u);
}

} // namespace snes_color::console

#endif // SNES_COLOR_CONSOLE_PLANAR_HPP
