/*
 * Covers a frame's opaque pixels with objects laid on a square grid of large cells, trying the
 * grid at 64 shifts and keeping the cheapest cut. A table of running sums of opaque pixels is
 * built first, so that asking whether a box is empty takes four reads wherever the box lies. Each
 * shift is first costed without storing objects; the best one is then cut again to fill an array
 * of exactly the size its cost gave. Both passes run the same code, so they must make the same
 * choices.
 */
#include "grid_cut.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "colour_cells.hpp"

namespace snes_color::sprites {

namespace {

// Shifts tried on each axis, 0 to 7 pixels.
inline constexpr int grid_shifts = 8;

// Opaque pixels above and left of each place, (width + 1) x (height + 1).
struct OpaqueSums {
  HeapArray<std::uint32_t> sums;
  std::uint32_t stride = 0;
};

// Each entry adds its own pixel to the sums above and to the left, less the corner both contain.
// Row 0 and column 0 are not written, and the recurrence needs them to be zero.
bool sum_opaque(const FrameCells &frame, OpaqueSums &sums) noexcept {
  sums.stride = frame.width + 1u;
  if (!sums.sums.allocate(std::size_t{sums.stride} * (frame.height + 1u))) {
    return false;
  }
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::size_t at = std::size_t{y} * frame.width + x;
      const std::uint32_t one = frame.cells[at] != tiles::transparent_cell ? 1u : 0u;
      sums.sums[std::size_t{y + 1u} * sums.stride + x + 1u] =
          one + sums.sums[std::size_t{y} * sums.stride + x + 1u] +
          sums.sums[std::size_t{y + 1u} * sums.stride + x] -
          sums.sums[std::size_t{y} * sums.stride + x];
    }
  }
  return true;
}

// A box of `side` at x,y clipped to the frame; nothing when it lies outside.
struct Clipped {
  bool inside = false;
  PixelRect rect{};
};

// The rectangle's edges are inclusive, hence the less 1: a box of side 16 at x = -5 keeps columns
// 0 to 10.
Clipped clip(const FrameCells &frame, int x, int y, unsigned side) noexcept {
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + static_cast<int>(side), static_cast<int>(frame.width)) - 1;
  const int bottom = std::min(y + static_cast<int>(side), static_cast<int>(frame.height)) - 1;
  if (left > right || top > bottom) {
    return {};
  }
  return {true, PixelRect{static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top),
                          static_cast<std::uint16_t>(right), static_cast<std::uint16_t>(bottom)}};
}

// The sum at the bottom right less the strips above and to the left, plus the corner taken away
// twice. The unsigned steps may wrap, but the final count is still exact.
bool has_opaque(const OpaqueSums &sums, const Clipped &box) noexcept {
  if (!box.inside) {
    return false;
  }
  const PixelRect r = box.rect;
  const std::size_t stride = sums.stride;
  const std::uint32_t *s = sums.sums.data();
  return s[(r.bottom + 1u) * stride + r.right + 1u] -
             s[std::size_t{r.top} * stride + r.right + 1u] - s[(r.bottom + 1u) * stride + r.left] +
             s[std::size_t{r.top} * stride + r.left] !=
         0;
}

// A shift of the grid, or a cell's top-left.
struct GridPoint {
  int x = 0;
  int y = 0;
};

// Holds references, so the frame and the sums must outlive it.
struct Cut {
  const FrameCells &frame;
  const OpaqueSums &sums;
  ObjectSizes sizes;
  bool many_colours = false;
};

// A frame whose colours all fit one object cannot have a box with too many, so the count is
// skipped then.
bool few_colours(const Cut &cut, const Clipped &box) noexcept {
  return !cut.many_colours ||
         colours_in(cut.frame, box.rect, object_colours + 1u) <= object_colours;
}

// The small cells of a large cell at x,y that hold opaque pixels.
std::size_t opaque_small_cells(const Cut &cut, GridPoint cell) noexcept {
  const int x = cell.x;
  const int y = cell.y;
  const auto large = static_cast<int>(cut.sizes.large);
  const auto small = static_cast<int>(cut.sizes.small);
  std::size_t count = 0;
  for (int sy = y; sy < y + large; sy += small) {
    for (int sx = x; sx < x + large; sx += small) {
      count += has_opaque(cut.sums, clip(cut.frame, sx, sy, cut.sizes.small)) ? 1u : 0u;
    }
  }
  return count;
}

// One large cell of the cut: one large object, or its small cells' objects; false when a small
// cell holds too many colours.
template <class Take>
bool cut_cell(const Cut &cut, GridPoint cell, CoverCost &cost, Take &take) noexcept {
  const int x = cell.x;
  const int y = cell.y;
  const Clipped box = clip(cut.frame, x, y, cut.sizes.large);
  if (!has_opaque(cut.sums, box)) {
    return true;
  }
  // With a single opaque small cell, one small object costs as many objects as a large one, so the
  // large one is used only from two cells up. A large cell with too many colours falls through to
  // its small cells.
  if (opaque_small_cells(cut, cell) > 1 && few_colours(cut, box)) {
    take(FrameObject{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), true});
    cost.objects += 1;
    cost.tiles += tiles_of(cut.sizes.large);
    return true;
  }
  const auto large = static_cast<int>(cut.sizes.large);
  const auto small = static_cast<int>(cut.sizes.small);
  for (int sy = y; sy < y + large; sy += small) {
    for (int sx = x; sx < x + large; sx += small) {
      const Clipped small_cell = clip(cut.frame, sx, sy, cut.sizes.small);
      if (!has_opaque(cut.sums, small_cell)) {
        continue;
      }
      if (!few_colours(cut, small_cell)) {
        // Nothing smaller is left to split into, so the whole shift fails; the cost and the
        // objects taken so far are then partial.
        return false;
      }
      take(FrameObject{static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy), false});
      cost.objects += 1;
      cost.tiles += tiles_of(cut.sizes.small);
    }
  }
  return true;
}

// The cut at one shift: its cost, or false when a small cell holds too many colours; `take`
// is given each object.
template <class Take>
bool cut_at(const Cut &cut, GridPoint shift, CoverCost &cost, Take take) noexcept {
  const auto large = static_cast<int>(cut.sizes.large);
  // A shifted grid starts one cell early so that the strip before the shift is covered: with large
  // cells of 16, a shift of 3 starts at -13, and that cell ends at column 2.
  const int first_x = shift.x == 0 ? 0 : shift.x - large;
  const int first_y = shift.y == 0 ? 0 : shift.y - large;
  cost = CoverCost{};
  for (int y = first_y; y < static_cast<int>(cut.frame.height); y += large) {
    for (int x = first_x; x < static_cast<int>(cut.frame.width); x += large) {
      if (!cut_cell(cut, GridPoint{x, y}, cost, take)) {
        return false;
      }
    }
  }
  return true;
}

} // namespace

bool cut_on_grid(const FrameCells &frame, ObjectSizes sizes, std::size_t colours,
                 GridCut &cut) noexcept {
  cut.valid = false;
  cut.count = 0;
  OpaqueSums sums;
  if (!sum_opaque(frame, sums)) {
    return false;
  }
  const Cut job{frame, sums, sizes, colours > object_colours};
  GridPoint best;
  for (int shift_y = 0; shift_y < grid_shifts; ++shift_y) {
    for (int shift_x = 0; shift_x < grid_shifts; ++shift_x) {
      CoverCost cost;
      const GridPoint shift{shift_x, shift_y};
      if (cut_at(job, shift, cost, [](FrameObject) noexcept {}) &&
          (!cut.valid || cost < cut.cost)) {
        cut.valid = true;
        cut.cost = cost;
        best = shift;
      }
    }
  }
  if (!cut.valid) {
    // Finding no valid cut is not a failure: the caller sees it in the valid flag, and false is
    // kept for memory.
    return true;
  }
  if (!cut.objects.allocate(cut.cost.objects)) {
    return false;
  }
  CoverCost cost;
  // Repeats the costing of the best shift, so it takes exactly as many objects as were allocated.
  cut_at(job, best, cost,
         [&cut](FrameObject object) noexcept { cut.objects[cut.count++] = object; });
  return true;
}

} // namespace snes_color::sprites
