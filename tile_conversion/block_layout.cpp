/*
 * Lays square blocks first-fit over a map of one byte per table tile: place() tries top-left tiles
 * in order with fits(), then marks the block's tiles so that later blocks avoid them. start() must
 * succeed first.
 */
#include "block_layout.hpp"

#include <algorithm>

namespace snes_color::tiles {

bool BlockLayout::start(TableShape shape, unsigned first) noexcept {
  shape_ = shape;
  first_ = std::min(first, shape.tiles);
  end_ = first_;
  first_free_ = first_;
  return used_.allocate(shape.tiles);
}

bool BlockLayout::fits(unsigned top_left, unsigned side) const noexcept {
  const unsigned column = top_left % table_row_tiles;
  const unsigned last = top_left + (side - 1u) * table_row_tiles + side - 1u;
  // Comes before used_ is read, which keeps the loop below inside the table.
  if (column + side > table_row_tiles || last >= shape_.tiles) {
    return false;
  }
  // With halves of 256, a 2x2 block at 240 would end at 257, so it is refused.
  if (shape_.half_tiles != 0 && top_left / shape_.half_tiles != last / shape_.half_tiles) {
    return false;
  }
  for (unsigned row = 0; row < side; ++row) {
    const unsigned from = top_left + row * table_row_tiles;
    for (unsigned tile = from; tile < from + side; ++tile) {
      if (used_[tile] != 0) {
        return false;
      }
    }
  }
  return true;
}

std::optional<unsigned> BlockLayout::place(unsigned side) noexcept {
  if (side == 0) {
    return std::nullopt;
  }
  for (unsigned top_left = first_free_; top_left < shape_.tiles; ++top_left) {
    if (!fits(top_left, side)) {
      continue;
    }
    for (unsigned row = 0; row < side; ++row) {
      const unsigned from = top_left + row * table_row_tiles;
      std::fill_n(used_.data() + from, side, std::uint8_t{1});
    }
    end_ = std::max(end_, top_left + (side - 1u) * table_row_tiles + side);
    // Stops at the first gap: a 2x2 block at 0 leaves this at 2 and end_ at 18, so later blocks
    // can still fill tiles 2 to 15.
    while (first_free_ < shape_.tiles && used_[first_free_] != 0) {
      ++first_free_;
    }
    return top_left;
  }
  return std::nullopt;
}

} // namespace snes_color::tiles
