// A tile drawn in a sub-palette: each opaque pixel given a colour of it, the nearest, or by one
// of the two ditherings, and what that costs. A pixel's colour depends only on the tile's
// pixels and its place in the tile, so two tiles that are alike come out alike, and a flipped
// repeat is its tile's result flipped.
#ifndef SNES_COLOR_REDUCTION_DRAWING_HPP
#define SNES_COLOR_REDUCTION_DRAWING_HPP

#include <cstdint>

#include "colour_space.hpp"
#include "picture_tiles.hpp"
#include "sub_palette.hpp"

namespace snes_color::reduction {

enum class Dithering : std::uint8_t {
  none,      // each pixel the nearest colour
  ordered,   // Bayer's 8x8 threshold pattern
  diffusion, // each pixel's error spread to its right and lower neighbours in the tile
};

// Draws the tile whose cells are `cells` and whose opaque cells' points are `points` in
// `palette`: indices[i] is 0 for a transparent cell, else 1 + the colour given. Returns the sum
// of the opaque pixels' squared distances (the search's units) to their colours. Cannot fail.
std::uint64_t draw_tile(const TileCells &cells, const Point *points, const SubPalette &palette,
                        Dithering dithering, std::uint8_t *indices) noexcept;

// What draw_tile() without dithering would return, without drawing: the sum of the opaque
// pixels' squared distances to their nearest colours of `palette`, computed a colour at a time
// over the 64 cells in 16-bit lanes. Cannot fail.
std::uint64_t nearest_cost(const TileCells &cells, const Point *points,
                           const SubPalette &palette) noexcept;

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_DRAWING_HPP
