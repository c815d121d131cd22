// The search for the sub-palettes: at most P sub-palettes of k colours (any of the 32,768
// words) and each searched tile's sub-palette, for the least weighted sum of squared distances
// from each opaque pixel to the nearest colour of its tile's sub-palette. See palette_search.cpp
// for the method.
#ifndef SNES_COLOR_REDUCTION_PALETTE_SEARCH_HPP
#define SNES_COLOR_REDUCTION_PALETTE_SEARCH_HPP

#include <cstddef>
#include <cstdint>

#include "budget.hpp"
#include "colour_space.hpp"
#include "heap_array.hpp"
#include "sub_palette.hpp"
#include "tile_colours.hpp"

namespace snes_color::reduction {

struct PaletteChoice {
  SubPalette palettes[max_sub_palettes];
  std::size_t count = 0; // sub-palettes, 1 to P
  // The weighted sum of squared distances of the searched tiles (in the search's units).
  std::uint64_t cost = 0;
};

// Chooses at most `palettes` (1 to 8) sub-palettes of `colours` (1 to 255) colours for the
// searched tiles of `tiles`, spending from `budget` (a step is one distance of a pixel entry to
// a colour) and stopping where it runs out. The same input and budget give the same choice.
// False when memory cannot be had.
bool search_palettes(const TileColours &tiles, const WordPoints &words, std::size_t colours,
                     std::size_t palettes, search::Budget &budget, PaletteChoice &choice) noexcept;

// The weighted squared distances of a searched tile's entries to `palette`. Cannot fail.
std::uint64_t tile_cost(const TileColours &tiles, std::size_t tile,
                        const SubPalette &palette) noexcept;

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_PALETTE_SEARCH_HPP
