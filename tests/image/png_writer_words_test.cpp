// The indexed PNG writer's steps taken eight indices at a time: the check of every index
// against the palette, at each place in and after the words and for palettes of every size,
// and rows packed in pieces, longer than a piece of deflate's input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_bytes.hpp"
#include "support/png_file.hpp"
#include "support/stored_output.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::image::indexed_png_bound;
using snes_color::image::write_indexed_png;
using snes_color::image_testing::indices_of;
using snes_color::image_testing::read_picture;
using snes_color::testing::StoredOutput;
using snes_color::testing::varied_colours;

// Whether the writer takes the picture, or refuses it as one that no PNG holds.
bool takes(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t> &indices,
           const std::vector<RgbColor> &palette) {
  StoredOutput output(indexed_png_bound(width, height));
  EXPECT_TRUE(write_indexed_png({width, height, indices.data(), palette}, output));
  return !output.overflowed();
}

TEST(png_picture_write_words, refuses_an_index_past_the_palette_wherever_it_is) {
  // 13x3: four words and seven indices after them.
  constexpr std::uint32_t width = 13;
  constexpr std::uint32_t height = 3;
  for (std::size_t entries = 1; entries <= 256; ++entries) {
    SCOPED_TRACE(testing::Message() << entries << " entries");
    const std::vector<RgbColor> palette = varied_colours(entries);
    // Every index the palette has, the last one beside the place tried.
    std::vector<std::uint8_t> indices(std::size_t{width} * height);
    for (std::size_t at = 0; at != indices.size(); ++at) {
      indices[at] = static_cast<std::uint8_t>((at * 7u + entries - 1u) % entries);
    }
    ASSERT_TRUE(takes(width, height, indices, palette));
    if (entries == 256) {
      continue;
    }
    for (const std::size_t past : {entries, entries + 1u, std::size_t{127}, std::size_t{128},
                                   std::size_t{129}, std::size_t{255}}) {
      if (past < entries || past > 255) {
        continue;
      }
      for (std::size_t at = 0; at != indices.size(); ++at) {
        std::vector<std::uint8_t> faulty = indices;
        faulty[at] = static_cast<std::uint8_t>(past);
        EXPECT_FALSE(takes(width, height, faulty, palette)) << "index " << past << " at " << at;
      }
    }
  }
}

TEST(png_picture_write_words, rows_longer_than_a_piece_read_back_the_same) {
  for (const std::size_t entries : {2u, 4u, 16u, 256u}) {
    for (const std::uint32_t width : {16383u, 16384u, 20005u, 70001u}) {
      SCOPED_TRACE(testing::Message() << entries << " entries, width " << width);
      constexpr std::uint32_t height = 3;
      std::vector<std::uint8_t> indices(std::size_t{width} * height);
      std::uint32_t state = 99;
      for (std::uint8_t &index : indices) {
        state = state * 1664525u + 1013904223u;
        index = static_cast<std::uint8_t>((state >> 8) % entries);
      }
      const std::vector<RgbColor> palette = varied_colours(entries);
      StoredOutput output(indexed_png_bound(width, height));
      ASSERT_TRUE(write_indexed_png({width, height, indices.data(), palette}, output));
      ASSERT_FALSE(output.overflowed());
      const auto read = read_picture(output.view());
      ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
      EXPECT_EQ(read.picture.width, width);
      EXPECT_EQ(read.picture.height, height);
      EXPECT_TRUE(indices_of(read.picture) == std::string(indices.begin(), indices.end()));
    }
  }
}

} // namespace
