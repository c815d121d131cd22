// The console's tile formats: 8x8 pixels of colour indices, stored as 2, 4 or 8 bit planes
// (backgrounds of modes 0-6) or one byte a pixel (mode 7); and the codec between the two.
#ifndef SNES_COLOR_CONSOLE_TILE_FORMAT_HPP
#define SNES_COLOR_CONSOLE_TILE_FORMAT_HPP

#include "planar.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace snes_color::console {

enum class TileFormat : std::uint8_t { bpp2, bpp4, bpp8, mode7 };

inline constexpr unsigned tile_side = 8;
inline constexpr std::size_t tile_cells = 64;

// 64 colour indices, row-major, top-left first; each below 2^bits_per_pixel of its format.
using TileIndices = std::array<std::uint8_t, tile_cells>;

// Bits a pixel: 2, 4, 8, and 8 for mode 7.
constexpr unsigned bits_per_pixel(TileFormat format) noexcept {
  switch (format) {
  case TileFormat::bpp2:
    return 2;
  case TileFormat::bpp4:
    return 4;
  case TileFormat::bpp8:
  case TileFormat::mode7:
    return 8;
  }
  return 8;
}

// Bytes a tile: 16, 32, 64, 64; a byte a pixel for every bit of it, over 8.
constexpr std::size_t bytes_per_tile(TileFormat format) noexcept {
  return tile_cells * bits_per_pixel(format) / 8u;
}

// Colours a sub-palette (K): 4, 16, 256, 256. Colour 0 of each is transparent.
constexpr unsigned colours_per_palette(TileFormat format) noexcept {
  return 1u << bits_per_pixel(format);
}

namespace detail {

constexpr std::span<const std::uint8_t, tile_side> tile_row(const TileIndices &tile,
                                                            unsigned row) noexcept {
  return std::span<const std::uint8_t, tile_side>(tile.data() + std::size_t{row} * tile_side,
                                                  tile_side);
}

constexpr std::span<std::uint8_t, tile_side> tile_row(TileIndices &tile, unsigned row) noexcept {
  return std::span<std::uint8_t, tile_side>(tile.data() + std::size_t{row} * tile_side, tile_side);
}

} // namespace detail

// Writes the bytes_per_tile(format) bytes of a tile at `bytes`: bit planes for bpp2/4/8, one
// byte a pixel, left to right and top to bottom, for mode 7. Bits of an index above the
// format's bits a pixel are dropped (mode 7 keeps all 8). Cannot fail.
constexpr void encode_tile(const TileIndices &tile, TileFormat format,
                           std::uint8_t *bytes) noexcept {
  if (format == TileFormat::mode7) {
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      bytes[cell] = tile[cell];
    }
    return;
  }
  const unsigned planes = bits_per_pixel(format);
  for (unsigned row = 0; row < tile_side; ++row) {
    const std::uint64_t word = row_word(detail::tile_row(tile, row));
    for (unsigned plane = 0; plane < planes; ++plane) {
      bytes[plane_offset(plane, row)] = plane_byte_of_word(word, plane);
    }
  }
}

// Reads row `row` (0-7) of the tile at `bytes` (bytes_per_tile(format) of them) as a row
// word, pixel x in bits 8x..8x+7, as decode_tile() reads it. Cannot fail.
constexpr std::uint64_t decode_tile_row(const std::uint8_t *bytes, TileFormat format,
                                        unsigned row) noexcept {
  if (format == TileFormat::mode7) {
    return row_word(
        std::span<const std::uint8_t, tile_side>(bytes + std::size_t{row} * tile_side, tile_side));
  }
  const unsigned planes = bits_per_pixel(format);
  std::uint64_t word = 0;
  for (unsigned plane = 0; plane < planes; ++plane) {
    word |= spread_plane_byte(bytes[plane_offset(plane, row)]) << plane;
  }
  return word;
}

// Reads a tile from the bytes_per_tile(format) bytes at `bytes`, the inverse of encode_tile():
// every index is below colours_per_palette(format). Accepts every byte value; cannot fail.
constexpr TileIndices decode_tile(const std::uint8_t *bytes, TileFormat format) noexcept {
  TileIndices tile{};
  for (unsigned row = 0; row < tile_side; ++row) {
    put_row_word(decode_tile_row(bytes, format, row), detail::tile_row(tile, row));
  }
  return tile;
}

} // namespace snes_color::console

#endif // SNES_COLOR_CONSOLE_TILE_FORMAT_HPP
