#include "cover.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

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

// The search over every part of the frame's problem: true in `better` when its covers together
// are cheaper than the grid cut.
struct Searched {
  bool better = false;
  bool proven = true;
};

bool search_parts(const CoverProblem &problem, const Placements &placements, const GridCut &grid,
                  const CoverRules &rules, FrameCover &cover, Searched &searched) noexcept {
  Parts parts;
  if (!find_parts(problem, parts) || !cover.objects.allocate(problem.elements)) {
    return false;
  }
  search::Budget budget(rules.work);
  cover.count = 0;
  bool all_found = true;
  for (std::uint32_t part = 0; part < parts.count; ++part) {
    CoverProblem alone;
    SearchOutcome outcome;
    const CoverCost bound = parts.count == 1 && grid.valid ? grid.cost : no_bound;
    if (!extract_part(problem, parts, part, alone) ||
        !search_cover(alone, bound, budget, outcome)) {
      return false;
    }
    searched.proven = searched.proven && outcome.proven;
    all_found = all_found && outcome.found;
    for (std::size_t at = 0; at < outcome.chosen_count; ++at) {
      const Placement &placement = placements.list[alone.placement[outcome.chosen[at]]];
      cover.objects[cover.count++] = FrameObject{placement.x, placement.y, placement.large};
    }
  }
  searched.better =
      all_found &&
      (!grid.valid || !(grid.cost < cost_of(cover.objects.data(), cover.count, rules.sizes)));
  return true;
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
  cover = FrameCover{};
  Placements placements;
  if (!find_placements(frame, rules.sizes, placements)) {
    return false;
  }
  if (placements.empty) {
    return true;
  }
  if (placements.unshowable) {
    cover.unshowable = placements.unshowable;
    return true;
  }
  GridCut grid;
  if (!cut_on_grid(frame, rules.sizes, placements.colours, grid)) {
    return false;
  }
  cover.grid_cut_valid = grid.valid;
  cover.grid_cut = grid.cost;
  CoverProblem problem;
  const Built built =
      build_cover_problem(frame, placements, rules.sizes, rules.most_words, problem);
  if (built == Built::no_memory) {
    return false;
  }
  if (built == Built::too_large) {
    cover.proven = false;
    if (!(grid.valid ? take_grid_cut(grid, cover) : cover_greedily(frame, placements, cover))) {
      return false;
    }
  } else {
    Searched searched;
    if (!search_parts(problem, placements, grid, rules, cover, searched)) {
      return false;
    }
    cover.proven = searched.proven;
    if (!searched.better) {
      take_grid_cut(grid, cover);
    }
  }
  if (!cover.proven && !drop_redundant(frame, rules.sizes, cover)) {
    return false;
  }
  put_in_record_order(cover);
  cover.cost = cost_of(cover.objects.data(), cover.count, rules.sizes);
  return true;
}

} // namespace snes_color::sprites
