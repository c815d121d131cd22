/*
 * Turns tiles into points of the search's space: one function cell by cell, the other by sorting
 * each sampled tile's cells and writing a weighted entry for each run of equal opaque ones.
 */
#include "tile_colours.hpp"

#include <algorithm>

namespace snes_color::reduction {

// Transparent cells get a default Point, so that points keep the cells' numbering; `points` needs
// room for every cell.
void points_of(const TileCells &cells, Point *points) noexcept {
  for (std::size_t cell = 0; cell < cells.size(); ++cell) {
    points[cell] =
        is_opaque(cells[cell]) ? search_point(oklab_of(colour_of(cells[cell]))) : Point{};
  }
}

bool gather_tile_colours(const image::Picture &picture, const Transparency &transparency,
                         const DistinctTiles &tiles, std::size_t max_entries,
                         TileColours &colours) noexcept {
  // At least one tile's worth, so the divisor is never zero.
  const std::size_t most = std::max<std::size_t>(max_entries, console::tile_cells);
  // Both bounds round up and the larger wins: 10,000 tiles with max_entries 131,072 give max(5, 2)
  // = 5, so 2,000 tiles are searched. No tiles give stride 0, caught below.
  const std::size_t stride = std::max((tiles.count * console::tile_cells + most - 1) / most,
                                      (tiles.count + max_searched_tiles - 1) / max_searched_tiles);
  const std::size_t searched = stride == 0 ? 0 : (tiles.count + stride - 1) / stride;
  // Room for the worst case, 64 different colours in every tile.
  if (!colours.distinct.allocate(searched) || !colours.first.allocate(searched + 1) ||
      !colours.l.allocate(searched * console::tile_cells) ||
      !colours.a.allocate(searched * console::tile_cells) ||
      !colours.b.allocate(searched * console::tile_cells) ||
      !colours.weight.allocate(searched * console::tile_cells)) {
    return false;
  }
  std::size_t entries = 0;
  for (std::size_t at = 0; at < searched; ++at) {
    const std::size_t tile = at * stride;
    TileCells cells = tile_cells_of(picture, transparency, tiles.first_tile[tile]);
    // Equal cells must be adjacent for the run scan below.
    std::sort(cells.begin(), cells.end());
    colours.distinct[at] = static_cast<std::uint32_t>(tile);
    colours.first[at] = static_cast<std::uint32_t>(entries);
    for (std::size_t cell = 0; cell < cells.size();) {
      std::size_t end = cell + 1;
      while (end < cells.size() && cells[end] == cells[cell]) {
        ++end;
      }
      if (is_opaque(cells[cell])) {
        const Point point = search_point(oklab_of(colour_of(cells[cell])));
        colours.l[entries] = static_cast<std::int16_t>(point.l);
        colours.a[entries] = static_cast<std::int16_t>(point.a);
        colours.b[entries] = static_cast<std::int16_t>(point.b);
        // A colour on 10 pixels of a tile of weight 3 weighs 30.
        colours.weight[entries] = static_cast<std::uint32_t>(end - cell) * tiles.weight[tile];
        ++entries;
      }
      cell = end;
    }
  }
  // Closes the last tile's range; a wholly transparent tile has an empty one.
  colours.first[searched] = static_cast<std::uint32_t>(entries);
  colours.tiles = searched;
  colours.entries = entries;
  return true;
}

} // namespace snes_color::reduction
