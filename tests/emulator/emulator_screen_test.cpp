// What snes-palette and snes-tiles write, shown by the console itself: each test builds a ROM
// that loads the bytes into VRAM, CGRAM and the object table and shows them as BG1 or as
// objects, runs it in a SNES core, and compares the screen with what the bytes were made from,
// a 5-bit word a pixel.
#include "background_rom.hpp"
#include "emulator_screen.hpp"
#include "libretro_frontend.hpp"
#include "object_table.hpp"
#include "rgba_png.hpp"
#include "shown_screen.hpp"

#include "support/palette_formats.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

#include <snes_color.hpp>

#include <input.hpp>
#include <png_picture.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace snes_color::testing {
namespace {

struct Programs {
  std::string snes_palette;
  std::string snes_tiles;
};
Programs programs; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): set once by main

constexpr unsigned tile_side = 8;
constexpr unsigned screen_entries = 32;
constexpr std::size_t map_bytes = std::size_t{screen_entries} * screen_entries * 2;

unsigned mode_of(unsigned bits_per_pixel) {
  switch (bits_per_pixel) {
  case 2:
    return 0;
  case 4:
    return 1;
  default:
    return 3;
  }
}

// A little-endian map entry: tile number, sub-palette, nothing flipped.
std::string map_entry(unsigned tile, unsigned sub_palette) {
  const unsigned word = tile | sub_palette << 10u;
  return {static_cast<char>(word & 0xFFu), static_cast<char>(word >> 8u)};
}

// The planar bytes of a tile of 64 indices: per pair of planes, a byte of the low plane and
// one of the high plane each row, the leftmost pixel in bit 7.
std::string planar_tile(const std::array<unsigned, 64> &indices, unsigned bits_per_pixel) {
  std::string bytes;
  for (unsigned plane = 0; plane < bits_per_pixel; plane += 2) {
    for (unsigned row = 0; row < tile_side; ++row) {
      for (unsigned bit = plane; bit < plane + 2; ++bit) {
        unsigned byte = 0;
        for (unsigned column = 0; column < tile_side; ++column) {
          byte = byte << 1u | ((indices[row * tile_side + column] >> bit) & 1u);
        }
        bytes += static_cast<char>(byte);
      }
    }
  }
  return bytes;
}

struct PaletteCase {
  unsigned bits_per_pixel;
  unsigned sub_palettes;
  std::vector<std::string> options;
  SnesColor (*pack)(RgbColor);
};

// A gpl of every colour of a mode's sub-palettes, converted to bin by snes-palette, loaded as
// CGRAM and shown by tiles whose pixels go through every index of every sub-palette once.
// Index 0 of a sub-palette is transparent, so it shows CGRAM colour 0, the backdrop; 8 bpp
// shows all 256 colours.
TEST_F(EmulatorScreen, shows_snes_palette_bin_colour_for_colour) {
  for (const auto &row :
       {PaletteCase{2, 8, {}, rgb_to_snes}, PaletteCase{4, 8, {"--round"}, rgb_to_snes_rounded},
        PaletteCase{8, 1, {}, rgb_to_snes}}) {
    SCOPED_TRACE(std::to_string(row.bits_per_pixel) + " bpp");
    const unsigned per_palette = 1u << row.bits_per_pixel;
    const unsigned colour_count = per_palette * row.sub_palettes;
    std::string gpl = "GIMP Palette\nName: every colour\n";
    std::vector<SnesColor> words;
    for (unsigned i = 0; i < colour_count; ++i) {
      // Every level of each component, with low bits that truncating and rounding treat apart.
      const RgbColor colour{static_cast<std::uint8_t>((i * 8u + i % 8u) & 0xFFu),
                            static_cast<std::uint8_t>(((i * 7u) % 32u) * 8u + (i * 3u) % 8u),
                            static_cast<std::uint8_t>(255u - ((i * 13u) % 256u))};
      gpl += std::to_string(colour.red) + " " + std::to_string(colour.green) + " " +
             std::to_string(colour.blue) + "\n";
      words.push_back(row.pack(colour));
    }
    write("every.gpl", gpl);
    std::vector<std::string> command{programs.snes_palette, "every.gpl", "-o", "every.bin"};
    command.insert(command.end(), row.options.begin(), row.options.end());
    ASSERT_NO_FATAL_FAILURE(run_program(command));

    Background background;
    background.mode = mode_of(row.bits_per_pixel);
    background.palette = file("every.bin");
    const unsigned tiles = (per_palette + 63u) / 64u;
    for (unsigned tile = 0; tile < tiles; ++tile) {
      std::array<unsigned, 64> indices{};
      for (unsigned pixel = 0; pixel < 64; ++pixel) {
        indices[pixel] = (tile * 64u + pixel) % per_palette;
      }
      background.tiles += planar_tile(indices, row.bits_per_pixel);
    }
    Screen expected;
    for (unsigned cell = 0; cell < screen_entries * screen_entries; ++cell) {
      const unsigned tile = cell % tiles;
      const unsigned sub_palette = (cell / tiles) % row.sub_palettes;
      background.map += map_entry(tile, sub_palette);
      const unsigned left = cell % screen_entries * tile_side;
      const unsigned top = cell / screen_entries * tile_side;
      for (unsigned pixel = 0; pixel < 64 && top < Screen::height; ++pixel) {
        const unsigned index = (tile * 64u + pixel) % per_palette;
        word_at(expected, left + pixel % tile_side, top + pixel / tile_side) =
            index == 0 ? words[0] : words[sub_palette * per_palette + index];
      }
    }
    Screen shown;
    ASSERT_NO_FATAL_FAILURE(show(background, shown));
    EXPECT_TRUE(same_screen(shown, expected));
  }
}

// A picture for snes-tiles: `columns` x `rows` tiles, each drawn from one of `groups` sets of
// `group_colours` colours (so that the fewest sub-palettes are at most `groups`), with
// transparent pixels, a tile all transparent, and flipped copies of earlier tiles.
struct PictureCase {
  unsigned bits_per_pixel;
  unsigned columns;
  unsigned rows;
  unsigned groups;
  unsigned group_colours;
};

constexpr unsigned opaque_alpha = 128; // the least alpha that is not transparent

// The same numbers on every standard library: minstd_rand is defined to the bit.
class Dice {
public:
  explicit Dice(unsigned seed) : engine_(seed) {}
  unsigned below(unsigned bound) { return static_cast<unsigned>(engine_() % bound); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }

private:
  std::minstd_rand engine_;
};

Rgba transparent_pixel(Dice &dice) {
  return Rgba{dice.byte(), dice.byte(), dice.byte(),
              static_cast<std::uint8_t>(dice.below(opaque_alpha))};
}

// Tile `tile` of the picture, `columns` tiles (of `side` pixels) a row: its top-left pixel's
// place.
unsigned tile_left(unsigned tile, unsigned columns, unsigned side = tile_side) {
  return tile % columns * side;
}
unsigned tile_top(unsigned tile, unsigned columns, unsigned side = tile_side) {
  return tile / columns * side;
}

// Draws a tile of the group's colours and transparent pixels, or, with `all_transparent`,
// of transparent pixels alone.
void draw_tile(RgbaPicture &picture, unsigned tile, unsigned columns,
               const std::vector<Rgba> &group, bool all_transparent, Dice &dice) {
  for (unsigned pixel = 0; pixel < 64; ++pixel) {
    Rgba &at = pixel_at(picture, tile_left(tile, columns) + pixel % tile_side,
                        tile_top(tile, columns) + pixel / tile_side);
    const bool transparent = all_transparent || dice.below(8) == 0;
    at = transparent ? transparent_pixel(dice)
                     : group[dice.below(static_cast<unsigned>(group.size()))];
  }
}

// Tile `to` drawn as tile `from` flipped (bit 0 horizontally, bit 1 vertically).
struct FlippedCopy {
  unsigned from;
  unsigned to;
  unsigned flip;
};

void copy_flipped(RgbaPicture &picture, FlippedCopy copy, unsigned columns,
                  unsigned side = tile_side) {
  const auto [from, to, flip] = copy;
  for (unsigned y = 0; y < side; ++y) {
    for (unsigned x = 0; x < side; ++x) {
      const unsigned from_x = (flip & 1u) != 0 ? side - 1u - x : x;
      const unsigned from_y = (flip & 2u) != 0 ? side - 1u - y : y;
      pixel_at(picture, tile_left(to, columns, side) + x, tile_top(to, columns, side) + y) =
          pixel_at(picture, tile_left(from, columns, side) + from_x,
                   tile_top(from, columns, side) + from_y);
    }
  }
}

RgbaPicture draw_picture(const PictureCase &row) {
  Dice dice(row.bits_per_pixel * 1000u + row.groups);
  std::vector<std::vector<Rgba>> groups(row.groups);
  for (auto &group : groups) {
    for (unsigned colour = 0; colour < row.group_colours; ++colour) {
      group.push_back(
          Rgba{dice.byte(), dice.byte(), dice.byte(),
               static_cast<std::uint8_t>(opaque_alpha + dice.below(256 - opaque_alpha))});
    }
  }
  RgbaPicture picture{row.columns * tile_side, row.rows * tile_side, {}};
  picture.pixels.resize(std::size_t{picture.width} * picture.height);
  constexpr unsigned all_transparent_tile = 5;
  constexpr unsigned copy_every = 4;
  for (unsigned tile = 0; tile < row.columns * row.rows; ++tile) {
    if (tile % copy_every == copy_every - 1u) {
      // One of the last few tiles, flipped horizontally, vertically and both in turn.
      const unsigned original = tile - 1u - dice.below(tile > copy_every ? copy_every : 1u);
      copy_flipped(picture, {original, tile, 1u + tile / copy_every % 3u}, row.columns);
    } else {
      draw_tile(picture, tile, row.columns, groups[tile % row.groups], tile == all_transparent_tile,
                dice);
    }
  }
  return picture;
}

// The console's screen of a map that is the picture in its top-left corner and map entry 0
// everywhere else: tile 0, the picture's first tile in sub-palette 0 unflipped.
Screen screen_of_picture(const RgbaPicture &picture, SnesColor backdrop) {
  Screen screen;
  for (unsigned y = 0; y < Screen::height; ++y) {
    for (unsigned x = 0; x < Screen::width; ++x) {
      const bool inside = x < picture.width && y < picture.height;
      const Rgba pixel =
          inside ? pixel_at(picture, x, y) : pixel_at(picture, x % tile_side, y % tile_side);
      word_at(screen, x, y) = pixel.alpha < opaque_alpha
                                  ? backdrop
                                  : rgb_to_snes(RgbColor{pixel.red, pixel.green, pixel.blue});
    }
  }
  return screen;
}

// snes-tiles' tiles, map and palette of a picture, shown in the mode of their bpp: the
// picture pixel for pixel, as its colours pack, transparent pixels as the backdrop.
TEST_F(EmulatorScreen, shows_snes_tiles_output_as_the_picture) {
  if (programs.snes_tiles.empty()) {
    GTEST_SKIP() << "snes-tiles is not built";
  }
  const RgbColor backdrop{0x5A, 0x3C, 0x96};
  for (const auto &row :
       {PictureCase{2, 8, 4, 8, 3}, PictureCase{4, 8, 6, 6, 15}, PictureCase{8, 8, 4, 1, 200},
        // A whole background: 256x224, 8 sub-palettes of 15 colours.
        PictureCase{4, 32, 28, 8, 15}}) {
    SCOPED_TRACE(std::to_string(row.bits_per_pixel) + " bpp");
    const RgbaPicture picture = draw_picture(row);
    write("picture.png", rgba_png(picture));
    ASSERT_NO_FATAL_FAILURE(run_program(
        {programs.snes_tiles, "-b", std::to_string(row.bits_per_pixel), "--backdrop", "5A3C96",
         "-t", "tiles.bin", "-m", "map.bin", "-p", "palette.bin", "picture.png"}));
    Background background{mode_of(row.bits_per_pixel), file("tiles.bin"), file("map.bin"),
                          file("palette.bin")};
    ASSERT_EQ(background.map.size(), map_bytes);
    Screen shown;
    ASSERT_NO_FATAL_FAILURE(show(background, shown));
    EXPECT_TRUE(same_screen(shown, screen_of_picture(picture, rgb_to_snes(backdrop))));
  }
}

// snes-tiles' 16x16 cells, shown by BG1 with its tile size bit set: a whole screen of cells,
// each of one of 8 sets of 15 colours with transparent pixels, every other one an earlier cell
// again, as it is or flipped whole. Stored once, each cell's four tiles are a block of the
// tile data's rows of 16, as the console reads a cell's tiles N, N + 1, N + 16 and N + 17.
TEST_F(EmulatorScreen, shows_snes_tiles_16x16_cells_as_the_picture) {
  if (programs.snes_tiles.empty()) {
    GTEST_SKIP() << "snes-tiles is not built";
  }
  constexpr unsigned cell_side = 16;
  constexpr unsigned columns = Screen::width / cell_side;
  constexpr unsigned cells = columns * (Screen::height / cell_side);
  Dice dice(1616);
  std::vector<std::vector<Rgba>> groups(8);
  for (auto &group : groups) {
    for (unsigned colour = 0; colour < 15; ++colour) {
      group.push_back(Rgba{dice.byte(), dice.byte(), dice.byte(), 255});
    }
  }
  RgbaPicture picture{Screen::width, Screen::height, {}};
  picture.pixels.resize(std::size_t{picture.width} * picture.height);
  for (unsigned cell = 0; cell < cells; ++cell) {
    if (cell % 2 == 1) {
      copy_flipped(picture, {dice.below(cell), cell, cell / 2 % 4}, columns, cell_side);
      continue;
    }
    for (unsigned quarter = 0; quarter < 4; ++quarter) {
      const unsigned tile =
          (cell / columns * 2 + quarter / 2) * columns * 2 + cell % columns * 2 + quarter % 2;
      draw_tile(picture, tile, columns * 2, groups[cell / 2 % groups.size()], false, dice);
    }
  }
  write("cells.png", rgba_png(picture));
  ASSERT_NO_FATAL_FAILURE(
      run_program({programs.snes_tiles, "--tile-size", "16", "--backdrop", "5A3C96", "-t",
                   "tiles.bin", "-m", "map.bin", "-p", "palette.bin", "cells.png"}));
  Background background{1, file("tiles.bin"), file("map.bin"), file("palette.bin"), true};
  ASSERT_EQ(background.map.size(), map_bytes);
  // No more than the cells drawn are stored, four tiles of 32 bytes each.
  EXPECT_LE(background.tiles.size(), std::size_t{cells / 2} * 4 * 32);
  Screen shown;
  ASSERT_NO_FATAL_FAILURE(show(background, shown));
  EXPECT_TRUE(same_screen(shown, screen_of_picture(picture, rgb_to_snes({0x5A, 0x3C, 0x96}))));
}

// Objects of every size pair, both sizes, every flip and sub-palette, from both halves of the
// tile table, overlapping and partly off the screen's edges (wrapping round from the bottom to
// the top), against a model of the console.
TEST_F(EmulatorScreen, shows_objects_as_their_tiles_flipped_whole) {
  Dice dice(2027);
  std::vector<std::array<unsigned, 64>> tiles(table_tiles);
  std::string tile_data;
  for (auto &tile : tiles) {
    std::generate(tile.begin(), tile.end(),
                  [&dice] { return dice.below(3) == 0 ? 0u : dice.below(16); });
    tile_data += planar_tile(tile, 4);
  }
  std::vector<SnesColor> palette(128);
  std::string palette_data;
  for (SnesColor &word : palette) {
    word = static_cast<SnesColor>(dice.below(0x8000));
    palette_data += {static_cast<char>(word & 0xFFu), static_cast<char>(word >> 8u)};
  }
  const SnesColor backdrop = 0x2D6B;
  for (unsigned sizes = 0; sizes < object_sizes.size(); ++sizes) {
    SCOPED_TRACE("sizes " + std::to_string(object_sizes[sizes][0]) + "," +
                 std::to_string(object_sizes[sizes][1]));
    std::vector<TableObject> objects;
    for (unsigned at = 0; at < 24; ++at) {
      TableObject object;
      object.large = at % 2 == 1;
      const unsigned blocks = object_sizes[sizes][object.large ? 1 : 0] / tile_side;
      // A block that lies within one half of the table and within its rows.
      object.tile =
          (at % 4 < 2 ? 0u : 256u) + dice.below(17 - blocks) * 16u + dice.below(17 - blocks);
      object.sub_palette = dice.below(8);
      object.horizontal = (at & 4u) != 0;
      object.vertical = (at & 8u) != 0;
      object.x = static_cast<int>(dice.below(256 + 64)) - 64;
      objects.push_back(object);
      // Placed again until the lines can show it, or left out: a line past the console's limits
      // drops objects, which is no fault of theirs.
      unsigned tries = 0;
      do {
        objects.back().y = dice.below(256);
      } while (!within_line_limits(objects, sizes) && ++tries < 64);
      if (tries == 64) {
        objects.pop_back();
      }
    }
    ASSERT_GE(objects.size(), 16u);
    Objects shown_objects{sizes, 0, tile_data, palette_data, backdrop, object_table(objects)};
    Screen shown;
    ASSERT_NO_FATAL_FAILURE(show(shown_objects, shown));
    EXPECT_TRUE(same_screen(shown, screen_of_objects(objects, tiles, palette, sizes, backdrop)));
  }
}

// A photograph as snes-tiles meets one: smooth gradients with noise on them, far more colours
// than any tile holds, and a transparent disc.
RgbaPicture draw_photo(unsigned width, unsigned height) {
  Dice dice(2027);
  RgbaPicture picture{width, height, {}};
  picture.pixels.resize(std::size_t{width} * height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const unsigned noise = dice.below(20);
      const int dx = static_cast<int>(x) - 180;
      const int dy = static_cast<int>(y) - 80;
      pixel_at(picture, x, y) =
          Rgba{static_cast<std::uint8_t>(x * 235u / width + noise),
               static_cast<std::uint8_t>((x + y) * 200u / (width + height) + noise),
               static_cast<std::uint8_t>(255u - y * 235u / height - noise),
               static_cast<std::uint8_t>(dx * dx + dy * dy < 900 ? 0 : 255)};
    }
  }
  return picture;
}

// A reduced picture is shown on the console exactly as its --preview shows it: each 5-bit
// word, transparent pixels as the backdrop.
TEST_F(EmulatorScreen, shows_a_reduced_picture_as_its_preview) {
  if (programs.snes_tiles.empty()) {
    GTEST_SKIP() << "snes-tiles is not built";
  }
  const RgbaPicture picture = draw_photo(Screen::width, Screen::height);
  write("photo.png", rgba_png(picture));
  for (const std::vector<std::string> &options :
       {std::vector<std::string>{"-b", "4"}, std::vector<std::string>{"-b", "2", "--dither"}}) {
    SCOPED_TRACE(options[1]);
    std::vector<std::string> command{
        programs.snes_tiles, "photo.png", "--reduce", "--backdrop", "5A3C96",      "-t",
        "tiles.bin",         "-m",        "map.bin",  "-p",         "palette.bin", "--preview",
        "preview.png",       "-q"};
    command.insert(command.end(), options.begin(), options.end());
    ASSERT_NO_FATAL_FAILURE(run_program(command));
    const std::string png = file("preview.png");
    image::Picture preview;
    io::Input input(png);
    ASSERT_FALSE(image::read_png_picture(input, preview, image::PictureLimits{}));
    ASSERT_EQ(preview.width, Screen::width);
    ASSERT_EQ(preview.height, Screen::height);
    Screen expected;
    const SnesColor backdrop = rgb_to_snes(RgbColor{0x5A, 0x3C, 0x96});
    for (unsigned y = 0; y < Screen::height; ++y) {
      for (unsigned x = 0; x < Screen::width; ++x) {
        const image::Rgba shown = image::colour_at(preview, x, y);
        word_at(expected, x, y) =
            shown.alpha == 0 ? backdrop : rgb_to_snes(RgbColor{shown.red, shown.green, shown.blue});
      }
    }
    Background background{mode_of(static_cast<unsigned>(std::stoul(options[1]))), file("tiles.bin"),
                          file("map.bin"), file("palette.bin")};
    Screen shown;
    ASSERT_NO_FATAL_FAILURE(show(background, shown));
    EXPECT_TRUE(same_screen(shown, expected));
  }
}

} // namespace
} // namespace snes_color::testing

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SNES-PALETTE SNES-TILES\n", argv[0]);
    return 2;
  }
  snes_color::testing::programs = {argv[1], argv[2]};
  return RUN_ALL_TESTS();
}
