// The sheet as its objects show it, drawn from the tile data, the palette and the entries
// alone, is the sheet: every opaque pixel its word, every other one transparent, whatever the
// sizes, the flips, the bases and the origin, with a palette packed or given.
#include <shown_sheet.hpp>
#include <sprite_sheet.hpp>

#include <colour_cells.hpp>

#include <snes_color.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/failure_text.hpp"

namespace {

using snes_color::SnesColor;
using snes_color::image::Picture;
using snes_color::image::Rgba;
using snes_color::sprites::Sheet;
using snes_color::sprites::SheetSettings;

// A sheet of four 24x20 frames: a figure of 12 colours with holes, the second frame the first
// mirrored, the third the first upside down, the fourth empty.
Picture sheet_of_figures() {
  constexpr std::uint32_t width = 24;
  constexpr std::uint32_t height = 20;
  Picture picture;
  picture.width = width * 4;
  picture.height = height;
  EXPECT_TRUE(picture.pixels.allocate(std::size_t{picture.width} * height));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint32_t frame = x / width;
      std::uint32_t fx = x % width;
      std::uint32_t fy = y;
      fx = frame == 1 ? width - 1 - fx : fx;
      fy = frame == 2 ? height - 1 - fy : fy;
      const bool opaque = frame != 3 && (fx * 5 + fy * 3) % 11 != 0 && fx > 2 && fy < 17;
      const snes_color::RgbColor rgb =
          snes_color::snes_to_rgb(static_cast<SnesColor>(0x0421u * (1 + (fx / 3 + fy / 4) % 12)));
      picture.pixels[std::size_t{y} * picture.width + x] =
          opaque ? Rgba{rgb.red, rgb.green, rgb.blue, 255} : Rgba{0, 0, 0, 0};
    }
  }
  return picture;
}

void expect_shows_the_sheet(const Picture &picture, const SheetSettings &settings,
                            std::span<const SnesColor> palette) {
  Sheet sheet;
  ASSERT_EQ(snes_color::testing::failure_text(convert_sheet(picture, settings, sheet)), "");
  ASSERT_EQ(snes_color::sprites::sheet_width(sheet), picture.width);
  ASSERT_EQ(snes_color::sprites::sheet_height(sheet), picture.height);
  std::vector<std::uint16_t> cells(std::size_t{picture.width} * picture.height);
  show_sheet(sheet, settings, palette.empty() ? sheet.palette.span() : palette, cells);
  std::size_t differences = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const Rgba pixel = snes_color::image::colour_at(picture, x, y);
      const std::uint16_t expected =
          pixel.alpha < 128 ? snes_color::tiles::transparent_cell
                            : snes_color::rgb_to_snes({pixel.red, pixel.green, pixel.blue});
      differences += cells[std::size_t{y} * picture.width + x] != expected ? 1u : 0u;
    }
  }
  EXPECT_EQ(differences, 0u);
}

TEST(shown_sheet, is_the_sheet_at_every_size_pair_with_flips_bases_and_origin) {
  const Picture picture = sheet_of_figures();
  for (const snes_color::sprites::ObjectSizes sizes :
       {snes_color::sprites::ObjectSizes{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}}) {
    SCOPED_TRACE(std::to_string(sizes.small) + "," + std::to_string(sizes.large));
    SheetSettings settings;
    settings.frame_width = 24;
    settings.frame_height = 20;
    settings.sizes = sizes;
    settings.origin_x = 12;
    settings.origin_y = 19;
    settings.palette_base = 3;
    settings.tile_base = 250;
    expect_shows_the_sheet(picture, settings, {});
  }
}

TEST(shown_sheet, is_the_sheet_in_a_palette_given) {
  const Picture picture = sheet_of_figures();
  // Two sub-palettes, the figure's colours in the second, after colours it does not use.
  std::vector<SnesColor> given(32, 0);
  for (unsigned at = 0; at < 12; ++at) {
    given[16 + 3 + at] = static_cast<SnesColor>(0x0421u * (1 + at));
  }
  SheetSettings settings;
  settings.frame_width = 24;
  settings.frame_height = 20;
  settings.palette_base = 1;
  settings.given_palette = given;
  settings.given_palette_name = "given.bin";
  expect_shows_the_sheet(picture, settings, given);
}

} // namespace
