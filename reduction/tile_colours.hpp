// What the search works on: the distinct tiles' opaque colours as points of the search's space,
// each tile's equal colours one entry weighted by how many pixels show it, times how many picture
// tiles show the tile. A picture of more colours than `max_entries` is searched on an evenly
// spread part of its distinct tiles (every n-th), so that the search's memory and work are
// bounded; every tile is still given its sub-palette and colours from its own pixels afterwards.
#ifndef SNES_COLOR_REDUCTION_TILE_COLOURS_HPP
#define SNES_COLOR_REDUCTION_TILE_COLOURS_HPP

#include <cstddef>
#include <cstdint>

#include "colour_space.hpp"
#include "heap_array.hpp"
#include "picture.hpp"
#include "picture_tiles.hpp"

namespace snes_color::reduction {

// The most tiles searched.
inline constexpr std::size_t max_searched_tiles = 8192;

struct TileColours {
  std::size_t tiles = 0;
  std::size_t entries = 0;
  // Per tile searched: the distinct tile it is, and where its entries begin (tiles + 1 of them).
  HeapArray<std::uint32_t> distinct;
  HeapArray<std::uint32_t> first;
  // Per entry, structure of arrays so that the distances to a colour run over them in a line.
  HeapArray<std::int16_t> l;
  HeapArray<std::int16_t> a;
  HeapArray<std::int16_t> b;
  HeapArray<std::uint32_t> weight;
};

// The search's points of a tile's 64 cells, of the opaque ones. Cannot fail.
void points_of(const TileCells &cells, Point *points) noexcept;

// Gathers the entries of the distinct tiles (all of them when they hold at most `max_entries`
// pixels and are at most max_searched_tiles, else every n-th). False when memory cannot be had.
bool gather_tile_colours(const image::Picture &picture, const Transparency &transparency,
                         const DistinctTiles &tiles, std::size_t max_entries,
                         TileColours &colours) noexcept;

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_TILE_COLOURS_HPP
