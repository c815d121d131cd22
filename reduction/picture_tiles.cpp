/*
 * Cuts a picture into 8x8 tiles of cells on demand and feeds them to the generic distinct-tile
 * search, so no array of the whole picture's cells is built.
 */
#include "picture_tiles.hpp"

namespace snes_color::reduction {

TileCells tile_cells_of(const image::Picture &picture, const Transparency &transparency,
                        std::size_t tile) noexcept {
  // With a width of 256 there are 32 columns, so tile 33 starts at left 8, top 8.
  const std::size_t columns = picture.width / console::tile_side;
  const auto left = static_cast<std::uint32_t>(tile % columns * console::tile_side);
  const auto top = static_cast<std::uint32_t>(tile / columns * console::tile_side);
  TileCells cells{};
  for (std::uint32_t y = 0; y < console::tile_side; ++y) {
    for (std::uint32_t x = 0; x < console::tile_side; ++x) {
      cells[y * console::tile_side + x] =
          cell_of(image::colour_at(picture, left + x, top + y), transparency);
    }
  }
  return cells;
}

bool find_distinct_tiles(const image::Picture &picture, const Transparency &transparency,
                         bool flips, DistinctTiles &tiles) noexcept {
  const std::size_t count =
      std::size_t{picture.width / console::tile_side} * (picture.height / console::tile_side);
  // The search calls this again for a stored tile's first appearance whenever keys match, so it
  // must return the same cells each time.
  return find_distinct_tiles(
      count, flips,
      [&](std::size_t tile) noexcept { return tile_cells_of(picture, transparency, tile); }, tiles);
}

} // namespace snes_color::reduction
