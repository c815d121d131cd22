#include "placements.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "colour_cells.hpp"

namespace snes_color::sprites {

namespace {

using tiles::transparent_cell;

inline constexpr std::uint16_t no_colour = 0xFFFF;
inline constexpr std::int32_t no_rect = -1;

bool opaque(std::uint16_t cell) noexcept { return cell != transparent_cell; }

// The frame's colours numbered from 0 in order of first appearance, a number a cell.
struct ColourNumbers {
  HeapArray<std::uint16_t> of_cell;
  std::size_t count = 0;
};

bool number_colours(const FrameCells &frame, ColourNumbers &numbers) noexcept {
  const std::size_t cells = std::size_t{frame.width} * frame.height;
  HeapArray<std::uint16_t> of_word;
  if (!numbers.of_cell.allocate(cells) || !of_word.allocate(tiles::word_count)) {
    return false;
  }
  for (std::size_t at = 0; at < cells; ++at) {
    const std::uint16_t cell = frame.cells[at];
    if (!opaque(cell)) {
      numbers.of_cell[at] = no_colour;
      continue;
    }
    std::uint16_t &number = of_word[cell];
    if (number == 0) {
      number = static_cast<std::uint16_t>(++numbers.count);
    }
    numbers.of_cell[at] = static_cast<std::uint16_t>(number - 1u);
  }
  return true;
}

// For one side S, the places of its box, x from -(S - 1) to width - 1 and y likewise, and for
// each the tight rectangle it shows.
struct SideGrid {
  unsigned side = 0;
  std::uint32_t columns = 0; // places a row: width + S - 1
  std::uint32_t rows = 0;
  // The place's rectangle among the distinct ones, or no_rect for a box with nothing opaque.
  HeapArray<std::int32_t> rect_of;
};

int place_x(const SideGrid &grid, std::uint32_t column) noexcept {
  return static_cast<int>(column) - static_cast<int>(grid.side) + 1;
}

// Along one direction of the frame (rows, or columns), for each line and each place of a box's
// span across it, whether the line has an opaque pixel inside the span; kept as the nearest
// such line at or after each line (`next`) and at or before it (`previous`).
struct NearestLines {
  HeapArray<std::int16_t> next;
  HeapArray<std::int16_t> previous;
  std::uint32_t places = 0;
};

// The opaque pixels before each place of each line along one direction: `length` + 1 counts
// a line, `lines` lines.
struct LineCounts {
  const std::uint16_t *counts = nullptr;
  std::uint32_t lines = 0;
  std::uint32_t length = 0;
};

// Opaque pixels of a line in the columns (or rows) [first, end).
struct LineSpan {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

unsigned opaque_in(const LineCounts &along, std::uint32_t line, LineSpan span) noexcept {
  const std::size_t start = std::size_t{line} * (along.length + 1u);
  return static_cast<unsigned>(along.counts[start + span.end] - along.counts[start + span.first]);
}

bool find_nearest(const LineCounts &along, unsigned side, NearestLines &nearest) noexcept {
  const std::uint32_t lines = along.lines;
  nearest.places = along.length + side - 1u;
  const std::size_t size = std::size_t{lines} * nearest.places;
  if (!nearest.next.allocate(size) || !nearest.previous.allocate(size)) {
    return false;
  }
  for (std::uint32_t place = 0; place < nearest.places; ++place) {
    const int from = static_cast<int>(place) - static_cast<int>(side) + 1;
    const LineSpan span{static_cast<std::uint32_t>(std::max(from, 0)),
                        std::min<std::uint32_t>(along.length, static_cast<std::uint32_t>(
                                                                  from + static_cast<int>(side)))};
    std::int16_t seen = -1;
    for (std::uint32_t line = 0; line < lines; ++line) {
      if (opaque_in(along, line, span) != 0) {
        seen = static_cast<std::int16_t>(line);
      }
      nearest.previous[std::size_t{line} * nearest.places + place] = seen;
    }
    seen = static_cast<std::int16_t>(lines);
    for (std::uint32_t line = lines; line-- > 0;) {
      if (opaque_in(along, line, span) != 0) {
        seen = static_cast<std::int16_t>(line);
      }
      nearest.next[std::size_t{line} * nearest.places + place] = seen;
    }
  }
  return true;
}

// Opaque pixels before each place of each row (row-major, width + 1 a row), and of each column.
struct OpaqueCounts {
  HeapArray<std::uint16_t> rows;
  HeapArray<std::uint16_t> columns;
};

bool count_opaque(const FrameCells &frame, OpaqueCounts &counts) noexcept {
  const std::uint32_t width = frame.width;
  const std::uint32_t height = frame.height;
  if (!counts.rows.allocate(std::size_t{height} * (width + 1u)) ||
      !counts.columns.allocate(std::size_t{width} * (height + 1u))) {
    return false;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned one = opaque(frame.cells[std::size_t{y} * width + x]) ? 1u : 0u;
      counts.rows[std::size_t{y} * (width + 1u) + x + 1u] =
          static_cast<std::uint16_t>(counts.rows[std::size_t{y} * (width + 1u) + x] + one);
      counts.columns[std::size_t{x} * (height + 1u) + y + 1u] =
          static_cast<std::uint16_t>(counts.columns[std::size_t{x} * (height + 1u) + y] + one);
    }
  }
  return true;
}

// The distinct rectangles of one side: each with whether a box that shows it holds at most 15
// colours, whether a neighbouring place shows more, and the last place (in row order) showing it.
struct RectEntry {
  PixelRect rect{};
  bool allowed = false;
  bool dominated = false;
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct RectTable {
  HeapArray<std::uint32_t> slots; // entry + 1, 0 empty
  HeapArray<RectEntry> entries;
  std::size_t count = 0;
  std::size_t mask = 0;
};

std::uint32_t rect_key(PixelRect rect) noexcept {
  return std::uint32_t{rect.left} | std::uint32_t{rect.top} << 8u |
         std::uint32_t{rect.right} << 16u | std::uint32_t{rect.bottom} << 24u;
}

bool allocate_table(std::size_t most, RectTable &table) noexcept {
  std::size_t size = 16;
  while (size < most * 2) {
    size *= 2;
  }
  table.mask = size - 1;
  table.count = 0;
  return table.slots.allocate(size) && table.entries.allocate(most);
}

// The entry of a rectangle, made when it is new.
std::int32_t entry_of(RectTable &table, PixelRect rect, bool allowed) noexcept {
  const std::uint32_t key = rect_key(rect);
  // The product's high half mixes every field of the key.
  std::size_t slot =
      static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15u) >> 32u) & table.mask;
  for (;; slot = (slot + 1) & table.mask) {
    const std::uint32_t held = table.slots[slot];
    if (held == 0) {
      table.entries[table.count] = RectEntry{rect, allowed, false, 0, 0};
      table.slots[slot] = static_cast<std::uint32_t>(++table.count);
      return static_cast<std::int32_t>(table.count - 1);
    }
    if (rect_key(table.entries[held - 1].rect) == key) {
      return static_cast<std::int32_t>(held - 1);
    }
  }
}

// The distinct colours of a box that slides along a row of places: a column of its lines in,
// a column out.
class ColourWindow {
public:
  // The box's lines of the frame: [lines.first, lines.end).
  ColourWindow(const FrameCells &frame, const ColourNumbers &numbers, std::uint16_t *in_box,
               LineSpan lines) noexcept
      : frame_(frame), numbers_(numbers), in_box_(in_box),
        first_line_(static_cast<int>(lines.first)), end_line_(static_cast<int>(lines.end)) {}

  void add(int column) noexcept { step(column, true); }
  void remove(int column) noexcept { step(column, false); }
  std::size_t distinct() const noexcept { return distinct_; }

private:
  void step(int column, bool in) noexcept {
    if (column < 0 || column >= static_cast<int>(frame_.width)) {
      return;
    }
    for (int line = first_line_; line < end_line_; ++line) {
      const std::uint16_t colour = numbers_.of_cell[static_cast<std::size_t>(line) * frame_.width +
                                                    static_cast<std::size_t>(column)];
      if (colour == no_colour) {
        continue;
      }
      std::uint16_t &held = in_box_[colour];
      if (in) {
        distinct_ += held++ == 0 ? 1u : 0u;
      } else {
        distinct_ -= --held == 0 ? 1u : 0u;
      }
    }
  }

  const FrameCells &frame_;
  const ColourNumbers &numbers_;
  std::uint16_t *in_box_;
  int first_line_;
  int end_line_;
  std::size_t distinct_ = 0;
};

// Whether each place's box holds at most 15 colours, a place each (row-major over the grid).
bool allowed_places(const FrameCells &frame, const ColourNumbers &numbers, const SideGrid &grid,
                    HeapArray<std::uint8_t> &allowed) noexcept {
  HeapArray<std::uint16_t> in_box;
  if (!allowed.allocate(std::size_t{grid.columns} * grid.rows) || !in_box.allocate(numbers.count)) {
    return false;
  }
  const int side = static_cast<int>(grid.side);
  LineSpan before{1, 0};
  for (std::uint32_t row = 0; row < grid.rows; ++row) {
    const int top = place_x(grid, row);
    const LineSpan lines{
        static_cast<std::uint32_t>(std::max(top, 0)),
        static_cast<std::uint32_t>(std::min(top + side, static_cast<int>(frame.height)))};
    // A box taller than the frame holds the same lines at several rows of places.
    if (lines.first == before.first && lines.end == before.end) {
      std::copy_n(allowed.data() + std::size_t{row - 1u} * grid.columns, grid.columns,
                  allowed.data() + std::size_t{row} * grid.columns);
      continue;
    }
    before = lines;
    ColourWindow window(frame, numbers, in_box.data(), lines);
    for (std::uint32_t column = 0; column < grid.columns; ++column) {
      const int left = place_x(grid, column);
      window.remove(left - 1);
      window.add(left + side - 1);
      allowed[std::size_t{row} * grid.columns + column] =
          window.distinct() <= object_colours ? 1 : 0;
    }
    for (int column = std::max(place_x(grid, grid.columns - 1u), 0);
         column < static_cast<int>(frame.width); ++column) {
      window.remove(column);
    }
  }
  return true;
}

struct FrameTables {
  const FrameCells &frame;
  const ColourNumbers &numbers;
  const OpaqueCounts &counts;
};

// Each place's tight rectangle, found from the nearest opaque lines along both directions,
// entered in the table; a place that shows nothing has no_rect.
void find_rects(const FrameTables &tables, const HeapArray<std::uint8_t> &allowed,
                const NearestLines &by_row, const NearestLines &by_column, SideGrid &grid,
                RectTable &table) noexcept {
  const int reach = static_cast<int>(grid.side) - 1;
  const int last_x = static_cast<int>(tables.frame.width) - 1;
  const int last_y = static_cast<int>(tables.frame.height) - 1;
  for (std::uint32_t row = 0; row < grid.rows; ++row) {
    const int y = place_x(grid, row);
    const auto first_line = static_cast<std::size_t>(std::max(y, 0));
    const auto last_line = static_cast<std::size_t>(std::min(y + reach, last_y));
    for (std::uint32_t column = 0; column < grid.columns; ++column) {
      const std::size_t place = std::size_t{row} * grid.columns + column;
      const int x = place_x(grid, column);
      const std::int16_t top = by_row.next[first_line * by_row.places + column];
      if (static_cast<std::size_t>(top) > last_line) {
        grid.rect_of[place] = no_rect;
        continue;
      }
      const auto first_column = static_cast<std::size_t>(std::max(x, 0));
      const auto last_column = static_cast<std::size_t>(std::min(x + reach, last_x));
      const PixelRect rect{
          static_cast<std::uint16_t>(by_column.next[first_column * by_column.places + row]),
          static_cast<std::uint16_t>(top),
          static_cast<std::uint16_t>(by_column.previous[last_column * by_column.places + row]),
          static_cast<std::uint16_t>(by_row.previous[last_line * by_row.places + column])};
      const bool place_allowed = allowed.empty() || allowed[place] != 0;
      const std::int32_t entry = entry_of(table, rect, place_allowed);
      grid.rect_of[place] = entry;
      table.entries[static_cast<std::size_t>(entry)].x = static_cast<std::int16_t>(x);
      table.entries[static_cast<std::size_t>(entry)].y = static_cast<std::int16_t>(y);
    }
  }
}

// Whether the box at a place of the grid holds the rectangle.
bool box_holds(const SideGrid &grid, std::uint32_t column, std::uint32_t row,
               PixelRect rect) noexcept {
  const int x = place_x(grid, column);
  const int y = place_x(grid, row);
  const int reach = static_cast<int>(grid.side) - 1;
  return x <= rect.left && x + reach >= rect.right && y <= rect.top && y + reach >= rect.bottom;
}

// Whether a neighbouring place whose box holds the place's rectangle too shows more pixels.
bool neighbour_shows_more(const SideGrid &grid, const RectTable &table, std::uint32_t column,
                          std::uint32_t row) noexcept {
  const std::int32_t entry = grid.rect_of[std::size_t{row} * grid.columns + column];
  const PixelRect rect = table.entries[static_cast<std::size_t>(entry)].rect;
  const std::array<std::array<std::uint32_t, 2>, 4> neighbours{
      {{column - 1u, row}, {column + 1u, row}, {column, row - 1u}, {column, row + 1u}}};
  return std::any_of(neighbours.begin(), neighbours.end(), [&](const auto &neighbour) noexcept {
    const auto [other_column, other_row] = neighbour;
    if (other_column >= grid.columns || other_row >= grid.rows ||
        !box_holds(grid, other_column, other_row, rect)) {
      return false;
    }
    const std::int32_t other = grid.rect_of[std::size_t{other_row} * grid.columns + other_column];
    return other != entry && table.entries[static_cast<std::size_t>(other)].allowed;
  });
}

void mark_dominated(const SideGrid &grid, RectTable &table) noexcept {
  for (std::uint32_t row = 0; row < grid.rows; ++row) {
    for (std::uint32_t column = 0; column < grid.columns; ++column) {
      const std::int32_t entry = grid.rect_of[std::size_t{row} * grid.columns + column];
      if (entry == no_rect) {
        continue;
      }
      RectEntry &here = table.entries[static_cast<std::size_t>(entry)];
      if (here.allowed && !here.dominated && neighbour_shows_more(grid, table, column, row)) {
        here.dominated = true;
      }
    }
  }
}

// The tight rectangles of every place of one side, their table, and which are dominated.
bool find_side(const FrameTables &tables, unsigned side, SideGrid &grid,
               RectTable &table) noexcept {
  const FrameCells &frame = tables.frame;
  grid.side = side;
  grid.columns = frame.width + side - 1u;
  grid.rows = frame.height + side - 1u;
  const std::size_t places = std::size_t{grid.columns} * grid.rows;
  NearestLines by_row;
  NearestLines by_column;
  HeapArray<std::uint8_t> allowed; // empty: every place is allowed (a frame of 15 colours or fewer)
  if (!grid.rect_of.allocate(places) || !allocate_table(places, table) ||
      !find_nearest(LineCounts{tables.counts.rows.data(), frame.height, frame.width}, side,
                    by_row) ||
      !find_nearest(LineCounts{tables.counts.columns.data(), frame.width, frame.height}, side,
                    by_column)) {
    return false;
  }
  if (tables.numbers.count > object_colours &&
      !allowed_places(frame, tables.numbers, grid, allowed)) {
    return false;
  }
  find_rects(tables, allowed, by_row, by_column, grid, table);
  mark_dominated(grid, table);
  return true;
}

bool rect_before(PixelRect a, PixelRect b) noexcept {
  return std::array{a.top, a.left, a.bottom, a.right} <
         std::array{b.top, b.left, b.bottom, b.right};
}

// The first opaque pixel, row by row, that no allowed rectangle of either table holds, if any,
// into `unshowable`. False only when memory cannot be had.
bool find_unshowable(const FrameCells &frame, const RectTable *tables, std::size_t count,
                     std::optional<Pixel> &unshowable) noexcept {
  unshowable.reset();
  HeapArray<std::int32_t> held;
  const std::size_t stride = std::size_t{frame.width} + 1u;
  if (!held.allocate(stride * (frame.height + 1u))) {
    return false;
  }
  for (std::size_t side = 0; side < count; ++side) {
    for (std::size_t at = 0; at < tables[side].count; ++at) {
      const RectEntry &entry = tables[side].entries[at];
      if (!entry.allowed) {
        continue;
      }
      const PixelRect r = entry.rect;
      held[std::size_t{r.top} * stride + r.left] += 1;
      held[std::size_t{r.top} * stride + r.right + 1u] -= 1;
      held[(std::size_t{r.bottom} + 1u) * stride + r.left] -= 1;
      held[(std::size_t{r.bottom} + 1u) * stride + r.right + 1u] += 1;
    }
  }
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::size_t at = std::size_t{y} * stride + x;
      const std::int32_t left = x > 0 ? held[at - 1u] : 0;
      const std::int32_t above = y > 0 ? held[at - stride] : 0;
      const std::int32_t corner = x > 0 && y > 0 ? held[at - stride - 1u] : 0;
      const std::int32_t here = held[at] + left + above - corner;
      held[at] = here;
      if (here == 0 && opaque(frame.cells[std::size_t{y} * frame.width + x])) {
        unshowable = Pixel{x, y};
        return true;
      }
    }
  }
  return true;
}

} // namespace

std::size_t colours_in(const FrameCells &frame, PixelRect rect, std::size_t enough) noexcept {
  std::array<std::uint16_t, 64> seen{};
  const std::size_t room = std::min(enough, seen.size());
  std::size_t count = 0;
  for (std::uint32_t y = rect.top; y <= rect.bottom; ++y) {
    for (std::uint32_t x = rect.left; x <= rect.right; ++x) {
      const std::size_t at = std::size_t{y} * frame.width + x;
      const std::uint16_t cell = frame.cells[at];
      if (!opaque(cell) ||
          std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(count), cell) !=
              seen.begin() + static_cast<std::ptrdiff_t>(count)) {
        continue;
      }
      if (count == room) {
        return room;
      }
      seen[count++] = cell;
    }
  }
  return count;
}

bool find_placements(const FrameCells &frame, ObjectSizes sizes, Placements &found) noexcept {
  found.count = 0;
  found.unshowable.reset();
  ColourNumbers numbers;
  OpaqueCounts counts;
  if (!number_colours(frame, numbers) || !count_opaque(frame, counts)) {
    return false;
  }
  found.colours = numbers.count;
  found.empty = numbers.count == 0;
  if (found.empty) {
    return true;
  }
  const FrameTables frame_tables{frame, numbers, counts};
  std::array<SideGrid, 2> grids;
  std::array<RectTable, 2> tables;
  if (!find_side(frame_tables, sizes.small, grids[0], tables[0]) ||
      !find_side(frame_tables, sizes.large, grids[1], tables[1])) {
    return false;
  }
  if (!find_unshowable(frame, tables.data(), tables.size(), found.unshowable)) {
    return false;
  }
  if (found.unshowable) {
    return true;
  }
  std::size_t kept = 0;
  for (std::size_t large = 0; large < 2; ++large) {
    for (std::size_t at = 0; at < tables[large].count; ++at) {
      RectEntry &entry = tables[large].entries[at];
      const bool fits_small = entry.rect.right - entry.rect.left < static_cast<int>(sizes.small) &&
                              entry.rect.bottom - entry.rect.top < static_cast<int>(sizes.small);
      entry.dominated = entry.dominated || !entry.allowed || (large != 0 && fits_small);
      kept += entry.dominated ? 0u : 1u;
    }
  }
  if (!found.list.allocate(kept)) {
    return false;
  }
  for (std::size_t large = 0; large < 2; ++large) {
    const std::size_t from = found.count;
    for (std::size_t at = 0; at < tables[large].count; ++at) {
      const RectEntry &entry = tables[large].entries[at];
      if (!entry.dominated) {
        found.list[found.count++] = Placement{entry.x, entry.y, large != 0, entry.rect};
      }
    }
    std::sort(found.list.data() + from, found.list.data() + found.count,
              [](const Placement &a, const Placement &b) noexcept {
                return rect_before(a.tight, b.tight);
              });
  }
  return true;
}

} // namespace snes_color::sprites
