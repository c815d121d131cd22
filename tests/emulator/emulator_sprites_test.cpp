// What snes-sprites writes, shown by the console itself: a sheet drawn here is converted at every
// size pair, and for every frame a ROM loads the tile data from the table's tile --tile-base on,
// the palette into CGRAM from entry 128, and an object table made from the frame's metasprite
// placed at a point of the screen; the screen the core shows is compared, pixel for pixel, with
// the frame and with the preview the program wrote.
//
//   emulator_sprites_test SNES-SPRITES
#include "emulator_screen.hpp"
#include "object_table.hpp"
#include "rgba_png.hpp"
#include "shown_screen.hpp"

#include <input.hpp>
#include <png_picture.hpp>

#include <snes_color.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace snes_color::testing {
namespace {

std::string snes_sprites; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): set by main

constexpr unsigned frame_width = 64;
constexpr unsigned frame_height = 48;
constexpr unsigned frame_columns = 4;
constexpr unsigned frame_count = 8;
constexpr unsigned origin_x = 32;
constexpr unsigned origin_y = 47;
// Where a frame's top-left lies on the screen: its objects, up to 63 pixels past it, stay on
// the screen's 256 columns.
constexpr unsigned shown_left = 80;
constexpr unsigned shown_top = 60;
constexpr SnesColor backdrop = 0x2D6B;

// The same numbers on every standard library: minstd_rand is defined to the bit.
class Numbers {
public:
  explicit Numbers(unsigned seed) : engine_(seed) {}
  unsigned below(unsigned bound) { return static_cast<unsigned>(engine_() % bound); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }

private:
  std::minstd_rand engine_;
};

// A blob of a group's colours with holes, in a frame: an ellipse about cx,cy with half-axes
// a and b.
struct Blob {
  int cx;
  int cy;
  int a;
  int b;
};

// Frame `frame` of the sheet, drawn from frame `from` moved or flipped: bit 0 of `flip`
// horizontally, bit 1 vertically, then moved by dx,dy.
struct Copy {
  unsigned frame;
  unsigned from;
  unsigned flip;
  int dx;
  int dy;
};

Rgba &frame_pixel(RgbaPicture &sheet, unsigned frame, unsigned x, unsigned y) {
  return pixel_at(sheet, frame % frame_columns * frame_width + x,
                  frame / frame_columns * frame_height + y);
}

void draw_blobs(RgbaPicture &sheet, unsigned frame, const std::vector<Blob> &blobs,
                const std::vector<Rgba> &colours, Numbers &numbers) {
  for (unsigned y = 0; y < frame_height; ++y) {
    for (unsigned x = 0; x < frame_width; ++x) {
      for (const Blob &blob : blobs) {
        const int dx = static_cast<int>(x) - blob.cx;
        const int dy = static_cast<int>(y) - blob.cy;
        if (dx * dx * blob.b * blob.b + dy * dy * blob.a * blob.a <=
                blob.a * blob.a * blob.b * blob.b &&
            numbers.below(10) != 0) {
          frame_pixel(sheet, frame, x, y) =
              colours[numbers.below(static_cast<unsigned>(colours.size()))];
        }
      }
    }
  }
}

void copy_frame(RgbaPicture &sheet, const Copy &copy) {
  for (unsigned y = 0; y < frame_height; ++y) {
    for (unsigned x = 0; x < frame_width; ++x) {
      const int from_x =
          static_cast<int>((copy.flip & 1u) != 0 ? frame_width - 1 - x : x) - copy.dx;
      const int from_y =
          static_cast<int>((copy.flip & 2u) != 0 ? frame_height - 1 - y : y) - copy.dy;
      if (from_x >= 0 && from_y >= 0 && from_x < static_cast<int>(frame_width) &&
          from_y < static_cast<int>(frame_height)) {
        frame_pixel(sheet, copy.frame, x, y) = frame_pixel(
            sheet, copy.from, static_cast<unsigned>(from_x), static_cast<unsigned>(from_y));
      }
    }
  }
}

// The sheet: figures of three groups of 12 colours, pixel by pixel noise so that few of their
// tiles repeat, with holes; frame 1 is frame 0 mirrored, 2 frame 0 upside down, 3 frame 0
// moved by 5,3; 5 is empty, 6 is 4 flipped both ways. Transparent pixels have colours and
// alphas of every kind below 128.
RgbaPicture draw_sheet() {
  Numbers numbers(1871);
  RgbaPicture sheet{frame_columns * frame_width, frame_count / frame_columns * frame_height, {}};
  sheet.pixels.resize(std::size_t{sheet.width} * sheet.height);
  std::generate(sheet.pixels.begin(), sheet.pixels.end(), [&numbers] {
    return Rgba{numbers.byte(), numbers.byte(), numbers.byte(),
                static_cast<std::uint8_t>(numbers.below(128))};
  });
  std::vector<std::vector<Rgba>> groups(3);
  for (auto &group : groups) {
    for (unsigned colour = 0; colour < 12; ++colour) {
      group.push_back(Rgba{numbers.byte(), numbers.byte(), numbers.byte(),
                           static_cast<std::uint8_t>(128 + numbers.below(128))});
    }
  }
  draw_blobs(sheet, 0, {{30, 24, 24, 18}}, groups[0], numbers);
  draw_blobs(sheet, 4, {{20, 30, 14, 12}, {50, 10, 6, 5}}, groups[1], numbers);
  draw_blobs(sheet, 7, {{8, 8, 6, 6}, {40, 20, 10, 4}, {30, 40, 16, 6}}, groups[2], numbers);
  for (const Copy &copy :
       {Copy{1, 0, 1, 0, 0}, Copy{2, 0, 2, 0, 0}, Copy{3, 0, 0, 5, 3}, Copy{6, 4, 3, 0, 0}}) {
    copy_frame(sheet, copy);
  }
  return sheet;
}

// A metasprite's object as the table holds it.
struct Entry {
  int x = 0;
  int y = 0;
  unsigned tile = 0;
  unsigned attributes = 0;
  bool large = false;
};

// The bin table: for each frame its count, then 5 bytes an object.
std::vector<std::vector<Entry>> metasprites_of(const std::string &table) {
  std::vector<std::vector<Entry>> frames;
  std::size_t at = 0;
  while (at < table.size()) {
    const auto count = static_cast<unsigned char>(table[at++]);
    std::vector<Entry> entries;
    for (unsigned object = 0; object < count && at + 5 <= table.size(); ++object, at += 5) {
      entries.push_back({static_cast<signed char>(table[at]),
                         static_cast<signed char>(table[at + 1]),
                         static_cast<unsigned char>(table[at + 2]),
                         static_cast<unsigned char>(table[at + 3]), table[at + 4] != 0});
    }
    frames.push_back(std::move(entries));
  }
  return frames;
}

// The frame's metasprite as a game places it: its origin at the screen point where the frame
// lies at shown_left,shown_top.
std::vector<TableObject> placed(const std::vector<Entry> &entries) {
  std::vector<TableObject> objects;
  for (const Entry &entry : entries) {
    TableObject object;
    object.x = static_cast<int>(shown_left + origin_x) + entry.x;
    object.y = static_cast<unsigned>(static_cast<int>(shown_top + origin_y) + entry.y) & 0xFFu;
    object.tile = entry.tile | (entry.attributes & 1u) << 8u;
    object.sub_palette = (entry.attributes >> 1u) & 7u;
    // The table the ROM loads has every object's priority 2, as the metasprites have it.
    EXPECT_EQ((entry.attributes >> 4u) & 3u, 2u);
    object.horizontal = (entry.attributes & 0x40u) != 0;
    object.vertical = (entry.attributes & 0x80u) != 0;
    object.large = entry.large;
    objects.push_back(object);
  }
  return objects;
}

// The screen that shows the frame at shown_left,shown_top over the backdrop: the words of the
// colours of `word_at_pixel` (a pixel of the sheet, or of the preview), the backdrop where it
// says none.
template <class Word> Screen screen_of_frame(unsigned frame, Word word_at_pixel) {
  Screen screen;
  std::fill(screen.words.begin(), screen.words.end(), backdrop);
  for (unsigned y = 0; y < frame_height; ++y) {
    for (unsigned x = 0; x < frame_width; ++x) {
      word_at(screen, shown_left + x, shown_top + y) = word_at_pixel(
          frame % frame_columns * frame_width + x, frame / frame_columns * frame_height + y);
    }
  }
  return screen;
}

class SpritesOnTheConsole : public EmulatorScreen {
protected:
  void SetUp() override {
    EmulatorScreen::SetUp();
    if (snes_sprites.empty()) {
      GTEST_SKIP() << "snes-sprites is not built";
    }
  }
};

// The sheet at every size pair: every frame, a repeat, flipped repeats and an empty one, as the
// console shows its objects, the tiles in both halves of the table from --tile-base on.
TEST_F(SpritesOnTheConsole, shows_every_frame_as_the_sheet_draws_it) {
  const RgbaPicture sheet = draw_sheet();
  write("sheet.png", rgba_png(sheet));
  for (unsigned sizes = 0; sizes < object_sizes.size(); ++sizes) {
    const std::string pair =
        std::to_string(object_sizes[sizes][0]) + "," + std::to_string(object_sizes[sizes][1]);
    SCOPED_TRACE("sizes " + pair);
    // A base that leaves the first half too little room for the data, and the second half
    // enough for the rest.
    const unsigned tile_base = object_sizes[sizes][1] == 64 ? 128 : 200;
    ASSERT_NO_FATAL_FAILURE(
        run_program({snes_sprites, "-q", "--frame", "64x48", "--origin", "32,47", "--sizes", pair,
                     "--tile-base", std::to_string(tile_base), "-t", "tiles.bin", "-p",
                     "palette.bin", "-s", "meta.bin", "--preview", "shown.png", "sheet.png"}));
    const std::string tiles = file("tiles.bin");
    const std::vector<std::vector<Entry>> metasprites = metasprites_of(file("meta.bin"));
    ASSERT_EQ(metasprites.size(), frame_count);
    EXPECT_TRUE(metasprites[5].empty());
    EXPECT_GT(tile_base + tiles.size() / 32, 256u) << "the data stays in the first half";

    const std::string preview_file = file("shown.png");
    io::Input input{std::string_view(preview_file)};
    image::Picture preview;
    ASSERT_FALSE(image::read_png_picture(input, preview, {4096, 1}));
    ASSERT_EQ(preview.width, sheet.width);
    ASSERT_EQ(preview.height, sheet.height);

    bool both_halves[2] = {false, false};
    for (unsigned frame = 0; frame < frame_count; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const std::vector<TableObject> objects = placed(metasprites[frame]);
      for (const TableObject &object : objects) {
        both_halves[object.tile / 256] = true;
      }
      ASSERT_TRUE(within_line_limits(objects, sizes));
      Screen shown;
      ASSERT_NO_FATAL_FAILURE(show(
          Objects{sizes, tile_base, tiles, file("palette.bin"), backdrop, object_table(objects)},
          shown));
      EXPECT_TRUE(same_screen(
          shown, screen_of_frame(frame, [&](unsigned x, unsigned y) {
            const Rgba pixel = pixel_at(sheet, x, y);
            return pixel.alpha < 128 ? backdrop : rgb_to_snes({pixel.red, pixel.green, pixel.blue});
          })));
      EXPECT_TRUE(same_screen(
          shown, screen_of_frame(frame, [&](unsigned x, unsigned y) {
            const Rgba pixel = image::colour_at(preview, x, y);
            return pixel.alpha == 0 ? backdrop : rgb_to_snes({pixel.red, pixel.green, pixel.blue});
          })));
    }
    EXPECT_TRUE(both_halves[0] && both_halves[1]);
  }
}

} // namespace
} // namespace snes_color::testing

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SNES-SPRITES\n", argv[0]);
    return 2;
  }
  snes_color::testing::snes_sprites = argv[1];
  return RUN_ALL_TESTS();
}
