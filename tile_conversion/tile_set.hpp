// Tiles that are the same, found once: a picture's tiles (or a sprite's objects, squares of
// tiles) made into the set of distinct ones that are stored, and for each the stored one it is
// and the flip that makes it so.
#ifndef SNES_COLOR_TILES_TILE_SET_HPP
#define SNES_COLOR_TILES_TILE_SET_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "colour_cells.hpp"

namespace snes_color::tiles {

// A tile as a stored tile: its number among the stored tiles and the flip (bit 0 horizontal,
// bit 1 vertical) that makes the stored tile into it.
struct TileMatch {
  std::uint32_t stored = 0;
  std::uint8_t flip = 0;
};

// Finds the distinct tiles among `count` tiles of 64 cells each, row-major, tile t at
// cells[t * 64]. Stored tiles are numbered in order of first appearance, and stored tile s is
// tile first_tile[s]. For every tile t, matches[t] is the stored tile it is and the flip that
// makes the stored tile, cell for cell, into tile t; where several flips do (a symmetric
// tile), the first of none, horizontal, vertical, both. With `flips` false only the tile as it
// is matches. `matches` holds `count` elements and `first_tile` room for `count`. Returns the
// number of stored tiles; nothing when memory cannot be had, or when `cells` holds fewer than
// `count` tiles. Time proportional to `count` (a hash table, not a scan of the stored tiles).
std::optional<std::size_t> deduplicate(std::span<const std::uint16_t> cells, std::size_t count,
                                       bool flips, TileMatch *matches,
                                       std::uint32_t *first_tile) noexcept;

// The same for tiles of colour indices, for stored tiles that come out alike once their
// colours are given indices.
std::optional<std::size_t> deduplicate(std::span<const std::uint8_t> cells, std::size_t count,
                                       bool flips, TileMatch *matches,
                                       std::uint32_t *first_tile) noexcept;

// The same for squares of `side` cells a side (8, 16, 32 or 64), square q at
// cells[q * side * side], row-major: a sprite's objects, which flip whole. Nothing when `side`
// is none of these.
std::optional<std::size_t> deduplicate_squares(std::span<const std::uint16_t> cells,
                                               std::size_t count, unsigned side, bool flips,
                                               TileMatch *matches,
                                               std::uint32_t *first_tile) noexcept;
std::optional<std::size_t> deduplicate_squares(std::span<const std::uint8_t> cells,
                                               std::size_t count, unsigned side, bool flips,
                                               TileMatch *matches,
                                               std::uint32_t *first_tile) noexcept;

// Squares made on demand rather than kept: make(context, q, cells) writes square q's side x
// side cells, row-major, into `cells`. Any square may be made more than once, so that no more
// than two are held at a time however many there are.
struct SquareSource {
  const void *context = nullptr;
  void (*make)(const void *context, std::size_t square, std::uint16_t *cells) = nullptr;
};

// The same for squares of a source, with the same result as for the squares laid one after
// another.
std::optional<std::size_t> deduplicate_squares(SquareSource source, std::size_t count,
                                               unsigned side, bool flips, TileMatch *matches,
                                               std::uint32_t *first_tile) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_TILE_SET_HPP
