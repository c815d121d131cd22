/*
 * Converts drawn sheets of frames into tiles, sub-palettes and metasprite entries, then draws the
 * entries back as the console would and compares each frame with its picture. converted runs a
 * conversion that must succeed; expect_shows_frames goes through draw_entry and object_pixel to
 * rebuild the pixels from the tables. Other tests give pictures that must be refused and compare
 * the whole message, or check the placing of blocks in the tile table. The last ones take the
 * binary table as the reference and have an assembler and a C compiler turn the text tables into
 * bytes to compare with it.
 */
#include <block_layout.hpp>
#include <metasprite_table.hpp>
#include <sprite_sheet.hpp>

#include <colour_cells.hpp>
#include <output.hpp>
#include <tile_format.hpp>

#include <snes_color.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/drawn_picture.hpp"

#include "support/failure_text.hpp"
#include "support/scratch.hpp"
#include "support/shell.hpp"

namespace {

using snes_color::SnesColor;
using snes_color::image::Picture;
using snes_color::image::Rgba;
using snes_color::sprites::convert_sheet;
using snes_color::sprites::Sheet;
using snes_color::sprites::SheetSettings;
using snes_color::testing::failure_text;

// Alpha 0 makes it clear; expect_shows_frames takes any pixel with alpha below 128 as showing
// nothing.
constexpr Rgba clear{0, 0, 0, 0};

struct Spot {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// An opaque colour that packs (truncated) to `word`.
Rgba exact(SnesColor word) {
  const snes_color::RgbColor rgb = snes_color::snes_to_rgb(word);
  return Rgba{rgb.red, rgb.green, rgb.blue, 255};
}

using snes_color::testing::rgba_picture;

// Records a failure with its text and still returns the sheet, so a caller goes on with whatever
// the conversion left in it.
Sheet converted(const Picture &picture, const SheetSettings &settings) {
  Sheet sheet;
  EXPECT_EQ(failure_text(convert_sheet(picture, settings, sheet)), "");
  return sheet;
}

// What a frame shows: a colour word a pixel, or -1 where nothing is shown.
struct Shown {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // -1 lies below every colour word, which lets draw_entry combine overlapping objects by taking
  // the larger value.
  std::vector<int> words;
};

// The colour an entry's object shows at its pixel px,py (from its box's top-left), from its
// tiles, sub-palette and flips; -1 for transparent.
int object_pixel(const Sheet &sheet, const SheetSettings &settings,
                 const snes_color::sprites::MetaspriteEntry &entry, Spot at) {
  // The entry's size flag picks one of the two sides in the settings, not a side in pixels.
  const unsigned side = entry.size != 0 ? settings.sizes.large : settings.sizes.small;
  // The tile number has nine bits, the top one in bit 0 of the attributes: tile 0x25 with that bit
  // set is 0x125. The shift binds tighter than the bitwise or.
  const unsigned number = entry.tile | (entry.attributes & 1u) << 8u;
  // Bits 1 to 3 name the console's sub-palette, while sheet.palette begins at the first one the
  // sheet uses. With palette_base 2, a field of 3 means the sheet's sub-palette 1.
  const unsigned palette = ((entry.attributes >> 1u) & 7u) - settings.palette_base;
  // A flip mirrors the whole object and not each tile by itself. In a side of 16, x 3 reads column
  // 12, which is column 4 of the second tile.
  const unsigned sx = (entry.attributes & 0x40u) != 0 ? side - 1 - at.x : at.x;
  const unsigned sy = (entry.attributes & 0x80u) != 0 ? side - 1 - at.y : at.y;
  // The table has 16 tiles in a row, so one tile down is 16 further on, and tile_data begins at
  // tile_base. With number and base both 37, the pixel 9,8 is in tile 37 + 16 + 1 - 37 = 17 of the
  // data.
  const std::size_t tile = number + (sy / 8) * 16 + sx / 8 - settings.tile_base;
  EXPECT_LT(tile, sheet.tile_data.size() / 32);
  // EXPECT does not leave the function, so this return keeps the decoder from reading past the
  // tile data. A 4 bpp tile takes 32 bytes.
  if (tile >= sheet.tile_data.size() / 32) {
    return -1;
  }
  const auto indices = snes_color::console::decode_tile(sheet.tile_data.data() + tile * 32,
                                                        snes_color::console::TileFormat::bpp4);
  const unsigned index = indices[(sy % 8) * 8 + sx % 8];
  // Index 0 is transparent in every sub-palette, whatever word the palette has there.
  return index == 0 ? -1 : sheet.palette[std::size_t{palette} * 16 + index];
}

// One entry's object drawn into what the frame shows: where objects overlap they must agree,
// and outside the frame an object is transparent.
void draw_entry(const Sheet &sheet, const SheetSettings &settings,
                const snes_color::sprites::MetaspriteEntry &entry, Shown &shown) {
  // Bits 4 and 5 hold the priority, the same for all of a sheet's entries.
  EXPECT_EQ((entry.attributes >> 4u) & 3u, settings.priority);
  const unsigned side = entry.size != 0 ? settings.sizes.large : settings.sizes.small;
  for (unsigned py = 0; py < side; ++py) {
    for (unsigned px = 0; px < side; ++px) {
      // Entries hold offsets from the origin, so adding the origin gives the place in the frame:
      // offset -16 with origin 16 is column 0.
      const int x = entry.x + settings.origin_x + static_cast<int>(px);
      const int y = entry.y + settings.origin_y + static_cast<int>(py);
      const int word = object_pixel(sheet, settings, entry, {px, py});
      if (x < 0 || y < 0 || x >= static_cast<int>(shown.width) ||
          y >= static_cast<int>(shown.height)) {
        // An object may hang over the frame's edge, but must be transparent there: the
        // neighbouring frame's pixels may not come along with it.
        EXPECT_EQ(word, -1) << "outside at " << x << "," << y;
        continue;
      }
      int &here =
          shown.words[static_cast<std::size_t>(y) * shown.width + static_cast<std::size_t>(x)];
      // Because overlapping objects show the same colour wherever both are opaque, it does not
      // matter which is in front.
      EXPECT_TRUE(here < 0 || word < 0 || here == word);
      // Takes the colour where one of the two is -1, and either where they agree.
      here = std::max(here, word);
    }
  }
}

// Each frame as the console shows it from the tables, pixel for pixel as the sheet has it.
void expect_shows_frames(const Picture &picture, const SheetSettings &settings,
                         const Sheet &sheet) {
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    // Frames are numbered row by row: with 4 columns, frame 5 is at column 1 of the second row.
    const std::uint32_t left =
        static_cast<std::uint32_t>(frame % sheet.frame_columns) * sheet.frame_width;
    const std::uint32_t top =
        static_cast<std::uint32_t>(frame / sheet.frame_columns) * sheet.frame_height;
    // Starts with nothing shown, so an opaque pixel that no entry draws stays -1 and fails the
    // comparison.
    Shown shown{sheet.frame_width, sheet.frame_height,
                std::vector<int>(std::size_t{sheet.frame_width} * sheet.frame_height, -1)};
    for (const auto &entry : frame_entries(sheet, frame)) {
      draw_entry(sheet, settings, entry, shown);
    }
    for (std::uint32_t y = 0; y < sheet.frame_height; ++y) {
      for (std::uint32_t x = 0; x < sheet.frame_width; ++x) {
        const Rgba pixel = snes_color::image::colour_at(picture, left + x, top + y);
        // The expected word comes straight from the picture, not from anything the conversion
        // made.
        const int expected =
            pixel.alpha < 128 ? -1 : snes_color::rgb_to_snes({pixel.red, pixel.green, pixel.blue});
        EXPECT_EQ(shown.words[std::size_t{y} * sheet.frame_width + x], expected)
            << "frame " << frame << " at " << x << "," << y;
      }
    }
  }
}

// A figure of a few colours, different in each frame, with a mirrored pair of frames.
Rgba figure(Spot at, std::uint32_t frame) {
  const std::uint32_t fx = frame == 1 ? 31 - at.x : at.x; // frame 1 is frame 0 mirrored
  const std::uint32_t y = at.y;
  const std::uint32_t shape = frame == 1 ? 0 : frame;
  // The margins differ, 3 columns at the left and 4 at the right in frame 0, so a frame is not its
  // own mirror image. The clear diagonals make holes inside the figure too.
  if ((fx + y + shape) % 7 == 0 || fx < 3 + shape || y < 5 || fx > 27 || y > 29) {
    return clear;
  }
  // At most nine words a frame: 1 to 9 in frames 0 and 1, 129 to 137 in frame 2, 193 to 201 in
  // frame 3. Those are 27 words together, more than the 15 of one sub-palette.
  return exact(static_cast<SnesColor>(1 + (fx * 3 + y + shape) % 9 + shape * 64));
}

TEST(sprite_sheet, the_tables_show_every_frame_at_every_size_pair) {
  const Picture picture = rgba_picture(128, 32, [](std::uint32_t x, std::uint32_t y) {
    return figure({x % 32, y}, x / 32);
  });
  for (const snes_color::sprites::ObjectSizes sizes :
       {snes_color::sprites::ObjectSizes{8, 16}, {8, 32}, {16, 32}, {32, 64}}) {
    SheetSettings settings;
    settings.frame_width = 32;
    settings.frame_height = 32;
    settings.sizes = sizes;
    // The origin, the bases and the priority are all nonzero, so a step that left one out would
    // move or recolour what is shown.
    settings.origin_x = 16;
    settings.origin_y = 31;
    settings.palette_base = 2;
    // Column 5 of the third row of 16, so blocks do not start at the beginning of a row.
    settings.tile_base = 37;
    settings.priority = 1;
    const Sheet sheet = converted(picture, settings);
    ASSERT_EQ(sheet.frames, 4u);
    expect_shows_frames(picture, settings, sheet);
    // The mirrored frame takes the same tiles, flipped whole.
    ASSERT_EQ(sheet.reports[0].objects, sheet.reports[1].objects);
    for (std::size_t at = 0; at < sheet.reports[1].objects; ++at) {
      // Bit 0x40 is the horizontal flip. With as many objects as frame 0 and each of them flipped,
      // frame 1 is frame 0 mirrored as a whole.
      EXPECT_NE(frame_entries(sheet, 1)[at].attributes & 0x40u, 0u);
    }
  }
}

TEST(sprite_sheet, no_flip_stores_a_mirrored_frame_apart) {
  const Picture picture = rgba_picture(64, 32, [](std::uint32_t x, std::uint32_t y) {
    return figure({x % 32, y}, x / 32);
  });
  SheetSettings settings;
  settings.frame_width = 32;
  settings.frame_height = 32;
  // Converted before flips is turned off, as the count to compare with.
  const Sheet flipping = converted(picture, settings);
  settings.flips = false;
  const Sheet apart = converted(picture, settings);
  // Frame 1 mirrors frame 0, so with flips its objects are stored once for both frames, and
  // without them once for each.
  EXPECT_EQ(apart.stored_objects, 2 * flipping.stored_objects);
  expect_shows_frames(picture, settings, apart);
}

TEST(sprite_sheet, an_empty_frame_is_a_metasprite_of_no_objects) {
  const Picture picture =
      rgba_picture(16, 8, [](std::uint32_t x, std::uint32_t) { return x < 8 ? clear : exact(5); });
  SheetSettings settings;
  settings.frame_width = 8;
  settings.frame_height = 8;
  const Sheet sheet = converted(picture, settings);
  EXPECT_EQ(sheet.reports[0].objects, 0u);
  EXPECT_EQ(sheet.reports[1].objects, 1u);
  std::vector<char> storage(1024);
  snes_color::io::Output output(storage.data(), storage.size());
  // Writes into the storage above, which must outlive the view read from the output.
  write_metasprite_table(sheet, snes_color::sprites::TableFormat::bin, "sheet", output);
  // Frame 0: no objects; frame 1: one at 0,0, tile 0, sub-palette 0, priority 2, small.
  EXPECT_EQ(std::string(output.view()), std::string("\x00\x01\x00\x00\x00\x20\x00", 7));
}

// One refusal: a picture drawn by colour, default settings changed by set, and the whole text
// expected.
struct MessageCase {
  const char *name;
  std::uint32_t width;
  std::uint32_t height;
  std::function<Rgba(std::uint32_t, std::uint32_t)> colour;
  std::function<void(SheetSettings &)> set;
  const char *message;
};

// Frames of 32x32 in 8 bands of 4 rows; frame 1 in other colours than frame 0, and each frame
// from 2 on marked in band 7's colour at 0,1 (so that no flip of it is another) and at k,2
// (k,3 from frame 32 on).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): x before y, as every picture's colour.
Rgba banded_frames(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t frame = x / 32;
  const std::uint32_t column = x % 32;
  // Frame 5 is marked at 0,1 and 5,2, frame 33 at 0,1 and 1,3. The marks lie in band 0, where the
  // colour of band 7 stands out without adding a ninth colour.
  const bool marked =
      frame >= 2 && ((column == 0 && y == 1) || (column == frame % 32 && y == 2 + frame / 32));
  // Both sets have eight words in the same bands, so frame 1 needs other colours but the same
  // pattern of indices.
  const std::uint32_t colours = frame == 1 ? 0x0200 : 0x0100;
  return exact(static_cast<SnesColor>(colours + (marked ? 7 : y / 4)));
}

// Frames of 8x8, each of 15 colours that no other frame has.
Rgba frames_of_15_colours_apart(std::uint32_t x, std::uint32_t y) {
  // Row 0 gives 8 pixels and row 1 gives 7. The word grows by 16 with each column of the whole
  // sheet and by 8 with the row, so no two pixels share one.
  return y == 0 || (y == 1 && x % 8 < 7) ? exact(static_cast<SnesColor>(x * 16 + y * 8 + 1))
                                         : clear;
}

// A base of 511 leaves one tile of the 512, while 0 leaves them all.
void frames_of_8(SheetSettings &settings, unsigned tile_base) {
  settings.frame_width = 8;
  settings.frame_height = 8;
  settings.tile_base = tile_base;
}

// Frames of 32x32 at 16,32, with room for four blocks of 4x4 tiles.
void four_blocks_of_room(SheetSettings &settings) {
  settings.frame_width = 32;
  settings.frame_height = 32;
  settings.sizes = {16, 32};
  // 512 - 448 leaves 64 tiles, or four rows of 16, where four blocks of 4x4 lie side by side.
  settings.tile_base = 448;
}

TEST(sprite_sheet, tells_what_it_cannot_do) {
  // Messages that begin with a place give it in pixels of the whole sheet, not of the frame.
  const std::vector<MessageCase> cases = {
      {"not a multiple of the frame", 100, 64, [](auto, auto) { return clear; },
       [](SheetSettings &s) {
         // The height of 64 is a multiple of 32, so the width of 100 against 48 is what fails.
         s.frame_width = 48;
         s.frame_height = 32;
       },
       "100x64: width and height must be multiples of the frame's 48x32"},
      {"a sheet too large for one frame", 300, 40, [](auto, auto) { return clear; },
       [](SheetSettings &) {}, "300x40: a frame is at most 256x256; name the frames with --frame"},
      {"an offset beyond a byte", 300, 8,
       [](std::uint32_t x, std::uint32_t) { return x >= 200 && x < 208 ? exact(3) : clear; },
       [](SheetSettings &s) {
         // Three frames, and the opaque columns 200 to 207 are the first 8 of frame 2. An object
         // at column 0 of the frame is at 0 - (-130) = 130 from the origin, past 127.
         s.frame_width = 100;
         s.frame_height = 8;
         s.origin_x = -130;
       },
       "200,0: frame 2: an object at offset 130,0 from the origin; offsets are -128 to 127"},
      {"a pixel no object shows", 64, 16,
       [](std::uint32_t x, std::uint32_t y) {
         // Frame 2 holds 256 pixels of different colours. Its pixel 7,1 is the first that each
         // possible box shows among more than 15 colours, and is at 32 + 7 = 39 in the sheet.
         return x >= 32 && x < 48 ? exact(static_cast<SnesColor>(y * 16 + x)) : clear;
       },
       [](SheetSettings &s) {
         s.frame_width = 16;
         s.frame_height = 16;
       },
       "39,1: frame 2: no object can show this pixel; each place of one here holds more than 15 "
       "colours"},
      {"too many sub-palettes", 72, 8, frames_of_15_colours_apart,
       [](SheetSettings &s) { frames_of_8(s, 0); },
       "the objects need 9 sub-palettes of 15 colours; at most 8 (--palettes)"},
      {"more than 512 tiles", 576, 64,
       [](std::uint32_t x, std::uint32_t y) {
         // Frame n has its mark at column n of row 0, so the nine frames are all different,
         // flipped or not. Each is one object of 64 tiles: eight fill the 512, and the ninth,
         // frame 8, finds no room.
         return exact(static_cast<SnesColor>(1 + (x % 64 == x / 64 && y == 0 ? 7 : (x + y) % 5)));
       },
       [](SheetSettings &s) {
         s.frame_width = 64;
         s.frame_height = 64;
         s.sizes = {32, 64};
       },
       "more than 512 tiles (frame 8)"},
      // Sheets whose distinct objects have more tiles than eight sub-palettes' worth of the
      // room left can only be refused; their objects' cells are then made again where they
      // are read, and the refusal is the same. Frames of 32x32, each one 32x32 object in 8
      // bands: frame 1 is frame 0 in 8 other colours (a second sub-palette, alike in indices,
      // so written once), the others marked apart. With room for four blocks of 4x4 tiles,
      // frame 5's object is the first that does not fit: with 6 frames (held) and with 34
      // (made again).
      {"more than 512 tiles, the objects held", 192, 32, banded_frames, four_blocks_of_room,
       "more than 512 tiles (frame 5)"},
      {"more than 512 tiles, the objects made again", 1088, 32, banded_frames, four_blocks_of_room,
       "more than 512 tiles (frame 5)"},
      // Nine tiles of objects and one tile of room.
      {"too many sub-palettes, the objects made again", 72, 8, frames_of_15_colours_apart,
       [](SheetSettings &s) { frames_of_8(s, 511); },
       "the objects need 9 sub-palettes of 15 colours; at most 8 (--palettes)"},
      {"no sub-palette given holds an object", 8, 8, [](auto, auto) { return exact(0x1234); },
       [](SheetSettings &s) {
         // Static, so the colours are still there when convert_sheet runs, after this function has
         // returned.
         static const std::vector<SnesColor> given(16, 0x7FFF);
         s.given_palette = given;
         s.given_palette_name = "given.gpl";
       },
       "0,0: no sub-palette of given.gpl holds this object's colours"},
  };
  for (const MessageCase &c : cases) {
    const Picture picture = rgba_picture(c.width, c.height, c.colour);
    SheetSettings settings;
    c.set(settings);
    Sheet sheet;
    // convert_sheet is called directly, since converted would take the refusal for an error.
    EXPECT_EQ(failure_text(convert_sheet(picture, settings, sheet)), c.message) << c.name;
    // A refused sheet has no entries for a caller to write out by mistake.
    EXPECT_TRUE(sheet.entries.empty());
  }
}

TEST(sprite_sheet, a_given_palette_takes_the_first_sub_palette_that_holds_an_object) {
  const Picture picture = rgba_picture(
      8, 8, [](std::uint32_t x, std::uint32_t) { return x < 4 ? exact(0x0010) : clear; });
  // Two sub-palettes of 16. The object's colour is at index 3 of the second; the first has a word
  // that differs from it by one, which must not count as holding it.
  std::vector<SnesColor> given(32, 0);
  given[16 + 3] = 0x0010;
  given[5] = 0x0011;
  SheetSettings settings;
  settings.given_palette = given;
  settings.given_palette_name = "p.bin";
  const Sheet sheet = converted(picture, settings);
  ASSERT_EQ(sheet.entry_count, 1u);
  // Sub-palette 1, the first that holds the exact colour.
  EXPECT_EQ((sheet.entries[0].attributes >> 1u) & 7u, 1u);
  const auto indices = snes_color::console::decode_tile(sheet.tile_data.data(),
                                                        snes_color::console::TileFormat::bpp4);
  // The pixel takes the index at which the given palette has its colour, so the order of that
  // palette is kept; the clear half takes index 0.
  EXPECT_EQ(indices[0], 3u);
  EXPECT_EQ(indices[4], 0u);
}

TEST(sprite_sheet, warns_of_covers_not_proven_and_crowded_lines) {
  // Filled by hand, so both warnings can be had for one frame with known numbers and without a
  // conversion.
  Sheet sheet;
  sheet.frames = 2;
  sheet.frame_width = 32;
  sheet.frame_height = 16;
  sheet.frame_columns = 2;
  ASSERT_TRUE(sheet.reports.allocate(2));
  sheet.reports[0].proven = true; // the reports are made zeroed
  sheet.reports[1].proven = false;
  sheet.reports[1].objects = 9;
  // Frame 0 leaves this at zero, which means no crowded line.
  sheet.reports[1].line_over = true;
  sheet.reports[1].line = -2;
  sheet.reports[1].line_objects = 33;
  sheet.reports[1].line_slivers = 40;
  // Room for both kinds of warning at once, which frame 1 calls for.
  snes_color::io::Failure warnings[2];
  EXPECT_EQ(snes_color::sprites::frame_warnings(sheet, 0, warnings), 0u);
  ASSERT_EQ(snes_color::sprites::frame_warnings(sheet, 1, warnings), 2u);
  EXPECT_EQ(failure_text(warnings[0]), "32,0: frame 1: not proven the fewest objects (9 found)");
  EXPECT_EQ(
      failure_text(warnings[1]),
      "32,0: frame 1: line -2 crosses 33 objects and 40 slivers; the console shows 32 and 34");
}

TEST(block_layout, lays_blocks_row_by_row_within_rows_and_halves) {
  using snes_color::tiles::BlockLayout;
  // Places blocks of the given sides in order and returns the first tile of each, or -1 where the
  // layout has no room.
  const auto laid = [](snes_color::tiles::TableShape shape, unsigned first,
                       const std::vector<unsigned> &sides) {
    BlockLayout layout;
    EXPECT_TRUE(layout.start(shape, first));
    std::vector<int> at;
    for (const unsigned side : sides) {
      const std::optional<unsigned> placed = layout.place(side);
      at.push_back(placed ? static_cast<int>(*placed) : -1);
    }
    return at;
  };
  // The 512 tiles lie in rows of 16, in two halves of 256. Tile 240 begins the last row of the
  // first half: a block of 2x2 there would need a row of the second half, so it goes to 256, while
  // a single tile still fits at 240.
  const auto object_table = snes_color::tiles::object_table;
  // Two blocks of 8x8 tiles fill the width of 16, and the next pair begins 8 rows on, at 8 * 16 =
  // 128. Eight blocks take all 512 tiles, so the ninth finds no place.
  EXPECT_EQ(laid(object_table, 0, std::vector<unsigned>(9, 8)),
            (std::vector<int>{0, 8, 128, 136, 256, 264, 384, 392, -1}));
  // The first block takes columns 1 to 8; a second beside it would run past column 15. So that
  // band holds one block and the table seven.
  EXPECT_EQ(laid(object_table, 1, std::vector<unsigned>(8, 8)),
            (std::vector<int>{1, 128, 136, 256, 264, 384, 392, -1}));
  // A 16x16 cell layout, as a background's: 0, 1, 16, 17, then 2, 3, 18, 19, ...
  EXPECT_EQ(laid(snes_color::tiles::background_table, 0, std::vector<unsigned>(9, 2)),
            (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 32}));
  // Larger first, then the small ones fill what is left, row by row.
  EXPECT_EQ(laid(object_table, 0, {4, 2, 1, 1}), (std::vector<int>{0, 4, 6, 7}));
  // No block crosses the end of a half.
  EXPECT_EQ(laid(object_table, 240, {2, 1}), (std::vector<int>{256, 240}));
  BlockLayout layout;
  ASSERT_TRUE(layout.start(object_table, 5));
  // With nothing placed, the end is the first tile itself.
  EXPECT_EQ(layout.end(), 5u);
  EXPECT_EQ(layout.place(2), 5u);
  // One past the highest tile taken: the 2x2 block at 5 has tiles 5, 6, 21 and 22.
  EXPECT_EQ(layout.end(), 23u);
}

// The sheet's table in each format, from a sheet of three frames.
struct Tables {
  // Raw bytes, zeros among them, so it is to be compared by its length and not as a C string.
  std::string bin;
  std::string assembler;
  std::string c;
};

Tables tables_of_a_sheet() {
  const Picture picture = rgba_picture(96, 32, [](std::uint32_t x, std::uint32_t y) {
    return x / 32 == 2 ? clear : figure({x % 32, y}, x / 32);
  });
  SheetSettings settings;
  settings.frame_width = 32;
  settings.frame_height = 32;
  settings.origin_x = 16;
  // Just below the frame's last row, so an object that shows any of the frame has a negative y
  // offset. The text formats must then write the same byte for it as bin does.
  settings.origin_y = 32;
  const Sheet sheet = converted(picture, settings);
  Tables tables;
  for (const auto &row : snes_color::sprites::table_formats) {
    std::vector<char> storage(1 << 16);
    // Fixed storage, hence the check for overflow below: a table cut short would spoil each
    // comparison made from it.
    snes_color::io::Output output(storage.data(), storage.size());
    write_metasprite_table(sheet, row.format, "hero", output);
    EXPECT_FALSE(output.overflowed());
    // Whatever is neither bin nor C source goes to the assembler text.
    std::string &text = row.format == snes_color::sprites::TableFormat::bin ? tables.bin
                        : row.format == snes_color::sprites::TableFormat::c_source
                            ? tables.c
                            : tables.assembler;
    // Copied, because the storage is gone at the end of this pass.
    text = std::string(output.view());
  }
  return tables;
}

TEST(metasprite_table, writes_asm_and_c_as_bin_holds_it) {
  const Tables tables = tables_of_a_sheet();
  // bin: each frame's count, then its objects; the third frame is empty.
  const std::size_t first = static_cast<unsigned char>(tables.bin[0]);
  // Frame 0 takes its count byte and 5 bytes an object, so with 4 objects the next count is at
  // byte 21. The cast keeps a count of 128 or more from turning negative where char is signed.
  const std::size_t second = static_cast<unsigned char>(tables.bin[1 + first * 5]);
  EXPECT_EQ(tables.bin.size(), 1 + first * 5 + 1 + second * 5 + 1);
  EXPECT_EQ(tables.bin.back(), '\0');
  // Searching backwards from position 0 can match at the start alone, so this asks what the text
  // begins with.
  EXPECT_EQ(tables.assembler.rfind(".segment \"RODATA\"\nhero_frame_0:\n\t.byte $", 0), 0u);
  EXPECT_NE(tables.assembler.find(
                "hero_frames:\n\t.addr hero_frame_0\n\t.addr hero_frame_1\n\t.addr hero_frame_2\n"),
            std::string::npos);
  // The empty frame still gets a label and its count of zero, and the list of addresses follows at
  // once.
  EXPECT_NE(tables.assembler.find("hero_frame_2:\n\t.byte $00\nhero_frames:"), std::string::npos);
  EXPECT_EQ(tables.c.rfind("const unsigned char hero_frame_0[] = {\n    0x", 0), 0u);
  EXPECT_NE(tables.c.find("const unsigned char hero_frame_2[] = {\n    0x00,\n};\n"),
            std::string::npos);
  EXPECT_NE(tables.c.find("const unsigned char *const hero_frames[] = {\n    hero_frame_0,\n    "
                          "hero_frame_1,\n    hero_frame_2,\n};\n"),
            std::string::npos);
}

TEST(metasprite_table, ca65_assembles_the_bytes_of_bin) {
  // The paths of the two tools are macros from the build; an empty one skips the test instead of
  // failing it.
  if (std::string(SNES_COLOR_CA65).empty() || std::string(SNES_COLOR_LD65).empty()) {
    GTEST_SKIP() << "ca65 or ld65 is not installed (Debian package cc65)";
  }
  const Tables tables = tables_of_a_sheet();
  const snes_color::testing::Scratch scratch("sprites_table");
  const std::string dir = scratch.path().string();
  scratch.write("table.s", tables.assembler);
  // One segment loaded at $8000 and nothing before it, so the linked file begins with the first
  // frame's count.
  scratch.write("table.cfg", "MEMORY { ROM: start = $8000, size = $8000, file = %O; }\n"
                             "SEGMENTS { RODATA: load = ROM, type = ro; }\n");
  // Joined with &&, so a failure to assemble is reported and not hidden by the linker's status.
  const std::string command = std::string(SNES_COLOR_CA65) + " " + dir + "/table.s -o " + dir +
                              "/table.o && " + SNES_COLOR_LD65 + " -C " + dir + "/table.cfg " +
                              dir + "/table.o -o " + dir + "/table.bin";
  const snes_color::testing::Finished finished = snes_color::testing::run(command);
  ASSERT_EQ(finished.status, 0) << command << "\n" << finished.output;
  const std::string assembled = scratch.read("table.bin");
  // The frames' bytes, then their addresses: 2 bytes each of the 3 frames.
  ASSERT_EQ(assembled.size(), tables.bin.size() + std::size_t{3} * 2);
  // The labels add no bytes, so the frames lie one after another just as in bin.
  EXPECT_EQ(assembled.substr(0, tables.bin.size()), tables.bin);
  // The first address is that of hero_frame_0, $8000, stored low byte first.
  EXPECT_EQ(assembled.substr(tables.bin.size(), 2), std::string("\x00\x80", 2));
}

TEST(metasprite_table, gcc_compiles_the_bytes_of_bin) {
  const Tables tables = tables_of_a_sheet();
  const snes_color::testing::Scratch scratch("sprites_table");
  const std::string dir = scratch.path().string();
  scratch.write("table.c", tables.c);
  // The program includes the table itself, so sizeof knows the number of frames. It follows the
  // pointers in order and writes 1 + 5 * count bytes for each, which joins the frames as bin does.
  scratch.write("main.c",
                "#include <stdio.h>\n#include \"table.c\"\n"
                "int main(void) {\n"
                "  for (unsigned f = 0; f < sizeof hero_frames / sizeof hero_frames[0]; ++f) {\n"
                "    fwrite(hero_frames[f], 1, 1u + 5u * hero_frames[f][0], stdout);\n"
                "  }\n  return 0;\n}\n");
  // Any warning about the table fails the test through -Werror. The program's bytes go to a file
  // by redirection and are read back from there.
  const std::string command = "gcc -std=c99 -Wall -Wextra -Werror -pedantic " + dir +
                              "/main.c -o " + dir + "/table && " + dir + "/table > " + dir +
                              "/table.bin";
  const snes_color::testing::Finished finished = snes_color::testing::run(command);
  ASSERT_EQ(finished.status, 0) << command << "\n" << finished.output;
  EXPECT_EQ(scratch.read("table.bin"), tables.bin);
}

} // namespace
