/*
 * Draws small pictures from functions of x and y, encodes them with encode_picture, and checks the
 * tile data, map, palette and reports that come back. Most tests close the circle: shown rebuilds
 * the pixels from the encoded bytes as the console would, wanted works them out from the picture
 * and the settings, and the two lists must be equal. A round trip alone would accept a wasteful
 * encoding, so the tests also pin tile counts, tile numbers, flips and sub-palettes, and some pin
 * literal bytes. Tables of rows cover transparency, packing, failures and warnings; a failure row
 * compares the whole message and requires the output to be empty. Random pictures come from a
 * seeded Dice, so the order in which it is drawn from is part of the test.
 */
#include <encode.hpp>
#include <map_entry.hpp>
#include <mode7_map.hpp>
#include <screens.hpp>
#include <tile_flip.hpp>
#include <tile_format.hpp>

#include <snes_color.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/drawn_picture.hpp"

#include "support/failure_text.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::SnesColor;
using snes_color::console::TileFormat;
using snes_color::image::colour_at;
using snes_color::image::Picture;
using snes_color::image::Rgba;
using snes_color::palette::Packing;
using snes_color::testing::failure_text;
using snes_color::tiles::encode_picture;
using snes_color::tiles::Encoded;
using snes_color::tiles::EncodeSettings;

using Colouring = std::function<Rgba(std::uint32_t x, std::uint32_t y)>;
using Indexing = std::function<std::uint8_t(std::uint32_t x, std::uint32_t y)>;

using snes_color::testing::rgba_picture;

// Builds an indexed picture pixel by pixel, row-major, from index(x, y). The caller keeps each
// index below palette.size() and the palette within the room that Picture has for it, as neither
// is checked here.
Picture indexed_picture(std::uint32_t width, std::uint32_t height, const std::vector<Rgba> &palette,
                        const Indexing &index) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.indexed = true;
  // The count needs 16 bits: a full palette of 256 entries, which keep_picture passes, would wrap
  // to 0 in 8.
  picture.palette_size = static_cast<std::uint16_t>(palette.size());
  std::copy(palette.begin(), palette.end(), picture.palette);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
  // function that returns a Picture. A failed allocation is recorded, but the loop below still
  // runs.
  EXPECT_TRUE(picture.indices.allocate(std::size_t{width} * height));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      picture.indices[std::size_t{y} * width + x] = index(x, y);
    }
  }
  return picture;
}

// The same numbers on every standard library: minstd_rand is defined to the bit.
class Dice {
public:
  explicit Dice(unsigned seed) : engine_(seed) {}
  // The bound must not be 0. Each call advances the engine, so adding, dropping or moving one draw
  // changes whatever is drawn after it, and with it the picture that a seed stands for.
  unsigned below(std::size_t bound) { return static_cast<unsigned>(engine_() % bound); }

private:
  std::minstd_rand engine_;
};

// Transparent and black have the same red, green and blue and differ in alpha alone, so a test
// that puts them side by side shows whether alpha is what decides.
constexpr Rgba transparent{0, 0, 0, 0};
constexpr Rgba black{0, 0, 0, 255};

// An opaque colour that packs (truncated) to `word` and unpacks to itself.
constexpr Rgba exact(SnesColor word) {
  const RgbColor rgb = snes_color::snes_to_rgb(word);
  return Rgba{rgb.red, rgb.green, rgb.blue, 255};
}

// Settings for an encoding with a map, which most tests start from and then adjust. The formats of
// 256 colours have a single palette, so their limit is lowered to 1 here; a test that sets such a
// format by hand afterwards has to lower it itself.
EncodeSettings map_settings(TileFormat format = TileFormat::bpp4) {
  EncodeSettings settings;
  settings.format = format;
  settings.with_map = true;
  if (format == TileFormat::bpp8 || format == TileFormat::mode7) {
    settings.max_palettes = 1;
  }
  return settings;
}

// Encodes a picture that is expected to succeed. Comparing the failure's text with an empty string
// puts the encoder's own message in the test log. A failure does not stop the caller, which gets
// whatever is in encoded; that is why tests that go on to index into the result first ASSERT its
// size.
Encoded encoded_ok(const Picture &picture, const EncodeSettings &settings) {
  Encoded encoded;
  const auto outcome = encode_picture(picture, settings, encoded);
  EXPECT_EQ(failure_text(outcome), "");
  return encoded;
}

// Copies the array into a vector, which gtest can compare and print element by element. The braces
// pick the constructor from two iterators, since a pointer cannot become a byte of an initializer
// list.
std::vector<std::uint8_t> bytes_of(const snes_color::HeapArray<std::uint8_t> &array) {
  return {array.data(), array.data() + array.size()};
}

std::vector<SnesColor> words_of(const snes_color::HeapArray<SnesColor> &array) {
  return {array.data(), array.data() + array.size()};
}

// What the console shows at a pixel: a word, or this where colour 0 lets the backdrop through.
constexpr std::uint32_t shown_transparent = 0x10000;

// A map entry taken apart. Tile and palette are the numbers in the map, with tile_base and
// palette_base still added, so a reader of the tile data or the palette has to subtract them. In
// flip, bit 0 mirrors across and bit 1 upside down, the same numbering that flipped_tile uses.
struct Entry {
  unsigned tile = 0;
  unsigned palette = 0;
  bool priority = false;
  unsigned flip = 0;
};

// The map entry of tile (column, row), read from the map's bytes by hand: the screens of 32x32
// entries row by row, each row-major, low byte first; in mode 7 a byte a tile, 128 a row.
Entry entry_at(const Encoded &encoded, TileFormat format, std::uint32_t columns,
               std::uint32_t column, std::uint32_t row) {
  // A mode 7 entry is a tile number and nothing else, so the palette, the priority and the flip
  // are fixed at 0.
  if (format == TileFormat::mode7) {
    return Entry{encoded.map[std::size_t{row} * 128 + column], 0, false, 0};
  }
  // Rounds up to whole screens: 32 columns make one screen across, 33 make two. In a map of 33 by
  // 33, the entry at column 32, row 32 is in screen 1 * 2 + 1 = 3, at index 3 * 1024, which is
  // byte 6144.
  const std::size_t across = (columns + 31) / 32;
  const std::size_t screen = std::size_t{row / 32} * across + column / 32;
  const std::size_t row_in_screen = row % 32;
  const std::size_t index = screen * 1024 + row_in_screen * 32 + column % 32;
  // The bytes are widened to unsigned before the shift and joined low byte first. For example
  // 0x06, 0x6C give 0x6C06: tile 6 in the low ten bits, palette 3 in bits 10 to 12, priority in
  // bit 13, and bit 14 set for a flip across.
  const unsigned word = encoded.map[index * 2] | unsigned{encoded.map[index * 2 + 1]} << 8u;
  return Entry{word & 0x3FFu, (word >> 10u) & 7u, ((word >> 13u) & 1u) != 0,
               ((word >> 14u) & 1u) | (((word >> 15u) & 1u) << 1u)};
}

// What the console shows at pixel `pixel` (row-major) of an entry's tile, or with tile_size 16
// of its cell of tiles N, N + 1, N + 16 and N + 17, flipped whole; nothing where the entry
// names a tile past the tile data.
std::optional<std::uint32_t> shown_in_entry(const Encoded &encoded, const EncodeSettings &settings,
                                            const Entry &entry, std::uint32_t pixel) {
  // Follows one pixel from the map entry back to a colour: undo the flip, find the tile that holds
  // the pixel, decode it, then look the index up in the entry's sub-palette.
  const TileFormat format = settings.format;
  const std::uint32_t side = settings.tile_size;
  const std::uint32_t x = pixel % side;
  const std::uint32_t y = pixel / side;
  // The flip is undone over the whole side, not within a tile, so in a 16x16 cell it also swaps
  // the tiles. With a flip across, x = 0 reads from_x = 15, which is column 7 of tile N + 1.
  const std::uint32_t from_x = (entry.flip & 1u) != 0 ? side - 1 - x : x;
  const std::uint32_t from_y = (entry.flip & 2u) != 0 ? side - 1 - y : y;
  // The cell's tile right of N is N + 1, the one below it N + 16.
  const unsigned in_cell = from_x / 8 + from_y / 8 * 16;
  // Tile data starts with the tile numbered tile_base, so the base comes off before indexing. The
  // sum is unsigned: for an 8x8 tile, a number below the base wraps to a huge one and is caught by
  // the bound check that follows.
  const std::size_t tile = std::size_t{entry.tile} - settings.tile_base + in_cell;
  EXPECT_LT(tile, encoded.stored_tiles);
  // The expectation above records the failure but does not stop, so this return is what keeps
  // decode_tile from reading past the tile data.
  if (tile >= encoded.stored_tiles) {
    return std::nullopt;
  }
  const snes_color::console::TileIndices indices = snes_color::console::decode_tile(
      encoded.tile_data.data() + tile * snes_color::console::bytes_per_tile(format), format);
  const unsigned index = indices[(from_y % 8) * 8 + from_x % 8];
  const bool one_palette = format == TileFormat::bpp8 || format == TileFormat::mode7;
  // With one palette the entry's palette bits choose nothing. Otherwise encoded.palette starts at
  // the sub-palette numbered palette_base, so the base is subtracted: with base 2, entry palette 3
  // and index 4 in 4bpp, the colour is 1 * 16 + 4 = 20.
  const std::size_t palette = one_palette ? 0 : entry.palette - settings.palette_base;
  const std::size_t colour = palette * snes_color::console::colours_per_palette(format) + index;
  EXPECT_LT(colour, encoded.palette.size());
  // Index 0 lets the backdrop through in whichever sub-palette the tile uses, so it is decided
  // before the palette is read. An index past the palette has already failed the expectation
  // above; 0 stands in so that nothing is read out of range.
  return index == 0                        ? shown_transparent
         : colour < encoded.palette.size() ? encoded.palette[colour]
                                           : 0;
}

// Every pixel as the console shows it, from the tiles, the map and the palette.
std::vector<std::uint32_t> shown(const Encoded &encoded, const EncodeSettings &settings,
                                 std::uint32_t width, std::uint32_t height) {
  // Width and height must be multiples of tile_size; the divisions below drop any remainder, and
  // those pixels would stay 0.
  const std::uint32_t side = settings.tile_size;
  std::vector<std::uint32_t> pixels(std::size_t{width} * height);
  for (std::uint32_t row = 0; row < height / side; ++row) {
    for (std::uint32_t column = 0; column < width / side; ++column) {
      const Entry entry = entry_at(encoded, settings.format, width / side, column, row);
      EXPECT_GE(entry.tile, settings.tile_base);
      for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
          const std::optional<std::uint32_t> pixel =
              shown_in_entry(encoded, settings, entry, y * side + x);
          // One bad entry ends the walk. The empty list cannot equal what wanted returns, so the
          // test still fails, without a message for each of the remaining pixels.
          if (!pixel) {
            return {};
          }
          pixels[(std::size_t{row} * side + y) * width + std::size_t{column} * side + x] = *pixel;
        }
      }
    }
  }
  return pixels;
}

// Every pixel as the picture asks it to be shown.
std::vector<std::uint32_t> wanted(const Picture &picture, const EncodeSettings &settings) {
  // The shares of the chosen packing are looked up in the library's own table, and pack does the
  // arithmetic. These expectations therefore follow the library's packing; the literal words in
  // encode_packing are what check the packing itself.
  const auto &shares = snes_color::palette::packing_shares[static_cast<int>(settings.packing)];
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const Rgba pixel = colour_at(picture, x, y);
      const RgbColor rgb{pixel.red, pixel.green, pixel.blue};
      // Alpha below 128 is transparent, and so is a match with colour_zero, compared on the full
      // RGB value before packing. Kept indices are not considered: a pixel whose kept index is
      // colour 0 of its sub-palette is still wanted as its own colour, so a test that keeps
      // indices and uses this has to avoid colour 0.
      const bool clear =
          pixel.alpha < 128 || (settings.has_colour_zero && rgb == settings.colour_zero);
      pixels.push_back(clear ? shown_transparent : snes_color::palette::pack(rgb, shares));
    }
  }
  return pixels;
}

// The index of a pixel in the tile that shows it.
unsigned index_at(const Encoded &encoded, const EncodeSettings &settings, std::uint32_t width,
                  std::uint32_t x, std::uint32_t y) {
  // Works for 8x8 tiles only, with width the picture's width in pixels. It reads the index itself,
  // which can tell a black palette entry from colour 0 where the words cannot. There is no bound
  // check on the tile, unlike in shown_in_entry.
  const Entry entry = entry_at(encoded, settings.format, width / 8, x / 8, y / 8);
  const std::size_t tile_bytes = snes_color::console::bytes_per_tile(settings.format);
  const auto indices = snes_color::console::decode_tile(
      encoded.tile_data.data() + (entry.tile - settings.tile_base) * tile_bytes, settings.format);
  return indices[snes_color::console::flipped_cell((y % 8) * 8 + x % 8, entry.flip)];
}

// A tile (or a cell `side` pixels a side) of the picture: colour(x, y) within it.
Colouring tiles_of(const std::vector<Colouring> &tiles, std::uint32_t columns,
                   std::uint32_t side = 8) {
  // The vector is captured by value, so the returned function outlives the list it was made from.
  // The picture must be exactly columns * side pixels wide for the row arithmetic to hold: with 5
  // columns of 8, pixel 17,3 is asked of tile 2 at 1,3.
  return [tiles, columns, side](std::uint32_t x, std::uint32_t y) {
    return tiles[(y / side) * columns + x / side](x % side, y % side);
  };
}

// A tile of `count` colours (count at most 64), each word first + i, pixel i colour i mod count.
Colouring many_colours(SnesColor first, unsigned count) {
  return [first, count](std::uint32_t x, std::uint32_t y) {
    // The words are consecutive, so two tiles share no colour if their first words are at least
    // count apart. With first 0x40 and count 17, pixel 0,2 is number 16 and gets 0x50, and the
    // next one starts again at 0x40.
    return exact(static_cast<SnesColor>(first + (y * 8 + x) % count));
  };
}

Colouring filled(Rgba colour) {
  return [colour](std::uint32_t, std::uint32_t) { return colour; };
}

Colouring flipped_tile(const Colouring &tile, unsigned flip, std::uint32_t side = 8) {
  // A flip is its own inverse: flipping the result the same way gives the tile back. That is why
  // an entry carries the same flip number that the picture's tile was drawn with when the
  // unflipped tile is the one stored.
  return [tile, flip, side](std::uint32_t x, std::uint32_t y) {
    return tile((flip & 1u) != 0 ? side - 1 - x : x, (flip & 2u) != 0 ? side - 1 - y : y);
  };
}

// The name of a row of a table: its `name`.
template <class Case> std::string case_name(const testing::TestParamInfo<Case> &row) {
  // gtest accepts letters, digits and underscores here and wants the names unique within one
  // instantiation. The prefixes rows and cells keep the two encode_failure tables apart, so both
  // may have a row named nine_sub_palettes.
  return row.param.name;
}

// One pixel and whether it must become colour 0. The colour_zero value is looked at by the checks
// only when has_colour_zero is set, which is why the rows without it leave it as {}.
struct TransparencyCase {
  const char *name;
  Rgba pixel;
  bool in_palette; // an indexed picture, the pixel's alpha from its palette
  bool has_colour_zero;
  RgbColor colour_zero;
  bool clear;
};

class encode_transparency : public testing::TestWithParam<TransparencyCase> {};

// The pixel at 0,0 is the one under test; the rest of the tile is opaque black, which must
// never be given colour 0.
TEST_P(encode_transparency, is_colour_zero_exactly_when_transparent) {
  const TransparencyCase &row = GetParam();
  // An indexed picture takes the pixel's alpha from palette entry 1, used at 0,0 alone; an RGBA
  // picture carries it in the pixel. Both forms then go through the same expectations.
  const Picture picture =
      row.in_palette ? indexed_picture(8, 8, {black, row.pixel},
                                       [](std::uint32_t x, std::uint32_t y) {
                                         return static_cast<std::uint8_t>(x + y == 0 ? 1 : 0);
                                       })
                     : rgba_picture(8, 8, [&row](std::uint32_t x, std::uint32_t y) {
                         return x + y == 0 ? row.pixel : black;
                       });
  EncodeSettings settings = map_settings();
  settings.has_colour_zero = row.has_colour_zero;
  settings.colour_zero = row.colour_zero;
  const Encoded encoded = encoded_ok(picture, settings);
  // The first two checks look at indices, because the palette can hold equal words at entry 0 and
  // elsewhere. The second catches an encoder that makes the neighbours transparent as well.
  EXPECT_EQ(index_at(encoded, settings, 8, 0, 0) == 0, row.clear);
  EXPECT_NE(index_at(encoded, settings, 8, 1, 0), 0u);
  EXPECT_EQ(shown(encoded, settings, 8, 8), wanted(picture, settings));
}

// The rows at alpha 127 and 128 stand on either side of the threshold, and those with trns in
// their names give the alpha through the palette. The row alpha_beside_colour_zero has both rules
// active, with a pixel that is clear by its alpha and not by its colour.
INSTANTIATE_TEST_SUITE_P(
    rows, encode_transparency,
    testing::Values(
        TransparencyCase{"alpha_0", {200, 10, 10, 0}, false, false, {}, true},
        TransparencyCase{"alpha_127", {200, 10, 10, 127}, false, false, {}, true},
        TransparencyCase{"alpha_128", {200, 10, 10, 128}, false, false, {}, false},
        TransparencyCase{"trns_alpha_0", {200, 10, 10, 0}, true, false, {}, true},
        TransparencyCase{"trns_alpha_200", {200, 10, 10, 200}, true, false, {}, false},
        TransparencyCase{"colour_zero", {255, 0, 255, 255}, false, true, {255, 0, 255}, true},
        TransparencyCase{
            "colour_zero_in_palette", {255, 0, 255, 255}, true, true, {255, 0, 255}, true},
        // Compared as RGB, before packing, although both pack to one word.
        TransparencyCase{"near_colour_zero", {255, 0, 254, 255}, false, true, {255, 0, 255}, false},
        TransparencyCase{
            "alpha_beside_colour_zero", {9, 9, 9, 0}, false, true, {255, 0, 255}, true},
        TransparencyCase{"opaque_black_beside_black", {0, 0, 0, 255}, false, false, {}, false}),
    case_name<TransparencyCase>);

// The backdrop and black both pack to word 0, so the palette is sixteen zeros whatever the encoder
// does with black. Only the indices show that the right half got entry 1 and not the transparent
// entry 0.
TEST(encode_transparency, black_beside_transparent_is_a_colour_of_its_own) {
  const Picture picture = rgba_picture(
      8, 8, [](std::uint32_t x, std::uint32_t) { return x < 4 ? transparent : black; });
  const EncodeSettings settings = map_settings();
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(words_of(encoded.palette),
            (std::vector<SnesColor>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(index_at(encoded, settings, 8, 0, 0), 0u);
  EXPECT_EQ(index_at(encoded, settings, 8, 4, 0), 1u);
}

// One pixel apart from the rest, so that every flip of the tile is a different tile.
const Colouring lopsided = [](std::uint32_t x, std::uint32_t y) {
  // One red pixel at 1,0 in a green tile. The flips 1, 2 and 3 move it to 6,0, to 1,7 and to 6,7,
  // so no two of the four tiles are equal.
  return x == 1 && y == 0 ? exact(0x001F) : exact(0x03E0);
};

// The first four tiles are one tile in its four flips and the fifth is plain green, so two tiles
// are enough. The first one met is stored as it is, which makes its number 0 and its flip 0.
TEST(encode_flips, a_flipped_tile_is_stored_once_and_its_entry_says_the_flip) {
  const Picture picture =
      rgba_picture(40, 8,
                   tiles_of({lopsided, flipped_tile(lopsided, 1), flipped_tile(lopsided, 2),
                             flipped_tile(lopsided, 3), filled(exact(0x03E0))},
                            5));
  const EncodeSettings settings = map_settings();
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 2u);
  for (unsigned flip = 0; flip < 4; ++flip) {
    const Entry entry = entry_at(encoded, settings.format, 5, flip, 0);
    EXPECT_EQ(entry.tile, 0u);
    EXPECT_EQ(entry.flip, flip);
  }
  // A symmetric tile matches itself unflipped first.
  EXPECT_EQ(entry_at(encoded, settings.format, 5, 4, 0).flip, 0u);
  EXPECT_EQ(shown(encoded, settings, 40, 8), wanted(picture, settings));
}

// Turning flips off leaves deduplication on: the last tile is an exact repeat of the first and
// gets tile 0 again, while the two mirrored ones are stored as tiles 1 and 2.
TEST(encode_flips, without_flips_each_flip_is_a_tile_of_its_own) {
  const Picture picture = rgba_picture(
      32, 8,
      tiles_of({lopsided, flipped_tile(lopsided, 1), flipped_tile(lopsided, 2), lopsided}, 4));
  EncodeSettings settings = map_settings();
  settings.flips = false;
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 3u);
  const std::vector<unsigned> tiles = {0, 1, 2, 0};
  for (std::uint32_t column = 0; column < 4; ++column) {
    EXPECT_EQ(entry_at(encoded, settings.format, 4, column, 0).tile, tiles[column]);
    EXPECT_EQ(entry_at(encoded, settings.format, 4, column, 0).flip, 0u);
  }
  EXPECT_EQ(shown(encoded, settings, 32, 8), wanted(picture, settings));
}

// A mode 7 map entry has no bits for a flip, so a mirrored tile has to be stored, although flips
// is left at its default here.
TEST(encode_flips, mode7_tiles_are_never_flipped) {
  const Picture picture = rgba_picture(16, 8, tiles_of({lopsided, flipped_tile(lopsided, 1)}, 2));
  const EncodeSettings settings = map_settings(TileFormat::mode7);
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 2u);
  EXPECT_EQ(shown(encoded, settings, 16, 8), wanted(picture, settings));
}

TEST(encode_no_dedup, every_tile_is_stored_in_picture_order) {
  const Picture picture =
      rgba_picture(32, 8, tiles_of({lopsided, lopsided, flipped_tile(lopsided, 1), lopsided}, 4));
  EncodeSettings settings = map_settings();
  settings.dedup = false;
  const Encoded encoded = encoded_ok(picture, settings);
  ASSERT_EQ(encoded.stored_tiles, 4u);
  for (std::uint32_t column = 0; column < 4; ++column) {
    EXPECT_EQ(entry_at(encoded, settings.format, 4, column, 0).tile, column);
    EXPECT_EQ(entry_at(encoded, settings.format, 4, column, 0).flip, 0u);
  }
  const std::vector<std::uint8_t> data = bytes_of(encoded.tile_data);
  // Four tiles of 32 bytes. The size is asserted because the comparisons below step through the
  // data by offset: 32 and 96 are the second and fourth tiles, equal to the first, and 64 is the
  // mirrored third.
  ASSERT_EQ(data.size(), 4u * 32u);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 32, data.begin() + 32));
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 32, data.begin() + 96));
  EXPECT_FALSE(std::equal(data.begin(), data.begin() + 32, data.begin() + 64));
  EXPECT_EQ(shown(encoded, settings, 32, 8), wanted(picture, settings));
}

TEST(encode_no_dedup, tiles_of_one_shape_in_two_sub_palettes_stay_two) {
  // Each tile has 15 colours, which fills a 4bpp sub-palette, and the two sets share none, so two
  // sub-palettes are needed. Both tiles then have the same indices, which encode_second_pass shows
  // being merged when dedup is on.
  const Picture picture =
      rgba_picture(16, 8, tiles_of({many_colours(0x100, 15), many_colours(0x200, 15)}, 2));
  EncodeSettings settings = map_settings();
  settings.dedup = false;
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 2u);
  EXPECT_EQ(shown(encoded, settings, 16, 8), wanted(picture, settings));
}

// A tile of no colour, then one of two, one of 15 others, and one that fits only with the
// first: sub-palettes numbered by their first tile, colours by their first pixel.
TEST(encode_sub_palettes, are_numbered_by_first_tile_and_hold_colours_by_first_appearance) {
  // The first pixel has the higher word, 0x0005, so sorting the colours by value instead of by
  // first appearance would swap entries 1 and 2 and be seen.
  const Colouring two = [](std::uint32_t x, std::uint32_t y) {
    return x == 0 && y == 0 ? exact(0x0005) : exact(0x0003);
  };
  // Its two colours, 0x0007 and 0x0003, would make 17 with the tile of 15, so it has to join the
  // tile of two. Together they hold three colours, and 0x0007 comes last because it is met last.
  const Colouring fits_with_two = [](std::uint32_t x, std::uint32_t y) {
    return y == 0 ? exact(0x0007) : x == 0 ? exact(0x0003) : transparent;
  };
  const Picture picture = rgba_picture(
      32, 8, tiles_of({filled(transparent), two, many_colours(0x0400, 15), fits_with_two}, 4));
  EncodeSettings settings = map_settings();
  settings.backdrop = RgbColor{0x08, 0x10, 0x18};
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.palettes_used, 2u);
  EXPECT_TRUE(encoded.proven);
  // Two sub-palettes of 16 words, with unused entries left at 0. The backdrop 0x08, 0x10, 0x18 is
  // 1, 2 and 3 in five bits each: 1 + (2 << 5) + (3 << 10) = 0x0C41. It fills entry 0 of both
  // sub-palettes.
  std::vector<SnesColor> expected(32, 0);
  const SnesColor backdrop = 0x0C41;
  expected[0] = backdrop;
  expected[1] = 0x0005;
  expected[2] = 0x0003;
  expected[3] = 0x0007;
  expected[16] = backdrop;
  for (unsigned colour = 0; colour < 15; ++colour) {
    expected[17 + colour] = static_cast<SnesColor>(0x0400 + colour);
  }
  EXPECT_EQ(words_of(encoded.palette), expected);
  // The tile without colours fits any sub-palette and is given 0. The fourth goes back to 0,
  // beside the second tile.
  const std::vector<unsigned> palettes = {0, 0, 1, 0};
  for (std::uint32_t column = 0; column < 4; ++column) {
    EXPECT_EQ(entry_at(encoded, settings.format, 4, column, 0).palette, palettes[column]);
  }
  EXPECT_EQ(shown(encoded, settings, 32, 8), wanted(picture, settings));
}

// Nothing needs a colour here, yet one sub-palette is still written so that the backdrop has a
// place. The single stored tile is 16 zero bytes, the size of a 2bpp tile.
TEST(encode_sub_palettes, a_picture_of_no_colour_has_one_sub_palette_of_the_backdrop) {
  const Picture picture = rgba_picture(16, 8, filled(transparent));
  EncodeSettings settings = map_settings(TileFormat::bpp2);
  settings.backdrop = RgbColor{255, 255, 255};
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 1u);
  EXPECT_EQ(encoded.palettes_used, 1u);
  EXPECT_EQ(words_of(encoded.palette), (std::vector<SnesColor>{0x7FFF, 0, 0, 0}));
  EXPECT_EQ(bytes_of(encoded.tile_data), std::vector<std::uint8_t>(16, 0));
}

struct PackingCase {
  Packing packing;
  RgbColor colour;
  SnesColor word;
};

class encode_packing : public testing::TestWithParam<PackingCase> {};

// The picture's one colour is also the backdrop, so the same word must appear twice: at entry 0
// from the backdrop and at entry 1 from the pixels. Packing one of them differently would make the
// two differ.
TEST_P(encode_packing, packs_the_colours_and_the_backdrop_alike) {
  const PackingCase &row = GetParam();
  const Picture picture =
      rgba_picture(8, 8, filled(Rgba{row.colour.red, row.colour.green, row.colour.blue, 255}));
  EncodeSettings settings = map_settings(TileFormat::bpp2);
  settings.packing = row.packing;
  settings.backdrop = row.colour;
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(words_of(encoded.palette), (std::vector<SnesColor>{row.word, row.word, 0, 0}));
}

// Truncation drops the low three bits: 0x0F >> 3 is 1. The rounded words agree with the nearest of
// 31 steps over 0 to 255: 15 is 1.8 steps and gives 2, 4 is 0.49 and gives 0, and 251 is 30.5 and
// gives 31. Adding 4 before shifting would turn that 4 into 1, so the row with 4 tells the two
// ways apart.
INSTANTIATE_TEST_SUITE_P(rows, encode_packing,
                         testing::Values(PackingCase{Packing::truncate, {0x0F, 0, 0}, 0x0001},
                                         PackingCase{Packing::round, {0x0F, 0, 0}, 0x0002},
                                         PackingCase{Packing::truncate, {255, 255, 255}, 0x7FFF},
                                         PackingCase{Packing::round, {0, 0, 4}, 0x0000},
                                         PackingCase{Packing::round, {0, 0, 251}, 0x7C00}));

// Ranks of first appearance that a horizontal flip keeps: the odd pixel of the top row at
// column 1, and in the flipped tile at column 6, are both the second colour met.
Colouring ranked(SnesColor first, bool mirrored) {
  // Nine colours: first and first + 1 in the top row, then one colour for each of the seven rows
  // below. Numbered by first appearance, the mirrored and the plain version give their colours the
  // same ranks, so their indices are exact mirror images even when the colours are different.
  return [first, mirrored](std::uint32_t x, std::uint32_t y) {
    if (y == 0) {
      return exact(static_cast<SnesColor>(x == (mirrored ? 6u : 1u) ? first + 1 : first));
    }
    return exact(static_cast<SnesColor>(first + 1 + y));
  };
}

// As colours the tiles differ, so comparing pixels cannot join them. They become equal only after
// each is written as indices into its own sub-palette, and the map entries then differ in the
// palette alone.
TEST(encode_second_pass, one_shape_in_two_sub_palettes_is_one_tile) {
  const Picture picture =
      rgba_picture(16, 8, tiles_of({many_colours(0x100, 15), many_colours(0x200, 15)}, 2));
  const EncodeSettings settings = map_settings();
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 1u);
  EXPECT_EQ(encoded.palettes_used, 2u);
  EXPECT_EQ(entry_at(encoded, settings.format, 2, 0, 0).palette, 0u);
  EXPECT_EQ(entry_at(encoded, settings.format, 2, 1, 0).palette, 1u);
  EXPECT_EQ(shown(encoded, settings, 16, 8), wanted(picture, settings));
}

TEST(encode_second_pass, composes_its_flip_with_the_first_pass_flip) {
  // The third tile is the second upside down, flip 2, and the second has the first one's indices
  // mirrored, flip 1. Reaching the stored tile from the third takes both: 1 and 2 combine to 3.
  // The nine colours at 0x100 and the nine at 0x300 cannot share a sub-palette of 15.
  const Colouring second = ranked(0x300, true);
  const Picture picture =
      rgba_picture(24, 8, tiles_of({ranked(0x100, false), second, flipped_tile(second, 2)}, 3));
  const EncodeSettings settings = map_settings();
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 1u);
  const std::vector<unsigned> flips = {0, 1, 3};
  for (std::uint32_t column = 0; column < 3; ++column) {
    EXPECT_EQ(entry_at(encoded, settings.format, 3, column, 0).tile, 0u);
    EXPECT_EQ(entry_at(encoded, settings.format, 3, column, 0).flip, flips[column]);
  }
  EXPECT_EQ(shown(encoded, settings, 24, 8), wanted(picture, settings));
}

// The indices of these two tiles match only when one is mirrored, so with flips off the second
// stays a tile of its own.
TEST(encode_second_pass, without_flips_matches_only_the_shape_as_it_is) {
  const Picture picture =
      rgba_picture(16, 8, tiles_of({ranked(0x100, false), ranked(0x300, true)}, 2));
  EncodeSettings settings = map_settings();
  settings.flips = false;
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 2u);
  EXPECT_EQ(shown(encoded, settings, 16, 8), wanted(picture, settings));
}

// The picture is a function, so it is built when its row runs and not while the table is set up.
// The function set changes what map_settings gives, and text is the complete message expected.
struct FailureCase {
  const char *name;
  std::function<Picture()> picture;
  std::function<void(EncodeSettings &)> set;
  std::string text;
};

class encode_failure : public testing::TestWithParam<FailureCase> {};

TEST_P(encode_failure, says_what_and_where) {
  const FailureCase &row = GetParam();
  const Picture picture = row.picture();
  EncodeSettings settings = map_settings();
  row.set(settings);
  Encoded encoded;
  EXPECT_EQ(failure_text(encode_picture(picture, settings, encoded)), row.text);
  // A failure must leave nothing half done behind: tile data, map and palette are all still empty,
  // whichever step refused the picture.
  EXPECT_TRUE(encoded.tile_data.empty());
  EXPECT_TRUE(encoded.map.empty());
  EXPECT_TRUE(encoded.palette.empty());
}

// `count` tiles a row, each of 15 colours of its own.
Picture disjoint_tiles(unsigned count) {
  std::vector<Colouring> tiles;
  for (unsigned tile = 0; tile < count; ++tile) {
    // The sets start 0x20 apart and are 15 long, so they cannot overlap: tile 0 has 0x20 to 0x2E
    // and tile 1 has 0x40 to 0x4E. Each fills a 4bpp sub-palette, so the number of tiles is the
    // number of sub-palettes needed.
    tiles.push_back(many_colours(static_cast<SnesColor>(0x20 * (tile + 1)), 15));
  }
  return rgba_picture(8 * count, 8, tiles_of(tiles, count));
}

// `count` tiles a row, tile t filled with word t + 1.
Picture single_colour_tiles(unsigned count) {
  // Used to run past tile limits, so the tiles must not merge. While the colours fit one
  // sub-palette, each tile has an index of its own; with more than 15 in 4bpp, tiles in different
  // sub-palettes could get the same indices and be stored once.
  return rgba_picture(8 * count, 8, [](std::uint32_t x, std::uint32_t) {
    return exact(static_cast<SnesColor>(x / 8 + 1));
  });
}

// An indexed picture of `width` x `height` all index 1 but the tile at x,y: its top-left
// pixel index `first`, the rest `second`.
struct KeptTile {
  // The defaults are a single tile of index 1, so a row of the table names only what it needs. The
  // position x,y is in pixels and is reduced to a tile when compared.
  std::uint32_t width = 8;
  std::uint32_t height = 8;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint8_t first = 1;
  std::uint8_t second = 1;
};

Picture keep_picture(const KeptTile &kept) {
  // All 256 entries are the same black, so what the encoder refuses can depend on the index
  // numbers but not on the colours.
  return indexed_picture(kept.width, kept.height, std::vector<Rgba>(256, black),
                         [kept](std::uint32_t x, std::uint32_t y) {
                           if (x / 8 != kept.x / 8 || y / 8 != kept.y / 8) {
                             return std::uint8_t{1};
                           }
                           return x % 8 == 0 && y % 8 == 0 ? kept.first : kept.second;
                         });
}

void keep_indices(EncodeSettings &settings) { settings.keep_indices = true; }

// Where a message starts with a position, it is the top-left pixel of the first tile or cell that
// cannot be encoded. In more_than_1024_tiles, four tiles from base 1021 would take 1021 to 1024,
// so the fourth, at 24,0, is refused. In more_than_1024_stored_tiles, rows of 32 tiles reach 1,024
// after 32 rows, so the next one is at 0,256.
INSTANTIATE_TEST_SUITE_P(
    rows, encode_failure,
    testing::Values(
        FailureCase{"tile_with_17_colours",
                    [] {
                      return rgba_picture(24, 16, [](std::uint32_t x, std::uint32_t y) {
                        // Only the last of the six tiles has too many colours, so the message has
                        // to carry its position, 16,8, and not 0,0.
                        return x >= 16 && y >= 8 ? many_colours(0x40, 17)(x % 8, y % 8) : black;
                      });
                    },
                    [](EncodeSettings &) {},
                    "16,8: a tile with 17 colours; a sub-palette holds 15"},
        FailureCase{"tile_with_15_colours_in_2bpp", [] { return disjoint_tiles(1); },
                    [](EncodeSettings &settings) { settings.format = TileFormat::bpp2; },
                    "0,0: a tile with 15 colours; a sub-palette holds 3"},
        FailureCase{"nine_sub_palettes", [] { return disjoint_tiles(9); }, [](EncodeSettings &) {},
                    "the tiles need 9 sub-palettes of 15 colours; at most 8 (--palettes)"},
        FailureCase{"more_than_palettes", [] { return disjoint_tiles(3); },
                    [](EncodeSettings &settings) { settings.max_palettes = 2; },
                    "the tiles need 3 sub-palettes of 15 colours; at most 2 (--palettes)"},
        FailureCase{"past_palette_base", [] { return disjoint_tiles(3); },
                    [](EncodeSettings &settings) { settings.palette_base = 6; },
                    "the tiles need 3 sub-palettes of 15 colours; at most 2 (--palette-base 6)"},
        FailureCase{"one_palette_of_8bpp",
                    [] {
                      return rgba_picture(32, 8, [](std::uint32_t x, std::uint32_t y) {
                        // Four tiles of 64 pixels give the words 1 to 256, one colour more than
                        // the 255 that fit beside colour 0. No tile is at fault by itself, so the
                        // message names no position.
                        return exact(static_cast<SnesColor>((x / 8) * 64 + y * 8 + x % 8 + 1));
                      });
                    },
                    [](EncodeSettings &settings) {
                      settings.format = TileFormat::bpp8;
                      settings.max_palettes = 1;
                    },
                    "the tiles have 256 colours; a sub-palette holds 255"},
        FailureCase{"more_than_1024_tiles", [] { return single_colour_tiles(4); },
                    [](EncodeSettings &settings) { settings.tile_base = 1021; },
                    "24,0: more than 1,024 tiles"},
        FailureCase{"more_than_1024_stored_tiles",
                    [] { return rgba_picture(256, 264, filled(transparent)); },
                    [](EncodeSettings &settings) { settings.dedup = false; },
                    "0,256: more than 1,024 tiles"},
        FailureCase{"more_than_256_mode7_tiles", [] { return single_colour_tiles(7); },
                    [](EncodeSettings &settings) {
                      settings.format = TileFormat::mode7;
                      settings.max_palettes = 1;
                      // The seven tiles would be numbered 250 to 256, and a byte in the map holds
                      // at most 255. The seventh starts at pixel 48.
                      settings.tile_base = 250;
                    },
                    "48,0: more than 256 tiles"},
        FailureCase{"mode7_map_too_wide", [] { return rgba_picture(1032, 8, filled(black)); },
                    [](EncodeSettings &settings) { settings.format = TileFormat::mode7; },
                    "1032x8: width and height must be at most 1,024 for a mode 7 map"},
        FailureCase{"not_multiples_of_8", [] { return rgba_picture(12, 8, filled(black)); },
                    [](EncodeSettings &) {}, "12x8: width and height must be multiples of 8"},
        FailureCase{"too_large", [] { return rgba_picture(8, 4104, filled(black)); },
                    [](EncodeSettings &) {}, "8x4104: width and height must be at most 4,096"},
        FailureCase{"two_sub_palettes_kept",
                    [] {
                      // Index 3 is in sub-palette 3 / 16 = 0 and index 20 in 20 / 16 = 1, and one
                      // map entry can name only one of them. The tile is away from the origin in
                      // both directions so that the position in the message is tested.
                      return keep_picture(
                          {.width = 16, .height = 24, .x = 8, .y = 16, .first = 3, .second = 20});
                    },
                    keep_indices, "8,16: colour indices 3 and 20 are in two sub-palettes of 16"},
        FailureCase{"two_sub_palettes_kept_in_2bpp",
                    [] { return keep_picture({.first = 5, .second = 2}); },
                    [](EncodeSettings &settings) {
                      settings.keep_indices = true;
                      // In 2bpp a sub-palette has 4 entries, so 5 is in the second and 2 in the
                      // first. In 4bpp the same two indices would be together.
                      settings.format = TileFormat::bpp2;
                    },
                    "0,0: colour indices 5 and 2 are in two sub-palettes of 4"},
        FailureCase{"kept_index_past_palettes",
                    [] { return keep_picture({.width = 16, .x = 8, .first = 130, .second = 0}); },
                    keep_indices,
                    "8,0: colour index 130 needs 9 sub-palettes of 16; at most 8 (--palettes)"},
        FailureCase{
            "kept_index_past_palette_base",
            [] { return keep_picture({.first = 40, .second = 32}); },
            [](EncodeSettings &settings) {
              settings.keep_indices = true;
              // Index 40 is in the third sub-palette, 40 / 16 = 2, and from base 6 there are two
              // left, 6 and 7. The rest of the tile is index 32, colour 0 of the same sub-palette,
              // so the two indices do not conflict. In the row before, 130 / 16 = 8 is the ninth.
              settings.palette_base = 6;
            },
            "0,0: colour index 40 needs 3 sub-palettes of 16; at most 2 (--palette-base 6)"},
        FailureCase{"keep_indices_of_rgba", [] { return rgba_picture(8, 8, filled(black)); },
                    keep_indices, "--keep-indices needs an indexed PNG"}),
    case_name<FailureCase>);

// A 16x16 cell of 17 colours whose tiles have 5, 4, 4 and 4: too many for a sub-palette as a
// cell, although each of its tiles would fit.
Colouring seventeen_over_four_tiles(SnesColor first) {
  return [first](std::uint32_t x, std::uint32_t y) {
    const unsigned tile = (y / 8) * 2 + x / 8;
    // Four words for each quarter make 16, and the pixel at 0,0 adds first + 16. The word it
    // replaces is still seen at x = 4, so the top-left tile has five colours.
    return exact(static_cast<SnesColor>(x + y == 0 ? first + 16 : first + tile * 4 + x % 4));
  };
}

// `count` cells a row, each of 15 colours of its own.
Picture disjoint_cells(unsigned count) {
  std::vector<Colouring> cells;
  for (unsigned cell = 0; cell < count; ++cell) {
    cells.push_back(many_colours(static_cast<SnesColor>(0x20 * (cell + 1)), 15));
  }
  // The side of 16 makes each colouring span a whole cell. many_colours then runs over x and y up
  // to 15 and still shows all 15 of its colours.
  return rgba_picture(16 * count, 16, tiles_of(cells, count, 16));
}

void cells_of_16(EncodeSettings &settings) { settings.tile_size = 16; }

// The same limits for 16x16 cells, in the table's own instantiation. Messages speak of cells where
// the other table has tiles, and positions are the top-left pixel of a cell.
INSTANTIATE_TEST_SUITE_P(
    cells, encode_failure,
    testing::Values(
        FailureCase{"not_multiples_of_16", [] { return rgba_picture(24, 16, filled(black)); },
                    cells_of_16, "24x16: width and height must be multiples of 16"},
        FailureCase{"cell_with_17_colours",
                    [] {
                      return rgba_picture(32, 32, [](std::uint32_t x, std::uint32_t y) {
                        // Only the last of the four cells is over the limit. Its coordinates are
                        // taken within the cell, so that the extra colour is at the cell's own
                        // corner.
                        return x >= 16 && y >= 16 ? seventeen_over_four_tiles(0x40)(x % 16, y % 16)
                                                  : black;
                      });
                    },
                    cells_of_16, "16,16: a cell with 17 colours; a sub-palette holds 15"},
        FailureCase{"nine_sub_palettes", [] { return disjoint_cells(9); }, cells_of_16,
                    "the cells need 9 sub-palettes of 15 colours; at most 8 (--palettes)"},
        // A picture is reduced a tile of 8x8 at a time: cells keep their refusal.
        FailureCase{"nine_sub_palettes_not_reduced", [] { return disjoint_cells(9); },
                    [](EncodeSettings &settings) {
                      settings.tile_size = 16;
                      settings.reduce = true;
                    },
                    "the cells need 9 sub-palettes of 15 colours; at most 8 (--palettes)"},
        // 272 cells stored: the 257th would take tiles 1,024 to 1,041.
        FailureCase{"more_than_1024_tiles",
                    [] { return rgba_picture(256, 272, filled(transparent)); },
                    [](EncodeSettings &settings) {
                      settings.tile_size = 16;
                      settings.dedup = false;
                    },
                    "0,256: more than 1,024 tiles"},
        // From tile 1 the first row of blocks holds 7, the last tile of its rows left blank:
        // 255 cells fit.
        FailureCase{"more_than_1024_tiles_from_tile_1",
                    [] { return rgba_picture(256, 256, filled(transparent)); },
                    [](EncodeSettings &settings) {
                      settings.tile_size = 16;
                      settings.dedup = false;
                      // The first two rows of 16 tiles hold 7 blocks, and the other 31 pairs of
                      // rows up to tile 1023 hold 8 each: 7 + 31 * 8 = 255. The picture has 256
                      // cells, so the last one, at 240,240, is refused.
                      settings.tile_base = 1;
                    },
                    "240,240: more than 1,024 tiles"},
        // Indices 3 and 20 lie in two tiles of one cell, which keeps to one sub-palette whole.
        FailureCase{"two_sub_palettes_kept",
                    [] {
                      return indexed_picture(32, 16, std::vector<Rgba>(256, black),
                                             [](std::uint32_t x, std::uint32_t y) {
                                               return static_cast<std::uint8_t>(
                                                   x == 16 && y == 0   ? 3
                                                   : x == 24 && y == 8 ? 20
                                                                       : 1);
                                             });
                    },
                    [](EncodeSettings &settings) {
                      settings.tile_size = 16;
                      settings.keep_indices = true;
                    },
                    "16,0: colour indices 3 and 20 are in two sub-palettes of 16"},
        FailureCase{"mode7", [] { return rgba_picture(16, 16, filled(black)); },
                    [](EncodeSettings &settings) {
                      settings.tile_size = 16;
                      settings.format = TileFormat::mode7;
                      settings.max_palettes = 1;
                    },
                    "a mode 7 map shows 8x8 tiles, not 16x16 cells"}),
    case_name<FailureCase>);

TEST(encode_limits, the_last_tile_number_may_be_1023) {
  EncodeSettings settings = map_settings();
  // Four tiles take 1020 to 1023, the largest number that ten bits hold. Base 1021 is the refused
  // neighbour of this case in the failure table.
  settings.tile_base = 1020;
  const Picture picture = single_colour_tiles(4);
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(entry_at(encoded, settings.format, 4, 3, 0).tile, 1023u);
  EXPECT_EQ(shown(encoded, settings, 32, 8), wanted(picture, settings));
}

TEST(encode_limits, without_a_map_any_number_of_tiles_is_stored) {
  EncodeSettings settings;
  settings.dedup = false;
  // Tile numbers are written into a map and nowhere else. Without one, 1,056 tiles from base 1000
  // are fine, although with a map the limit would be passed after 24 of them.
  settings.tile_base = 1000;
  const Encoded encoded = encoded_ok(rgba_picture(256, 264, filled(transparent)), settings);
  EXPECT_EQ(encoded.stored_tiles, 1056u);
  EXPECT_EQ(encoded.tile_data.size(), 1056u * 32u);
  EXPECT_TRUE(encoded.map.empty());

  // The width of 1,032 pixels is refused for a mode 7 map but not for tiles alone. The 129 black
  // tiles are stored as one.
  EncodeSettings mode7;
  mode7.format = TileFormat::mode7;
  mode7.max_palettes = 1;
  EXPECT_EQ(encoded_ok(rgba_picture(1032, 8, filled(black)), mode7).stored_tiles, 1u);
}

TEST(encode_limits, sub_palettes_up_to_the_last_one_fit) {
  EncodeSettings settings = map_settings();
  // Three sub-palettes from base 5 are numbered 5, 6 and 7, and 7 is the last that the three
  // palette bits can name. Both limits, max_palettes and the base, are met exactly.
  settings.palette_base = 5;
  settings.max_palettes = 3;
  const Picture picture = disjoint_tiles(3);
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.palettes_used, 3u);
  EXPECT_EQ(entry_at(encoded, settings.format, 3, 2, 0).palette, 7u);
  EXPECT_EQ(shown(encoded, settings, 24, 8), wanted(picture, settings));
}

TEST(encode_map, entries_carry_the_bases_the_priority_and_the_flips) {
  // The first tile fills a sub-palette with 15 colours, so the red and green tile has to go into
  // the next. That makes the palette number change between the entries as well as the tile number.
  const Picture picture = rgba_picture(
      24, 8, tiles_of({many_colours(0x100, 15), lopsided, flipped_tile(lopsided, 1)}, 3));
  EncodeSettings settings = map_settings();
  settings.tile_base = 5;
  settings.palette_base = 2;
  settings.priority = true;
  const Encoded encoded = encoded_ok(picture, settings);
  // One screen of 32x32 entries of two bytes, although the picture has three tiles. The assertion
  // guards the pointer ranges below.
  ASSERT_EQ(encoded.map.size(), 2048u);
  // Tile 5, sub-palette 2, priority; then tile 6, sub-palette 3, priority, as it is and
  // flipped across.
  EXPECT_EQ(std::vector<std::uint8_t>(encoded.map.data(), encoded.map.data() + 6),
            (std::vector<std::uint8_t>{0x05, 0x28, 0x06, 0x2C, 0x06, 0x6C}));
  // The padding is plain zero: the bases and the priority are added to entries that show the
  // picture and not to the rest.
  EXPECT_TRUE(std::all_of(encoded.map.data() + 6, encoded.map.data() + 2048,
                          [](std::uint8_t byte) { return byte == 0; }));
}

TEST(encode_map, comes_in_screens_of_32_padded_with_entry_0) {
  // 33 tiles wide: the last column is the first of a second screen.
  const Picture wide = rgba_picture(264, 8, [](std::uint32_t x, std::uint32_t) {
    return x >= 256 ? exact(0x001F) : transparent;
  });
  const EncodeSettings settings = map_settings();
  const Encoded across = encoded_ok(wide, settings);
  // Column 32 is the first entry of the second screen, so it comes after the 2,048 bytes of the
  // first and not after column 31. It is tile 1, the transparent tile having been met first as
  // tile 0, and so its low byte is the one byte that is not 0.
  ASSERT_EQ(across.map.size(), 4096u);
  EXPECT_EQ(across.map[2048], 1u);
  EXPECT_EQ(std::count(across.map.data(), across.map.data() + 4096, 0), 4095);

  const Picture tall = rgba_picture(8, 264, [](std::uint32_t, std::uint32_t y) {
    return y >= 256 ? exact(0x001F) : transparent;
  });
  const Encoded down = encoded_ok(tall, settings);
  ASSERT_EQ(down.map.size(), 4096u);
  EXPECT_EQ(down.map[2048], 1u);
  EXPECT_EQ(std::count(down.map.data(), down.map.data() + 4096, 0), 4095);

  const Picture both = rgba_picture(264, 264, [](std::uint32_t x, std::uint32_t y) {
    return x >= 256 && y >= 256 ? exact(0x001F) : transparent;
  });
  const Encoded four = encoded_ok(both, settings);
  // Two screens across and two down. The corner entry is the first of the fourth screen, at byte 3
  // * 2048, so this also pins that screens go across before they go down.
  ASSERT_EQ(four.map.size(), 8192u);
  EXPECT_EQ(four.map[std::size_t{3} * 2048], 1u);
  EXPECT_EQ(shown(four, settings, 264, 264), wanted(both, settings));
}

TEST(encode_map, of_mode7_is_128_bytes_a_row_padded_with_0) {
  const Picture picture = rgba_picture(16, 16, [](std::uint32_t x, std::uint32_t y) {
    // The four tiles get the words 1 to 4, one each, so that their order in the map can be read
    // from the tile numbers.
    return exact(static_cast<SnesColor>(1 + x / 8 + 2 * (y / 8)));
  });
  EncodeSettings settings = map_settings(TileFormat::mode7);
  settings.tile_base = 10;
  const Encoded encoded = encoded_ok(picture, settings);
  // The map is a full 128 by 128 bytes however small the picture. The tiles of the second row are
  // at 128 and 129, and the rest is 0 and not the base 10, which leaves 16384 - 4 = 16380 zeros.
  ASSERT_EQ(encoded.map.size(), 16384u);
  EXPECT_EQ(encoded.map[0], 10u);
  EXPECT_EQ(encoded.map[1], 11u);
  EXPECT_EQ(encoded.map[128], 12u);
  EXPECT_EQ(encoded.map[129], 13u);
  EXPECT_EQ(std::count(encoded.map.data(), encoded.map.data() + 16384, 0), 16380);
  // Linear tiles: a byte a pixel.
  ASSERT_EQ(encoded.tile_data.size(), 4u * 64u);
  EXPECT_EQ(std::count(encoded.tile_data.data(), encoded.tile_data.data() + 64, 1), 64);
  EXPECT_EQ(encoded.palette.size(), 256u);
  EXPECT_EQ(shown(encoded, settings, 16, 16), wanted(picture, settings));
}

TEST(encode_formats, two_bpp_tiles_are_16_bytes_of_planes) {
  const Picture picture = rgba_picture(8, 8, [](std::uint32_t x, std::uint32_t) {
    return x == 0 ? exact(0x0001) : x == 1 ? exact(0x0002) : x == 2 ? exact(0x0003) : transparent;
  });
  const EncodeSettings settings = map_settings(TileFormat::bpp2);
  const Encoded encoded = encoded_ok(picture, settings);
  // Indices 1, 2, 3, then 0: plane 0 has pixels 0 and 2, plane 1 pixels 1 and 2.
  std::vector<std::uint8_t> expected;
  for (int row = 0; row < 8; ++row) {
    // Each row is a byte of plane 0 and then one of plane 1, the leftmost pixel in the highest
    // bit. The indices 1, 2, 3 have low bits 1, 0, 1, giving 0xA0, and high bits 0, 1, 1, giving
    // 0x60.
    expected.push_back(0xA0);
    expected.push_back(0x60);
  }
  EXPECT_EQ(bytes_of(encoded.tile_data), expected);
  EXPECT_EQ(words_of(encoded.palette), (std::vector<SnesColor>{0, 1, 2, 3}));
}

TEST(encode_formats, eight_bpp_has_one_sub_palette_of_256) {
  const Picture picture = rgba_picture(16, 16, [](std::uint32_t x, std::uint32_t y) {
    // The tiles start 60 words apart and have 64 colours each, so neighbours share four. The
    // highest word is 1 + 180 + 63 = 244, which stays within the 255 colours of the one palette.
    return exact(static_cast<SnesColor>(1 + (x / 8 + 2 * (y / 8)) * 60 + (y % 8) * 8 + x % 8));
  });
  const EncodeSettings settings = map_settings(TileFormat::bpp8);
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.palettes_used, 1u);
  EXPECT_EQ(encoded.palette.size(), 256u);
  EXPECT_EQ(encoded.tile_data.size(), 4u * 64u);
  EXPECT_EQ(shown(encoded, settings, 16, 16), wanted(picture, settings));
}

// 48 colours: three sub-palettes of 16, the last entries of two of them given alpha 0, which
// plays no part.
std::vector<Rgba> kept_palette() {
  std::vector<Rgba> palette;
  for (unsigned entry = 0; entry < 48; ++entry) {
    // The red channel makes the entries distinct and does not wrap: 47 * 5 = 235. Alpha is 0 at
    // entries 15, 31 and 47.
    palette.push_back(Rgba{static_cast<std::uint8_t>(entry * 5), 7, 200,
                           static_cast<std::uint8_t>(entry % 16 == 15 ? 0 : 255)});
  }
  return palette;
}

TEST(encode_keep_indices, keeps_each_index_in_its_sub_palette_and_the_palette_as_it_is) {
  // Tile 0 in sub-palette 2, tile 1 the same shape in sub-palette 0, tile 2 in sub-palette 1
  // with index 16 (transparent) beside 31, tile 3 all colour 0 of sub-palette 1.
  const Picture picture =
      indexed_picture(32, 8, kept_palette(), [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t shape = (x % 8 + y) % 3;
        switch (x / 8) {
        case 0:
          // The shapes run from 0 to 2, so this tile uses 47, 46 and 45 and the next one 15, 14
          // and 13. Modulo 16 they are the same, so one tile is stored for both. Entries 47 and 15
          // have alpha 0 and still count as index 15.
          return static_cast<std::uint8_t>(32 + 15 - shape);
        case 1:
          return static_cast<std::uint8_t>(15 - shape);
        case 2:
          return static_cast<std::uint8_t>(y == 0 ? 16 : 31);
        default:
          return std::uint8_t{16};
        }
      });
  EncodeSettings settings = map_settings();
  settings.keep_indices = true;
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 3u);
  EXPECT_EQ(encoded.palettes_used, 3u);
  const std::vector<Rgba> kept = kept_palette();
  std::vector<SnesColor> expected(kept.size());
  // The expected palette is the picture's whole palette in its own order. Entries 0, 16 and 32
  // keep their colours too, where an encoding that builds its own sub-palettes would put the
  // backdrop.
  std::transform(kept.begin(), kept.end(), expected.begin(), [](const Rgba &colour) {
    return snes_color::rgb_to_snes(RgbColor{colour.red, colour.green, colour.blue});
  });
  EXPECT_EQ(words_of(encoded.palette), expected);
  const std::vector<unsigned> tiles = {0, 0, 1, 2};
  // The last tile is all index 16, which is colour 0. It shows the same in any sub-palette and its
  // entry says 0, not the 1 that its index would suggest.
  const std::vector<unsigned> palettes = {2, 0, 1, 0};
  for (std::uint32_t column = 0; column < 4; ++column) {
    EXPECT_EQ(entry_at(encoded, settings.format, 4, column, 0).tile, tiles[column]);
    EXPECT_EQ(entry_at(encoded, settings.format, 4, column, 0).palette, palettes[column]);
  }
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      EXPECT_EQ(index_at(encoded, settings, 32, x, y),
                picture.indices[std::size_t{y} * 32 + x] % 16u);
    }
  }
  EXPECT_FALSE(encoded.collision);
}

TEST(encode_keep_indices, without_dedup_gives_the_tiles_of_the_picture_back_in_order) {
  const Picture picture =
      indexed_picture(24, 16, kept_palette(), [](std::uint32_t x, std::uint32_t y) {
        // The middle column of tiles uses sub-palette 1 and the outer two sub-palette 0. Many
        // tiles share a shape, which with dedup on would leave fewer than six.
        return static_cast<std::uint8_t>(((x / 8) % 2 == 0 ? 0 : 16) + (x + y) % 3);
      });
  EncodeSettings settings;
  settings.keep_indices = true;
  settings.dedup = false;
  const Encoded encoded = encoded_ok(picture, settings);
  ASSERT_EQ(encoded.stored_tiles, 6u);
  for (std::size_t tile = 0; tile < 6; ++tile) {
    const auto indices =
        snes_color::console::decode_tile(encoded.tile_data.data() + tile * 32, TileFormat::bpp4);
    for (std::size_t cell = 0; cell < 64; ++cell) {
      // Tiles are counted along the picture's three columns first, so tile 4 starts at 8,8.
      // Without a map there is nothing but this order to say where a tile belongs.
      const std::size_t x = (tile % 3) * 8 + cell % 8;
      const std::size_t y = (tile / 3) * 8 + cell / 8;
      EXPECT_EQ(indices[cell], picture.indices[y * 24 + x] % 16u);
    }
  }
}

TEST(encode_keep_indices, compares_tiles_by_their_indices_not_their_colours) {
  // Entries 1 and 2 are one colour; tiles of either index are two tiles all the same.
  const std::vector<Rgba> palette = {black, exact(0x001F), exact(0x001F)};
  const Picture picture = indexed_picture(16, 8, palette, [](std::uint32_t x, std::uint32_t) {
    // By colour the two halves are the same red, and an encoder that looked at colours would store
    // one tile. Keeping indices has to keep them apart, as the palette entries may be changed
    // separately later on.
    return static_cast<std::uint8_t>(x < 8 ? 1 : 2);
  });
  EncodeSettings settings = map_settings();
  settings.keep_indices = true;
  EXPECT_EQ(encoded_ok(picture, settings).stored_tiles, 2u);
}

struct WarningCase {
  const char *name;
  std::vector<Rgba> row; // the picture's top row; the rest transparent
  Packing packing;
  bool collision;
  // The pixels of the first pair found: x1,y1 shows the colour met first and x2,y2 another colour
  // that packs to the same word. Compared only when a collision is expected, as are these and the
  // word.
  snes_color::tiles::PixelPair pixels;
  SnesColor word;
  // Further colours that fell onto a word already taken, without counting the pair that is named.
  // Repeats of a colour add nothing.
  std::size_t more;
  // Whether the picture counts as having lost colour in the packing. It is separate from a
  // collision: a single colour can be changed without meeting another.
  bool changed;
};

class encode_warnings : public testing::TestWithParam<WarningCase> {};

TEST_P(encode_warnings, name_the_first_pair_and_count_the_rest) {
  const WarningCase &row = GetParam();
  const Picture picture = rgba_picture(16, 8, [&row](std::uint32_t x, std::uint32_t y) {
    return y == 0 && x < row.row.size() ? row.row[x] : transparent;
  });
  EncodeSettings settings;
  settings.packing = row.packing;
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.collision, row.collision);
  if (row.collision) {
    EXPECT_EQ(encoded.collision_pixels.x1, row.pixels.x1);
    EXPECT_EQ(encoded.collision_pixels.y1, row.pixels.y1);
    EXPECT_EQ(encoded.collision_pixels.x2, row.pixels.x2);
    EXPECT_EQ(encoded.collision_pixels.y2, row.pixels.y2);
    EXPECT_EQ(encoded.collision_word, row.word);
  }
  EXPECT_EQ(encoded.more_collisions, row.more);
  EXPECT_EQ(encoded.colours_changed, row.changed);
}

// Under truncation two ways of widening five bits pass as unchanged: multiples of 8, where 31 is
// 248, and the full range, where 16 is 132 and 31 is 255. Under rounding 248 is about 30.1 of the
// 31 steps and so does not stay at the top level, which is why levels_of_8_rounded expects a
// change where the truncated row does not.
INSTANTIATE_TEST_SUITE_P(
    rows, encode_warnings,
    testing::Values(
        WarningCase{"levels_of_8",
                    {{0, 0, 0}, {8, 16, 248}, {248, 248, 248}, {0, 0, 0}},
                    Packing::truncate,
                    false,
                    {},
                    0,
                    0,
                    false},
        WarningCase{"full_range_truncated",
                    {{255, 255, 255}, {132, 0, 8}},
                    Packing::truncate,
                    false,
                    {},
                    0,
                    0,
                    false},
        WarningCase{"full_range_rounded",
                    {{255, 255, 255}, {132, 0, 8}, {0, 0, 0}},
                    Packing::round,
                    false,
                    {},
                    0,
                    0,
                    false},
        WarningCase{
            "levels_of_8_rounded", {{248, 248, 248}}, Packing::round, false, {}, 0, 0, true},
        WarningCase{"one_truncated", {{9, 8, 8}}, Packing::truncate, false, {}, 0, 0, true},
        // 8,8,8 and its repeat are one colour; 9,9,9 becomes its word; 16,0,0 is alone; 17,0,0
        // and 23,0,0 become its word too: two more colours.
        WarningCase{
            "pairs",
            {{8, 8, 8}, {8, 8, 8}, {16, 0, 0}, {9, 9, 9}, {17, 0, 0}, {9, 9, 9}, {23, 0, 0}},
            Packing::truncate,
            true,
            {0, 0, 3, 0},
            0x0421,
            2,
            true},
        // Transparent pixels' colours do not count.
        WarningCase{"transparent_not_counted",
                    {{8, 8, 8}, {9, 9, 9, 0}},
                    Packing::truncate,
                    false,
                    {},
                    0,
                    0,
                    false}),
    case_name<WarningCase>);

TEST(encode_warnings, come_in_the_picture_row_major_order) {
  // The pixel at 8,0 is in the second tile but comes before 0,1 in the picture.
  const Picture picture = rgba_picture(16, 8, [](std::uint32_t x, std::uint32_t y) {
    // Going tile by tile would meet 9,9,9 at 0,1 before 10,10,10 at 8,0. All three colours pack to
    // 0x0421, so the pair that is named shows which way the pixels were walked, and the other
    // colour is the one more.
    if (x == 0 && y == 1) {
      return Rgba{9, 9, 9, 255};
    }
    if (x == 8 && y == 0) {
      return Rgba{10, 10, 10, 255};
    }
    return Rgba{8, 8, 8, 255};
  });
  const Encoded encoded = encoded_ok(picture, EncodeSettings{});
  ASSERT_TRUE(encoded.collision);
  EXPECT_EQ(encoded.collision_pixels.x1, 0u);
  EXPECT_EQ(encoded.collision_pixels.y1, 0u);
  EXPECT_EQ(encoded.collision_pixels.x2, 8u);
  EXPECT_EQ(encoded.collision_pixels.y2, 0u);
  EXPECT_EQ(encoded.more_collisions, 1u);
}

TEST(encode_warnings, with_keep_indices_tell_of_the_palette_changed) {
  const std::vector<Rgba> palette = {black, Rgba{9, 9, 9, 255}, Rgba{8, 8, 8, 255}};
  const Picture picture = indexed_picture(8, 8, palette, [](std::uint32_t x, std::uint32_t) {
    return static_cast<std::uint8_t>(x % 3);
  });
  EncodeSettings settings;
  settings.keep_indices = true;
  const Encoded encoded = encoded_ok(picture, settings);
  // The colours 8,8,8 and 9,9,9 become one word, but the tiles keep their separate indices and the
  // palette its separate entries, so no collision is told of. The change from 9,9,9 still is.
  EXPECT_FALSE(encoded.collision);
  EXPECT_TRUE(encoded.colours_changed);
}

// Two encodings of one picture of random colours, in sub-palettes the packer has to find.
void same_bytes_twice(unsigned seed) {
  Dice dice(seed);
  const Picture picture = rgba_picture(64, 64, [&dice](std::uint32_t, std::uint32_t) {
    return exact(static_cast<SnesColor>(dice.below(40)));
  });
  const EncodeSettings settings = map_settings();
  Encoded first;
  Encoded second;
  const auto failed = encode_picture(picture, settings, first);
  EXPECT_EQ(failure_text(encode_picture(picture, settings, second)), failure_text(failed));
  EXPECT_EQ(bytes_of(first.tile_data), bytes_of(second.tile_data));
  EXPECT_EQ(bytes_of(first.map), bytes_of(second.map));
  EXPECT_EQ(words_of(first.palette), words_of(second.palette));
}

TEST(encode_results, the_same_picture_gives_the_same_bytes) { same_bytes_twice(7); }

// 300 tiles of 3 to 8 colours, each from one of 7 sub-palettes of 15 colours that share
// colours: a packing into 7 exists, and it takes more than a small bound of work to prove it.
Picture hard_to_pack(Dice &dice) {
  std::vector<std::vector<SnesColor>> groups;
  for (int group = 0; group < 7; ++group) {
    std::set<SnesColor> colours;
    // The set ignores a word already drawn, so the loop runs until 15 are different. It ends
    // because there are 40 words to draw from, and the small range is what makes the seven groups
    // overlap.
    while (colours.size() < 15) {
      colours.insert(static_cast<SnesColor>(1 + dice.below(40)));
    }
    groups.emplace_back(colours.begin(), colours.end());
  }
  std::vector<std::vector<SnesColor>> sets;
  for (int tile = 0; tile < 300; ++tile) {
    const std::vector<SnesColor> &group = groups[dice.below(7)];
    std::set<SnesColor> set;
    // From 3 to 8 colours, all out of one group of 15, so the tile fits that group's sub-palette.
    // The size is drawn once, before the loop; drawing it in the condition would change the
    // sequence.
    const unsigned size = 3 + dice.below(6);
    while (set.size() < size) {
      set.insert(group[dice.below(15)]);
    }
    sets.emplace_back(set.begin(), set.end());
  }
  return rgba_picture(160, 120, [sets](std::uint32_t x, std::uint32_t y) {
    // A row has 160 / 8 = 20 tiles, and 15 rows make the 300. The 64 pixels cycle through at most
    // 8 colours, so each colour of the set is really in the tile.
    const std::vector<SnesColor> &set = sets[(y / 8) * 20 + x / 8];
    return exact(set[((y % 8) * 8 + x % 8) % set.size()]);
  });
}

TEST(encode_results, a_packing_not_proven_is_said_so) {
  Dice dice(5);
  const Picture picture = hard_to_pack(dice);
  EncodeSettings settings = map_settings();
  // A bound too small to finish the proof. The packing found is still a valid one, within 8
  // sub-palettes and showing the right pixels, but it must not claim to be the smallest; with the
  // default bound the same picture is proven.
  settings.pack_work = 1000;
  Encoded encoded;
  ASSERT_EQ(failure_text(encode_picture(picture, settings, encoded)), "");
  EXPECT_FALSE(encoded.proven);
  EXPECT_LE(encoded.palettes_used, 8u);
  EXPECT_EQ(shown(encoded, settings, 160, 120), wanted(picture, settings));
  EncodeSettings unbounded = map_settings();
  EXPECT_TRUE(encoded_ok(picture, unbounded).proven);
  settings.max_palettes = 1;
  const std::string failed = failure_text(encode_picture(picture, settings, encoded));
  // Only the start and the end of the message are fixed, since the number between them depends on
  // how far the bounded search got. Searching backwards from position 0 can match nowhere but at
  // the start.
  EXPECT_EQ(failed.rfind("the tiles need ", 0), 0u) << failed;
  const std::string end = " sub-palettes of 15 colours (the fewest found; not proven the fewest); "
                          "at most 1 (--palettes)";
  // Asserted because the subtraction in the next line would wrap if the message were shorter than
  // the ending.
  ASSERT_GE(failed.size(), end.size());
  EXPECT_EQ(failed.substr(failed.size() - end.size()), end);
}

using TilePixels = std::array<Rgba, 64>;

// A background of 32x28 tiles in 8 groups of 15 colours: every group has a tile that shows all
// 15 (so no two groups can share a sub-palette), the others show some of their group's colours
// with transparent pixels between, a few are wholly transparent, and every fourth tile is an
// earlier one flipped.
std::vector<TilePixels> background_tiles(Dice &dice, std::size_t count) {
  const auto group_colour = [](unsigned group, unsigned colour) {
    // The group sets blue, 1 to 8, and the colour sets red and green alike, 1 to 15. Neither
    // carries into the other's bits, so no colour belongs to two groups: group 0, colour 0 is
    // 0x0421 and group 1, colour 0 is 0x0821.
    return exact(static_cast<SnesColor>(0x0400 * (group + 1) + 0x21 * (colour + 1)));
  };
  std::vector<TilePixels> tiles;
  for (std::size_t tile = 0; tile < count; ++tile) {
    TilePixels pixels{};
    if (tile < 8) {
      for (std::size_t cell = 0; cell < 64; ++cell) {
        pixels[cell] = group_colour(static_cast<unsigned>(tile), static_cast<unsigned>(cell % 15));
      }
    } else if (tile % 4 == 3) {
      // By now at least eight tiles exist, so there is one to choose. The reference points into
      // the vector and is used up before push_back, which may move the tiles. The flip drawn can
      // be 0, which makes a plain repeat.
      const TilePixels &earlier = tiles[dice.below(tiles.size())];
      const unsigned flip = dice.below(4);
      for (std::size_t cell = 0; cell < 64; ++cell) {
        pixels[cell] = earlier[snes_color::console::flipped_cell(cell, flip)];
      }
    } else if (tile % 61 == 5) {
      // Alpha is 0 but red differs from tile to tile, so these become one stored tile only if the
      // colour of a transparent pixel is ignored.
      pixels.fill(Rgba{static_cast<std::uint8_t>(tile), 1, 2, 0});
    } else {
      const unsigned group = dice.below(8);
      for (std::size_t cell = 0; cell < 64; ++cell) {
        // Two of the 17 values are past the group's 15 colours and make the pixel transparent,
        // about one in eight. Such a pixel draws once more for its red, which must not matter
        // either.
        const unsigned colour = dice.below(17);
        pixels[cell] = colour < 15 ? group_colour(group, colour)
                                   : Rgba{static_cast<std::uint8_t>(dice.below(256)), 0, 0, 0};
      }
    }
    tiles.push_back(pixels);
  }
  return tiles;
}

// The tiles of a picture of shown words that differ by more than a flip.
std::size_t distinct_shapes(const std::vector<std::uint32_t> &shows, std::uint32_t columns,
                            std::uint32_t rows) {
  std::set<std::vector<std::uint32_t>> distinct;
  for (std::size_t tile = 0; tile < std::size_t{columns} * rows; ++tile) {
    // The smallest of a tile's four flips stands for all of them: two tiles have the same one
    // exactly when one is a flip of the other, so the set counts shapes. The list of shown words
    // must cover columns * 8 by rows * 8 pixels.
    std::vector<std::uint32_t> least;
    for (unsigned flip = 0; flip < 4; ++flip) {
      std::vector<std::uint32_t> cells;
      for (std::size_t cell = 0; cell < 64; ++cell) {
        const std::size_t from = snes_color::console::flipped_cell(cell, flip);
        cells.push_back(shows[((tile / columns) * 8 + from / 8) * columns * 8 +
                              (tile % columns) * 8 + from % 8]);
      }
      least = least.empty() ? cells : std::min(least, cells);
    }
    distinct.insert(least);
  }
  return distinct.size();
}

TEST(encode_background, of_8_full_sub_palettes_shows_the_picture_again) {
  constexpr std::uint32_t columns = 32;
  constexpr std::uint32_t rows = 28;
  Dice dice(2024);
  const std::vector<TilePixels> tiles = background_tiles(dice, std::size_t{columns} * rows);
  const Picture picture = rgba_picture(256, 224, [&tiles](std::uint32_t x, std::uint32_t y) {
    return tiles[(y / 8) * columns + x / 8][(y % 8) * 8 + x % 8];
  });
  const EncodeSettings settings = map_settings();
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.palettes_used, 8u);
  EXPECT_TRUE(encoded.proven);
  EXPECT_EQ(encoded.palette.size(), 128u);
  EXPECT_FALSE(encoded.collision);
  EXPECT_FALSE(encoded.colours_changed);
  const std::vector<std::uint32_t> shows = shown(encoded, settings, 256, 224);
  // Asserted before the shapes are counted: shown gives an empty list after a bad entry, and
  // distinct_shapes indexes the list without checking it.
  ASSERT_EQ(shows, wanted(picture, settings));
  // No more tiles than shapes, and a quarter of the picture's tiles are flips of others.
  EXPECT_LE(encoded.stored_tiles, distinct_shapes(shows, columns, rows));
  // For 896 tiles the bound is 673. Of them 222 are drawn as flips of earlier ones, which leaves
  // 674, and the wholly transparent ones among those are a single tile, which brings the number
  // below the bound.
  EXPECT_LE(encoded.stored_tiles, std::size_t{columns} * rows * 3 / 4 + 1);
}

EncodeSettings cell_settings() {
  EncodeSettings settings = map_settings();
  settings.tile_size = 16;
  return settings;
}

// The indices of tile `tile` of the tile data.
snes_color::console::TileIndices tile_of_data(const Encoded &encoded, std::size_t tile) {
  // Counts tiles from the start of the data, so a caller with a tile_base has to subtract it from
  // a map's tile number. The 32 bytes a tile are those of 4bpp.
  return snes_color::console::decode_tile(encoded.tile_data.data() + tile * 32, TileFormat::bpp4);
}

TEST(encode_cells, lay_each_stored_cell_as_a_block_of_2x2_tiles_in_rows_of_16) {
  // Nine cells of one colour each, all different.
  const Picture picture = rgba_picture(144, 16, [](std::uint32_t x, std::uint32_t) {
    return exact(static_cast<SnesColor>(1 + x / 16));
  });
  EncodeSettings settings = cell_settings();
  const Encoded encoded = encoded_ok(picture, settings);
  // Eight blocks fill tiles 0 to 31; the ninth takes 32, 33, 48 and 49, the tiles between
  // blank.
  ASSERT_EQ(encoded.stored_tiles, 50u);
  ASSERT_EQ(encoded.tile_data.size(), 50u * 32u);
  // A block is two tiles wide and two high in rows of 16, so a pair of rows holds eight blocks and
  // the ninth starts at 32. Its last tile is 32 + 17 = 49, hence 50 stored tiles.
  const std::vector<unsigned> tiles = {0, 2, 4, 6, 8, 10, 12, 14, 32};
  for (std::uint32_t column = 0; column < 9; ++column) {
    EXPECT_EQ(entry_at(encoded, settings.format, 9, column, 0).tile, tiles[column]);
  }
  for (std::size_t tile = 0; tile < 50; ++tile) {
    const bool blank = tile >= 34 && tile < 48;
    const auto indices = tile_of_data(encoded, tile);
    // The cells are opaque throughout, so a tile in a block has no index 0 at all, and a filler
    // tile has nothing else.
    EXPECT_EQ(std::count(indices.begin(), indices.end(), 0), blank ? 64 : 0) << tile;
  }
  EXPECT_EQ(shown(encoded, settings, 144, 16), wanted(picture, settings));

  // From tile 1 no block straddles the end of a row: tiles 15, 16 and 31 are left blank, and
  // the eighth cell starts the next two rows. The tile data starts at tile 1.
  settings.tile_base = 1;
  const Encoded from_one = encoded_ok(picture, settings);
  // Seven blocks from tile 1 take 1 to 14 and 17 to 30. An eighth at 15 would have its right half
  // at 16, in the next row, so it goes to 32. The ninth ends at 34 + 17 = 51, and as the data
  // starts at tile 1 that makes 51 tiles.
  const std::vector<unsigned> from_tile_1 = {1, 3, 5, 7, 9, 11, 13, 32, 34};
  for (std::uint32_t column = 0; column < 9; ++column) {
    EXPECT_EQ(entry_at(from_one, settings.format, 9, column, 0).tile, from_tile_1[column]);
  }
  ASSERT_EQ(from_one.stored_tiles, 51u);
  // These are tile numbers, and one is taken off to index the data, which begins with tile 1.
  // Tiles 36 and 47 are the first and last after the final block in its upper row.
  for (const std::size_t blank : {15u, 16u, 31u, 36u, 47u}) {
    const auto indices = tile_of_data(from_one, blank - 1);
    EXPECT_EQ(std::count(indices.begin(), indices.end(), 0), 64) << blank;
  }
  EXPECT_EQ(shown(from_one, settings, 144, 16), wanted(picture, settings));
}

TEST(encode_cells, a_cell_flipped_whole_is_stored_once_and_its_entry_says_the_flip) {
  // The last cell has each of its tiles flipped in place, which no flip of the whole cell
  // makes: a cell of its own, although its tiles are flips of the first cell's.
  const Colouring quarters_flipped = [](std::uint32_t x, std::uint32_t y) {
    // Mirrors x within its own 8 columns: 0 reads 7 and 8 reads 15. The red pixel ends up at 6,0,
    // while flips of the whole cell put it at 14,0, 1,15 or 14,15, so none of them matches.
    return lopsided(x / 8 * 8 + 7 - x % 8, y);
  };
  const Picture picture =
      rgba_picture(80, 16,
                   tiles_of({lopsided, flipped_tile(lopsided, 1, 16), flipped_tile(lopsided, 2, 16),
                             flipped_tile(lopsided, 3, 16), quarters_flipped},
                            5, 16));
  EncodeSettings settings = cell_settings();
  const Encoded encoded = encoded_ok(picture, settings);
  // Two blocks side by side at tiles 0 and 2. The lower half of the second ends at 2 + 17 = 19, so
  // 20 tiles are stored, of which 4 to 15 are filler.
  EXPECT_EQ(encoded.stored_tiles, 20u);
  for (unsigned flip = 0; flip < 4; ++flip) {
    const Entry entry = entry_at(encoded, settings.format, 5, flip, 0);
    EXPECT_EQ(entry.tile, 0u);
    EXPECT_EQ(entry.flip, flip);
  }
  EXPECT_EQ(entry_at(encoded, settings.format, 5, 4, 0).tile, 2u);
  EXPECT_EQ(entry_at(encoded, settings.format, 5, 4, 0).flip, 0u);
  EXPECT_EQ(shown(encoded, settings, 80, 16), wanted(picture, settings));

  settings.flips = false;
  const Encoded unflipped = encoded_ok(picture, settings);
  for (std::uint32_t column = 0; column < 5; ++column) {
    // With flips off all five cells are different, and five blocks still fit one pair of rows,
    // each two tiles after the last.
    EXPECT_EQ(entry_at(unflipped, settings.format, 5, column, 0).tile, 2 * column);
    EXPECT_EQ(entry_at(unflipped, settings.format, 5, column, 0).flip, 0u);
  }
  EXPECT_EQ(shown(unflipped, settings, 80, 16), wanted(picture, settings));
}

TEST(encode_cells, without_dedup_every_cell_is_stored_in_picture_order) {
  const Picture picture = rgba_picture(48, 16, filled(exact(0x001F)));
  EncodeSettings settings = cell_settings();
  settings.dedup = false;
  const Encoded encoded = encoded_ok(picture, settings);
  // Three equal cells are kept as three blocks, at 0, 2 and 4. The last ends at tile 21, which
  // makes 22 with the filler between the two rows.
  EXPECT_EQ(encoded.stored_tiles, 22u);
  for (std::uint32_t column = 0; column < 3; ++column) {
    EXPECT_EQ(entry_at(encoded, settings.format, 3, column, 0).tile, 2 * column);
  }
  EXPECT_EQ(shown(encoded, settings, 48, 16), wanted(picture, settings));
}

TEST(encode_cells, get_sub_palettes_whole_and_one_shape_in_two_is_one_cell) {
  // Cells of 15 colours, which no sub-palette of another cell's holds; the second the first's
  // shape in other colours, the third the first flipped across.
  const Picture picture = rgba_picture(48, 16,
                                       tiles_of({many_colours(0x100, 15), many_colours(0x200, 15),
                                                 flipped_tile(many_colours(0x100, 15), 1, 16)},
                                                3, 16));
  const EncodeSettings settings = cell_settings();
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.palettes_used, 2u);
  // One block has tiles 0, 1, 16 and 17, so even a single stored cell takes 18 tiles, with 2 to 15
  // blank.
  EXPECT_EQ(encoded.stored_tiles, 18u);
  const std::vector<unsigned> palettes = {0, 1, 0};
  const std::vector<unsigned> flips = {0, 0, 1};
  for (std::uint32_t column = 0; column < 3; ++column) {
    const Entry entry = entry_at(encoded, settings.format, 3, column, 0);
    EXPECT_EQ(entry.tile, 0u);
    EXPECT_EQ(entry.palette, palettes[column]);
    EXPECT_EQ(entry.flip, flips[column]);
  }
  EXPECT_EQ(shown(encoded, settings, 48, 16), wanted(picture, settings));
}

TEST(encode_cells, the_last_cell_may_take_tile_1023_and_without_a_map_any_number_fit) {
  const Picture picture = rgba_picture(256, 256, filled(transparent));
  EncodeSettings settings = cell_settings();
  settings.dedup = false;
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 1024u);
  // The 256th cell is the eighth block of the 32nd pair of rows: 31 * 32 + 14 = 1006. Its lower
  // right tile is 1006 + 17 = 1023, the last number there is.
  EXPECT_EQ(entry_at(encoded, settings.format, 16, 15, 15).tile, 1006u);
  // A 32x32 map of cells shows 512x512 pixels: one screen.
  EXPECT_EQ(encoded.map.size(), 2048u);

  settings.with_map = false;
  const Encoded sheet = encoded_ok(rgba_picture(256, 272, filled(transparent)), settings);
  // The 272 cells fill 34 pairs of rows of 32 tiles, which is 1,088 and past what a map could
  // name.
  EXPECT_EQ(sheet.stored_tiles, 1088u);
  EXPECT_TRUE(sheet.map.empty());
}

TEST(encode_cells, keep_indices_keeps_each_cell_in_its_sub_palette) {
  // The first cell in sub-palette 2, the second the same shape in sub-palette 0 flipped
  // upside down: one cell stored.
  const Picture picture =
      indexed_picture(32, 16, kept_palette(), [](std::uint32_t x, std::uint32_t y) {
        // The first cell is drawn with y and the second with 15 - y, which makes it the first
        // upside down, flip 2. The shapes 0 to 6 become the indices 33 to 39 and 1 to 7, clear of
        // colour 0 and of the entries with alpha 0, where shown and wanted would not agree.
        const std::uint32_t shape = (x % 16 + (x < 16 ? y : 15 - y) * 3) % 7;
        return static_cast<std::uint8_t>(x < 16 ? 32 + 1 + shape : 1 + shape);
      });
  EncodeSettings settings = cell_settings();
  settings.keep_indices = true;
  const Encoded encoded = encoded_ok(picture, settings);
  EXPECT_EQ(encoded.stored_tiles, 18u);
  EXPECT_EQ(entry_at(encoded, settings.format, 2, 0, 0).palette, 2u);
  EXPECT_EQ(entry_at(encoded, settings.format, 2, 1, 0).palette, 0u);
  EXPECT_EQ(entry_at(encoded, settings.format, 2, 1, 0).flip, 2u);
  EXPECT_EQ(shown(encoded, settings, 32, 16), wanted(picture, settings));
}

} // namespace
