// snes-tiles' --reduce, --dither, --max-tiles, --use-palette and --preview as a user meets them:
// the built program run on pictures the tests draw (photo-like gradients and noise, with
// transparent holes), and what it wrote read back through the program's own decode, so that
// each promise is checked on the files a user gets: a picture that fits is kept byte for byte;
// a reduced one keeps its transparency, stays within its sub-palettes and tiles, and has the
// error its line tells; repeats stay repeats; the preview is what decode shows.
//
//   tiles_reduce_program_test PROGRAM
#include <cstddef>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <input.hpp>
#include <loss.hpp>
#include <oklab.hpp>
#include <png_picture.hpp>

#include "support/numbers.hpp"
#include "support/program_runs.hpp"
#include "support/scratch.hpp"
#include "support/stored_output.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::testing::Arguments;
using snes_color::testing::expect_status;
using snes_color::testing::Numbers;
using snes_color::testing::ProcessResult;
using snes_color::testing::run_in;
namespace image = snes_color::image;
namespace reduction = snes_color::reduction;

class Scratch : public snes_color::testing::Scratch {
public:
  Scratch() : snes_color::testing::Scratch("snes-tiles-reduce-test") {}
};

void expect_usage_error(const ProcessResult &result, const std::string &what) {
  snes_color::testing::expect_usage_error_of("snes-tiles", result, what);
}

void expect_failure(const ProcessResult &result, const std::string &line) {
  snes_color::testing::expect_failure_of("snes-tiles", result, line);
}

void expect_clean(const ProcessResult &result) {
  expect_status(result, 0);
  EXPECT_EQ(result.error_output, "");
}

struct Drawing {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<image::Rgba> pixels;
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): x before y, as everywhere.
// cppcheck-suppress constParameter ; the pixel is handed out to be written
image::Rgba &pixel_at(Drawing &drawing, std::uint32_t x, std::uint32_t y) {
  return drawing.pixels[std::size_t{y} * drawing.width + x];
}
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): x before y, as everywhere.
const image::Rgba &pixel_at(const Drawing &drawing, std::uint32_t x, std::uint32_t y) {
  return drawing.pixels[std::size_t{y} * drawing.width + x];
}

std::string png_of(const Drawing &drawing) {
  snes_color::testing::StoredOutput output(image::rgba_png_bound(drawing.width, drawing.height));
  EXPECT_TRUE(
      image::write_rgba_png({drawing.width, drawing.height, drawing.pixels.data()}, output));
  return std::string(output.view());
}

image::Picture picture_of(const std::string &png) {
  image::Picture picture;
  snes_color::io::Input input(png);
  EXPECT_FALSE(image::read_png_picture(input, picture, image::PictureLimits{}));
  return picture;
}

std::uint8_t component(std::uint32_t value) {
  return static_cast<std::uint8_t>(value > 255u ? 255u : value);
}

// A picture as a photograph is: smooth gradients, noise on them, and (with `holes`) a
// transparent disc and a transparent corner, so that it fits the console in no way.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width before height, as everywhere.
Drawing photo(std::uint32_t width, std::uint32_t height, std::uint32_t seed, bool holes = true) {
  Drawing drawing{width, height, std::vector<image::Rgba>(std::size_t{width} * height)};
  Numbers noise(seed);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t n = noise.next() % 24u;
      pixel_at(drawing, x, y) = {component(x * 255u / width + n),
                                 component(y * 255u / height + n / 2u),
                                 component((x + y) * 128u / (width + height) + 60u + n), 255};
      const std::int64_t dx = std::int64_t{x} - width / 3;
      const std::int64_t dy = std::int64_t{y} - height / 2;
      if (holes && (dx * dx + dy * dy < 49 || (x < 5 && y < 3))) {
        pixel_at(drawing, x, y).alpha = 0;
      }
    }
  }
  return drawing;
}

bool opaque(const image::Rgba &pixel) { return pixel.alpha >= 128; }

std::vector<std::uint16_t> words_of(const std::string &cgram) {
  std::vector<std::uint16_t> words;
  for (std::size_t at = 0; at + 1 < cgram.size(); at += 2) {
    words.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(cgram[at]) |
                                               static_cast<unsigned char>(cgram[at + 1]) << 8u));
  }
  return words;
}

std::string cgram(const std::vector<std::uint16_t> &words) {
  std::string bytes;
  for (const std::uint16_t word : words) {
    bytes += {static_cast<char>(word & 0xFFu), static_cast<char>(word >> 8u)};
  }
  return bytes;
}

// What the reduced line told.
struct Told {
  bool found = false;
  std::size_t sub_palettes = 0;
  std::size_t tiles = 0;
  std::string error;
};

Told told_of(const std::string &error_output, const std::string &image) {
  static const std::regex line(
      "snes-tiles: ([^:]+): reduced to ([0-9]+) sub-palettes?, ([0-9,]+) tiles?; error "
      "([0-9]+\\.[0-9][0-9])\n");
  std::smatch match;
  Told told;
  if (!std::regex_match(error_output, match, line) || match[1] != image) {
    return told;
  }
  std::string tiles = match[3];
  std::erase(tiles, ',');
  told = {true, std::stoul(match[2]), std::stoul(tiles), match[4]};
  // One of each is said in the singular, and only one.
  EXPECT_EQ(error_output.find("sub-palettes,") == std::string::npos, told.sub_palettes == 1);
  EXPECT_EQ(error_output.find("tiles;") == std::string::npos, told.tiles == 1);
  return told;
}

// The error, as the line writes it, of pixels read as `read` and shown by the words at
// `indices` of `words` (nothing for a transparent pixel).
std::string error_of(const Drawing &read, const std::vector<std::size_t> &indices,
                     const std::vector<std::uint16_t> &words) {
  reduction::Loss loss;
  for (std::size_t at = 0; at < read.pixels.size(); ++at) {
    const image::Rgba pixel = read.pixels[at];
    if (opaque(pixel)) {
      const std::uint16_t word = indices[at] < words.size() ? words[indices[at]] : 0;
      reduction::add_pixel(loss, RgbColor{pixel.red, pixel.green, pixel.blue},
                           reduction::shown_oklab(word));
    }
  }
  const std::uint64_t hundredths = reduction::error_hundredths(loss);
  const std::string cents = std::to_string(100u + hundredths % 100u).substr(1);
  return std::to_string(hundredths / 100u) + "." + cents;
}

// A format's options, the colours of its sub-palettes (K) and its tile's bytes.
struct Format {
  Arguments options;
  std::size_t colours;
  std::size_t tile_bytes;
};

const Format bpp2{{"-b", "2"}, 4, 16};
const Format bpp4{{}, 16, 32};
const Format bpp8{{"-b", "8"}, 256, 64};
const Format mode7{{"--mode7"}, 256, 64};

Arguments joined(Arguments first, const Arguments &second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The picture that tiles t.bin, map m.bin and palette p.bin show, as decode shows it, cut to
// `width` x `height`: an index a pixel, sub-palette x K + colour.
std::vector<std::size_t> decoded(const Scratch &scratch, const Format &format,
                                 const Arguments &bases, std::uint32_t width,
                                 std::uint32_t height) {
  const ProcessResult decode = run_in(
      scratch, joined(joined({"-d", "t.bin", "-m", "m.bin", "-p", "p.bin", "-o", "shown.png", "-q"},
                             format.options),
                      bases));
  expect_clean(decode);
  const image::Picture shown = picture_of(scratch.read("shown.png"));
  EXPECT_TRUE(shown.indexed);
  std::vector<std::size_t> indices;
  for (std::uint32_t y = 0; y < height && y < shown.height; ++y) {
    for (std::uint32_t x = 0; x < width && x < shown.width; ++x) {
      indices.push_back(shown.indices[std::size_t{y} * shown.width + x]);
    }
  }
  EXPECT_EQ(indices.size(), std::size_t{width} * height);
  return indices;
}

std::uint16_t truncated_word(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint16_t>(red >> 3u | (green >> 3u) << 5u | (blue >> 3u) << 10u);
}

TEST(tiles_reduce_program, keeps_a_picture_that_fits_byte_for_byte_and_says_nothing) {
  const Scratch scratch;
  // Two colours and transparency a tile, repeats and flips: it fits every format.
  Drawing fits{32, 16, std::vector<image::Rgba>(std::size_t{32} * 16, image::Rgba{0, 0, 0, 0})};
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      if ((x + y) % 3 != 0) {
        pixel_at(fits, x, y) =
            x < 16 ? image::Rgba{248, 8, 64, 255} : image::Rgba{16, 200, 40, 255};
      }
    }
  }
  scratch.write({"fits.png", png_of(fits)});
  scratch.write(
      {"given.bin", cgram({0, 0x7FFF, truncated_word(248, 8, 64), truncated_word(16, 200, 40)})});
  const Arguments outputs{"fits.png", "-t",    "t.bin",     "-m",   "m.bin",
                          "-p",       "p.bin", "--preview", "v.png"};
  const Arguments cases[] = {
      {},
      {"-b", "2", "--palettes", "1"},
      {"-b", "8", "--round"},
      {"--mode7"},
      {"--no-flip", "--tile-base", "9", "--palette-base", "3", "--priority"},
      {"--no-dedup", "--max-tiles", "8"},
      {"--use-palette", "given.bin", "-b", "2"},
  };
  for (const Arguments &options : cases) {
    SCOPED_TRACE(options.empty() ? "4 bpp" : options.front());
    const ProcessResult plain = run_in(scratch, joined(outputs, options));
    expect_status(plain, 0);
    const std::string files[] = {scratch.read("t.bin"), scratch.read("m.bin"),
                                 scratch.read("p.bin"), scratch.read("v.png")};
    for (const Arguments &reduce : {Arguments{"--reduce"}, Arguments{"--reduce", "--dither"},
                                    Arguments{"--dither=diffusion", "--reduce"}}) {
      const ProcessResult reduced = run_in(scratch, joined(joined(outputs, options), reduce));
      expect_status(reduced, 0);
      EXPECT_EQ(reduced.error_output, plain.error_output);
      EXPECT_EQ(scratch.read("t.bin"), files[0]);
      EXPECT_EQ(scratch.read("m.bin"), files[1]);
      EXPECT_EQ(scratch.read("p.bin"), files[2]);
      EXPECT_EQ(scratch.read("v.png"), files[3]);
    }
  }
}

// What a reduced picture may have: sub-palettes, tiles (after the tile base), and the backdrop
// that is colour 0 of each sub-palette.
struct Limits {
  std::size_t palettes;
  std::size_t tiles;
  std::uint16_t backdrop;
};

// The line told the tiles and sub-palettes written, and they are within their limits.
void expect_within_limits(const Told &told, const Format &format, const std::string &tiles,
                          const std::vector<std::uint16_t> &words, const Limits &limits) {
  const std::size_t k = format.colours;
  EXPECT_EQ(tiles.size() % format.tile_bytes, 0u);
  EXPECT_EQ(told.tiles, tiles.size() / format.tile_bytes);
  EXPECT_LE(told.tiles, limits.tiles);
  ASSERT_EQ(words.size() % k, 0u);
  EXPECT_EQ(told.sub_palettes, words.size() / k);
  EXPECT_LE(told.sub_palettes, limits.palettes);
  for (std::size_t p = 0; p < words.size(); p += k) {
    EXPECT_EQ(words[p], limits.backdrop) << p;
  }
}

// Every transparent pixel of the picture is colour 0 of its sub-palette (decoded, index i is
// colour i mod K of sub-palette i div K), no opaque one is, and each tile's opaque pixels are
// in one sub-palette.
void expect_transparency_kept(const Drawing &read, const std::vector<std::size_t> &indices,
                              std::size_t k) {
  ASSERT_EQ(indices.size(), read.pixels.size());
  const std::uint32_t columns = read.width / 8;
  std::vector<std::set<std::size_t>> sub_palettes(std::size_t{columns} * (read.height / 8));
  for (std::uint32_t y = 0; y < read.height; ++y) {
    for (std::uint32_t x = 0; x < read.width; ++x) {
      const std::size_t at = std::size_t{y} * read.width + x;
      const std::size_t index = indices.at(at);
      EXPECT_EQ(index % k != 0, opaque(pixel_at(read, x, y))) << x << "," << y;
      if (index % k != 0) {
        sub_palettes[std::size_t{y / 8} * columns + x / 8].insert(index / k);
      }
    }
  }
  for (const std::set<std::size_t> &used : sub_palettes) {
    EXPECT_LE(used.size(), 1u);
  }
}

// Reduced pictures checked on what was written: decoded with its map and palette, every
// transparent pixel is colour 0 and no opaque one is, each tile keeps to one sub-palette, the
// sub-palettes and tiles are within their limits, colour 0 of each sub-palette is the backdrop,
// and the error told is the error of what decode shows. Twice the same bytes; -q says nothing.
TEST(tiles_reduce_program, writes_a_valid_picture_with_the_error_it_tells) {
  const struct {
    const Format &format;
    Arguments options;
    Arguments bases;          // decode reads the map with these too
    std::size_t palettes;     // at most
    std::size_t tiles;        // at most, tile_base included
    std::uint16_t backdrop;   // colour 0 of every sub-palette
    bool colour_zero = false; // pure magenta is transparent too
  } cases[] = {
      {bpp4, {}, {}, 8, 1024, 0},
      {bpp2,
       {"--palettes", "3", "--no-flip"},
       {"--tile-base", "7", "--palette-base", "2"},
       3,
       1024,
       0},
      {bpp4,
       {"--dither", "--max-tiles", "20", "--backdrop", "102030"},
       {},
       8,
       20,
       truncated_word(0x10, 0x20, 0x30)},
      {bpp4,
       {"--dither=diffusion", "--round", "--colour-zero", "FF00FF"},
       {"--palette-base", "6"},
       2,
       1024,
       0,
       true},
      {bpp8, {"--dither=ordered", "--backdrop", "FFFFFF"}, {}, 1, 1024, 0x7FFF},
      {mode7, {"--max-tiles", "30"}, {"--tile-base", "3"}, 1, 30, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format.options.empty() ? "4 bpp" : c.format.options.front());
    SCOPED_TRACE(c.options.empty() ? "" : c.options.front());
    const Scratch scratch;
    Drawing read = photo(64, 48, 5);
    if (c.colour_zero) {
      for (std::uint32_t x = 40; x < 60; ++x) {
        pixel_at(read, x, 20) = {255, 0, 255, 255};
      }
    }
    scratch.write({"photo.png", png_of(read)});
    if (c.colour_zero) {
      for (std::uint32_t x = 40; x < 60; ++x) {
        pixel_at(read, x, 20).alpha = 0;
      }
    }
    const Arguments encode =
        joined(joined(joined({"photo.png", "--reduce", "-t", "t.bin", "-m", "m.bin", "-p", "p.bin"},
                             c.format.options),
                      c.options),
               c.bases);
    const ProcessResult result = run_in(scratch, encode);
    expect_status(result, 0);
    EXPECT_EQ(result.output, "");
    const Told told = told_of(result.error_output, "photo.png");
    ASSERT_TRUE(told.found) << result.error_output;

    const std::string tiles = scratch.read("t.bin");
    const std::vector<std::uint16_t> words = words_of(scratch.read("p.bin"));
    std::size_t tile_base = 0;
    for (std::size_t at = 0; at + 1 < c.bases.size(); at += 2) {
      tile_base = c.bases[at] == "--tile-base" ? std::stoul(c.bases[at + 1]) : tile_base;
    }
    expect_within_limits(told, c.format, tiles, words,
                         {c.palettes, c.tiles - tile_base, c.backdrop});
    const std::vector<std::size_t> indices = decoded(scratch, c.format, c.bases, 64, 48);
    expect_transparency_kept(read, indices, c.format.colours);
    EXPECT_EQ(told.error, error_of(read, indices, words));

    const std::string bytes[] = {tiles, scratch.read("m.bin"), scratch.read("p.bin")};
    expect_status(run_in(scratch, encode), 0);
    EXPECT_EQ(scratch.read("t.bin"), bytes[0]);
    EXPECT_EQ(scratch.read("m.bin"), bytes[1]);
    EXPECT_EQ(scratch.read("p.bin"), bytes[2]);
    expect_clean(run_in(scratch, joined(encode, {"-q"})));
    EXPECT_EQ(scratch.read("t.bin"), bytes[0]);
  }
}

// A tile that the picture shows again, as it is and flipped, is one stored tile in one
// sub-palette with the same indices, whatever the dithering: its map entries differ only in
// their flip bits.
TEST(tiles_reduce_program, keeps_repeats_under_every_dithering) {
  const Scratch scratch;
  Drawing drawing = photo(64, 16, 9, false);
  // Tile 0 again at tiles 5 (as it is), 1 (mirrored), 10 (upside down) and 12 (both).
  const struct {
    std::uint32_t tile;
    bool flip_x;
    bool flip_y;
  } repeats[] = {{5, false, false}, {1, true, false}, {10, false, true}, {12, true, true}};
  for (const auto &repeat : repeats) {
    const std::uint32_t left = repeat.tile % 8 * 8;
    const std::uint32_t top = repeat.tile / 8 * 8;
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        pixel_at(drawing, left + x, top + y) =
            pixel_at(drawing, repeat.flip_x ? 7 - x : x, repeat.flip_y ? 7 - y : y);
      }
    }
  }
  scratch.write({"repeats.png", png_of(drawing)});
  for (const Arguments &dither :
       {Arguments{}, Arguments{"--dither"}, Arguments{"--dither=diffusion"}}) {
    SCOPED_TRACE(dither.empty() ? "none" : dither.front());
    const ProcessResult result = run_in(
        scratch, joined({"repeats.png", "--reduce", "-b", "2", "-m", "m.bin", "-q"}, dither));
    expect_clean(result);
    const std::vector<std::uint16_t> map = words_of(scratch.read("m.bin"));
    // Map row 0 holds picture tiles 0-7, row 1 tiles 8-15.
    const auto entry = [&map](std::uint32_t tile) { return map[tile / 8 * 32 + tile % 8]; };
    for (const auto &repeat : repeats) {
      const unsigned flips = (repeat.flip_x ? 0x4000u : 0u) | (repeat.flip_y ? 0x8000u : 0u);
      EXPECT_EQ(entry(repeat.tile), entry(0) ^ flips) << repeat.tile;
    }
  }
}

// Five tiles, each black with a white pixel in a place of its own, flipped or not.
TEST(tiles_reduce_program, holds_max_tiles_with_and_without_reduce) {
  const Scratch scratch;
  Drawing five{40, 8, std::vector<image::Rgba>(std::size_t{40} * 8, image::Rgba{0, 0, 0, 255})};
  for (std::uint32_t tile = 0; tile < 5; ++tile) {
    pixel_at(five, tile * 8 + tile, tile * 2 % 8) = {248, 248, 248, 255};
  }
  scratch.write({"five.png", png_of(five)});
  expect_failure(run_in(scratch, {"five.png", "-t", "t.bin", "--max-tiles", "4"}),
                 "five.png: 32,0: more than 4 tiles");
  expect_failure(
      run_in(scratch, {"five.png", "-m", "m.bin", "--max-tiles", "5", "--tile-base", "2"}),
      "five.png: 24,0: more than 5 tiles");
  expect_failure(
      run_in(scratch, {"five.png", "-t", "t.bin", "--max-tiles", "4", "--reduce", "--no-dedup"}),
      "five.png: 32,0: more than 4 tiles");
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"five.png"});
  expect_clean(run_in(scratch, {"five.png", "-t", "t.bin", "--max-tiles", "5"}));
  EXPECT_EQ(scratch.read("t.bin").size(), 5u * 32u);
  // 16x16 cells count the tiles their blocks take: three cells at tiles 0, 2 and 4 reach tile
  // 21.
  Drawing three{48, 16, std::vector<image::Rgba>(std::size_t{48} * 16, image::Rgba{0, 0, 0, 255})};
  for (std::uint32_t cell = 0; cell < 3; ++cell) {
    pixel_at(three, cell * 16 + cell, 3) = {248, 248, 248, 255};
  }
  scratch.write({"three.png", png_of(three)});
  expect_failure(
      run_in(scratch, {"three.png", "-t", "t.bin", "--tile-size", "16", "--max-tiles", "21"}),
      "three.png: 32,0: more than 21 tiles");
  expect_clean(
      run_in(scratch, {"three.png", "-t", "t.bin", "--tile-size", "16", "--max-tiles", "22"}));
  EXPECT_EQ(scratch.read("t.bin").size(), 22u * 32u);

  const ProcessResult merged =
      run_in(scratch, {"five.png", "-t", "t.bin", "-m", "m.bin", "--max-tiles", "3", "--reduce"});
  expect_status(merged, 0);
  const Told told = told_of(merged.error_output, "five.png");
  ASSERT_TRUE(told.found) << merged.error_output;
  EXPECT_EQ(told.tiles, 3u);
  EXPECT_EQ(scratch.read("t.bin").size(), 3u * 32u);
  for (const std::uint16_t entry : words_of(scratch.read("m.bin"))) {
    EXPECT_LT(entry & 0x3FFu, 3u);
  }
}

// A palette given: sub-palette 0 red, green, blue; sub-palette 1 white, red, grey (2 bpp).
TEST(tiles_reduce_program, puts_tiles_in_the_sub_palettes_given) {
  const Scratch scratch;
  const image::Rgba red{248, 0, 0, 255};
  const image::Rgba green{0, 248, 0, 255};
  const image::Rgba white{248, 248, 248, 255};
  const image::Rgba black{0, 0, 0, 255};
  const std::vector<std::uint16_t> given{0, 0x001F, 0x03E0, 0x7C00, 0x1234, 0x7FFF, 0x001F, 0x4210};
  scratch.write({"given.bin", cgram(given)});
  scratch.write({"given.pal", cgram(given)});
  scratch.write({"given.gpl", "GIMP Palette\n0 0 0\n248 0 0\n0 248 0\n0 0 248\n"
                              "160 136 32\n248 248 248\n248 0 0\n128 128 128\n"});
  // Tile 0 red and green, tile 1 white and red, tile 2 red alone and transparent pixels.
  Drawing held{24, 8, std::vector<image::Rgba>(std::size_t{24} * 8, red)};
  for (std::uint32_t y = 0; y < 8; ++y) {
    pixel_at(held, y, y) = green;
    pixel_at(held, 8 + y, 7 - y) = white;
    pixel_at(held, 16 + y, y) = image::Rgba{0, 0, 0, 0};
  }
  scratch.write({"held.png", png_of(held)});
  Drawing yellow = held;
  pixel_at(yellow, 9, 0) = {248, 248, 0, 255};
  scratch.write({"yellow.png", png_of(yellow)});
  // An opaque black pixel: black is colour 0 alone, which no opaque pixel is given.
  Drawing dark = held;
  pixel_at(dark, 0, 3) = black;
  scratch.write({"dark.png", png_of(dark)});

  for (const Arguments &file : {Arguments{"given.bin"}, Arguments{"given.gpl"},
                                Arguments{"given.pal", "--palette-format", "bin"}}) {
    SCOPED_TRACE(file.front());
    const Arguments encode = joined(
        {"held.png", "-b", "2", "-t", "t.bin", "-m", "m.bin", "-p", "p.bin", "--use-palette"},
        file);
    expect_clean(run_in(scratch, encode));
    EXPECT_EQ(scratch.read("p.bin"), cgram(given));
    const std::vector<std::size_t> shown = decoded(scratch, bpp2, {}, 24, 8);
    // Red is index 1 of sub-palette 0 in tiles 0 and 2, index 2 of sub-palette 1 in tile 1.
    EXPECT_EQ(shown[1], 1u);
    EXPECT_EQ(shown[0], 2u);
    EXPECT_EQ(shown[8], 6u);
    EXPECT_EQ(shown[15], 5u);
    EXPECT_EQ(shown[17], 1u);
    EXPECT_EQ(shown[16], 0u);
    const std::string bytes[] = {scratch.read("t.bin"), scratch.read("m.bin")};
    expect_clean(run_in(scratch, joined(encode, {"--reduce", "--dither"})));
    EXPECT_EQ(scratch.read("t.bin"), bytes[0]);
    EXPECT_EQ(scratch.read("m.bin"), bytes[1]);
  }
  expect_usage_error(
      run_in(scratch, {"held.png", "-b", "2", "-t", "x.bin", "--use-palette", "given.pal"}),
      "given.pal: neither a JASC-PAL nor a RIFF palette; for raw CGRAM data use "
      "--palette-format bin");
  const struct {
    Arguments arguments;
    std::string line;
  } unheld[] = {
      {{"yellow.png"}, "yellow.png: 8,0: no sub-palette of given.bin holds this tile's colours"},
      {{"dark.png"}, "dark.png: 0,0: no sub-palette of given.bin holds this tile's colours"},
      {{"held.png", "--palettes", "1"},
       "held.png: 8,0: no sub-palette of given.bin holds this tile's colours"},
  };
  for (const auto &[arguments, line] : unheld) {
    SCOPED_TRACE(line);
    const Scratch apart;
    apart.write({"given.bin", cgram(given)});
    apart.write({arguments.front(), scratch.read(arguments.front())});
    const Arguments encode = joined(arguments, {"-b", "2", "--use-palette", "given.bin", "-t",
                                                "t.bin", "-p", "p.bin", "--preview", "v.png"});
    expect_failure(run_in(apart, encode), line);
    EXPECT_EQ(apart.names().size(), 2u);

    // Reduced, each tile in the sub-palette that shows it best; the palette is still FILE's.
    const ProcessResult reduced = run_in(apart, joined(encode, {"--reduce", "-m", "m.bin", "-q"}));
    expect_clean(reduced);
    EXPECT_EQ(apart.read("p.bin"), cgram(given));
    const std::vector<std::size_t> shown = decoded(apart, bpp2, {}, 24, 8);
    const image::Picture read = picture_of(apart.read(arguments.front()));
    for (std::size_t at = 0; at < shown.size(); ++at) {
      EXPECT_EQ(shown[at] % 4 != 0, opaque(read.pixels[at])) << at;
      EXPECT_LT(shown[at], arguments.size() > 1 ? 4u : 8u) << at;
    }
    const ProcessResult told = run_in(apart, joined(encode, {"--reduce"}));
    EXPECT_EQ(told.error_output.substr(0, told.error_output.find(',')),
              "snes-tiles: " + arguments.front() + ": reduced to " +
                  (arguments.size() > 1 ? "1 sub-palette" : "2 sub-palettes"));
  }
}

// The preview is what decode shows with its map and palette, each 5-bit component c as
// (c << 3) | (c >> 2), transparent pixels 0,0,0,0: for a reduced picture and for one kept.
TEST(tiles_reduce_program, previews_what_the_console_shows) {
  const Scratch scratch;
  scratch.write({"photo.png", png_of(photo(64, 32, 3))});
  Drawing kept{16, 8, std::vector<image::Rgba>(std::size_t{16} * 8, image::Rgba{0, 0, 0, 0})};
  pixel_at(kept, 3, 3) = {255, 255, 255, 255};
  pixel_at(kept, 12, 5) = {0, 99, 200, 255};
  scratch.write({"kept.png", png_of(kept)});
  // 16x16 cells: one of a few colours, then the same flipped whole each way, then another.
  Drawing cells{64, 16, std::vector<image::Rgba>(std::size_t{64} * 16, image::Rgba{0, 0, 0, 0})};
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      const image::Rgba colour{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 8),
                               static_cast<std::uint8_t>(x < y ? 200 : 40),
                               static_cast<std::uint8_t>((x + y) % 5 == 0 ? 0 : 255)};
      pixel_at(cells, x, y) =
          colour.alpha == 0 || (x + 2 * y) % 3 != 0 ? colour : image::Rgba{9, 9, 9, 255};
      pixel_at(cells, 31 - x, y) = pixel_at(cells, x, y);
      pixel_at(cells, 32 + x, 15 - y) = pixel_at(cells, x, y);
      pixel_at(cells, 48 + x, y) = image::Rgba{static_cast<std::uint8_t>(y * 16), 0, 99, 255};
    }
  }
  scratch.write({"cells.png", png_of(cells)});
  const struct {
    Arguments picture;
    Arguments format;
    std::size_t colours; // K
  } cases[] = {
      {{"photo.png", "--reduce", "--dither"}, {}, 16},
      {{"kept.png"}, {"-b", "8"}, 256},
      {{"photo.png", "--reduce"}, {"--mode7"}, 256},
      {{"cells.png"}, {"-b", "8", "--tile-size", "16", "--tile-base", "3"}, 256},
  };
  for (const auto &[picture, format, k] : cases) {
    SCOPED_TRACE(picture.front());
    const Arguments encode = joined(picture, format);
    expect_status(run_in(scratch, joined(encode, {"-t", "t.bin", "-m", "m.bin", "-p", "p.bin",
                                                  "--preview", "v.png", "-q"})),
                  0);
    expect_clean(run_in(scratch, joined({"-d", "t.bin", "-m", "m.bin", "-p", "p.bin",
                                         "--full-range", "-o", "shown.png"},
                                        format)));
    const std::string png = scratch.read("v.png");
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    const image::Picture preview = picture_of(png);
    const image::Picture shown = picture_of(scratch.read("shown.png"));
    const image::Picture read = picture_of(scratch.read(picture.front()));
    ASSERT_EQ(preview.width, read.width);
    ASSERT_EQ(preview.height, read.height);
    ASSERT_FALSE(preview.indexed);
    for (std::uint32_t y = 0; y < read.height; ++y) {
      for (std::uint32_t x = 0; x < read.width; ++x) {
        const image::Rgba colour = image::colour_at(shown, x, y);
        const bool transparent = shown.indices[std::size_t{y} * shown.width + x] % k == 0;
        const image::Rgba expected = transparent
                                         ? image::Rgba{0, 0, 0, 0}
                                         : image::Rgba{colour.red, colour.green, colour.blue, 255};
        EXPECT_EQ(image::colour_at(preview, x, y), expected) << x << "," << y;
      }
    }
    // As Pillow reads it.
    snes_color::testing::ProcessSetup setup;
    setup.working_directory = scratch.path();
    const ProcessResult pillow = snes_color::testing::run_process(
        {"/usr/bin/python3", "-c",
         "from PIL import Image\nim = Image.open('v.png')\nprint(im.mode, *im.size)"},
        setup);
    EXPECT_EQ(pillow.output,
              "RGBA " + std::to_string(read.width) + " " + std::to_string(read.height) + "\n");
    // Alone, to standard output, the same bytes.
    const ProcessResult piped = run_in(scratch, joined(encode, {"--preview", "-", "-q"}));
    expect_clean(piped);
    EXPECT_EQ(piped.output, png);
  }
  expect_usage_error(
      snes_color::testing::run_on_terminal_in(scratch, {"kept.png", "--preview", "-"}),
      "png is binary data and is not written to a terminal; use --preview FILE or a pipe");
}

TEST(tiles_reduce_program, help_has_a_line_for_each_option) {
  const Scratch scratch;
  const ProcessResult help = run_in(scratch, {"--help"});
  expect_clean(help);
  for (const char *line :
       {"\n      --reduce            encode: make a picture that does not fit",
        "\n      --dither[=ordered|diffusion]\n", "\n      --max-tiles=N       encode: at most N",
        "\n      --use-palette=FILE  encode: the sub-palettes are FILE's",
        "\n      --preview=FILE      encode: also write the picture as the console shows"}) {
    EXPECT_NE(help.output.find(line), std::string::npos) << line;
  }
}

TEST(tiles_reduce_program, usage_errors_of_the_options) {
  const struct {
    Arguments arguments;
    std::string what;
  } cases[] = {
      {{"a.png", "-t", "t.bin", "--dither"},
       "--dither needs --reduce: only the colours that it reduces are dithered"},
      {{"a.png", "-t", "t.bin", "--reduce", "--dither=many"},
       "invalid dithering \"many\": ordered or diffusion expected"},
      {{"a.png", "-t", "t.bin", "--reduce", "--keep-indices"},
       "--reduce does not go with --keep-indices: the indices are kept as they are"},
      {{"a.png", "-t", "t.bin", "--reduce", "--dither", "--keep-indices"},
       "--reduce does not go with --keep-indices: the indices are kept as they are"},
      {{"a.png", "-t", "t.bin", "--use-palette", "p.bin", "--keep-indices"},
       "--use-palette does not go with --keep-indices: the palette written is the picture's own"},
      {{"a.png", "-t", "t.bin", "--use-palette", "p.bin", "--backdrop", "000000"},
       "--use-palette does not go with --backdrop: colour 0 of each sub-palette is FILE's"},
      {{"a.png", "-t", "t.bin", "--max-tiles", "0"}, "--max-tiles must be from 1 to 1024"},
      {{"a.png", "-t", "t.bin", "--max-tiles", "1025"}, "--max-tiles must be from 1 to 1024"},
      {{"a.png", "-t", "t.bin", "--mode7", "--max-tiles", "257"},
       "--max-tiles 257 does not go with --mode7: it has at most 256 tiles"},
      {{"-d", "t.bin", "--reduce"},
       "--reduce is an option of encoding and does not go with --decode"},
      {{"-d", "t.bin", "--dither"},
       "--dither is an option of encoding and does not go with --decode"},
      {{"-d", "t.bin", "--max-tiles", "4"},
       "--max-tiles is an option of encoding and does not go with --decode"},
      {{"-d", "t.bin", "--use-palette", "p.bin"},
       "--use-palette is an option of encoding and does not go with --decode"},
      {{"-d", "t.bin", "--preview", "v.png"},
       "--preview is an option of encoding and does not go with --decode"},
      {{"a.png", "-t", "t.bin", "--reduce", "--tile-size", "16"},
       "--reduce does not go with --tile-size 16: a picture is reduced a tile of 8x8 at a time"},
      {{"a.png"}, "nothing to write: name at least one of -t, -m, -p and --preview"},
      {{"a.png", "--preview", "-", "-p", "-"},
       "-p and --preview both write to standard output; only one of them may"},
      {{"a.png", "--preview", "x.png", "-t", "x.png"}, "-t and --preview both name \"x.png\""},
      {{"--preview", "v.png", "--use-palette", "-"},
       "the picture and --use-palette both read standard input; only one of them may"},
  };
  const Scratch scratch;
  for (const auto &[arguments, what] : cases) {
    SCOPED_TRACE(what);
    expect_usage_error(run_in(scratch, arguments), what);
  }
  EXPECT_EQ(scratch.names(), std::vector<std::string>{});
}

} // namespace
