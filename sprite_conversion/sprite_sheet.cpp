/*
 * Turns a picture into tile data, palette and metasprite entries, and words the failures and
 * warnings met on the way. The settings and sizes are checked first, since the later steps divide
 * and cast on the strength of those checks. Each frame is then made into cells and covered, its
 * objects joining one list for the whole sheet; that list is stored as shared tiles and finally
 * turned into entries. The list's order is kept throughout, because a frame finds its entries by a
 * start and a count in its report.
 */
#include "sprite_sheet.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "line_limits.hpp"
#include "stored_objects.hpp"
#include "text.hpp"

namespace snes_color::sprites {

namespace {

using io::failure_at_pixel;
using io::failure_of_file;
using io::ReadOutcome;

ReadOutcome out_of_memory() noexcept {
  return failure_of_file(message("not enough memory to convert the sheet"));
}

// The grid is filled along the way and is meaningful only when nothing is returned. The order
// matters: empty sheets are refused before a frame side can default to 0, and the frame's sides
// are settled before the remainders and the columns are taken from them.
ReadOutcome check_sheet(const image::Picture &picture, const SheetSettings &settings,
                        FrameGrid &grid) noexcept {
  const std::uint32_t width = picture.width;
  const std::uint32_t height = picture.height;
  if (width == 0 || height == 0) {
    return failure_of_file(message(width, "x", height, ": the sheet has no pixels"));
  }
  if (width > max_sheet_side || height > max_sheet_side) {
    return failure_of_file(message(width, "x", height, ": width and height must be at most 4,096"));
  }
  // An indexed picture keeps its pixels in `indices` and any other in `pixels`, so only the array
  // in use is measured.
  if (picture.indexed ? picture.indices.size() < std::size_t{width} * height
                      : picture.pixels.size() < std::size_t{width} * height) {
    return failure_of_file(message(width, "x", height, ": the sheet holds fewer pixels"));
  }
  // Each side defaults on its own: a frame width of 16 with height 0 gives frames 16 wide and as
  // high as the sheet.
  grid.width = settings.frame_width == 0 ? width : settings.frame_width;
  grid.height = settings.frame_height == 0 ? height : settings.frame_height;
  if (grid.width > max_frame_side || grid.height > max_frame_side) {
    return failure_of_file(
        settings.frame_width == 0
            ? message(width, "x", height,
                      ": a frame is at most 256x256; name the frames with --frame")
            : message("a frame of ", grid.width, "x", grid.height, "; a frame is at most 256x256"));
  }
  if (width % grid.width != 0 || height % grid.height != 0) {
    return failure_of_file(message(width, "x", height,
                                   ": width and height must be multiples of the frame's ",
                                   grid.width, "x", grid.height));
  }
  grid.columns = width / grid.width;
  const std::size_t frames = std::size_t{grid.columns} * (height / grid.height);
  // A 4096x4096 sheet of 16x16 frames has 256 * 256 = 65,536 frames and just passes; with 8x8
  // frames it has 262,144 and is refused.
  if (frames > max_frames) {
    Message what = message(width, "x", height, ": ");
    append_count(what, frames);
    what.append(" frames; at most 65,536");
    return failure_of_file(what);
  }
  if (!is_object_size_pair(settings.sizes)) {
    return failure_of_file(message("sizes ", settings.sizes.small, ",", settings.sizes.large,
                                   " are not a pair of object sizes"));
  }
  // Storing the objects takes the table's room as 512 less the base, in unsigned arithmetic, so a
  // base past the table would wrap there.
  if (settings.tile_base >= object_table_tiles) {
    return failure_of_file(message("tile base ", settings.tile_base, " is not below 512"));
  }
  return std::nullopt;
}

// The warnings of the sheet's colours, in one pass over its rows in the order of its pixels.
bool note_colours(const image::Picture &picture, const tiles::CellRules &rules,
                  tiles::ColourWarnings &warnings) noexcept {
  // One set of notes serves the whole sheet. Noting frame by frame instead would follow the order
  // of the frames, not that of the sheet's rows.
  tiles::ColourNotes notes;
  if (!notes.allocate(picture.width)) {
    return false;
  }
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const image::Rgba pixel = image::colour_at(picture, x, y);
      if (!tiles::is_transparent(pixel, rules)) {
        // With sides of at most 4,096 the pixel's number is at most 16,777,215, well within 32
        // bits.
        notes.note(y * picture.width + x, pixel, tiles::word_of(pixel, rules), warnings);
      }
    }
  }
  return true;
}

// `cells` must have room for a whole frame, and each of its cells is overwritten, so one buffer
// can serve frame after frame. With 4 columns of 16x16 frames, frame 5 starts at left 5 % 4 * 16 =
// 16 and top 5 / 4 * 16 = 16.
void frame_cells(const image::Picture &picture, FrameGrid grid, const tiles::CellRules &rules,
                 std::uint32_t frame, std::uint16_t *cells) noexcept {
  const std::uint32_t left = frame % grid.columns * grid.width;
  const std::uint32_t top = frame / grid.columns * grid.height;
  for (std::uint32_t y = 0; y < grid.height; ++y) {
    for (std::uint32_t x = 0; x < grid.width; ++x) {
      const image::Rgba pixel = image::colour_at(picture, left + x, top + y);
      cells[std::size_t{y} * grid.width + x] = tiles::is_transparent(pixel, rules)
                                                   ? tiles::transparent_cell
                                                   : tiles::word_of(pixel, rules);
    }
  }
}

// Room for more objects of the sheet, as they come.
bool make_room(HeapArray<ObjectInFrame> &objects, std::size_t count, std::size_t more) noexcept {
  if (count + more <= objects.size()) {
    return true;
  }
  HeapArray<ObjectInFrame> larger;
  // Doubling keeps the copying small over many frames, and the other bound covers an empty array
  // or a large addition: 100 objects in a full array of 100 with 5 more give room for 200. On
  // failure the old array is untouched.
  if (!larger.allocate(std::max(objects.size() * 2, count + more))) {
    return false;
  }
  std::copy_n(objects.data(), count, larger.data());
  objects = std::move(larger);
  return true;
}

// The objects of the frames covered so far, in frame order. The array is usually longer than
// `count`, and only the first `count` are objects.
struct Covered {
  HeapArray<ObjectInFrame> objects;
  std::size_t count = 0;
};

// The failures of a frame's objects: too many, or one whose offset from the origin the table
// cannot hold.
ReadOutcome check_frame(const SheetSettings &settings, FrameGrid grid, std::uint32_t frame,
                        const FrameCover &cover) noexcept {
  const SheetPlace corner = sheet_place(grid, frame, FramePoint{});
  if (cover.count > max_frame_objects) {
    return failure_at_pixel(
        corner.x, corner.y,
        message("frame ", frame, ": ", cover.count, " objects; the console shows 128"));
  }
  for (std::size_t at = 0; at < cover.count; ++at) {
    const int x = cover.objects[at].x - settings.origin_x;
    const int y = cover.objects[at].y - settings.origin_y;
    // This is the range of the entry's signed bytes, so the casts in make_entries() lose nothing.
    // An object at x 200 with the origin at 64 has offset 136 and is refused.
    if (x < -128 || x > 127 || y < -128 || y > 127) {
      // sheet_place() raises a negative coordinate to 0, so an object hanging over the sheet's
      // left or top edge is still told at a pixel of the sheet.
      const SheetPlace place =
          sheet_place(grid, frame, FramePoint{cover.objects[at].x, cover.objects[at].y});
      Message what = message("frame ", frame, ": an object at offset ");
      append_signed(what, x);
      what.append(",");
      append_signed(what, y);
      what.append(" from the origin; offsets are -128 to 127");
      return failure_at_pixel(place.x, place.y, what);
    }
  }
  return std::nullopt;
}

// What a frame's cover came to, and its objects added to the sheet's.
bool take_cover(const SheetSettings &settings, std::uint32_t frame, const FrameCover &cover,
                FrameReport &report, Covered &covered) noexcept {
  // Taken before the objects are added, so it is the index of this frame's first one.
  // frame_entries() cuts the table by this and `objects`.
  report.first_entry = static_cast<std::uint32_t>(covered.count);
  // check_frame() must have passed first: it holds the count to 128, which fits.
  report.objects = static_cast<std::uint16_t>(cover.count);
  report.tiles = static_cast<std::uint16_t>(cover.cost.tiles);
  report.grid_cut_objects =
      static_cast<std::uint16_t>(cover.grid_cut_valid ? cover.grid_cut.objects : 0);
  report.proven = cover.proven;
  if (const std::optional<LineLoad> line = first_crowded_line(
          std::span<const FrameObject>(cover.objects.data(), cover.count), settings.sizes)) {
    report.line_over = true;
    report.line = static_cast<std::int16_t>(line->line);
    report.line_objects = static_cast<std::uint16_t>(line->objects);
    report.line_slivers = static_cast<std::uint16_t>(line->slivers);
  }
  if (!make_room(covered.objects, covered.count, cover.count)) {
    return false;
  }
  for (std::size_t at = 0; at < cover.count; ++at) {
    const FrameObject object = cover.objects[at];
    covered.objects[covered.count++] = ObjectInFrame{frame, object.x, object.y, object.large};
  }
  return true;
}

// The first pixel of a row of frames, row by row in the sheet, that no object can show.
struct Unshowable {
  std::optional<SheetPlace> place;
  std::uint32_t frame = 0;
};

void note_unshowable(FrameGrid grid, std::uint32_t frame, Pixel pixel,
                     Unshowable &unshowable) noexcept {
  const SheetPlace at =
      sheet_place(grid, frame, FramePoint{static_cast<int>(pixel.x), static_cast<int>(pixel.y)});
  if (!unshowable.place || at.y < unshowable.place->y) {
    unshowable.place = at;
    unshowable.frame = frame;
  }
}

// Covers every frame, a row of frames at a time: a pixel that no object can show is told at
// the first such pixel of the sheet, row by row, so the whole row of frames is looked at first.
ReadOutcome cover_frames(const image::Picture &picture, const SheetSettings &settings,
                         FrameGrid grid, Sheet &sheet, Covered &covered) noexcept {
  HeapArray<std::uint16_t> cells;
  if (!cells.allocate(std::size_t{grid.width} * grid.height) ||
      !sheet.reports.allocate(sheet.frames)) {
    return out_of_memory();
  }
  const CoverRules rules{settings.sizes, settings.cover_work, default_cover_words};
  // One memo is handed to the cover of each frame, so it must outlive the loops.
  CoverMemo memo;
  const auto frame_rows = static_cast<std::uint32_t>(sheet.frames / grid.columns);
  for (std::uint32_t frame_row = 0; frame_row < frame_rows; ++frame_row) {
    Unshowable unshowable;
    for (std::uint32_t column = 0; column < grid.columns; ++column) {
      const std::uint32_t frame = frame_row * grid.columns + column;
      frame_cells(picture, grid, settings.cells, frame, cells.data());
      FrameCover cover;
      if (!cover_frame(FrameCells{cells.data(), grid.width, grid.height}, rules, memo, cover)) {
        return out_of_memory();
      }
      if (cover.unshowable) {
        note_unshowable(grid, frame, *cover.unshowable, unshowable);
        continue;
      }
      // The sheet is already bound to fail, so this cover is dropped; the frame was covered only
      // to learn whether it has an earlier unshowable pixel.
      if (unshowable.place) {
        continue;
      }
      if (ReadOutcome failed = check_frame(settings, grid, frame, cover)) {
        return failed;
      }
      if (!take_cover(settings, frame, cover, sheet.reports[frame], covered)) {
        return out_of_memory();
      }
    }
    // Told at the end of the row of frames, since the rows below lie lower in the sheet and cannot
    // hold an earlier pixel.
    if (unshowable.place) {
      return failure_at_pixel(unshowable.place->x, unshowable.place->y,
                              message("frame ", unshowable.frame,
                                      ": no object can show this pixel; each place of one here "
                                      "holds more than 15 colours"));
    }
  }
  return std::nullopt;
}

// The table's entries from the objects' places.
bool make_entries(const SheetSettings &settings, const Covered &covered,
                  const StoredObjects &stored, Sheet &sheet) noexcept {
  if (!sheet.entries.allocate(covered.count)) {
    return false;
  }
  for (std::size_t at = 0; at < covered.count; ++at) {
    const ObjectInFrame &object = covered.objects[at];
    // store_objects() numbers its places as the objects it was given, so the same index serves
    // both.
    const ObjectPlace place = stored.places[at];
    // The number wraps within the 3 bits the attribute byte has for it: sub-palette 1 with base 3
    // is 4.
    const unsigned palette = (place.palette + settings.palette_base) & 7u;
    // The attribute byte is the tile's ninth bit, then the sub-palette, priority and flips. Tile
    // 0x123 in sub-palette 4 with priority 2 and flip 1 gives tile byte 0x23 and attributes 0x01 +
    // 0x08 + 0x20 + 0x40 = 0x69.
    sheet.entries[at] = MetaspriteEntry{
        static_cast<std::int8_t>(object.x - settings.origin_x),
        static_cast<std::int8_t>(object.y - settings.origin_y),
        static_cast<std::uint8_t>(place.tile & 0xFFu),
        static_cast<std::uint8_t>((place.tile >> 8u) | palette << 1u |
                                  (settings.priority & 3u) << 4u | (place.flip & 3u) << 6u),
        static_cast<std::uint8_t>(object.large ? 1 : 0)};
  }
  sheet.entry_count = covered.count;
  return true;
}

ReadOutcome convert(const image::Picture &picture, const SheetSettings &settings,
                    Sheet &sheet) noexcept {
  FrameGrid grid;
  if (ReadOutcome failed = check_sheet(picture, settings, grid)) {
    return failed;
  }
  sheet.frame_width = grid.width;
  sheet.frame_height = grid.height;
  sheet.frame_columns = grid.columns;
  // Must be set before cover_frames(), which sizes the reports and counts the rows of frames by
  // it.
  sheet.frames = std::size_t{grid.columns} * (picture.height / grid.height);
  // A Sheet is itself a ColourWarnings, so the notes are written straight into it.
  if (!note_colours(picture, settings.cells, sheet)) {
    return out_of_memory();
  }
  Covered covered;
  if (ReadOutcome failed = cover_frames(picture, settings, grid, sheet, covered)) {
    return failed;
  }
  StoredObjects stored;
  if (ReadOutcome failed = store_objects(
          picture, grid, settings,
          std::span<const ObjectInFrame>(covered.objects.data(), covered.count), stored)) {
    return failed;
  }
  if (!make_entries(settings, covered, stored, sheet)) {
    return out_of_memory();
  }
  sheet.tile_data = std::move(stored.tile_data);
  sheet.palette = std::move(stored.palette);
  sheet.palettes_used = stored.palettes_used;
  sheet.palettes_proven = stored.proven;
  sheet.stored_objects = stored.count;
  return std::nullopt;
}

} // namespace

ReadOutcome convert_sheet(const image::Picture &picture, const SheetSettings &settings,
                          Sheet &sheet) noexcept {
  // Cleared first so that nothing of an earlier conversion remains, and again on failure because
  // convert() fills the sheet as it goes.
  sheet = Sheet{};
  ReadOutcome outcome = convert(picture, settings, sheet);
  if (outcome) {
    sheet = Sheet{};
  }
  return outcome;
}

// `warnings` needs room for two, and the sheet must come from a conversion that succeeded: an
// emptied one has no reports and no columns to divide by.
std::size_t frame_warnings(const Sheet &sheet, std::size_t frame, io::Failure *warnings) noexcept {
  const FrameReport &report = sheet.reports[frame];
  const auto x = static_cast<std::uint32_t>(frame % sheet.frame_columns * sheet.frame_width);
  const auto y = static_cast<std::uint32_t>(frame / sheet.frame_columns * sheet.frame_height);
  std::size_t count = 0;
  if (!report.proven) {
    warnings[count++] = failure_at_pixel(
        x, y,
        message("frame ", frame, ": not proven the fewest objects (", report.objects, " found)"));
  }
  if (report.line_over) {
    Message what = message("frame ", frame, ": line ");
    // Signed, because the line may lie above the frame's top.
    append_signed(what, report.line);
    what.append(" crosses ");
    append_decimal(what, report.line_objects);
    what.append(" objects and ");
    append_decimal(what, report.line_slivers);
    what.append(" slivers; the console shows 32 and 34");
    warnings[count++] = failure_at_pixel(x, y, what);
  }
  return count;
}

} // namespace snes_color::sprites
