/*
 * Checks how a picture is fitted to a limited number of tiles and sub-palettes: first the rules
 * that set the limits, then a whole reduction. A drawn picture is refused as it is, reduced by
 * encode_picture, and turned back into pixels by show_encoding. The loss is then added up again
 * from those pixels, so the stored tiles, their placements, the palette and the reported loss must
 * all agree.
 */
#include <encode.hpp>
#include <given_palette.hpp>
#include <loss.hpp>
#include <oklab.hpp>
#include <preview.hpp>
#include <reduced_fit.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/numbers.hpp"

namespace {

using snes_color::HeapArray;
using snes_color::RgbColor;
using snes_color::SnesColor;
using snes_color::console::TileFormat;
using snes_color::image::Picture;
using snes_color::image::Rgba;
using snes_color::tiles::Encoded;
using snes_color::tiles::EncodeSettings;
namespace reduction = snes_color::reduction;

// A max_tiles other than 0 is the limit as given, with or without a map. With 0 the map decides,
// 1024 tiles or 256 for mode7; without a map the result is 0, which stands for no limit.
TEST(reduced_fit_tile_limit, is_max_tiles_else_the_maps_else_none) {
  const struct {
    std::size_t max_tiles;
    bool with_map;
    TileFormat format;
    std::size_t limit;
  } cases[] = {
      {0, false, TileFormat::bpp4, 0},     {0, true, TileFormat::bpp4, 1024},
      {0, true, TileFormat::mode7, 256},   {0, false, TileFormat::mode7, 0},
      {100, false, TileFormat::bpp2, 100}, {100, true, TileFormat::bpp8, 100},
      {256, true, TileFormat::mode7, 256},
  };
  for (const auto &c : cases) {
    EncodeSettings settings;
    settings.max_tiles = c.max_tiles;
    settings.with_map = c.with_map;
    settings.format = c.format;
    EXPECT_EQ(snes_color::tiles::tile_limit(settings), c.limit) << c.max_tiles;
  }
}

// The words are rounded up to whole sub-palettes, then cut to the most allowed. Six words at 4
// colours make two sub-palettes, so two zeros follow; with at most one, the first four words stay
// and nothing is filled.
TEST(given_sub_palettes, takes_the_first_ones_allowed_the_last_filled_with_black) {
  const std::vector<SnesColor> words{1, 2, 3, 4, 5, 6};
  const struct {
    unsigned colours;
    std::size_t most;
    std::vector<SnesColor> taken;
  } cases[] = {
      {4, 8, {1, 2, 3, 4, 5, 6, 0, 0}},
      {4, 1, {1, 2, 3, 4}},
      {16, 8, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, 2, {1, 2, 3, 4}},
  };
  for (const auto &c : cases) {
    HeapArray<SnesColor> taken;
    ASSERT_TRUE(snes_color::tiles::given_sub_palettes(words, c.colours, c.most, taken));
    EXPECT_EQ(std::vector<SnesColor>(taken.span().begin(), taken.span().end()), c.taken)
        << c.colours;
  }
}

// A photograph-like picture: gradients with noise, and a transparent band.
Picture photo(std::uint32_t width, std::uint32_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  EXPECT_TRUE(picture.pixels.allocate(std::size_t{width} * height));
  snes_color::testing::Numbers noise(17);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // With n at most 31 no component wraps at 48x32: red reaches 47 * 3 + 31 = 172, green 31 * 4
      // + 31 = 155, and blue stays from 169 to 200.
      const auto n = static_cast<std::uint8_t>(noise.next() % 32u);
      picture.pixels[std::size_t{y} * width + x] =
          Rgba{static_cast<std::uint8_t>(x * 3u + n), static_cast<std::uint8_t>(y * 4u + n),
               static_cast<std::uint8_t>(200u - n), static_cast<std::uint8_t>(y == 9 ? 0 : 255)};
    }
  }
  return picture;
}

// What the encoding shows, measured against the picture, is the loss it reports: the
// placements, the tiles and the shown palette are the reduction's result.
TEST(reduced_fit, shows_the_picture_with_the_loss_it_reports) {
  const Picture picture = photo(48, 32);
  for (const reduction::Dithering dithering :
       {reduction::Dithering::none, reduction::Dithering::ordered,
        reduction::Dithering::diffusion}) {
    EncodeSettings settings;
    settings.format = TileFormat::bpp2;
    settings.max_palettes = 3;
    settings.with_map = true;
    // The picture has 6 x 4 = 24 tile places, so at most one tile can be stored for every two of
    // them.
    settings.max_tiles = 12;
    Encoded encoded;
    // As it is, the picture is refused.
    ASSERT_TRUE(snes_color::tiles::encode_picture(picture, settings, encoded));
    settings.reduce = true;
    settings.dithering = dithering;
    // A true result means refused, so false is success here. The same encoded was already passed
    // to the refused call.
    ASSERT_FALSE(snes_color::tiles::encode_picture(picture, settings, encoded));
    ASSERT_TRUE(encoded.reduced);
    EXPECT_LE(encoded.stored_tiles, 12u);
    EXPECT_LE(encoded.told_palettes, 3u);
    EXPECT_EQ(encoded.shown_palette.size(), encoded.palette.size());
    std::vector<Rgba> shown(std::size_t{48} * 32);
    snes_color::tiles::show_encoding(encoded, settings.format, 48, 32, shown.data());
    reduction::Loss loss;
    for (std::size_t at = 0; at < shown.size(); ++at) {
      const Rgba read = picture.pixels[at];
      ASSERT_EQ(shown[at].alpha, read.alpha < 128 ? 0 : 255) << at;
      if (read.alpha >= 128) {
        // The console's colour of a word is its own: packed again it is the same word.
        const RgbColor colour{shown[at].red, shown[at].green, shown[at].blue};
        reduction::add_pixel(loss, RgbColor{read.red, read.green, read.blue},
                             reduction::oklab_of(colour));
      }
    }
    // Compared exactly, without a tolerance. Row 9 is transparent and adds nothing, so the sum is
    // over 48 x 31 = 1488 pixels.
    EXPECT_EQ(loss, encoded.loss);
  }
}

} // namespace
