#include "tile_set.hpp"

#include <heap_array.hpp>
#include <tile_flip.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

namespace snes_color::tiles {

namespace {

using console::flip_count;
using console::flipped_cell;
using console::tile_cells;
using console::tile_side;

template <class Cell> using TileCells = std::span<const Cell, tile_cells>;

template <class Cell>
TileCells<Cell> tile_at(std::span<const Cell> cells, std::size_t tile) noexcept {
  return cells.subspan(tile * tile_cells).template first<tile_cells>();
}

// FNV-1a over the cells in their order.
template <class Cell> std::uint64_t hash_of(TileCells<Cell> tile) noexcept {
  return std::accumulate(
      tile.begin(), tile.end(), std::uint64_t{0xCBF29CE484222325u},
      [](std::uint64_t hash, Cell cell) noexcept { return (hash ^ cell) * 0x100000001B3u; });
}

// A key that every flip of a tile shares, so that a tile and its flips meet in one place of the
// table: the flips only move a cell among the four places (x, y), (7 - x, y), (x, 7 - y) and
// (7 - x, 7 - y), so each such quartet's sum of mixed cells is the same for all of them.
// Without flips, the tile's own hash.
template <class Cell> std::uint64_t tile_key(TileCells<Cell> tile, bool flips) noexcept {
  if (!flips) {
    return hash_of(tile);
  }
  constexpr std::size_t half = tile_side / 2;
  const auto mixed = [](Cell cell) { return (std::uint64_t{cell} + 1u) * 0x9E3779B97F4A7C15u; };
  std::uint64_t key = 0xCBF29CE484222325u;
  for (std::size_t y = 0; y < half; ++y) {
    const std::size_t top = y * tile_side;
    const std::size_t bottom = (tile_side - 1 - y) * tile_side;
    for (std::size_t x = 0; x < half; ++x) {
      const std::size_t mirror = tile_side - 1 - x;
      const std::uint64_t quartet = mixed(tile[top + x]) + mixed(tile[top + mirror]) +
                                    mixed(tile[bottom + x]) + mixed(tile[bottom + mirror]);
      key = (key ^ (quartet >> 29u) ^ quartet) * 0x100000001B3u;
    }
  }
  return key;
}

// The table's slots are chosen by the key's high bits after mixing, so that keys that differ
// only in a few bits spread over the table.
std::size_t first_slot(std::uint64_t key, std::size_t mask) noexcept {
  key ^= key >> 33u;
  key *= 0xFF51AFD7ED558CCDu;
  key ^= key >> 33u;
  return static_cast<std::size_t>(key) & mask;
}

// Whether `stored` flipped by `flip` is `tile`, cell for cell. Without a horizontal flip each
// row is a row of the other, compared whole.
template <class Cell>
bool flip_makes(TileCells<Cell> stored, unsigned flip, TileCells<Cell> tile) noexcept {
  if ((flip & console::flip_horizontal) == 0) {
    for (std::size_t row = 0; row < tile_side; ++row) {
      const std::span<const Cell> tile_row = tile.subspan(row * tile_side, tile_side);
      const std::span<const Cell> stored_row =
          stored.subspan(flipped_cell(row * tile_side, flip), tile_side);
      if (!std::equal(tile_row.begin(), tile_row.end(), stored_row.begin())) {
        return false;
      }
    }
    return true;
  }
  for (std::size_t cell = 0; cell < tile_cells; ++cell) {
    if (tile[cell] != stored[flipped_cell(cell, flip)]) {
      return false;
    }
  }
  return true;
}

// The first flip, in order of preference, that makes `stored` into `tile`.
template <class Cell>
std::optional<std::uint8_t> matching_flip(TileCells<Cell> stored, TileCells<Cell> tile,
                                          bool flips) noexcept {
  const unsigned flips_tried = flips ? flip_count : 1u;
  for (unsigned flip = 0; flip < flips_tried; ++flip) {
    if (flip_makes(stored, flip, tile)) {
      return static_cast<std::uint8_t>(flip);
    }
  }
  return std::nullopt;
}

// Open addressing with linear probing, at most half full. A slot holds a stored tile's number
// plus one (0: empty). Two stored tiles never match the same tile: if both did, one would be a
// flip of the other and would have matched it, so the first match found is the only one.
template <class Cell>
std::optional<std::size_t> deduplicate_cells(std::span<const Cell> cells, std::size_t count,
                                             bool flips, TileMatch *matches,
                                             std::uint32_t *first_tile) noexcept {
  if (count > cells.size() / tile_cells || count > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  if (count == 0) {
    return std::size_t{0};
  }
  std::size_t table_size = 16;
  while (table_size < count * 2) {
    table_size *= 2;
  }
  HeapArray<std::uint32_t> slots;
  HeapArray<std::uint64_t> stored_keys;
  if (!slots.allocate(table_size) || !stored_keys.allocate(count)) {
    return std::nullopt;
  }
  const std::size_t mask = table_size - 1;
  std::uint32_t stored_count = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const TileCells<Cell> tile = tile_at(cells, index);
    const std::uint64_t key = tile_key(tile, flips);
    std::size_t slot = first_slot(key, mask);
    for (;; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) {
        stored_keys[stored_count] = key;
        first_tile[stored_count] = static_cast<std::uint32_t>(index);
        matches[index] = TileMatch{stored_count, 0};
        ++stored_count;
        slots[slot] = stored_count;
        break;
      }
      const std::uint32_t stored = slots[slot] - 1;
      if (stored_keys[stored] != key) {
        continue;
      }
      const std::optional<std::uint8_t> flip =
          matching_flip(tile_at(cells, first_tile[stored]), tile, flips);
      if (flip) {
        matches[index] = TileMatch{stored, *flip};
        break;
      }
    }
  }
  return std::size_t{stored_count};
}

} // namespace

std::optional<std::size_t> deduplicate(std::span<const std::uint16_t> cells, std::size_t count,
                                       bool flips, TileMatch *matches,
                                       std::uint32_t *first_tile) noexcept {
  return deduplicate_cells(cells, count, flips, matches, first_tile);
}

std::optional<std::size_t> deduplicate(std::span<const std::uint8_t> cells, std::size_t count,
                                       bool flips, TileMatch *matches,
                                       std::uint32_t *first_tile) noexcept {
  return deduplicate_cells(cells, count, flips, matches, first_tile);
}

} // namespace snes_color::tiles
