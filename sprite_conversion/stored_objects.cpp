#include "stored_objects.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "block_layout.hpp"
#include "colour_cells.hpp"
#include "sub_palettes.hpp"
#include "text.hpp"
#include "tile_format.hpp"
#include "tile_set.hpp"

namespace snes_color::sprites {

namespace {

using io::failure_at_pixel;
using io::failure_of_file;
using io::ReadOutcome;

inline constexpr unsigned object_colour_count = 16;
inline constexpr std::size_t size_count = 2;

ReadOutcome out_of_memory() noexcept {
  return failure_of_file(message("not enough memory to convert the sheet"));
}

// The objects of one size: which object (in order of all) each is, the stored one each is,
// and the cells of the stored ones only, as squares one after another. An object's cells are
// made from the sheet again whenever they are needed, so that a sheet of many objects holds
// the cells of its distinct ones alone.
struct SizeGroup {
  unsigned side = 0;
  std::size_t count = 0;
  HeapArray<std::uint16_t> cells;  // stored object s at s * side * side
  HeapArray<std::uint32_t> object; // the object (in order of all) a square is
  HeapArray<tiles::TileMatch> matches;
  HeapArray<std::uint32_t> first;
  std::size_t stored = 0;
};

void object_cells(const image::Picture &picture, FrameGrid grid, const tiles::CellRules &rules,
                  const ObjectInFrame &object, unsigned side, std::uint16_t *cells) noexcept {
  const std::uint32_t left = object.frame % grid.columns * grid.width;
  const std::uint32_t top = object.frame / grid.columns * grid.height;
  for (unsigned y = 0; y < side; ++y) {
    const int frame_y = object.y + static_cast<int>(y);
    for (unsigned x = 0; x < side; ++x) {
      const int frame_x = object.x + static_cast<int>(x);
      std::uint16_t cell = tiles::transparent_cell;
      if (frame_x >= 0 && frame_y >= 0 && frame_x < static_cast<int>(grid.width) &&
          frame_y < static_cast<int>(grid.height)) {
        const image::Rgba pixel =
            image::colour_at(picture, left + static_cast<std::uint32_t>(frame_x),
                             top + static_cast<std::uint32_t>(frame_y));
        if (!tiles::is_transparent(pixel, rules)) {
          cell = tiles::word_of(pixel, rules);
        }
      }
      cells[std::size_t{y} * side + x] = cell;
    }
  }
}

// The squares of one size group, made from the sheet.
struct GroupSquares {
  const image::Picture &picture;
  FrameGrid grid;
  const tiles::CellRules &rules;
  std::span<const ObjectInFrame> objects;
  const SizeGroup &group;

  static void make(const void *context, std::size_t square, std::uint16_t *cells) noexcept {
    const auto &squares = *static_cast<const GroupSquares *>(context);
    object_cells(squares.picture, squares.grid, squares.rules,
                 squares.objects[squares.group.object[square]], squares.group.side, cells);
  }
};

bool group_objects(const image::Picture &picture, FrameGrid grid, const SheetSettings &settings,
                   std::span<const ObjectInFrame> objects,
                   std::array<SizeGroup, size_count> &groups) noexcept {
  for (std::size_t large = 0; large < size_count; ++large) {
    SizeGroup &group = groups[large];
    group.side = side_of(settings.sizes, large != 0);
    group.count = static_cast<std::size_t>(
        std::count_if(objects.begin(), objects.end(), [large](const ObjectInFrame &object) {
          return object.large == (large != 0);
        }));
    if (!group.object.allocate(group.count) || !group.matches.allocate(group.count) ||
        !group.first.allocate(group.count)) {
      return false;
    }
    std::size_t at = 0;
    for (std::size_t index = 0; index < objects.size(); ++index) {
      if (objects[index].large == (large != 0)) {
        group.object[at++] = static_cast<std::uint32_t>(index);
      }
    }
    const GroupSquares squares{picture, grid, settings.cells, objects, group};
    const std::optional<std::size_t> found = tiles::deduplicate_squares(
        tiles::SquareSource{&squares, &GroupSquares::make}, group.count, group.side, settings.flips,
        group.matches.data(), group.first.data());
    if (!found) {
      return false;
    }
    group.stored = *found;
    const std::size_t square = std::size_t{group.side} * group.side;
    if (!group.cells.allocate(group.stored * square)) {
      return false;
    }
    for (std::size_t stored = 0; stored < group.stored; ++stored) {
      GroupSquares::make(&squares, group.first[stored], group.cells.data() + stored * square);
    }
  }
  return true;
}

// A stored object: its size and its number among the stored ones of that size.
struct StoredRef {
  std::uint32_t first_object = 0; // its first appearance among all objects
  std::uint8_t large = 0;
  std::uint32_t in_group = 0;
};

// The stored objects of both sizes in order of first appearance.
bool order_stored(const std::array<SizeGroup, size_count> &groups, HeapArray<StoredRef> &order,
                  std::size_t &count) noexcept {
  count = groups[0].stored + groups[1].stored;
  if (!order.allocate(count)) {
    return false;
  }
  std::size_t at = 0;
  for (std::size_t large = 0; large < size_count; ++large) {
    const SizeGroup &group = groups[large];
    for (std::size_t s = 0; s < group.stored; ++s) {
      order[at++] = StoredRef{group.object[group.first[s]], static_cast<std::uint8_t>(large),
                              static_cast<std::uint32_t>(s)};
    }
  }
  std::sort(order.data(), order.data() + count,
            [](const StoredRef &a, const StoredRef &b) { return a.first_object < b.first_object; });
  return true;
}

std::span<const std::uint16_t> stored_cells(const SizeGroup &group, std::size_t stored) noexcept {
  const std::size_t square = std::size_t{group.side} * group.side;
  return group.cells.span().subspan(stored * square, square);
}

ReadOutcome no_sub_palette_holds(const SheetSettings &settings, FrameGrid grid,
                                 const ObjectInFrame &object) noexcept {
  const SheetPlace place = sheet_place(grid, object.frame, FramePoint{object.x, object.y});
  return failure_at_pixel(
      place.x, place.y,
      message("no sub-palette of ", settings.given_palette_name, " holds this object's colours"));
}

// Sub-palettes and indices for the stored objects, in order of first appearance.
ReadOutcome give_sub_palettes(const SheetSettings &settings, FrameGrid grid,
                              std::span<const ObjectInFrame> objects,
                              const std::array<SizeGroup, size_count> &groups,
                              std::span<const StoredRef> order,
                              tiles::SubPalettes &result) noexcept {
  HeapArray<std::span<const std::uint16_t>> cells;
  HeapArray<tiles::ColourSet> sets;
  HeapArray<std::uint16_t> words;
  if (!cells.allocate(order.size()) || !sets.allocate(order.size()) ||
      !words.allocate(order.size() * object_colours)) {
    return out_of_memory();
  }
  std::array<std::uint16_t, std::size_t{64} * 64> distinct{};
  for (std::size_t at = 0; at < order.size(); ++at) {
    cells[at] = stored_cells(groups[order[at].large], order[at].in_group);
    // The cover gives no object more colours than a sub-palette holds.
    const std::size_t count =
        std::min(tiles::distinct_colours(cells[at], distinct.data()), object_colours);
    std::copy_n(distinct.data(), count, words.data() + at * object_colours);
    sets[at] = tiles::ColourSet(words.data() + at * object_colours, count);
  }
  const tiles::Pieces pieces{std::as_const(cells).span(), std::as_const(sets).span()};
  if (!settings.given_palette.empty()) {
    const tiles::GivenPaletteOutcome given =
        tiles::index_with_given(pieces, settings.given_palette, object_colour_count, result);
    if (!given.ok) {
      return out_of_memory();
    }
    if (given.unheld) {
      return no_sub_palette_holds(settings, grid, objects[order[*given.unheld].first_object]);
    }
    return std::nullopt;
  }
  tiles::PackingRules rules;
  rules.colours = object_colour_count;
  rules.max_palettes = settings.max_palettes;
  rules.palette_base = settings.palette_base;
  rules.pieces_name = "objects";
  rules.work = settings.pack_work;
  return tiles::pack_pieces(pieces, rules, result);
}

// The stored objects of each size as indices, and the written ones among them: those alike in
// their indices, flipped or not, one.
struct Written {
  std::array<HeapArray<std::uint8_t>, size_count> indices;
  std::array<HeapArray<std::uint32_t>, size_count>
      stored_of; // a group's stored: its place in order
  std::array<HeapArray<tiles::TileMatch>, size_count> matches; // a group's stored: its written
  std::array<HeapArray<std::uint32_t>, size_count> first;      // a written one: its first stored
  std::array<std::size_t, size_count> count{};
};

bool find_written(const std::array<SizeGroup, size_count> &groups, std::span<const StoredRef> order,
                  const tiles::SubPalettes &palettes, bool flips, Written &written) noexcept {
  for (std::size_t large = 0; large < size_count; ++large) {
    const std::size_t square = std::size_t{groups[large].side} * groups[large].side;
    const std::size_t stored = groups[large].stored;
    if (!written.indices[large].allocate(stored * square) ||
        !written.stored_of[large].allocate(stored) || !written.matches[large].allocate(stored) ||
        !written.first[large].allocate(stored)) {
      return false;
    }
  }
  std::size_t offset = 0;
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::size_t large = order[at].large;
    const std::size_t square = std::size_t{groups[large].side} * groups[large].side;
    std::copy_n(palettes.indices.data() + offset, square,
                written.indices[large].data() + std::size_t{order[at].in_group} * square);
    written.stored_of[large][order[at].in_group] = static_cast<std::uint32_t>(at);
    offset += square;
  }
  for (std::size_t large = 0; large < size_count; ++large) {
    const std::optional<std::size_t> found = tiles::deduplicate_squares(
        std::as_const(written.indices[large]).span(), groups[large].stored, groups[large].side,
        flips, written.matches[large].data(), written.first[large].data());
    if (!found) {
      return false;
    }
    written.count[large] = *found;
  }
  return true;
}

// A written object to lay: its size, its number among the written of its size, the first
// object that shows it.
struct Block {
  std::uint8_t large = 0;
  std::uint32_t written = 0;
  std::uint32_t first_object = 0;
};

ReadOutcome lay_out(const SheetSettings &settings, std::span<const ObjectInFrame> objects,
                    const std::array<SizeGroup, size_count> &groups,
                    std::span<const StoredRef> order, const Written &written,
                    std::array<HeapArray<std::uint16_t>, size_count> &tile_of,
                    StoredObjects &stored) noexcept {
  HeapArray<Block> blocks;
  const std::size_t count = written.count[0] + written.count[1];
  if (!blocks.allocate(count) || !tile_of[0].allocate(written.count[0]) ||
      !tile_of[1].allocate(written.count[1])) {
    return out_of_memory();
  }
  std::size_t at = 0;
  for (std::size_t large = 0; large < size_count; ++large) {
    for (std::size_t w = 0; w < written.count[large]; ++w) {
      const std::uint32_t first_stored = written.stored_of[large][written.first[large][w]];
      blocks[at++] = Block{static_cast<std::uint8_t>(large), static_cast<std::uint32_t>(w),
                           order[first_stored].first_object};
    }
  }
  // Larger blocks first, each size in order of first appearance.
  std::sort(blocks.data(), blocks.data() + count, [](const Block &a, const Block &b) {
    return a.large != b.large ? a.large > b.large : a.first_object < b.first_object;
  });
  tiles::BlockLayout layout;
  if (!layout.start(tiles::object_table, settings.tile_base)) {
    return out_of_memory();
  }
  for (std::size_t b = 0; b < count; ++b) {
    const std::optional<unsigned> placed =
        layout.place(groups[blocks[b].large].side / console::tile_side);
    if (!placed) {
      return failure_of_file(
          message("more than 512 tiles (frame ", objects[blocks[b].first_object].frame, ")"));
    }
    tile_of[blocks[b].large][blocks[b].written] = static_cast<std::uint16_t>(*placed);
  }
  const std::size_t bytes = console::bytes_per_tile(console::TileFormat::bpp4);
  if (!stored.tile_data.allocate(std::size_t{layout.end() - settings.tile_base} * bytes)) {
    return out_of_memory();
  }
  for (std::size_t large = 0; large < size_count; ++large) {
    const unsigned side = groups[large].side;
    const std::size_t square = std::size_t{side} * side;
    for (std::size_t w = 0; w < written.count[large]; ++w) {
      tiles::write_block(written.indices[large].span().subspan(
                             std::size_t{written.first[large][w]} * square, square),
                         side, tile_of[large][w], settings.tile_base, console::TileFormat::bpp4,
                         stored.tile_data.data());
    }
  }
  stored.count = count;
  return std::nullopt;
}

} // namespace

SheetPlace sheet_place(FrameGrid grid, std::uint32_t frame, FramePoint point) noexcept {
  const auto left = static_cast<int>(frame % grid.columns * grid.width) + point.x;
  const auto top = static_cast<int>(frame / grid.columns * grid.height) + point.y;
  return SheetPlace{static_cast<std::uint32_t>(std::max(left, 0)),
                    static_cast<std::uint32_t>(std::max(top, 0))};
}

ReadOutcome store_objects(const image::Picture &picture, FrameGrid grid,
                          const SheetSettings &settings, std::span<const ObjectInFrame> objects,
                          StoredObjects &stored) noexcept {
  std::array<SizeGroup, size_count> groups;
  HeapArray<StoredRef> order;
  std::size_t stored_count = 0;
  if (!group_objects(picture, grid, settings, objects, groups) ||
      !order_stored(groups, order, stored_count) || !stored.places.allocate(objects.size())) {
    return out_of_memory();
  }
  tiles::SubPalettes palettes;
  if (ReadOutcome failed = give_sub_palettes(settings, grid, objects, groups,
                                             std::as_const(order).span(), palettes)) {
    return failed;
  }
  Written written;
  if (!find_written(groups, std::as_const(order).span(), palettes, settings.flips, written)) {
    return out_of_memory();
  }
  std::array<HeapArray<std::uint16_t>, size_count> tile_of;
  if (ReadOutcome failed = lay_out(settings, objects, groups, std::as_const(order).span(), written,
                                   tile_of, stored)) {
    return failed;
  }
  // An object: its stored one by its colours and the flip that makes that into it, then the
  // written one by its indices and the flip of that. A flip undoes itself and the two commute,
  // so the two flips together are their exclusive or.
  for (std::size_t large = 0; large < size_count; ++large) {
    const SizeGroup &group = groups[large];
    for (std::size_t at = 0; at < group.count; ++at) {
      const tiles::TileMatch by_colour = group.matches[at];
      const tiles::TileMatch by_index = written.matches[large][by_colour.stored];
      stored.places[group.object[at]] =
          ObjectPlace{tile_of[large][by_index.stored],
                      palettes.of_piece[written.stored_of[large][by_colour.stored]],
                      static_cast<std::uint8_t>(by_colour.flip ^ by_index.flip)};
    }
  }
  stored.palette = std::move(palettes.palette);
  stored.palettes_used = palettes.used;
  stored.proven = palettes.proven;
  return std::nullopt;
}

} // namespace snes_color::sprites
