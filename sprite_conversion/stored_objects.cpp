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

// What an object's cells are made from.
struct ObjectSource {
  const image::Picture &picture;
  FrameGrid grid;
  const tiles::CellRules &rules;
  std::span<const ObjectInFrame> objects;
};

// The squares of one size group, made from the sheet.
struct GroupSquares {
  const ObjectSource &source;
  const SizeGroup &group;

  static void make(const void *context, std::size_t square, std::uint16_t *cells) noexcept {
    const auto &squares = *static_cast<const GroupSquares *>(context);
    const ObjectSource &source = squares.source;
    object_cells(source.picture, source.grid, source.rules,
                 source.objects[squares.group.object[square]], squares.group.side, cells);
  }
};

// Whether the stored objects' cells are held: only where their tiles could still all be
// written. Stored objects whose indices come out alike lie in different sub-palettes (in one
// they would have the same colours, and be one stored object already), so each written object
// stands for at most as many stored ones as there are sub-palettes; stored objects of more
// tiles than that many times the table's room can only end in a refusal, which is then found
// with their cells made again each time they are read, in no more memory than a few of them.
bool cells_held(const std::array<SizeGroup, size_count> &groups, unsigned tile_base) noexcept {
  std::size_t tiles = 0;
  for (const SizeGroup &group : groups) {
    const std::size_t side = group.side / console::tile_side;
    tiles += group.stored * side * side;
  }
  return tiles <= tiles::max_sub_palettes * (object_table_tiles - tile_base);
}

bool group_objects(const ObjectSource &source, const SheetSettings &settings,
                   std::array<SizeGroup, size_count> &groups, bool &held) noexcept {
  const std::span<const ObjectInFrame> objects = source.objects;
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
    const GroupSquares squares{source, group};
    const std::optional<std::size_t> found = tiles::deduplicate_squares(
        tiles::SquareSource{&squares, &GroupSquares::make}, group.count, group.side, settings.flips,
        group.matches.data(), group.first.data());
    if (!found) {
      return false;
    }
    group.stored = *found;
  }
  held = cells_held(groups, settings.tile_base);
  for (std::size_t large = 0; large < size_count && held; ++large) {
    SizeGroup &group = groups[large];
    const GroupSquares squares{source, group};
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

// The cells of stored object `stored` of a group, made from the sheet.
void make_stored(const ObjectSource &source, const SizeGroup &group, std::size_t stored,
                 std::uint16_t *cells) noexcept {
  const GroupSquares squares{source, group};
  GroupSquares::make(&squares, group.first[stored], cells);
}

// The stored objects in order of first appearance, their cells made from the sheet.
struct OrderedObjects {
  const ObjectSource &source;
  const std::array<SizeGroup, size_count> &groups;
  std::span<const StoredRef> order;

  static std::size_t make(const void *context, std::size_t piece, std::uint16_t *cells) noexcept {
    const auto &ordered = *static_cast<const OrderedObjects *>(context);
    const SizeGroup &group = ordered.groups[ordered.order[piece].large];
    make_stored(ordered.source, group, ordered.order[piece].in_group, cells);
    return std::size_t{group.side} * group.side;
  }
};

constexpr std::size_t most_object_cells = std::size_t{64} * 64;

ReadOutcome no_sub_palette_holds(const SheetSettings &settings, FrameGrid grid,
                                 const ObjectInFrame &object) noexcept {
  const SheetPlace place = sheet_place(grid, object.frame, FramePoint{object.x, object.y});
  return failure_at_pixel(
      place.x, place.y,
      message("no sub-palette of ", settings.given_palette_name, " holds this object's colours"));
}

// Sub-palettes and indices for the stored objects, in order of first appearance; without
// their cells held, the sub-palettes alone (the indices are then each word's first place in
// its object's sub-palette).
ReadOutcome give_sub_palettes(const SheetSettings &settings, const ObjectSource &source,
                              const std::array<SizeGroup, size_count> &groups,
                              std::span<const StoredRef> order, bool held,
                              tiles::SubPalettes &result) noexcept {
  HeapArray<std::span<const std::uint16_t>> cells;
  HeapArray<tiles::ColourSet> sets;
  HeapArray<std::uint16_t> words;
  HeapArray<std::uint16_t> made;
  if (!cells.allocate(order.size()) || !sets.allocate(order.size()) ||
      !words.allocate(order.size() * object_colours) ||
      (!held && !made.allocate(most_object_cells))) {
    return out_of_memory();
  }
  const OrderedObjects ordered{source, groups, order};
  std::array<std::uint16_t, most_object_cells> distinct{};
  for (std::size_t at = 0; at < order.size(); ++at) {
    std::span<const std::uint16_t> cells_of_object;
    if (held) {
      cells_of_object = stored_cells(groups[order[at].large], order[at].in_group);
      cells[at] = cells_of_object;
    } else {
      cells_of_object = made.span().first(OrderedObjects::make(&ordered, at, made.data()));
    }
    // The cover gives no object more colours than a sub-palette holds.
    const std::size_t count =
        std::min(tiles::distinct_colours(cells_of_object, distinct.data()), object_colours);
    std::copy_n(distinct.data(), count, words.data() + at * object_colours);
    sets[at] = tiles::ColourSet(words.data() + at * object_colours, count);
  }
  const tiles::Pieces pieces{std::as_const(cells).span(), std::as_const(sets).span()};
  if (!settings.given_palette.empty()) {
    // Without cells held, each piece's cells are empty: the sub-palettes are found all the same.
    const tiles::GivenPaletteOutcome given =
        tiles::index_with_given(pieces, settings.given_palette, object_colour_count, result);
    if (!given.ok) {
      return out_of_memory();
    }
    if (given.unheld) {
      return no_sub_palette_holds(settings, source.grid,
                                  source.objects[order[*given.unheld].first_object]);
    }
    return std::nullopt;
  }
  tiles::PackingRules rules;
  rules.colours = object_colour_count;
  rules.max_palettes = settings.max_palettes;
  rules.palette_base = settings.palette_base;
  rules.pieces_name = "objects";
  rules.work = settings.pack_work;
  if (!held) {
    return tiles::pack_made_pieces(
        pieces, tiles::PieceSource{&ordered, &OrderedObjects::make, most_object_cells}, rules,
        result);
  }
  return tiles::pack_pieces(pieces, rules, result);
}

// The stored objects of each size as indices (where their cells are held), and the written
// ones among them: those alike in their indices, flipped or not, one.
struct Written {
  std::array<HeapArray<std::uint8_t>, size_count> indices;
  std::array<HeapArray<std::uint32_t>, size_count>
      stored_of; // a group's stored: its place in order
  std::array<HeapArray<tiles::TileMatch>, size_count> matches; // a group's stored: its written
  std::array<HeapArray<std::uint32_t>, size_count> first;      // a written one: its first stored
  std::array<std::size_t, size_count> count{};
  bool held = true;
  // Without indices held: each sub-palette's index of each word, the first place of the word
  // in it from 1.
  HeapArray<std::uint8_t> index_of_word;
};

// The index of each word in each sub-palette of `palette` (K words each): its first place there
// from 1, as the packing and a given palette both give them.
bool index_words(std::span<const SnesColor> palette,
                 HeapArray<std::uint8_t> &index_of_word) noexcept {
  const std::size_t palettes = palette.size() / object_colour_count;
  if (!index_of_word.allocate(std::max<std::size_t>(palettes, 1) * tiles::word_count)) {
    return false;
  }
  for (std::size_t at = 0; at < palettes; ++at) {
    std::uint8_t *index_of = index_of_word.data() + at * tiles::word_count;
    for (unsigned index = object_colour_count - 1; index >= 1; --index) {
      // A word with bit 15 set stands for no colour of the sheet.
      const SnesColor word = palette[at * object_colour_count + index];
      if (word < tiles::word_count) {
        index_of[word] = static_cast<std::uint8_t>(index);
      }
    }
  }
  return true;
}

// The stored objects of one size as indices, made from the sheet.
struct IndexedSquares {
  const ObjectSource &source;
  const SizeGroup &group;
  std::span<const std::uint32_t> stored_of;
  const tiles::SubPalettes &palettes;
  const HeapArray<std::uint8_t> &index_of_word;

  static void make(const void *context, std::size_t stored, std::uint16_t *cells) noexcept {
    const auto &squares = *static_cast<const IndexedSquares *>(context);
    make_stored(squares.source, squares.group, stored, cells);
    const std::span<const std::uint8_t> index_of = squares.index_of_word.span().subspan(
        std::size_t{squares.palettes.of_piece[squares.stored_of[stored]]} * tiles::word_count,
        tiles::word_count);
    const std::size_t square = std::size_t{squares.group.side} * squares.group.side;
    for (std::size_t cell = 0; cell < square; ++cell) {
      cells[cell] = cells[cell] == tiles::transparent_cell ? 0 : index_of[cells[cell]];
    }
  }
};

bool find_written(const ObjectSource &source, const SheetSettings &settings,
                  const std::array<SizeGroup, size_count> &groups, std::span<const StoredRef> order,
                  const tiles::SubPalettes &palettes, bool held, Written &written) noexcept {
  written.held = held;
  for (std::size_t large = 0; large < size_count; ++large) {
    const std::size_t square = std::size_t{groups[large].side} * groups[large].side;
    const std::size_t stored = groups[large].stored;
    if (!written.indices[large].allocate(held ? stored * square : 0) ||
        !written.stored_of[large].allocate(stored) || !written.matches[large].allocate(stored) ||
        !written.first[large].allocate(stored)) {
      return false;
    }
  }
  std::size_t offset = 0;
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::size_t large = order[at].large;
    const std::size_t square = std::size_t{groups[large].side} * groups[large].side;
    if (held) {
      std::copy_n(palettes.indices.data() + offset, square,
                  written.indices[large].data() + std::size_t{order[at].in_group} * square);
    }
    written.stored_of[large][order[at].in_group] = static_cast<std::uint32_t>(at);
    offset += square;
  }
  if (!held && !index_words(settings.given_palette.empty()
                                ? std::span<const SnesColor>(palettes.palette.span())
                                : settings.given_palette,
                            written.index_of_word)) {
    return false;
  }
  for (std::size_t large = 0; large < size_count; ++large) {
    const IndexedSquares squares{source, groups[large],
                                 std::as_const(written.stored_of[large]).span(), palettes,
                                 written.index_of_word};
    const std::optional<std::size_t> found =
        held
            ? tiles::deduplicate_squares(std::as_const(written.indices[large]).span(),
                                         groups[large].stored, groups[large].side, settings.flips,
                                         written.matches[large].data(), written.first[large].data())
            : tiles::deduplicate_squares(tiles::SquareSource{&squares, &IndexedSquares::make},
                                         groups[large].stored, groups[large].side, settings.flips,
                                         written.matches[large].data(),
                                         written.first[large].data());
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
  // Without indices held the layout has refused above: the written objects have more tiles than
  // the room (cells_held()), so this is never reached.
  if (!written.held) {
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
  const ObjectSource source{picture, grid, settings.cells, objects};
  std::array<SizeGroup, size_count> groups;
  HeapArray<StoredRef> order;
  std::size_t stored_count = 0;
  bool held = true;
  if (!group_objects(source, settings, groups, held) ||
      !order_stored(groups, order, stored_count) || !stored.places.allocate(objects.size())) {
    return out_of_memory();
  }
  tiles::SubPalettes palettes;
  if (ReadOutcome failed = give_sub_palettes(settings, source, groups, std::as_const(order).span(),
                                             held, palettes)) {
    return failed;
  }
  Written written;
  if (!find_written(source, settings, groups, std::as_const(order).span(), palettes, held,
                    written)) {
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
