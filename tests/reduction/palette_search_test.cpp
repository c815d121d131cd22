#include <palette_search.hpp>
#include <picture_tiles.hpp>
#include <tile_colours.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

namespace {

using snes_color::image::Picture;
using snes_color::image::Rgba;
using namespace snes_color::reduction;

std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Soft gradients, a disc and noise from `seed`: no two tiles alike.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width, height, then a seed.
Picture photograph(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  EXPECT_TRUE(picture.pixels.allocate(std::size_t{width} * height));
  std::mt19937 random{seed};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const double noise = static_cast<double>(random() % 41) - 20.0;
      const double disc = std::hypot(x - width * 0.4, y - height * 0.5) < height * 0.3 ? 80 : 0;
      picture.pixels[std::size_t{y} * width + x] =
          Rgba{byte(x * 255.0 / width + noise), byte(y * 180.0 / height + disc + noise / 2),
               byte(100 + disc - noise), 255};
    }
  }
  return picture;
}

struct Searched {
  TileColours tiles;
  WordPoints words;
};

void prepare(const Picture &picture, Searched &searched) {
  DistinctTiles distinct;
  ASSERT_TRUE(find_distinct_tiles(picture, Transparency{}, true, distinct));
  ASSERT_TRUE(gather_tile_colours(picture, Transparency{}, distinct, std::size_t{1} << 19u,
                                  searched.tiles));
  ASSERT_TRUE(searched.words.make());
}

// E of a choice: every searched tile in its best sub-palette.
std::uint64_t cost_of(const TileColours &tiles, const PaletteChoice &choice) {
  std::uint64_t total = 0;
  for (std::size_t tile = 0; tile < tiles.tiles; ++tile) {
    std::uint64_t best = UINT64_MAX;
    for (std::size_t p = 0; p < choice.count; ++p) {
      best = std::min(best, tile_cost(tiles, tile, choice.palettes[p]));
    }
    total += best;
  }
  return total;
}

// Wherever the budget runs out, within a move or between moves, the search gives the lowest
// state it has reached: whole sub-palettes, the cost it says they have, no higher for more
// work, the same for the same work.
TEST(search_palettes, stops_anywhere_with_the_best_state_it_reached) {
  Searched searched;
  prepare(photograph(64, 48, 11), searched);
  for (const std::size_t palettes : {1u, 3u}) {
    std::uint64_t before = UINT64_MAX;
    for (const std::uint64_t work : {1u, 1'000u, 30'000u, 300'000u, 3'000'000u, 30'000'000u}) {
      PaletteChoice choice;
      snes_color::search::Budget budget(work);
      ASSERT_TRUE(search_palettes(searched.tiles, searched.words, 15, palettes, budget, choice));
      ASSERT_GE(choice.count, 1u);
      ASSERT_LE(choice.count, palettes);
      for (std::size_t p = 0; p < choice.count; ++p) {
        EXPECT_EQ(choice.palettes[p].size, 15u);
      }
      EXPECT_EQ(choice.cost, cost_of(searched.tiles, choice)) << work;
      EXPECT_LE(choice.cost, before) << work;
      before = choice.cost;
      PaletteChoice again;
      snes_color::search::Budget same(work);
      ASSERT_TRUE(search_palettes(searched.tiles, searched.words, 15, palettes, same, again));
      EXPECT_EQ(again.cost, choice.cost);
      for (std::size_t p = 0; p < choice.count; ++p) {
        EXPECT_TRUE(std::equal(choice.palettes[p].words, choice.palettes[p].words + 15,
                               again.palettes[p].words));
      }
    }
  }
}

} // namespace
