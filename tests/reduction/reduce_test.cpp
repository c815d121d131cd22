/*
 * Runs `reduce_picture` on small drawn pictures and checks the tiles, sub-palettes, indices and
 * loss it returns. `shown_index` reads the result back as a viewer would see it, through each
 * tile's placement and flip, while `pixel_of` reads the same cell of the source picture, so the
 * two can be compared cell by cell. `expect_well_formed` holds the rules shared by many settings,
 * and the separate tests add what one setting promises, such as merging, repeats or given
 * palettes. A false return from `reduce_picture` means success, hence the ASSERT_FALSE around the
 * calls that should work.
 */
#include <reduce.hpp>
#include <tile_flip.hpp>

#include <snes_color.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "support/drawn_picture.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::SnesColor;
using snes_color::console::flipped_cell;
using snes_color::image::Picture;
using snes_color::image::Rgba;
using namespace snes_color::reduction;
using snes_color::testing::rgba_picture;

// The standard fixes the sequence of std::mt19937 for a given seed, and the tests use its raw
// values rather than a distribution, so the numbers drawn do not depend on the library.
std::mt19937 seeded(std::uint32_t seed) { return std::mt19937{seed}; }

// Clamps before converting, because converting a double outside the target's range is undefined.
// The fraction is dropped: 99.9 gives 99.
std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Something like a photograph: gradients, a disc, noise from a fixed seed, and a transparent
// corner with a soft edge.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width, height, then a seed.
Picture photograph(std::uint32_t width, std::uint32_t height, unsigned seed) {
  std::mt19937 random = seeded(seed);
  return rgba_picture(width, height, [&](std::uint32_t x, std::uint32_t y) {
    const double noise = static_cast<double>(random() % 41) - 20.0;
    const double disc = std::hypot(x - width * 0.6, y - height * 0.4) < height * 0.3 ? 90.0 : 0.0;
    // Alpha is 0 where x + y is below 12, 139 to 142 where it is 12 to 15, and 255 beyond. The
    // soft edge is therefore above the threshold of 128 and counts as opaque.
    const auto alpha =
        static_cast<std::uint8_t>(x + y < 12 ? 0 : (x + y < 16 ? 127 + (x + y) : 255));
    return Rgba{byte(x * 255.0 / width + noise), byte(y * 200.0 / height + disc + noise / 2),
                byte(120 + disc - noise), alpha};
  });
}

// The index of picture tile `tile`'s cell as it shows it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a tile, then a cell of it.
std::uint8_t shown_index(const Reduced &reduced, std::size_t tile, std::size_t cell) {
  // The stored tile holds 64 indices in its own orientation, so the cell wanted on screen is first
  // mapped through the placement's flip.
  const TilePlacement placement = reduced.tiles[tile];
  return reduced.indices[std::size_t{placement.stored} * 64 + flipped_cell(cell, placement.flip)];
}

std::size_t columns_of(const Picture &picture) { return picture.width / 8; }

// Tiles run row by row, and so do the cells in a tile. In a picture 64 wide, tile 9 and cell 10
// give x = 8 + 2 = 10 and y = 8 + 1 = 9.
Rgba pixel_of(const Picture &picture, std::size_t tile, std::size_t cell) {
  const std::size_t columns = columns_of(picture);
  const auto x = static_cast<std::uint32_t>(tile % columns * 8 + cell % 8);
  const auto y = static_cast<std::uint32_t>(tile / columns * 8 + cell / 8);
  return picture.pixels[std::size_t{y} * picture.width + x];
}

// Everything a result must be, whatever the picture: transparency kept, every tile in one of at
// most P sub-palettes of K colours with colour 0 the backdrop, stored tiles each used, and the
// loss what the measure makes of it.
void expect_well_formed(const Picture &picture, const ReduceSettings &settings,
                        const Reduced &reduced) {
  // The ASSERT checks on sizes come before the loops that index by them. A failed ASSERT leaves
  // this helper but not the test that called it.
  const std::size_t k = settings.colours;
  ASSERT_EQ(reduced.tiles.size(), std::size_t{picture.width / 8} * (picture.height / 8));
  ASSERT_EQ(reduced.palette.size(), reduced.palettes * k);
  EXPECT_GE(reduced.palettes, 1u);
  // With 256 colours there is one sub-palette, whatever number the settings ask for.
  EXPECT_LE(reduced.used, k == 256 ? 1u : settings.palettes);
  EXPECT_EQ(reduced.indices.size(), reduced.stored_tiles * 64);
  // Given palettes are exempt: their number comes from the words supplied, and their colour 0 need
  // not be the backdrop.
  if (settings.given.empty()) {
    EXPECT_LE(reduced.palettes, k == 256 ? 1u : settings.palettes);
    for (std::size_t p = 0; p < reduced.palettes; ++p) {
      EXPECT_EQ(reduced.palette[p * k], settings.backdrop);
    }
  }
  // Marks the stored tiles that some placement refers to; one left unmarked would be stored for
  // nothing.
  std::vector<bool> used(reduced.stored_tiles);
  for (std::size_t tile = 0; tile < reduced.tiles.size(); ++tile) {
    const TilePlacement placement = reduced.tiles[tile];
    ASSERT_LT(placement.stored, reduced.stored_tiles);
    ASSERT_LT(placement.palette, reduced.palettes);
    EXPECT_TRUE(settings.flips || placement.flip == 0);
    used[placement.stored] = true;
    for (std::size_t cell = 0; cell < 64; ++cell) {
      // Opacity is judged by alpha alone, so this helper does not suit settings that also name a
      // transparent colour.
      const bool opaque = pixel_of(picture, tile, cell).alpha >= 128;
      const std::uint8_t index = shown_index(reduced, tile, cell);
      EXPECT_EQ(index != 0, opaque) << tile << " " << cell;
      EXPECT_LT(index, k);
    }
  }
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
  Loss loss;
  // Measures the loss afresh from the returned palette, placements and indices, so a loss that was
  // not updated after a late change to them would differ.
  ASSERT_TRUE(measure_loss(picture, settings.transparency, reduced.palette.span(), settings.colours,
                           reduced.tiles.span(), reduced.indices.span(), loss));
  EXPECT_EQ(loss, reduced.loss);
}

struct Case {
  unsigned colours;
  std::size_t palettes;
  Dithering dithering;
  bool flips;
};

class reduce_picture_cases : public testing::TestWithParam<Case> {};

TEST_P(reduce_picture_cases, keeps_transparency_within_the_sub_palettes) {
  const Case c = GetParam();
  const Picture picture = photograph(64, 48, 1);
  ReduceSettings settings;
  settings.colours = c.colours;
  settings.palettes = c.palettes;
  settings.dithering = c.dithering;
  settings.flips = c.flips;
  // A backdrop other than zero, so that a colour 0 left at its zero value would be noticed.
  settings.backdrop = 0x1234;
  Reduced reduced;
  ASSERT_FALSE(reduce_picture(picture, settings, reduced));
  expect_well_formed(picture, settings, reduced);
  // Guards against a result that counts no opaque pixel, whose loss would say nothing.
  EXPECT_GT(reduced.loss.pixels, 0u);
}

// The cases cover 4, 16 and 256 colours, each kind of dithering, and flips on and off. Case{256,
// 8, ...} asks for eight sub-palettes where one is allowed.
INSTANTIATE_TEST_SUITE_P(
    settings, reduce_picture_cases,
    testing::Values(Case{4, 8, Dithering::none, true}, Case{16, 8, Dithering::none, true},
                    Case{16, 3, Dithering::ordered, true}, Case{16, 1, Dithering::diffusion, false},
                    Case{256, 1, Dithering::none, false}, Case{256, 8, Dithering::ordered, true},
                    Case{4, 2, Dithering::diffusion, true}));

// The key colour is drawn with alpha 255, so transparency here comes from the colour setting
// alone. The other pixels have blue 200 and cannot match it by chance.
TEST(reduce_picture, treats_the_colour_zero_as_transparent) {
  const Picture picture = rgba_picture(16, 8, [](std::uint32_t x, std::uint32_t y) {
    return (x + y) % 3 == 0 ? Rgba{10, 20, 30, 255} : Rgba{byte(x * 16), byte(y * 30), 200, 255};
  });
  ReduceSettings settings;
  settings.colours = 4;
  settings.palettes = 1;
  settings.transparency = Transparency{true, RgbColor{10, 20, 30}};
  Reduced reduced;
  ASSERT_FALSE(reduce_picture(picture, settings, reduced));
  for (std::size_t tile = 0; tile < 2; ++tile) {
    for (std::size_t cell = 0; cell < 64; ++cell) {
      const Rgba pixel = pixel_of(picture, tile, cell);
      EXPECT_EQ(shown_index(reduced, tile, cell) == 0, (pixel == Rgba{10, 20, 30, 255}));
    }
  }
  // Of the 128 pixels, three rows have 6 of the key colour and five rows have 5, which makes 43.
  // Transparent pixels are not counted in the loss.
  EXPECT_EQ(reduced.loss.pixels, 128u - 43u);
}

// A picture of 6x4 tiles: tile A at (0,0), its flips at (1,0) horizontal, (2,0) vertical,
// (3,0) both, A again at (4,0), the rest distinct.
Picture with_repeats() {
  const Picture base = photograph(48, 32, 5);
  return rgba_picture(48, 32, [&](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t tx = x / 8;
    // Everything below the first row of tiles, and the sixth tile of that row, is copied from the
    // base unchanged.
    if (y >= 8 || tx > 4) {
      return base.pixels[std::size_t{y} * 48 + x];
    }
    // The column number serves as the flip: 1 is horizontal, 2 vertical, 3 both. Column 4 is the
    // plain repeat.
    const unsigned flip = tx == 4 ? 0u : tx;
    const std::size_t cell = flipped_cell(std::size_t{y % 8} * 8 + x % 8, flip);
    // Tile A is the base's tile in column 3, row 1, at x 24 to 31 and y 8 to 15. It lies clear of
    // the transparent corner, so A is wholly opaque, and it also stays in its own place as tile 9.
    return base.pixels[(cell / 8 + 8) * 48 + cell % 8 + 24];
  });
}

TEST(reduce_picture, gives_repeats_and_flipped_repeats_the_same_tile) {
  const Picture picture = with_repeats();
  // Dithering must not tell copies apart: a pattern or carried error that followed the position in
  // the picture would give the repeats different indices.
  for (const Dithering dithering : {Dithering::none, Dithering::ordered, Dithering::diffusion}) {
    ReduceSettings settings;
    settings.palettes = 4;
    settings.dithering = dithering;
    Reduced reduced;
    ASSERT_FALSE(reduce_picture(picture, settings, reduced));
    expect_well_formed(picture, settings, reduced);
    for (std::size_t tile = 1; tile <= 4; ++tile) {
      EXPECT_EQ(reduced.tiles[tile].stored, reduced.tiles[0].stored);
      EXPECT_EQ(reduced.tiles[tile].palette, reduced.tiles[0].palette);
      const unsigned flip = tile == 4 ? 0u : static_cast<unsigned>(tile);
      for (std::size_t cell = 0; cell < 64; ++cell) {
        // Tile 1 shows at each cell what tile 0 shows at the horizontally mirrored cell, and
        // likewise for the other flips.
        EXPECT_EQ(shown_index(reduced, tile, cell),
                  shown_index(reduced, 0, flipped_cell(cell, flip)))
            << static_cast<int>(dithering) << " " << tile << " " << cell;
      }
    }
    // Without flips a flipped tile is a tile of its own, but the one repeat stays one.
    settings.flips = false;
    ASSERT_FALSE(reduce_picture(picture, settings, reduced));
    EXPECT_EQ(reduced.tiles[4], reduced.tiles[0]);
  }
}

TEST(reduce_picture, stores_every_tile_in_order_without_dedup) {
  const Picture picture = with_repeats();
  ReduceSettings settings;
  settings.dedup = false;
  Reduced reduced;
  ASSERT_FALSE(reduce_picture(picture, settings, reduced));
  expect_well_formed(picture, settings, reduced);
  // The picture is 6 by 4 tiles and holds known repeats, so 24 stored tiles show that none was
  // joined to another.
  ASSERT_EQ(reduced.stored_tiles, 24u);
  for (std::size_t tile = 0; tile < 24; ++tile) {
    EXPECT_EQ(reduced.tiles[tile].stored, tile);
    EXPECT_EQ(reduced.tiles[tile].flip, 0u);
  }
}

TEST(reduce_picture, merges_the_stored_tiles_down_to_the_limit) {
  const Picture picture = photograph(64, 64, 9);
  // The picture has 64 tiles in three patterns of transparency: the corner tile, its two
  // neighbours, which share one, and the wholly opaque rest. As merged tiles must agree in
  // transparency, even the limit of 5 can be met.
  for (const std::size_t limit : {40u, 17u, 5u}) {
    ReduceSettings settings;
    settings.palettes = 4;
    settings.max_tiles = limit;
    Reduced reduced;
    ASSERT_FALSE(reduce_picture(picture, settings, reduced));
    expect_well_formed(picture, settings, reduced);
    EXPECT_LE(reduced.stored_tiles, limit);
  }
}

TEST(reduce_picture, merging_costs_less_than_a_blind_choice) {
  // Half the tiles dark and half light: with two stored tiles, each kind keeps its own.
  const Picture picture = rgba_picture(64, 16, [](std::uint32_t x, std::uint32_t y) {
    // The left 32 columns give eight dark tiles and the right 32 eight light ones, with small
    // variations so that the tiles are not plain.
    const std::uint8_t base = x < 32 ? 30 : 220;
    return Rgba{byte(base + (x * 7 + y * 3) % 9), byte(base + (x + y) % 5), base, 255};
  });
  ReduceSettings settings;
  settings.palettes = 1;
  settings.max_tiles = 2;
  Reduced reduced;
  ASSERT_FALSE(reduce_picture(picture, settings, reduced));
  EXPECT_EQ(reduced.stored_tiles, 2u);
  // The limit is an error of 3.00. Showing a tile of one kind in place of the other, 30 against
  // 220, would go far beyond it.
  EXPECT_LT(error_hundredths(reduced.loss), 300u);
}

TEST(reduce_picture, fails_where_transparency_allows_no_merge) {
  // Every tile a different pattern of transparent pixels: no two can be one.
  const Picture picture = rgba_picture(32, 8, [](std::uint32_t x, std::uint32_t y) {
    // Tile t is opaque in its top t + 1 rows, so the four tiles have 1, 2, 3 and 4 opaque rows and
    // a limit of three cannot be met.
    return Rgba{100, 150, 200, static_cast<std::uint8_t>((x / 8 + 1) > y ? 255 : 0)};
  });
  ReduceSettings settings;
  settings.flips = false;
  settings.max_tiles = 3;
  Reduced reduced;
  const auto failure = reduce_picture(picture, settings, reduced);
  // Here a true value is the expected failure, and the result must be left without tiles.
  ASSERT_TRUE(failure);
  EXPECT_TRUE(reduced.tiles.empty());
}

// The squared distances (the measure's) of a tile's opaque pixels to their nearest colours of
// sub-palette p of `words`.
std::uint64_t brute_tile_cost(const Picture &picture, std::size_t tile,
                              const std::vector<SnesColor> &words, std::size_t p, unsigned k) {
  std::uint64_t cost = 0;
  for (std::size_t cell = 0; cell < 64; ++cell) {
    const Rgba pixel = pixel_of(picture, tile, cell);
    // Transparent pixels cost nothing, as in the loss.
    if (pixel.alpha < 128) {
      continue;
    }
    std::uint64_t best = UINT64_MAX;
    // Starts at colour 1, because index 0 stands for transparent and may not be used to show an
    // opaque pixel.
    for (std::size_t c = 1; c < k; ++c) {
      best = std::min(best, squared_distance(oklab_of(RgbColor{pixel.red, pixel.green, pixel.blue}),
                                             shown_oklab(words[p * k + c])));
    }
    cost += best;
  }
  return cost;
}

TEST(reduce_picture, gives_each_tile_the_given_sub_palette_that_shows_it_best) {
  const Picture picture = photograph(64, 48, 4);
  std::vector<SnesColor> words(std::size_t{3} * 4);
  std::mt19937 random = seeded(2);
  // The mask keeps the 15 bits of a colour word.
  std::generate(words.begin(), words.end(),
                [&] { return static_cast<SnesColor>(random() & 0x7FFF); });
  ReduceSettings settings;
  settings.colours = 4;
  settings.given = words;
  Reduced reduced;
  ASSERT_FALSE(reduce_picture(picture, settings, reduced));
  expect_well_formed(picture, settings, reduced);
  // All three given sub-palettes stay in the result, in their order and unchanged, whether or not
  // a tile uses them.
  EXPECT_EQ(reduced.palettes, 3u);
  EXPECT_TRUE(std::equal(words.begin(), words.end(), reduced.palette.data()));
  Loss best;
  for (std::size_t tile = 0; tile < reduced.tiles.size(); ++tile) {
    const std::size_t chosen = reduced.tiles[tile].palette;
    const std::uint64_t cost = brute_tile_cost(picture, tile, words, chosen, 4);
    // Compares the chosen sub-palette with each of the three. The allowance is a thousandth of the
    // other's cost plus 16 units for each of the 64 pixels, 1024 in all.
    for (std::size_t p = 0; p < 3; ++p) {
      // The choice is made in the search's coarser units: it may lose only by their rounding.
      EXPECT_LE(cost,
                brute_tile_cost(picture, tile, words, p, 4) * 1001 / 1000 + std::uint64_t{64} * 16)
          << tile;
    }
    // Sums the exact cost of the sub-palettes chosen, which bounds the loss checked below to
    // within 16 units for each opaque pixel.
    best.squared += cost;
  }
  // Each pixel the nearest colour of its sub-palette.
  EXPECT_LE(reduced.loss.squared, best.squared + reduced.loss.pixels * 16);
}

TEST(reduce_picture, gives_the_same_result_every_time) {
  const Picture picture = photograph(64, 48, 6);
  for (const Dithering dithering : {Dithering::none, Dithering::diffusion}) {
    ReduceSettings settings;
    settings.palettes = 5;
    settings.dithering = dithering;
    // The picture has 48 tiles, so a limit of 30 brings merging into the comparison whenever more
    // than 30 distinct tiles remain.
    settings.max_tiles = 30;
    Reduced first;
    Reduced second;
    ASSERT_FALSE(reduce_picture(picture, settings, first));
    ASSERT_FALSE(reduce_picture(picture, settings, second));
    // With both ends of both ranges given, std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(first.palette.data(), first.palette.data() + first.palette.size(),
                           second.palette.data(), second.palette.data() + second.palette.size()));
    EXPECT_TRUE(std::equal(first.tiles.data(), first.tiles.data() + first.tiles.size(),
                           second.tiles.data(), second.tiles.data() + second.tiles.size()));
    EXPECT_TRUE(std::equal(first.indices.data(), first.indices.data() + first.indices.size(),
                           second.indices.data(), second.indices.data() + second.indices.size()));
    EXPECT_EQ(first.loss, second.loss);
  }
}

TEST(reduce_picture, loses_nothing_where_the_tiles_fit) {
  // Four kinds of tile, each of 15 colours that are words' shown colours, repeated: four
  // sub-palettes hold them exactly.
  std::mt19937 random = seeded(8);
  // Colours taken from words can be shown exactly, so any loss comes from the choice of palettes
  // or indices and not from rounding to five bits.
  std::array<std::array<RgbColor, 15>, 4> kinds{};
  for (auto &kind : kinds) {
    std::generate(kind.begin(), kind.end(), [&] {
      return snes_color::snes_to_rgb_full_range(static_cast<SnesColor>(random() & 0x7FFF));
    });
  }
  const Picture picture = rgba_picture(64, 32, [&](std::uint32_t x, std::uint32_t y) {
    const auto &kind = kinds[(x / 8 + y / 8) % 4];
    // The 64 cells run through the 15 colours four times and repeat the first four once more, so
    // each tile needs all 15.
    const RgbColor colour = kind[(x % 8 + (y % 8) * 8) % 15];
    return Rgba{colour.red, colour.green, colour.blue, 255};
  });
  ReduceSettings settings;
  settings.palettes = 4;
  Reduced reduced;
  ASSERT_FALSE(reduce_picture(picture, settings, reduced));
  EXPECT_EQ(reduced.loss.squared, 0u);
  // Each kind fills a sub-palette by itself, so all four must be in use for nothing to be lost.
  EXPECT_EQ(reduced.used, 4u);
  // And one sub-palette of 255 holds all 60.
  settings.colours = 256;
  ASSERT_FALSE(reduce_picture(picture, settings, reduced));
  EXPECT_EQ(reduced.loss.squared, 0u);
}

TEST(reduce_picture, numbers_sub_palettes_and_colours_by_first_appearance) {
  const Picture picture = photograph(64, 48, 3);
  ReduceSettings settings;
  Reduced reduced;
  ASSERT_FALSE(reduce_picture(picture, settings, reduced));
  std::size_t next_palette = 0;
  // The next new index expected in each sub-palette. It starts at 1 because 0 is the transparent
  // index.
  std::vector<std::size_t> next_colour(reduced.palettes, 1);
  for (std::size_t tile = 0; tile < reduced.tiles.size(); ++tile) {
    const std::size_t p = reduced.tiles[tile].palette;
    bool opaque = false;
    for (std::size_t cell = 0; cell < 64; ++cell) {
      const std::uint8_t index = shown_index(reduced, tile, cell);
      opaque = opaque || index != 0;
      if (index != 0) {
        // An index may repeat one already seen or be the next new one. After 1 and 2, a 3 passes
        // and moves the mark to 4, while a 4 would have skipped a number.
        EXPECT_LE(index, next_colour[p]);
        next_colour[p] = std::max<std::size_t>(next_colour[p], index + 1u);
      }
    }
    // Sub-palettes follow the same rule, counted over tiles with an opaque pixel. A wholly
    // transparent tile shows no colour of its own and must name sub-palette 0.
    if (opaque) {
      EXPECT_LE(p, next_palette);
      next_palette = std::max(next_palette, p + 1);
    } else {
      EXPECT_EQ(p, 0u);
    }
  }
}

} // namespace
