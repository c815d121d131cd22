// The sub filter undone four bytes at a time, for pixels of four bytes or more, against the
// byte-at-a-time sum it stands for: every pair of byte values in each place of a word, and rows
// of every length and pixel size, at run time and in the compiler.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "png_filters.hpp"

namespace {

using snes_color::image::Filter;
using snes_color::image::unfilter_row;
using snes_color::image::unfilter_sub;

// The sub filter undone one byte at a time.
std::vector<std::uint8_t> plainly_unfiltered(std::vector<std::uint8_t> row,
                                             std::size_t pixel_bytes) {
  for (std::size_t at = pixel_bytes; at < row.size(); ++at) {
    row[at] = static_cast<std::uint8_t>(row[at] + row[at - pixel_bytes]);
  }
  return row;
}

constexpr std::array<std::uint8_t, 11> unfiltered_in_the_compiler() {
  std::array<std::uint8_t, 11> row{250, 1, 128, 255, 10, 255, 128, 1, 7, 0, 200};
  unfilter_sub(row, 4);
  return row;
}

static_assert(unfiltered_in_the_compiler() ==
              std::array<std::uint8_t, 11>{250, 1, 128, 255, 4, 0, 0, 0, 11, 0, 200});

TEST(unfilter_sub, adds_every_pair_of_bytes_in_every_place_of_a_word) {
  for (unsigned left = 0; left != 256; ++left) {
    for (unsigned byte = 0; byte != 256; ++byte) {
      for (std::size_t place = 0; place != 4; ++place) {
        std::vector<std::uint8_t> row(8, 0);
        row[place] = static_cast<std::uint8_t>(left);
        row[4 + place] = static_cast<std::uint8_t>(byte);
        const std::vector<std::uint8_t> expected = plainly_unfiltered(row, 4);
        unfilter_sub(row, 4);
        ASSERT_EQ(row, expected) << left << " + " << byte << " in byte " << place;
      }
    }
  }
}

TEST(unfilter_sub, undoes_rows_of_every_length_and_pixel_size) {
  std::uint32_t state = 7;
  for (std::size_t pixel_bytes = 1; pixel_bytes <= 8; ++pixel_bytes) {
    for (std::size_t length = 0; length <= 40; ++length) {
      SCOPED_TRACE(testing::Message() << pixel_bytes << " bytes a pixel, " << length << " bytes");
      std::vector<std::uint8_t> row(length);
      for (std::uint8_t &byte : row) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
      }
      const std::vector<std::uint8_t> expected = plainly_unfiltered(row, pixel_bytes);
      std::vector<std::uint8_t> through_the_row = row;
      unfilter_sub(row, pixel_bytes);
      EXPECT_EQ(row, expected);
      unfilter_row(Filter::sub, through_the_row, nullptr, pixel_bytes);
      EXPECT_EQ(through_the_row, expected);
    }
  }
}

} // namespace
