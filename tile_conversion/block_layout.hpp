// Square blocks of tiles laid in the tile data as the console reads it: in rows 16 tiles wide,
// for objects also in halves of 256 tiles. An object of 16x16 naming tile N shows N, N + 1,
// N + 16 and N + 17 (so do a background's 16x16 cells); of 32x32 the 4x4 block from N, of 64x64
// the 8x8. A block never crosses a row's end or a half's end, so that every tile of it is the
// one the console finds.
#ifndef SNES_COLOR_TILES_BLOCK_LAYOUT_HPP
#define SNES_COLOR_TILES_BLOCK_LAYOUT_HPP

#include <cstddef>
#include <cstdint>
#include <optional>

#include "heap_array.hpp"

namespace snes_color::tiles {

inline constexpr unsigned table_row_tiles = 16;

// The table the blocks are laid in: how many tiles, and the tiles a half (0: no halves).
struct TableShape {
  unsigned tiles = 512;
  unsigned half_tiles = 256;
};

// The objects' table: 512 tiles in two halves of 256, each 16 tiles wide and 16 tall.
inline constexpr TableShape object_table{512, 256};
// A background's tiles: 1,024, rows of 16, no halves.
inline constexpr TableShape background_table{1024, 0};

// Blocks placed one after another, each at the first place where it fits, row by row, from a
// first tile on.
class BlockLayout {
public:
  // Starts a layout from table tile `first` (below shape.tiles). False when memory cannot be had.
  [[nodiscard]] bool start(TableShape shape, unsigned first) noexcept;

  // Places a block of side x side tiles (1, 2, 4 or 8) at the first free place at or after the
  // first tile, in row order of its top-left tile, inside one row span and one half. Returns
  // its top-left tile's number in the table; nothing when no place is left for it.
  std::optional<unsigned> place(unsigned side) noexcept;

  // One past the last tile any block takes; the first tile when none was placed.
  unsigned end() const noexcept { return end_; }

private:
  bool fits(unsigned top_left, unsigned side) const noexcept;

  HeapArray<std::uint8_t> used_;
  TableShape shape_{};
  unsigned first_ = 0;
  unsigned end_ = 0;
  // Below this every tile is taken, so a search for a place starts there.
  unsigned first_free_ = 0;
};

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_BLOCK_LAYOUT_HPP
