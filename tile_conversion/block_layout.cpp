#include "block_layout.hpp"

#include <algorithm>
#include <cstddef>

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
  if (column + side > table_row_tiles || last >= shape_.tiles) {
    return false;
  }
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
    while (first_free_ < shape_.tiles && used_[first_free_] != 0) {
      ++first_free_;
    }
    return top_left;
  }
  return std::nullopt;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the block's tile, then the data's first.
void write_block(std::span<const std::uint8_t> indices, unsigned side, unsigned block,
                 unsigned first, console::TileFormat format, std::uint8_t *data) noexcept {
  const unsigned tiles_a_side = side / console::tile_side;
  const std::size_t bytes = console::bytes_per_tile(format);
  for (unsigned ty = 0; ty < tiles_a_side; ++ty) {
    for (unsigned tx = 0; tx < tiles_a_side; ++tx) {
      console::TileIndices tile{};
      for (unsigned y = 0; y < console::tile_side; ++y) {
        const std::size_t from = (std::size_t{ty} * console::tile_side + y) * side +
                                 std::size_t{tx} * console::tile_side;
        std::copy_n(indices.data() + from, console::tile_side,
                    tile.data() + std::size_t{y} * console::tile_side);
      }
      const unsigned number = block + ty * table_row_tiles + tx - first;
      console::encode_tile(tile, format, data + std::size_t{number} * bytes);
    }
  }
}

} // namespace snes_color::tiles
