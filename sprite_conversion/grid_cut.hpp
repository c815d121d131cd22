// The cover that cutting a frame on a grid gives, the yardstick of the search and what each
// part of its problem falls back on when the bound of work stops it: for each of the 64 shifts of
// the 8-pixel grid, the frame cut into cells of the large size on that grid, each cell with opaque
// pixels one large object, or its small cells with opaque pixels each a small object where that is
// one object or a large one would hold more than 15 colours. The shift of the fewest objects, then
// tiles, then the first in row order.
#ifndef SNES_COLOR_SPRITES_GRID_CUT_HPP
#define SNES_COLOR_SPRITES_GRID_CUT_HPP

#include <cstddef>

#include "cover_search.hpp"
#include "heap_array.hpp"
#include "object_sizes.hpp"
#include "placements.hpp"

namespace snes_color::sprites {

struct GridCut {
  // False when every shift has a small cell of more than 15 colours.
  bool valid = false;
  CoverCost cost{};
  HeapArray<FrameObject> objects;
  std::size_t count = 0;
};

// The best grid cut of a frame of `colours` colours. False only when memory cannot be had.
bool cut_on_grid(const FrameCells &frame, ObjectSizes sizes, std::size_t colours,
                 GridCut &cut) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_GRID_CUT_HPP
