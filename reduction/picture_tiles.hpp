// A picture's tiles as colour reduction sees them: each pixel's 8-bit colour or transparency,
// and the distinct tiles, each found once however often and however flipped the picture shows
// it, so that the reduction works on the distinct tiles weighted by how often they appear and
// gives every repeat its tile's result, flipped.
#ifndef SNES_COLOR_REDUCTION_PICTURE_TILES_HPP
#define SNES_COLOR_REDUCTION_PICTURE_TILES_HPP

#include <array>
#include <cstddef>
#include <cstdint>

#include <snes_color.hpp>

#include "heap_array.hpp"
#include "picture.hpp"
#include "tile_format.hpp"

namespace snes_color::reduction {

// Which pixels are transparent: alpha below 128 always, and with `has_colour_zero` every pixel
// of the colour `colour_zero` too.
struct Transparency {
  bool has_colour_zero = false;
  RgbColor colour_zero{};
};

// A pixel as reduction compares tiles: 0 when transparent, else 2^24 | red << 16 | green << 8
// | blue.
using Cell = std::uint32_t;
inline constexpr Cell transparent = 0;
inline constexpr Cell opaque_bit = Cell{1} << 24u;
using TileCells = std::array<Cell, console::tile_cells>;

constexpr bool is_opaque(Cell cell) noexcept { return cell != transparent; }
constexpr RgbColor colour_of(Cell cell) noexcept {
  return RgbColor{static_cast<std::uint8_t>(cell >> 16u), static_cast<std::uint8_t>(cell >> 8u),
                  static_cast<std::uint8_t>(cell)};
}

// The cell of one pixel under `transparency`. Cannot fail.
constexpr Cell cell_of(image::Rgba pixel, const Transparency &transparency) noexcept {
  constexpr std::uint8_t opaque_from = 128;
  const RgbColor colour{pixel.red, pixel.green, pixel.blue};
  if (pixel.alpha < opaque_from ||
      (transparency.has_colour_zero && colour == transparency.colour_zero)) {
    return transparent;
  }
  return opaque_bit | Cell{pixel.red} << 16u | Cell{pixel.green} << 8u | Cell{pixel.blue};
}

// The 64 cells of picture tile `tile` (row-major among the picture's tiles), row-major. The
// picture's sides are multiples of 8 and `tile` is below its tile count.
TileCells tile_cells_of(const image::Picture &picture, const Transparency &transparency,
                        std::size_t tile) noexcept;

// A picture tile as a distinct tile: which one, and the flip (bit 0 horizontal, bit 1
// vertical) that makes the distinct tile, as first seen, into this one.
struct TileMatch {
  std::uint32_t distinct = 0;
  std::uint8_t flip = 0;
};

struct DistinctTiles {
  std::size_t picture_tiles = 0;
  std::size_t count = 0; // distinct tiles
  // Per picture tile, row-major.
  HeapArray<TileMatch> matches;
  // Per distinct tile, in order of first appearance: the picture tile where it first appears,
  // and how many picture tiles show it.
  HeapArray<std::uint32_t> first_tile;
  HeapArray<std::uint32_t> weight;
};

// Finds the distinct tiles of `count` tiles whose cells `cells_of(t)` gives, two tiles being the
// same when their cells are equal, or (with `flips`) equal after a horizontal, a vertical or
// both flips; where several flips do, the first of none, horizontal, vertical, both. Time
// proportional to `count` (a hash table); no tile's cells are held beyond the comparison.
// Returns false when memory cannot be had.
template <class CellsOf>
bool find_distinct_tiles(std::size_t count, bool flips, CellsOf cells_of,
                         DistinctTiles &tiles) noexcept;

// The distinct tiles of a picture whose sides are multiples of 8.
bool find_distinct_tiles(const image::Picture &picture, const Transparency &transparency,
                         bool flips, DistinctTiles &tiles) noexcept;

} // namespace snes_color::reduction

#include "picture_tiles_search.hpp"

#endif // SNES_COLOR_REDUCTION_PICTURE_TILES_HPP
