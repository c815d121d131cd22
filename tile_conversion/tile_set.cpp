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
using console::tile_side;

// The cells of one square of Side cells a side.
template <class Cell, unsigned Side>
using SquareCells = std::span<const Cell, std::size_t{Side} * Side>;

template <class Cell, unsigned Side>
SquareCells<Cell, Side> square_at(std::span<const Cell> cells, std::size_t square) noexcept {
  return cells.subspan(square * Side * Side).template first<Side * Side>();
}

// The cell of a square that lands on `cell` when it is flipped by `flip`, as flipped_cell()
// for a tile: a side is a power of two, so a mirror is an exclusive or.
template <unsigned Side>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a cell, then flip bits, as flipped_cell().
constexpr std::size_t flipped_square_cell(std::size_t cell, unsigned flip) {
  const std::size_t mirror_column = (flip & console::flip_horizontal) != 0 ? Side - 1u : 0u;
  const std::size_t mirror_row = (flip & console::flip_vertical) != 0 ? (Side - 1u) * Side : 0u;
  return cell ^ mirror_column ^ mirror_row;
}
static_assert(flipped_square_cell<8>(13, 3) == console::flipped_cell(13, 3));

// FNV-1a over the cells in their order.
template <class Cell, unsigned Side> std::uint64_t hash_of(SquareCells<Cell, Side> tile) noexcept {
  return std::accumulate(
      tile.begin(), tile.end(), std::uint64_t{0xCBF29CE484222325u},
      [](std::uint64_t hash, Cell cell) noexcept { return (hash ^ cell) * 0x100000001B3u; });
}

// A key that every flip of a tile shares, so that a tile and its flips meet in one place of the
// table: the flips only move a cell among the four places (x, y), (S - 1 - x, y),
// (x, S - 1 - y) and (S - 1 - x, S - 1 - y), so each such quartet's sum of mixed cells is the
// same for all of them. Without flips, the tile's own hash.
template <class Cell, unsigned Side>
std::uint64_t tile_key(SquareCells<Cell, Side> tile, bool flips) noexcept {
  if (!flips) {
    return hash_of<Cell, Side>(tile);
  }
  constexpr std::size_t half = Side / 2;
  const auto mixed = [](Cell cell) { return (std::uint64_t{cell} + 1u) * 0x9E3779B97F4A7C15u; };
  std::uint64_t key = 0xCBF29CE484222325u;
  for (std::size_t y = 0; y < half; ++y) {
    const std::size_t top = y * Side;
    const std::size_t bottom = (Side - 1 - y) * Side;
    for (std::size_t x = 0; x < half; ++x) {
      const std::size_t mirror = Side - 1 - x;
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
template <class Cell, unsigned Side>
bool flip_makes(SquareCells<Cell, Side> stored, unsigned flip,
                SquareCells<Cell, Side> tile) noexcept {
  if ((flip & console::flip_horizontal) == 0) {
    for (std::size_t row = 0; row < Side; ++row) {
      const std::span<const Cell> tile_row = tile.subspan(row * Side, Side);
      const std::span<const Cell> stored_row =
          stored.subspan(flipped_square_cell<Side>(row * Side, flip), Side);
      if (!std::equal(tile_row.begin(), tile_row.end(), stored_row.begin())) {
        return false;
      }
    }
    return true;
  }
  for (std::size_t cell = 0; cell < std::size_t{Side} * Side; ++cell) {
    if (tile[cell] != stored[flipped_square_cell<Side>(cell, flip)]) {
      return false;
    }
  }
  return true;
}

// The first flip, in order of preference, that makes `stored` into `tile`.
template <class Cell, unsigned Side>
std::optional<std::uint8_t> matching_flip(SquareCells<Cell, Side> stored,
                                          SquareCells<Cell, Side> tile, bool flips) noexcept {
  const unsigned flips_tried = flips ? flip_count : 1u;
  for (unsigned flip = 0; flip < flips_tried; ++flip) {
    if (flip_makes<Cell, Side>(stored, flip, tile)) {
      return static_cast<std::uint8_t>(flip);
    }
  }
  return std::nullopt;
}

// Open addressing with linear probing, at most half full. A slot holds a stored tile's number
// plus one (0: empty). Two stored tiles never match the same tile: if both did, one would be a
// flip of the other and would have matched it, so the first match found is the only one.
// `square(index, which)` gives a tile's cells; `which` (0 or 1) tells the tile being found
// from the stored one it is compared with, so that a source that makes cells on demand can
// hold both at once.
template <class Cell, unsigned Side, class Square>
std::optional<std::size_t> deduplicate_with(std::size_t count, bool flips, Square square,
                                            TileMatch *matches,
                                            std::uint32_t *first_tile) noexcept {
  if (count > std::numeric_limits<std::uint32_t>::max()) {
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
    const SquareCells<Cell, Side> tile = square(index, 0);
    const std::uint64_t key = tile_key<Cell, Side>(tile, flips);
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
          matching_flip<Cell, Side>(square(first_tile[stored], 1), tile, flips);
      if (flip) {
        matches[index] = TileMatch{stored, *flip};
        break;
      }
    }
  }
  return std::size_t{stored_count};
}

template <class Cell, unsigned Side>
std::optional<std::size_t> deduplicate_cells(std::span<const Cell> cells, std::size_t count,
                                             bool flips, TileMatch *matches,
                                             std::uint32_t *first_tile) noexcept {
  if (count > cells.size() / (std::size_t{Side} * Side)) {
    return std::nullopt;
  }
  return deduplicate_with<Cell, Side>(
      count, flips,
      [cells](std::size_t index, unsigned) noexcept { return square_at<Cell, Side>(cells, index); },
      matches, first_tile);
}

// The squares of a source, made two at a time into buffers of their own.
template <unsigned Side>
std::optional<std::size_t> deduplicate_made(SquareSource source, std::size_t count, bool flips,
                                            TileMatch *matches,
                                            std::uint32_t *first_tile) noexcept {
  constexpr std::size_t square_cells = std::size_t{Side} * Side;
  std::array<std::array<std::uint16_t, square_cells>, 2> made{};
  return deduplicate_with<std::uint16_t, Side>(
      count, flips,
      [source, &made](std::size_t index, unsigned which) noexcept {
        source.make(source.context, index, made[which].data());
        return SquareCells<std::uint16_t, Side>(made[which]);
      },
      matches, first_tile);
}

// Squares of cells one after another: how many, and their side.
template <class Cell> struct Squares {
  std::span<const Cell> cells;
  std::size_t count = 0;
  unsigned side = 0;
};

template <class Cell>
std::optional<std::size_t> deduplicate_any(Squares<Cell> squares, bool flips, TileMatch *matches,
                                           std::uint32_t *first_tile) noexcept {
  const std::span<const Cell> cells = squares.cells;
  const std::size_t count = squares.count;
  switch (squares.side) {
  case 8:
    return deduplicate_cells<Cell, 8>(cells, count, flips, matches, first_tile);
  case 16:
    return deduplicate_cells<Cell, 16>(cells, count, flips, matches, first_tile);
  case 32:
    return deduplicate_cells<Cell, 32>(cells, count, flips, matches, first_tile);
  case 64:
    return deduplicate_cells<Cell, 64>(cells, count, flips, matches, first_tile);
  default:
    return std::nullopt;
  }
}

} // namespace

std::optional<std::size_t> deduplicate(std::span<const std::uint16_t> cells, std::size_t count,
                                       bool flips, TileMatch *matches,
                                       std::uint32_t *first_tile) noexcept {
  return deduplicate_cells<std::uint16_t, tile_side>(cells, count, flips, matches, first_tile);
}

std::optional<std::size_t> deduplicate(std::span<const std::uint8_t> cells, std::size_t count,
                                       bool flips, TileMatch *matches,
                                       std::uint32_t *first_tile) noexcept {
  return deduplicate_cells<std::uint8_t, tile_side>(cells, count, flips, matches, first_tile);
}

std::optional<std::size_t> deduplicate_squares(std::span<const std::uint16_t> cells,
                                               std::size_t count, unsigned side, bool flips,
                                               TileMatch *matches,
                                               std::uint32_t *first_tile) noexcept {
  return deduplicate_any(Squares<std::uint16_t>{cells, count, side}, flips, matches, first_tile);
}

std::optional<std::size_t> deduplicate_squares(std::span<const std::uint8_t> cells,
                                               std::size_t count, unsigned side, bool flips,
                                               TileMatch *matches,
                                               std::uint32_t *first_tile) noexcept {
  return deduplicate_any(Squares<std::uint8_t>{cells, count, side}, flips, matches, first_tile);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): count, then side, as the forms above.
std::optional<std::size_t> deduplicate_squares(SquareSource source, std::size_t count,
                                               unsigned side, bool flips, TileMatch *matches,
                                               std::uint32_t *first_tile) noexcept {
  switch (side) {
  case 8:
    return deduplicate_made<8>(source, count, flips, matches, first_tile);
  case 16:
    return deduplicate_made<16>(source, count, flips, matches, first_tile);
  case 32:
    return deduplicate_made<32>(source, count, flips, matches, first_tile);
  case 64:
    return deduplicate_made<64>(source, count, flips, matches, first_tile);
  default:
    return std::nullopt;
  }
}

} // namespace snes_color::tiles
