// Tiles that are the same, found once: a picture's tiles made into the set of distinct tiles
// that are stored, and for each tile the stored tile it is and the flip that makes it so.
#ifndef SNES_COLOR_TILES_TILE_SET_HPP
#define SNES_COLOR_TILES_TILE_SET_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace snes_color::tiles {

// A tile as a stored tile: its number among the stored tiles and the flip (bit 0 horizontal,
// bit 1 vertical) that makes the stored tile into it.
struct TileMatch {
  std::uint32_t stored = 0;
  std::uint8_t flip = 0;
};

// The colour cells of one tile: a colour word (0..0x7FFF), or this for a transparent pixel.
inline constexpr std::uint16_t transparent_cell = 0x8000;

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

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_TILE_SET_HPP
