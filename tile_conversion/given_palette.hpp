// A palette given (--use-palette) as the sub-palettes that tiles are put in: K colours a
// sub-palette in the file's order, a last part one filled with black, no more than the settings
// allow.
#ifndef SNES_COLOR_TILES_GIVEN_PALETTE_HPP
#define SNES_COLOR_TILES_GIVEN_PALETTE_HPP

#include <cstddef>
#include <span>

#include <snes_color.hpp>

#include "heap_array.hpp"

namespace snes_color::tiles {

// The first `most` sub-palettes of `words` (at least 1 word), K = `colours` words each, the
// last part one filled with black. Returns false when memory cannot be had.
bool given_sub_palettes(std::span<const SnesColor> words, unsigned colours, std::size_t most,
                        HeapArray<SnesColor> &sub_palettes) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_GIVEN_PALETTE_HPP
