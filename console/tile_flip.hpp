// Flipped tiles, as a map entry's flip bits show them: horizontally (columns mirrored),
// vertically (rows mirrored), or both.
#ifndef SNES_COLOR_CONSOLE_TILE_FLIP_HPP
#define SNES_COLOR_CONSOLE_TILE_FLIP_HPP

#include "tile_format.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace snes_color::console {

// Bits of a flip: both set is both flips. 0 is the tile as it is.
inline constexpr unsigned flip_horizontal = 1u;
inline constexpr unsigned flip_vertical = 2u;
inline constexpr unsigned flip_count = 4u;

// The cell (0-63, row-major) of a tile that lands on `cell` when the tile is flipped by `flip`
// (bit 0 horizontal, bit 1 vertical; other bits ignored). A flip undoes itself, so this is
// also where `cell` goes. Cannot fail.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a cell, then flip bits.
constexpr std::size_t flipped_cell(std::size_t cell, unsigned flip) noexcept {
  const std::size_t mirror_column = (flip & flip_horizontal) != 0 ? 7u : 0u;
  const std::size_t mirror_row = (flip & flip_vertical) != 0 ? 56u : 0u;
  return cell ^ mirror_column ^ mirror_row;
}

// A row word (pixel x in bits 8x..8x+7, as planar.hpp makes it) mirrored as a horizontal flip
// mirrors a row: its bytes in the reverse order. Cannot fail.
constexpr std::uint64_t mirrored_row_word(std::uint64_t word) noexcept {
  word = ((word & 0x00FF00FF00FF00FFu) << 8u) | ((word >> 8u) & 0x00FF00FF00FF00FFu);
  word = ((word & 0x0000FFFF0000FFFFu) << 16u) | ((word >> 16u) & 0x0000FFFF0000FFFFu);
  return (word << 32u) | (word >> 32u);
}

// A copy of 64 cells (row-major) flipped by `flip` (bit 0 horizontal, bit 1 vertical), for
// cells of any type: colour indices, colour words. Cannot fail.
template <class Cell>
constexpr std::array<Cell, tile_cells> flipped(const std::array<Cell, tile_cells> &tile,
                                               unsigned flip) noexcept {
  std::array<Cell, tile_cells> result{};
  for (std::size_t cell = 0; cell < tile_cells; ++cell) {
    result[cell] = tile[flipped_cell(cell, flip)];
  }
  return result;
}

} // namespace snes_color::console

#endif // SNES_COLOR_CONSOLE_TILE_FLIP_HPP
