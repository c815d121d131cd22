// The first pass of encoding: the tiles to store and how each tile of the picture is one of
// them, which the sub-palettes then index and a second pass finds again by their indices.
#ifndef SNES_COLOR_TILES_STORED_TILES_HPP
#define SNES_COLOR_TILES_STORED_TILES_HPP

#include <cstddef>
#include <cstdint>

#include "heap_array.hpp"
#include "tile_set.hpp"

namespace snes_color::tiles {

// With dedup off every tile is stored as it is.
struct StoredTiles {
  std::size_t count = 0;
  HeapArray<TileMatch> matches; // a tile of the input each
  HeapArray<std::uint32_t> first_tile;
};

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_STORED_TILES_HPP
