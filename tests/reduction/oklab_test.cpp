/*
 * Checks the integer Oklab conversion, its cube and square roots, and the loss built on them,
 * against references worked out in double or from the definition of a floor. `linear` and
 * `double_oklab` take an 8-bit colour to Oklab in floating point, and the integer result, which
 * counts in units of 1/65536, is divided by that scale before the two are compared. The static
 * assertions are evaluated while compiling, so a wrong value there stops the build. The random
 * inputs come from fixed seeds, so a failure can be repeated.
 */
#include <loss.hpp>
#include <oklab.hpp>

#include <snes_color.hpp>

#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

namespace {

using snes_color::RgbColor;
using snes_color::SnesColor;
using namespace snes_color::reduction;

std::mt19937_64 seeded(std::uint64_t seed) { return std::mt19937_64{seed}; }

// The sRGB decoding curve, from 0..255 to 0..1. Components up to 10 take the straight part, since
// 10/255 is about 0.0392 and 11/255 about 0.0431.
double linear(unsigned v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct DoubleLab {
  double l, a, b;
};

// Mixes the linear components, takes cube roots, then mixes again. Each row of the first mix sums
// to about 1, so white gives l = m = s = 1 and ends at a lightness of about 1 with a and b about
// 0.
DoubleLab double_oklab(RgbColor colour) {
  const double r = linear(colour.red);
  const double g = linear(colour.green);
  const double b = linear(colour.blue);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

static_assert(cube_root(0) == 0 && cube_root(1) == 1 && cube_root(7) == 1 && cube_root(8) == 2);
static_assert(cube_root(std::uint64_t{1} << 60u) == 1u << 20u);
// A lightness of 1 is 65536 in these units; rounding may leave it one unit lower.
static_assert(oklab_of(RgbColor{255, 255, 255}).l == 65536 - 0 ||
              oklab_of(RgbColor{255, 255, 255}).l == 65535);
static_assert(oklab_of(RgbColor{0, 0, 0}) == Lab{0, 0, 0});
static_assert(square_root(99) == 9 && square_root(100) == 10);

TEST(oklab_table, each_linear_value_rounds_as_double_computes_it) {
  // The table holds linear light scaled by 2^30, so component 255 must be exactly 1073741824.
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(linear_of_component[v],
              static_cast<std::uint32_t>(std::llround(linear(v) * 1073741824.0)))
        << v;
  }
}

bool is_floor_cube_root(std::uint64_t x, std::uint64_t root) {
  // x below 2^63: the cubes stay within 64 bits.
  const auto cube = [](std::uint64_t r) { return r * r * r; };
  // For x = 7 the root 1 passes, as 1 <= 7 < 8. At the top of the range root + 1 is 2^21, whose
  // cube 2^63 still fits.
  return cube(root) <= x && cube(root + 1) > x;
}

TEST(cube_root, is_the_floor_of_every_small_number_and_of_spread_large_ones) {
  for (std::uint64_t x = 0; x < 200000; ++x) {
    ASSERT_TRUE(is_floor_cube_root(x, cube_root(x))) << x;
  }
  std::mt19937_64 random = seeded(7);
  for (int i = 0; i < 1000000; ++i) {
    // The shift of 1 to 63 bits keeps x below 2^63 and spreads the samples over all magnitudes;
    // unshifted values would nearly all be huge.
    const std::uint64_t x = random() >> (1 + random() % 63);
    ASSERT_TRUE(is_floor_cube_root(x, cube_root(x))) << x;
  }
  // Exact cubes and the numbers just below them are where a floor changes, so an error of one
  // shows here.
  for (std::uint64_t r = 1; r < (std::uint64_t{1} << 21u); r += 997) {
    const std::uint64_t cube = r * r * r;
    EXPECT_EQ(cube_root(cube), r);
    EXPECT_EQ(cube_root(cube - 1), r - 1);
  }
}

TEST(square_root, is_the_floor) {
  std::mt19937_64 random = seeded(3);
  for (int i = 0; i < 100000; ++i) {
    // Shifting by at least 2 keeps x below 2^62, so (r + 1)^2 cannot overflow.
    const std::uint64_t x = random() >> (2 + random() % 62);
    const std::uint64_t r = square_root(x);
    EXPECT_LE(r * r, x);
    EXPECT_GT((r + 1) * (r + 1), x);
  }
}

// Within 2 units of 2^-16 of the double computation, for every word's shown colour and a
// lattice of 8-bit colours.
void expect_near_double(RgbColor colour) {
  const Lab lab = oklab_of(colour);
  const DoubleLab exact = double_oklab(colour);
  EXPECT_NEAR(lab.l / 65536.0, exact.l, 2.0 / 65536) << int{colour.red} << "," << int{colour.green};
  EXPECT_NEAR(lab.a / 65536.0, exact.a, 2.0 / 65536) << int{colour.red} << "," << int{colour.green};
  EXPECT_NEAR(lab.b / 65536.0, exact.b, 2.0 / 65536) << int{colour.red} << "," << int{colour.green};
}

TEST(oklab_of, agrees_with_double_for_every_shown_word) {
  for (unsigned word = 0; word < 0x8000; ++word) {
    expect_near_double(snes_color::snes_to_rgb_full_range(static_cast<SnesColor>(word)));
  }
}

TEST(oklab_of, agrees_with_double_on_a_lattice_of_colours) {
  // The different starts and steps give 86 * 51 * 64 = 280704 colours, most of them not greys.
  for (unsigned r = 0; r < 256; r += 3) {
    for (unsigned g = 1; g < 256; g += 5) {
      for (unsigned b = 2; b < 256; b += 4) {
        expect_near_double(RgbColor{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                    static_cast<std::uint8_t>(b)});
      }
    }
  }
}

std::string shown(const Loss &loss) {
  snes_color::Text<16> text;
  append_error(text, loss);
  return std::string(text.view());
}

TEST(loss, of_known_cases) {
  // No opaque pixel, and pixels exactly as shown: 0.
  EXPECT_EQ(shown(Loss{}), "0.00");
  // A Loss starts empty and accumulates: each call adds one pixel to the count and its squared
  // distance to the sum.
  Loss exact;
  add_pixel(exact, RgbColor{255, 0, 0}, shown_oklab(0x001F));
  add_pixel(exact, snes_color::snes_to_rgb_full_range(0x2041), shown_oklab(0x2041));
  EXPECT_EQ(exact.pixels, 2u);
  EXPECT_EQ(shown(exact), "0.00");
  // Black shown for white: a distance of 1, an error of 100.
  Loss white;
  add_pixel(white, RgbColor{255, 255, 255}, shown_oklab(0));
  EXPECT_EQ(shown(white), "100.00");
  // Half the pixels at distance 1: 100 sqrt(1/2).
  add_pixel(white, RgbColor{0, 0, 0}, shown_oklab(0));
  EXPECT_EQ(shown(white), "70.71");
}

TEST(loss, agrees_with_double_within_a_hundredth) {
  std::mt19937_64 random = seeded(11);
  // The spread grows from 1 to 20 levels, so both small and large errors are compared.
  for (int picture = 0; picture < 20; ++picture) {
    Loss loss;
    double sum = 0;
    for (int pixel = 0; pixel < 5000; ++pixel) {
      const RgbColor read{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                          static_cast<std::uint8_t>(random())};
      // A word near it, as a reduction gives: off by up to a few steps.
      const unsigned spread = 1u + static_cast<unsigned>(picture);
      // Moves a component's five-bit level by -spread to +spread: with spread 1, 200 gives 24, 25
      // or 26. The clamp keeps the level in five bits, so it cannot spill into the next field of
      // the word.
      const auto near = [&](std::uint8_t c) {
        const int level = std::clamp(c / 8 + static_cast<int>(random() % (2 * spread + 1)) -
                                         static_cast<int>(spread),
                                     0, 31);
        return static_cast<unsigned>(level);
      };
      const auto word =
          static_cast<SnesColor>(near(read.red) | near(read.green) << 5u | near(read.blue) << 10u);
      add_pixel(loss, read, shown_oklab(word));
      const DoubleLab x = double_oklab(read);
      const DoubleLab y = double_oklab(snes_color::snes_to_rgb_full_range(word));
      sum += (x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b);
    }
    // The error is 100 times the root of the mean squared distance, here over the 5000 pixels.
    const double exact = 100 * std::sqrt(sum / 5000);
    EXPECT_NEAR(static_cast<double>(error_hundredths(loss)) / 100.0, exact, 0.01) << picture;
  }
}

} // namespace
