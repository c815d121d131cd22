// The search for distinct tiles under flips, over tiles whose cells a function gives, so that
// the same search finds the picture's distinct colour tiles and the reduced tiles' distinct
// indices. A tile and its flips meet in one slot of an open-addressed table through a key that
// all four share; a match is then confirmed cell by cell, so the key decides nothing.
#ifndef SNES_COLOR_REDUCTION_PICTURE_TILES_SEARCH_HPP
#define SNES_COLOR_REDUCTION_PICTURE_TILES_SEARCH_HPP

#include <cstddef>
#include <cstdint>
#include <limits>

#include "heap_array.hpp"
#include "tile_flip.hpp"
#include "tile_format.hpp"

namespace snes_color::reduction {

namespace detail {

// The flips move a cell only among (x, y), (7 - x, y), (x, 7 - y) and (7 - x, 7 - y), so each
// such quartet's sum of mixed cells is the same for every flip of a tile.
template <class Cells> std::uint64_t flip_key(const Cells &cells, bool flips) noexcept {
  constexpr std::size_t side = console::tile_side;
  const auto mixed = [](std::uint64_t cell) { return (cell + 1u) * 0x9E3779B97F4A7C15u; };
  std::uint64_t key = 0xCBF29CE484222325u;
  if (!flips) {
    for (const auto cell : cells) {
      key = (key ^ mixed(cell)) * 0x100000001B3u;
    }
    return key;
  }
  for (std::size_t y = 0; y < side / 2; ++y) {
    for (std::size_t x = 0; x < side / 2; ++x) {
      const std::size_t top = y * side;
      const std::size_t bottom = (side - 1 - y) * side;
      const std::size_t mirror = side - 1 - x;
      const std::uint64_t quartet = mixed(cells[top + x]) + mixed(cells[top + mirror]) +
                                    mixed(cells[bottom + x]) + mixed(cells[bottom + mirror]);
      key = (key ^ (quartet >> 29u) ^ quartet) * 0x100000001B3u;
    }
  }
  return key;
}

inline std::size_t slot_of(std::uint64_t key, std::size_t mask) noexcept {
  key ^= key >> 33u;
  key *= 0xFF51AFD7ED558CCDu;
  key ^= key >> 33u;
  return static_cast<std::size_t>(key) & mask;
}

// The first flip, in order of preference, that makes `stored` into `tile`; flip_count if none.
template <class Cells>
unsigned matching_flip(const Cells &stored, const Cells &tile, bool flips) noexcept {
  const unsigned tried = flips ? console::flip_count : 1u;
  for (unsigned flip = 0; flip < tried; ++flip) {
    bool same = true;
    for (std::size_t cell = 0; cell < console::tile_cells && same; ++cell) {
      same = tile[cell] == stored[console::flipped_cell(cell, flip)];
    }
    if (same) {
      return flip;
    }
  }
  return console::flip_count;
}

} // namespace detail

template <class CellsOf>
bool find_distinct_tiles(std::size_t count, bool flips, CellsOf cells_of,
                         DistinctTiles &tiles) noexcept {
  tiles.picture_tiles = count;
  tiles.count = 0;
  if (count > std::numeric_limits<std::uint32_t>::max() / 2u) {
    return false;
  }
  std::size_t table_size = 16;
  while (table_size < count * 2) {
    table_size *= 2;
  }
  HeapArray<std::uint32_t> slots;
  HeapArray<std::uint64_t> keys;
  HeapArray<std::uint32_t> first;
  HeapArray<std::uint32_t> weight;
  if (!slots.allocate(table_size) || !keys.allocate(count) || !first.allocate(count) ||
      !weight.allocate(count) || !tiles.matches.allocate(count)) {
    return false;
  }
  const std::size_t mask = table_size - 1;
  std::uint32_t distinct = 0;
  for (std::size_t tile = 0; tile < count; ++tile) {
    const auto cells = cells_of(tile);
    const std::uint64_t key = detail::flip_key(cells, flips);
    for (std::size_t slot = detail::slot_of(key, mask);; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) {
        keys[distinct] = key;
        first[distinct] = static_cast<std::uint32_t>(tile);
        weight[distinct] = 1;
        tiles.matches[tile] = TileMatch{distinct, 0};
        ++distinct;
        slots[slot] = distinct;
        break;
      }
      const std::uint32_t stored = slots[slot] - 1u;
      if (keys[stored] != key) {
        continue;
      }
      const unsigned flip = detail::matching_flip(cells_of(first[stored]), cells, flips);
      if (flip != console::flip_count) {
        tiles.matches[tile] = TileMatch{stored, static_cast<std::uint8_t>(flip)};
        ++weight[stored];
        break;
      }
    }
  }
  tiles.count = distinct;
  if (!tiles.first_tile.allocate(distinct) || !tiles.weight.allocate(distinct)) {
    return false;
  }
  for (std::size_t at = 0; at < distinct; ++at) {
    tiles.first_tile[at] = first[at];
    tiles.weight[at] = weight[at];
  }
  return true;
}

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_PICTURE_TILES_SEARCH_HPP
