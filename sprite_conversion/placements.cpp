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

// `count(line, from, to)`: opaque pixels of the line from `from` to `to` - 1.
template <class Count>
bool find_nearest(std::uint32_t lines, std::uint32_t length, unsigned side, Count count,
                  NearestLines &nearest) noexcept {
  nearest.places = length + side - 1u;
  const std::size_t size = std::size_t{lines} * nearest.places;
  if (!nearest.next.allocate(size) || !nearest.previous.allocate(size)) {
    return false;
  }
  for (std::uint32_t place = 0; place < nearest.places; ++place) {
    const int from = static_cast<int>(place) - static_cast<int>(side) + 1;
    const auto first = static_cast<std::uint32_t>(std::max(from, 0));
    const auto last =
        std::min<std::uint32_t>(length, static_cast<std::uint32_t>(from + static_cast<int>(side)));
    std::int16_t seen = -1;
    for (std::uint32_t line = 0; line < lines; ++line) {
      if (count(line, first, last) != 0) {
        seen = static_cast<std::int16_t>(line);
      }
      nearest.previous[std::size_t{line} * nearest.places + place] = seen;
    }
    seen = static_cast<std::int16_t>(lines);
    for (std::uint32_t line = lines; line-- > 0;) {
      if (count(line, first, last) != 0) {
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
  std::size_t slot = (std::size_t{key} * 0x9E3779B1u >> 7u) & table.mask;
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

// Whether each place's box holds at most 15 colours, a place each (row-major over the grid),
// counted with a window that slides along each row of places: a column in, a column out.
bool allowed_places(const FrameCells &frame, const ColourNumbers &numbers, const SideGrid &grid,
                    HeapArray<std::uint8_t> &allowed) noexcept {
  HeapArray<std::uint16_t> in_box;
  if (!allowed.allocate(std::size_t{grid.columns} * grid.rows) || !in_box.allocate(numbers.count)) {
    return false;
  }
  const int side = static_cast<int>(grid.side);
  const int width = static_cast<int>(frame.width);
  const int height = static_cast<int>(frame.height);
  for (std::uint32_t row = 0; row < grid.rows; ++row) {
    const int top = place_x(grid, row);
    const int first_line = std::max(top, 0);
    const int end_line = std::min(top + side, height);
    std::size_t distinct = 0;
    const auto column_step = [&](int column, bool in) noexcept {
      if (column < 0 || column >= width) {
        return;
      }
      for (int line = first_line; line < end_line; ++line) {
        const std::uint16_t colour = numbers.of_cell[static_cast<std::size_t>(line) * frame.width +
                                                     static_cast<std::size_t>(column)];
        if (colour == no_colour) {
          continue;
        }
        std::uint16_t &held = in_box[colour];
        if (in) {
          distinct += held++ == 0 ? 1u : 0u;
        } else {
          distinct -= --held == 0 ? 1u : 0u;
        }
      }
    };
    for (std::uint32_t column = 0; column < grid.columns; ++column) {
      const int left = place_x(grid, column);
      column_step(left - 1, false);
      column_step(left + side - 1, true);
      allowed[std::size_t{row} * grid.columns + column] = distinct <= object_colours ? 1 : 0;
    }
    for (int column = std::max(place_x(grid, grid.columns - 1u), 0); column < width; ++column) {
      column_step(column, false);
    }
  }
  return true;
}

struct Frame {
  const FrameCells &cells;
  const ColourNumbers &numbers;
  const OpaqueCounts &counts;
};

// The tight rectangles of every place of one side, their table, and which are dominated.
bool find_side(const Frame &frame, unsigned side, SideGrid &grid, RectTable &table) noexcept {
  const FrameCells &cells = frame.cells;
  grid.side = side;
  grid.columns = cells.width + side - 1u;
  grid.rows = cells.height + side - 1u;
  const std::size_t places = std::size_t{grid.columns} * grid.rows;
  NearestLines by_row;
  NearestLines by_column;
  const OpaqueCounts &counts = frame.counts;
  const std::uint32_t width = cells.width;
  const std::uint32_t height = cells.height;
  HeapArray<std::uint8_t> allowed;
  if (!grid.rect_of.allocate(places) || !allocate_table(places, table) ||
      !find_nearest(
          height, width, side,
          [&](std::uint32_t line, std::uint32_t from, std::uint32_t to) noexcept {
            const std::uint16_t *row = counts.rows.data() + std::size_t{line} * (width + 1u);
            return row[to] - row[from];
          },
          by_row) ||
      !find_nearest(
          width, height, side,
          [&](std::uint32_t line, std::uint32_t from, std::uint32_t to) noexcept {
            const std::uint16_t *column = counts.columns.data() + std::size_t{line} * (height + 1u);
            return column[to] - column[from];
          },
          by_column)) {
    return false;
  }
  const bool every_place_allowed = frame.numbers.count <= object_colours;
  if (!every_place_allowed && !allowed_places(cells, frame.numbers, grid, allowed)) {
    return false;
  }
  const int last_x = static_cast<int>(width) - 1;
  const int last_y = static_cast<int>(height) - 1;
  for (std::uint32_t row = 0; row < grid.rows; ++row) {
    const int y = place_x(grid, row);
    const auto first_line = static_cast<std::size_t>(std::max(y, 0));
    const auto last_line =
        static_cast<std::size_t>(std::min(y + static_cast<int>(side) - 1, last_y));
    for (std::uint32_t column = 0; column < grid.columns; ++column) {
      const std::size_t place = std::size_t{row} * grid.columns + column;
      const int x = place_x(grid, column);
      const std::int16_t top = by_row.next[first_line * by_row.places + column];
      if (static_cast<std::size_t>(top) > last_line) {
        grid.rect_of[place] = no_rect;
        continue;
      }
      const auto first_column = static_cast<std::size_t>(std::max(x, 0));
      const auto last_column =
          static_cast<std::size_t>(std::min(x + static_cast<int>(side) - 1, last_x));
      const PixelRect rect{
          static_cast<std::uint16_t>(by_column.next[first_column * by_column.places + row]),
          static_cast<std::uint16_t>(top),
          static_cast<std::uint16_t>(by_column.previous[last_column * by_column.places + row]),
          static_cast<std::uint16_t>(by_row.previous[last_line * by_row.places + column])};
      const bool place_allowed = every_place_allowed || allowed[place] != 0;
      const std::int32_t entry = entry_of(table, rect, place_allowed);
      grid.rect_of[place] = entry;
      table.entries[static_cast<std::size_t>(entry)].x = static_cast<std::int16_t>(x);
      table.entries[static_cast<std::size_t>(entry)].y = static_cast<std::int16_t>(y);
    }
  }
  // A neighbouring place whose box holds the rectangle too and shows more pixels.
  const auto holds = [&](std::uint32_t column, std::uint32_t row, PixelRect rect) noexcept {
    const int x = place_x(grid, column);
    const int y = place_x(grid, row);
    const int reach = static_cast<int>(side) - 1;
    return x <= rect.left && x + reach >= rect.right && y <= rect.top && y + reach >= rect.bottom;
  };
  for (std::uint32_t row = 0; row < grid.rows; ++row) {
    for (std::uint32_t column = 0; column < grid.columns; ++column) {
      const std::int32_t entry = grid.rect_of[std::size_t{row} * grid.columns + column];
      if (entry == no_rect) {
        continue;
      }
      RectEntry &here = table.entries[static_cast<std::size_t>(entry)];
      if (!here.allowed || here.dominated) {
        continue;
      }
      const PixelRect rect = here.rect;
      const std::array<std::array<std::uint32_t, 2>, 4> neighbours{
          {{column - 1u, row}, {column + 1u, row}, {column, row - 1u}, {column, row + 1u}}};
      for (const auto &[other_column, other_row] : neighbours) {
        if (other_column >= grid.columns || other_row >= grid.rows ||
            !holds(other_column, other_row, rect)) {
          continue;
        }
        const std::int32_t other =
            grid.rect_of[std::size_t{other_row} * grid.columns + other_column];
        if (other != entry && table.entries[static_cast<std::size_t>(other)].allowed) {
          here.dominated = true;
          break;
        }
      }
    }
  }
  return true;
}

bool rect_before(PixelRect a, PixelRect b) noexcept {
  return std::array{a.top, a.left, a.bottom, a.right} <
         std::array{b.top, b.left, b.bottom, b.right};
}

// The first opaque pixel, row by row, that no allowed rectangle of either table holds.
std::optional<Pixel> find_unshowable(const FrameCells &frame, const RectTable *tables,
                                     std::size_t count) noexcept {
  HeapArray<std::int32_t> held;
  const std::size_t stride = std::size_t{frame.width} + 1u;
  if (!held.allocate(stride * (frame.height + 1u))) {
    return Pixel{0, 0};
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
      std::int32_t &here = held[std::size_t{y} * stride + x];
      if (x > 0) {
        here += held[std::size_t{y} * stride + x - 1u];
      }
      if (y > 0) {
        here += held[std::size_t{y - 1u} * stride + x];
      }
      if (x > 0 && y > 0) {
        here -= held[std::size_t{y - 1u} * stride + x - 1u];
      }
      if (here == 0 && opaque(frame.cells[std::size_t{y} * frame.width + x])) {
        return Pixel{x, y};
      }
    }
  }
  return std::nullopt;
}

} // namespace

std::size_t colours_in(const FrameCells &frame, PixelRect rect, std::size_t enough) noexcept {
  std::array<std::uint16_t, 64> seen{};
  const std::size_t room = std::min(enough, seen.size());
  std::size_t count = 0;
  for (std::uint32_t y = rect.top; y <= rect.bottom; ++y) {
    for (std::uint32_t x = rect.left; x <= rect.right; ++x) {
      const std::uint16_t cell = frame.cells[std::size_t{y} * frame.width + x];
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
  const Frame parts{frame, numbers, counts};
  std::array<SideGrid, 2> grids;
  std::array<RectTable, 2> tables;
  if (!find_side(parts, sizes.small, grids[0], tables[0]) ||
      !find_side(parts, sizes.large, grids[1], tables[1])) {
    return false;
  }
  found.unshowable = find_unshowable(frame, tables.data(), tables.size());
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
