/*
 * Pins down the conversions between 8-bit RGB components and a 16-bit word of five bits per
 * component, red lowest and blue highest, with bit 15 unused. One pair of functions truncates on
 * packing and shifts back on unpacking; the other rounds on packing and stretches the levels over
 * 0 to 255. Tables of worked values fix the bit layout, and sweeps over all words and all
 * 16,777,216 colours check that the functions of a pair undo one another as far as five bits
 * allow.
 */
#include <snes_color.hpp>

#include <cstdint>
#include <ostream>

#include <gtest/gtest.h>

namespace snes_color {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// RgbColor. The unary plus promotes the 8-bit components to int; without it the stream would write
// them as characters.
void PrintTo(const RgbColor &color, std::ostream *out) {
  *out << '{' << +color.red << ", " << +color.green << ", " << +color.blue << '}';
}
} // namespace snes_color

namespace {

using snes_color::rgb_to_snes;
using snes_color::rgb_to_snes_rounded;
using snes_color::RgbColor;
using snes_color::snes_to_rgb;
using snes_color::snes_to_rgb_full_range;
using snes_color::SnesColor;
using snes_color::swap_bytes;

// The core works at compile time too.
static_assert(rgb_to_snes({255, 0, 0}) == 0x001F);
static_assert(swap_bytes(rgb_to_snes({255, 0, 0})) == 0x1F00);
static_assert(snes_to_rgb(0x7FFF) == RgbColor{248, 248, 248});
static_assert(swap_bytes(swap_bytes(0x1234)) == 0x1234);
// On the scale of 31 steps, 4 is 4 * 31 / 255 = 0.49 and goes to level 0, while 5 is 0.61 and goes
// to level 1, which in the blue field is 0x0400.
static_assert(rgb_to_snes_rounded({255, 4, 5}) == 0x041F);
static_assert(snes_to_rgb_full_range(0x7FFF) == RgbColor{255, 255, 255});

struct ColorToWord {
  RgbColor color;
  SnesColor word;
  // The word with its two bytes exchanged: 0x001F is shown as 0x1F00.
  std::uint16_t shown;
};

TEST(rgb_to_snes, packs_top_five_bits_of_each_component) {
  // {100, 150, 200} shifts right by three to 12, 18 and 25, and 25 << 10 | 18 << 5 | 12 is 0x664C.
  // In {7, 8, 15} the 7 falls to level 0, and 15 gets no further than level 1, as 8 does.
  const ColorToWord cases[] = {
      {{255, 255, 255}, 0x7FFF, 0xFF7F}, {{248, 248, 248}, 0x7FFF, 0xFF7F},
      {{255, 0, 0}, 0x001F, 0x1F00},     {{0, 255, 0}, 0x03E0, 0xE003},
      {{0, 0, 255}, 0x7C00, 0x007C},     {{7, 8, 15}, 0x0420, 0x2004},
      {{100, 150, 200}, 0x664C, 0x4C66}, {{0, 0, 0}, 0x0000, 0x0000},
  };
  for (const auto &[color, word, shown] : cases) {
    SCOPED_TRACE(testing::Message() << +color.red << ", " << +color.green << ", " << +color.blue);
    EXPECT_EQ(rgb_to_snes(color), word);
    EXPECT_EQ(swap_bytes(rgb_to_snes(color)), shown);
  }
}

struct ShownToColor {
  std::uint16_t shown;
  SnesColor word;
  RgbColor color;
};

TEST(snes_to_rgb, spreads_each_field_to_a_multiple_of_eight) {
  // Bit 15 has no effect on the colour. In word 0xFF7F the green field straddles the two bytes:
  // its bits are 11011, or 27, and 27 * 8 is 216.
  const ShownToColor cases[] = {
      {0x1F00, 0x001F, {248, 0, 0}},     {0xE003, 0x03E0, {0, 248, 0}},
      {0x007C, 0x7C00, {0, 0, 248}},     {0xFF7F, 0x7FFF, {248, 248, 248}},
      {0xFFFF, 0xFFFF, {248, 248, 248}}, {0x0080, 0x8000, {0, 0, 0}},
      {0x7FFF, 0xFF7F, {248, 216, 248}}, {0x1234, 0x3412, {144, 0, 104}},
      {0x001F, 0x1F00, {0, 192, 56}},
  };
  for (const auto &[shown, word, color] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << shown);
    EXPECT_EQ(swap_bytes(shown), word);
    EXPECT_EQ(snes_to_rgb(swap_bytes(shown)), color);
  }
}

TEST(round_trip, every_word_comes_back_without_bit_15) {
  // The counter is wider than the word: a 16-bit one would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (unsigned value = 0; value <= 0xFFFFu; ++value) {
    const auto word = static_cast<SnesColor>(value);
    ASSERT_EQ(rgb_to_snes(snes_to_rgb(word)), word & 0x7FFFu) << value;
    ASSERT_EQ(swap_bytes(swap_bytes(word)), word) << value;
  }
}

TEST(round_trip, every_colour_comes_back_without_its_low_three_bits) {
  for (unsigned red = 0; red <= 255u; ++red) {
    for (unsigned green = 0; green <= 255u; ++green) {
      for (unsigned blue = 0; blue <= 255u; ++blue) {
        const RgbColor color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                             static_cast<std::uint8_t>(blue)};
        const RgbColor cleared{static_cast<std::uint8_t>(red & 0xF8u),
                               static_cast<std::uint8_t>(green & 0xF8u),
                               static_cast<std::uint8_t>(blue & 0xF8u)};
        ASSERT_EQ(snes_to_rgb(rgb_to_snes(color)), cleared) << red << ' ' << green << ' ' << blue;
      }
    }
  }
}

TEST(rgb_to_snes_rounded, goes_to_the_nearest_level) {
  const ColorToWord cases[] = {
      {{255, 255, 255}, 0x7FFF, 0xFF7F}, {{251, 250, 0}, 0x03DF, 0xDF03},
      {{4, 5, 12}, 0x0420, 0x2004},      {{13, 0, 128}, 0x4002, 0x0240},
      {{127, 128, 129}, 0x420F, 0x0F42}, {{0, 0, 0}, 0x0000, 0x0000},
  };
  for (const auto &[color, word, shown] : cases) {
    SCOPED_TRACE(testing::Message() << +color.red << ", " << +color.green << ", " << +color.blue);
    EXPECT_EQ(rgb_to_snes_rounded(color), word);
  }
}

TEST(snes_to_rgb_full_range, repeats_the_top_bits_below) {
  // Level 15, 01111 in binary, becomes 01111011: 15 << 3 | 15 >> 2 is 123.
  const ShownToColor cases[] = {
      {0x1F00, 0x001F, {255, 0, 0}},     {0xFF7F, 0x7FFF, {255, 255, 255}},
      {0xFFFF, 0xFFFF, {255, 255, 255}}, {0x0080, 0x8000, {0, 0, 0}},
      {0x2104, 0x0421, {8, 8, 8}},       {0xEF3D, 0x3DEF, {123, 123, 123}},
  };
  for (const auto &[shown, word, color] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << word);
    EXPECT_EQ(snes_to_rgb_full_range(word), color);
  }
}

// Rounding is checked against its meaning, not its formula: no other level lies nearer.
TEST(rgb_to_snes_rounded, every_component_lands_on_a_nearest_level) {
  for (unsigned component = 0; component <= 255u; ++component) {
    const auto c = static_cast<std::uint8_t>(component);
    // Red fills the lowest five bits and the other two fields are 0, so the whole word is the
    // level.
    const unsigned level = rgb_to_snes_rounded({c, 0, 0});
    ASSERT_EQ(rgb_to_snes_rounded({0, c, 0}), level << 5u);
    ASSERT_EQ(rgb_to_snes_rounded({0, 0, c}), level << 10u);
    // Distances in units of 1/31 of a component step: |level * 255 - c * 31|.
    const auto distance = [&](unsigned l) {
      const int d = static_cast<int>(l * 255u) - static_cast<int>(component * 31u);
      return d < 0 ? -d : d;
    };
    for (unsigned other = 0; other <= 31u; ++other) {
      if (other != level) {
        // The comparison can be strict because no component lies halfway between two levels: 62 *
        // c would have to equal 255 * (2 * l + 1), an even number equal to an odd one. For c = 4,
        // level 0 is 124 away and level 1 is 131.
        ASSERT_LT(distance(level), distance(other))
            << component << " goes to " << level << ", but " << other << " is as near";
      }
    }
  }
}

TEST(round_trip, every_word_unpacked_in_full_range_rounds_back) {
  for (unsigned value = 0; value <= 0xFFFFu; ++value) {
    const auto word = static_cast<SnesColor>(value);
    const RgbColor full = snes_to_rgb_full_range(word);
    ASSERT_EQ(rgb_to_snes_rounded(full), word & 0x7FFFu) << value;
    ASSERT_EQ(full.red >> 3u, (value & 0x1Fu)) << value;
  }
}

TEST(round_trip, every_colour_rounds_to_a_word_that_stays) {
  for (unsigned red = 0; red <= 255u; ++red) {
    for (unsigned green = 0; green <= 255u; ++green) {
      for (unsigned blue = 0; blue <= 255u; ++blue) {
        const RgbColor color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                             static_cast<std::uint8_t>(blue)};
        const SnesColor word = rgb_to_snes_rounded(color);
        ASSERT_EQ(rgb_to_snes_rounded(snes_to_rgb_full_range(word)), word)
            << red << ' ' << green << ' ' << blue;
      }
    }
  }
}

} // namespace
