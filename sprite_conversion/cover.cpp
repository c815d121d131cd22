#include "cover.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "bit_rows.hpp"
#include "budget.hpp"
#include "colour_cells.hpp"
#include "cover_problem.hpp"
#include "grid_cut.hpp"

namespace snes_color::sprites {

namespace {

bool opaque_at(const FrameCells &frame, std::uint32_t x, std::uint32_t y) noexcept {
  return frame.cells[std::size_t{y} * frame.width + x] != tiles::transparent_cell;
}

// The pixels of the frame inside an object's box, as first and last columns and rows; empty
// when first > last.
struct Span {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
};

Span inside_frame(const FrameCells &frame, FrameObject object, ObjectSizes sizes) noexcept {
  const auto side = static_cast<int>(side_of(sizes, object.large));
  return Span{std::max<int>(object.x, 0), std::max<int>(object.y, 0),
              std::min(object.x + side, static_cast<int>(frame.width)) - 1,
              std::min(object.y + side, static_cast<int>(frame.height)) - 1};
}

CoverCost cost_of(const FrameObject *objects, std::size_t count, ObjectSizes sizes) noexcept {
  CoverCost cost{count, 0};
  for (std::size_t at = 0; at < count; ++at) {
    cost.tiles += tiles_of(side_of(sizes, objects[at].large));
  }
  return cost;
}

// Leaves out, in order, each object whose opaque pixels the others show too: a cover the search
// did not finish may have one.
bool drop_redundant(const FrameCells &frame, ObjectSizes sizes, FrameCover &cover) noexcept {
  HeapArray<std::uint16_t> shown;
  if (!shown.allocate(std::size_t{frame.width} * frame.height)) {
    return false;
  }
  const auto each_pixel = [&](FrameObject object, auto visit) noexcept {
    const Span span = inside_frame(frame, object, sizes);
    for (int y = span.top; y <= span.bottom; ++y) {
      for (int x = span.left; x <= span.right; ++x) {
        visit(static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x));
      }
    }
  };
  for (std::size_t at = 0; at < cover.count; ++at) {
    each_pixel(cover.objects[at], [&shown](std::size_t pixel) noexcept { ++shown[pixel]; });
  }
  std::size_t kept = 0;
  for (std::size_t at = 0; at < cover.count; ++at) {
    bool needed = false;
    each_pixel(cover.objects[at], [&](std::size_t pixel) noexcept {
      needed = needed || (shown[pixel] == 1 && frame.cells[pixel] != tiles::transparent_cell);
    });
    if (needed) {
      cover.objects[kept++] = cover.objects[at];
    } else {
      each_pixel(cover.objects[at], [&shown](std::size_t pixel) noexcept { --shown[pixel]; });
    }
  }
  cover.count = kept;
  return true;
}

// For a frame too large to search and with no grid cut: each pixel not yet shown, row by row,
// takes the first placement that shows it.
bool cover_greedily(const FrameCells &frame, const Placements &placements,
                    FrameCover &cover) noexcept {
  HeapArray<std::uint8_t> shown;
  std::size_t room = 64;
  if (!shown.allocate(std::size_t{frame.width} * frame.height) || !cover.objects.allocate(room)) {
    return false;
  }
  cover.count = 0;
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      if (!opaque_at(frame, x, y) || shown[std::size_t{y} * frame.width + x] != 0) {
        continue;
      }
      const Placement *taken =
          std::find_if(placements.list.data(), placements.list.data() + placements.count,
                       [x, y](const Placement &placement) noexcept {
                         const PixelRect r = placement.tight;
                         return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
                       });
      if (cover.count == room) {
        HeapArray<FrameObject> more;
        if (!more.allocate(room * 2)) {
          return false;
        }
        std::copy(cover.objects.data(), cover.objects.data() + room, more.data());
        cover.objects = std::move(more);
        room *= 2;
      }
      cover.objects[cover.count++] = FrameObject{taken->x, taken->y, taken->large};
      const PixelRect r = taken->tight;
      for (std::uint32_t row = r.top; row <= r.bottom; ++row) {
        std::fill_n(shown.data() + std::size_t{row} * frame.width + r.left,
                    std::size_t{r.right} - r.left + 1u, std::uint8_t{1});
      }
    }
  }
  return true;
}

bool take_grid_cut(GridCut &grid, FrameCover &cover) noexcept {
  cover.objects = std::move(grid.objects);
  cover.count = grid.count;
  return true;
}

// The grid cut as a cover of each part: each of its objects' standing placements, numbered
// within its part, the parts' one after another (`offset[part]` to `offset[part + 1]`).
struct PartStarts {
  HeapArray<std::uint32_t> placements;
  HeapArray<std::uint32_t> offset;
};

bool grid_starts(const CoverProblem &problem, const Parts &parts, const FrameCells &frame,
                 const GridCut &grid, ObjectSizes sizes, PartStarts &starts) noexcept {
  HeapArray<std::uint32_t> part_of;
  HeapArray<std::uint32_t> number_in_part;
  HeapArray<std::uint32_t> counted;
  HeapArray<std::uint8_t> taken;
  if (!part_of.allocate(problem.placements) || !number_in_part.allocate(problem.placements) ||
      !counted.allocate(parts.count) || !taken.allocate(problem.placements) ||
      !starts.offset.allocate(parts.count + 1) || !starts.placements.allocate(grid.count)) {
    return false;
  }
  // A placement's elements all lie in one part, and a part's placements keep their order.
  for (std::size_t p = 0; p < problem.placements; ++p) {
    std::size_t first = 0;
    while (!search::test_bit(column_of(problem, p), first)) {
      ++first;
    }
    part_of[p] = parts.of_element[first];
    number_in_part[p] = counted[part_of[p]]++;
  }
  for (std::size_t at = 0; at < grid.count; ++at) {
    const FrameObject object = grid.objects[at];
    const Span span = inside_frame(frame, object, sizes);
    if (span.left > span.right || span.top > span.bottom) {
      continue;
    }
    const PixelRect shown{
        static_cast<std::uint16_t>(span.left), static_cast<std::uint16_t>(span.top),
        static_cast<std::uint16_t>(span.right), static_cast<std::uint16_t>(span.bottom)};
    const Standing standing =
        standing_placement(problem, shown, tiles_of(side_of(sizes, object.large)));
    if (!standing.ok) {
      return false;
    }
    if (standing.placement) {
      taken[*standing.placement] = 1;
    }
  }
  std::fill_n(counted.data(), parts.count, 0u);
  for (std::size_t p = 0; p < problem.placements; ++p) {
    counted[part_of[p]] += taken[p];
  }
  for (std::size_t part = 0; part < parts.count; ++part) {
    starts.offset[part + 1] = starts.offset[part] + counted[part];
  }
  std::fill_n(counted.data(), parts.count, 0u);
  for (std::size_t p = 0; p < problem.placements; ++p) {
    if (taken[p] != 0) {
      const std::uint32_t part = part_of[p];
      starts.placements[starts.offset[part] + counted[part]++] = number_in_part[p];
    }
  }
  return true;
}

// The search over every part of the frame's problem, each from the grid cut's cover of it:
// the parts' covers together, and whether each is proven.
bool search_parts(const CoverProblem &problem, const Placements &placements,
                  const FrameCells &frame, const GridCut &grid, const CoverRules &rules,
                  CoverMemo &memo, FrameCover &cover) noexcept {
  Parts parts;
  PartStarts starts;
  if (!find_parts(problem, parts) || !cover.objects.allocate(problem.elements) ||
      (grid.valid && !grid_starts(problem, parts, frame, grid, rules.sizes, starts))) {
    return false;
  }
  search::Budget budget(rules.work);
  cover.count = 0;
  for (std::uint32_t part = 0; part < parts.count; ++part) {
    CoverProblem alone;
    SearchOutcome outcome;
    const std::span<const std::uint32_t> start =
        grid.valid ? starts.placements.span().subspan(starts.offset[part],
                                                      starts.offset[part + 1] - starts.offset[part])
                   : std::span<const std::uint32_t>{};
    bool known = false;
    if (!extract_part(problem, parts, part, alone) || !memo.find(alone, outcome, known)) {
      return false;
    }
    // A kept cover stands for a search that finishes within the work left, at its cost.
    if (known && outcome.work <= budget.left()) {
      budget.spend(outcome.work);
    } else if (!search_cover(alone, start, budget, outcome) ||
               (outcome.proven && !memo.keep(alone, outcome))) {
      return false;
    }
    cover.proven = cover.proven && outcome.proven;
    for (std::size_t at = 0; at < outcome.chosen_count; ++at) {
      const Placement &placement = placements.list[alone.placement[outcome.chosen[at]]];
      cover.objects[cover.count++] = FrameObject{placement.x, placement.y, placement.large};
    }
  }
  return true;
}

// The frame as the search sees it: of the frame and its three flips, the one whose cells come
// first, row by row (of those alike, the fewest flips), so that a frame and its flips get
// covers that are flips of each other, and a frame mirrored takes the covers kept for it.
struct SeenFrame {
  unsigned flip = 0; // bit 0 horizontal, bit 1 vertical
  HeapArray<std::uint16_t> cells;
  FrameCells view{};
};

std::uint16_t cell_flipped(const FrameCells &frame, unsigned flip, Pixel at) noexcept {
  const std::uint32_t from_x = (flip & 1u) != 0 ? frame.width - 1u - at.x : at.x;
  const std::uint32_t from_y = (flip & 2u) != 0 ? frame.height - 1u - at.y : at.y;
  return frame.cells[std::size_t{from_y} * frame.width + from_x];
}

// Whether the frame flipped by `a` comes before it flipped by `b`, row by row.
bool flip_before(const FrameCells &frame, unsigned a, unsigned b) noexcept {
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::uint16_t first = cell_flipped(frame, a, Pixel{x, y});
      const std::uint16_t second = cell_flipped(frame, b, Pixel{x, y});
      if (first != second) {
        return first < second;
      }
    }
  }
  return false;
}

bool see_frame(const FrameCells &frame, SeenFrame &seen) noexcept {
  seen.flip = 0;
  for (unsigned flip = 1; flip < 4; ++flip) {
    if (flip_before(frame, flip, seen.flip)) {
      seen.flip = flip;
    }
  }
  seen.view = frame;
  if (seen.flip == 0) {
    return true;
  }
  if (!seen.cells.allocate(std::size_t{frame.width} * frame.height)) {
    return false;
  }
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      seen.cells[std::size_t{y} * frame.width + x] = cell_flipped(frame, seen.flip, Pixel{x, y});
    }
  }
  seen.view.cells = seen.cells.data();
  return true;
}

// Objects of the frame flipped, or flipped back: a flip undoes itself.
void flip_objects(const FrameCells &frame, ObjectSizes sizes, unsigned flip, FrameObject *objects,
                  std::size_t count) noexcept {
  for (std::size_t at = 0; at < count; ++at) {
    FrameObject &object = objects[at];
    const auto side = static_cast<int>(side_of(sizes, object.large));
    if ((flip & 1u) != 0) {
      object.x = static_cast<std::int16_t>(static_cast<int>(frame.width) - object.x - side);
    }
    if ((flip & 2u) != 0) {
      object.y = static_cast<std::int16_t>(static_cast<int>(frame.height) - object.y - side);
    }
  }
}

void put_in_record_order(FrameCover &cover) noexcept {
  std::sort(cover.objects.data(), cover.objects.data() + cover.count,
            [](const FrameObject &a, const FrameObject &b) noexcept {
              return std::array<int, 3>{a.y, a.x, a.large ? 1 : 0} <
                     std::array<int, 3>{b.y, b.x, b.large ? 1 : 0};
            });
}

} // namespace

bool cover_frame(const FrameCells &frame, const CoverRules &rules, FrameCover &cover) noexcept {
  CoverMemo memo;
  return cover_frame(frame, rules, memo, cover);
}

bool cover_frame(const FrameCells &frame, const CoverRules &rules, CoverMemo &memo,
                 FrameCover &cover) noexcept {
  cover = FrameCover{};
  SeenFrame seen;
  Placements placements;
  if (!see_frame(frame, seen) || !find_placements(seen.view, rules.sizes, placements)) {
    return false;
  }
  if (placements.empty) {
    return true;
  }
  if (placements.unshowable) {
    // The first such pixel row by row is the frame's own, not its flip's.
    if (seen.flip != 0 && !find_placements(frame, rules.sizes, placements)) {
      return false;
    }
    cover.unshowable = placements.unshowable;
    return true;
  }
  // The grid cut is the frame's own, its objects flipped as the search sees them.
  GridCut grid;
  if (!cut_on_grid(frame, rules.sizes, placements.colours, grid)) {
    return false;
  }
  flip_objects(frame, rules.sizes, seen.flip, grid.objects.data(), grid.count);
  cover.grid_cut_valid = grid.valid;
  cover.grid_cut = grid.cost;
  CoverProblem problem;
  const Built built =
      build_cover_problem(seen.view, placements, rules.sizes, rules.most_words, problem);
  if (built == Built::no_memory) {
    return false;
  }
  if (built == Built::too_large) {
    cover.proven = false;
    if (!(grid.valid ? take_grid_cut(grid, cover) : cover_greedily(seen.view, placements, cover))) {
      return false;
    }
  } else {
    if (!search_parts(problem, placements, seen.view, grid, rules, memo, cover)) {
      return false;
    }
    // Each part's cover is no dearer than the grid cut's objects there, so this holds; it is
    // kept as the last word should a grid object have had no placement to stand for it.
    if (grid.valid && grid.cost < cost_of(cover.objects.data(), cover.count, rules.sizes)) {
      take_grid_cut(grid, cover);
    }
  }
  if (!cover.proven && !drop_redundant(seen.view, rules.sizes, cover)) {
    return false;
  }
  flip_objects(frame, rules.sizes, seen.flip, cover.objects.data(), cover.count);
  put_in_record_order(cover);
  cover.cost = cost_of(cover.objects.data(), cover.count, rules.sizes);
  return true;
}

} // namespace snes_color::sprites
