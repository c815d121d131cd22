/*
 * Checks the mirroring of 8 by 8 tiles stored row by row, for 16-bit and 8-bit cells, and of a
 * single row of eight pixels packed into a 64-bit word. Flips are a bit mask in which 3 means both
 * directions. The tests cover where cells land, that a flip is its own inverse, and that the order
 * of two flips does not matter.
 */
#include <tile_flip.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

using snes_color::console::flip_horizontal;
using snes_color::console::flip_vertical;
using snes_color::console::flipped;
using snes_color::console::mirrored_row_word;

// A cell's value is its own position plus 1,000, so after a flip the value tells where it came
// from.
constexpr std::array<std::uint16_t, 64> numbered = [] {
  std::array<std::uint16_t, 64> tile{};
  for (std::size_t cell = 0; cell < 64; ++cell) {
    tile[cell] = static_cast<std::uint16_t>(cell + 1000);
  }
  return tile;
}();

static_assert(flipped(numbered, 0) == numbered);
static_assert(flipped(numbered, flip_horizontal)[0] == 1007);
static_assert(flipped(numbered, flip_vertical)[0] == 1056);
// With both flips the top-left cell comes from the bottom-right one, cell 63; the vertical flip
// alone brings cell 56, the left of row 7.
static_assert(flipped(numbered, flip_horizontal | flip_vertical)[0] == 1063);

TEST(flipped, mirrors_columns_rows_or_both) {
  for (std::size_t row = 0; row < 8; ++row) {
    for (std::size_t column = 0; column < 8; ++column) {
      const std::size_t cell = row * 8 + column;
      EXPECT_EQ(flipped(numbered, flip_horizontal)[cell], 1000 + row * 8 + (7 - column));
      EXPECT_EQ(flipped(numbered, flip_vertical)[cell], 1000 + (7 - row) * 8 + column);
      EXPECT_EQ(flipped(numbered, 3)[cell], 1000 + (7 - row) * 8 + (7 - column));
    }
  }
}

TEST(flipped, each_flip_undoes_itself_and_both_is_one_then_the_other) {
  for (unsigned flip = 0; flip < 4; ++flip) {
    EXPECT_EQ(flipped(flipped(numbered, flip), flip), numbered) << flip;
  }
  EXPECT_EQ(flipped(flipped(numbered, flip_horizontal), flip_vertical), flipped(numbered, 3));
  EXPECT_EQ(flipped(flipped(numbered, flip_vertical), flip_horizontal), flipped(numbered, 3));
}

TEST(flipped, works_on_colour_indices_too) {
  std::array<std::uint8_t, 64> tile{};
  tile[8] = 5; // row 1, the left
  // From row 1, column 0, the mirrored cells are row 1, column 7 (15), row 6, column 0 (48) and
  // row 6, column 7 (55).
  EXPECT_EQ(flipped(tile, flip_horizontal)[15], 5);
  EXPECT_EQ(flipped(tile, flip_vertical)[48], 5);
  EXPECT_EQ(flipped(tile, 3)[55], 5);
}

static_assert(mirrored_row_word(0x0706050403020100u) == 0x0001020304050607u);

TEST(mirrored_row_word, puts_each_pixel_where_a_horizontal_flip_puts_it) {
  // Every byte value in every pixel: pixel x of the mirrored word is pixel 7 - x of the word,
  // and mirroring twice gives the word back.
  for (unsigned x = 0; x < 8; ++x) {
    for (unsigned value = 0; value < 256; ++value) {
      // Pixel x holds the value and pixel 7 - x, its mirror image, holds 0x5A. The two never share
      // a byte, so a mirror that copied one side over the other would show up.
      const std::uint64_t word = std::uint64_t{value} << (8u * x) | 0x5A00000000000000u >> (8u * x);
      const std::uint64_t mirrored = mirrored_row_word(word);
      for (unsigned pixel = 0; pixel < 8; ++pixel) {
        ASSERT_EQ((mirrored >> (8u * pixel)) & 0xFFu, (word >> (8u * (7u - pixel))) & 0xFFu)
            << x << " " << value << " " << pixel;
      }
      ASSERT_EQ(mirrored_row_word(mirrored), word);
    }
  }
}

} // namespace
