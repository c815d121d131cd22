// The indexed PNG writer: its chunks and bit depth, its pictures read back by the picture
// reader, by Pillow, ImageMagick and pngcheck, and the bound of its size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_bytes.hpp"
#include "support/bytes.hpp"
#include "support/png_file.hpp"
#include "support/png_readers.hpp"
#include "support/stored_output.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::image::indexed_png_bound;
using snes_color::image::IndexedPicture;
using snes_color::image::write_indexed_png;
using snes_color::image_testing::header_data;
using snes_color::image_testing::indices_of;
using snes_color::image_testing::read_picture;

using snes_color::testing::Chunk;
using snes_color::testing::chunks_of;
using snes_color::testing::rgb_bytes;
using snes_color::testing::StoredOutput;
using snes_color::testing::varied_colours;

// A picture to write, with the storage of its indices and palette.
struct TestPicture {
  // The storage must outlive any view_of it. Indices take one byte each, row after row, whatever
  // bit depth the file gets; the palette's length is what the expected depth follows from.
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> indices;
  std::vector<RgbColor> palette;
};

IndexedPicture view_of(const TestPicture &picture) {
  // The view holds a bare pointer into the vector, so the picture must stay alive and its indices
  // must not grow while the view is in use.
  return {picture.width, picture.height, picture.indices.data(), picture.palette};
}

// Indices that use every entry, in runs and scattered, as tiles do.
TestPicture picture_of(std::uint32_t width, std::uint32_t height, std::size_t entries,
                       bool scattered = false) {
  TestPicture picture{width, height, {}, varied_colours(entries)};
  // The seed is fixed, so the same arguments give the same picture in each run, and a failure can
  // be repeated.
  std::uint32_t state = 12345;
  for (std::uint32_t y = 0; y != height; ++y) {
    for (std::uint32_t x = 0; x != width; ++x) {
      state = state * 1664525u + 1013904223u;
      // Scattered indices drop the state's low eight bits, since the low bits of a generator
      // modulo 2^32 repeat after short periods. The others come in runs of three: with 4 entries,
      // row 0 of width 13 is 0 0 0 1 1 1 2 2 2 3 3 3 0.
      const std::size_t index = scattered ? (state >> 8) % entries : (x / 3 + y / 2) % entries;
      picture.indices.push_back(static_cast<std::uint8_t>(index));
    }
  }
  return picture;
}

std::string written(const TestPicture &picture) {
  // The output has room for exactly the bound, so each picture written through here checks the
  // bound too. The checks are EXPECT because ASSERT returns from the function without a value,
  // which one that returns a string cannot do.
  StoredOutput output(indexed_png_bound(picture.width, picture.height));
  EXPECT_TRUE(write_indexed_png(view_of(picture), output));
  EXPECT_FALSE(output.overflowed());
  return std::string(output.view());
}

struct DepthRow {
  std::size_t entries;
  unsigned depth;
};

// Counts on both sides of each step in depth. A depth of d bits holds 2^d entries, and PNG allows
// only 1, 2, 4 and 8 bits for a palette picture, so 17 entries go straight from 4 bits to 8.
const std::vector<DepthRow> depth_rows{{1, 1},  {2, 1},  {3, 2},   {4, 2},  {5, 4},
                                       {16, 4}, {17, 8}, {255, 8}, {256, 8}};

TEST(png_picture_write, takes_the_least_bit_depth_and_only_the_four_chunks) {
  for (const DepthRow &row : depth_rows) {
    // Widths that do and do not fill their last byte: 13 indices of 1 bit take two bytes with
    // three bits spare, while 64 end on a whole byte at each depth.
    for (const std::uint32_t width : {1u, 7u, 13u, 64u}) {
      SCOPED_TRACE(testing::Message() << row.entries << " entries, width " << width);
      const TestPicture picture = picture_of(width, 9, row.entries);
      const std::vector<Chunk> chunks = chunks_of(written(picture));
      // This must stop the test, not just fail it: the lines below index the chunks, and the loop
      // over the IDAT chunks ends only if there are at least three.
      ASSERT_GE(chunks.size(), 4u);
      EXPECT_EQ(chunks.front().type, "IHDR");
      EXPECT_EQ(chunks.front().data, header_data(width, 9, row.depth, 3));
      EXPECT_EQ(chunks[1].type, "PLTE");
      EXPECT_EQ(chunks[1].data, rgb_bytes(picture.palette));
      for (std::size_t at = 2; at + 1 != chunks.size(); ++at) {
        EXPECT_EQ(chunks[at].type, "IDAT");
      }
      EXPECT_EQ(chunks.back().type, "IEND");
      EXPECT_EQ(chunks.back().data, "");
    }
  }
}

TEST(png_picture_write, reads_back_as_the_same_indices_and_palette) {
  for (const DepthRow &row : depth_rows) {
    for (const bool scattered : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.entries << " entries");
      const TestPicture picture = picture_of(37, 11, row.entries, scattered);
      const auto read = read_picture(written(picture));
      // The message dereferences the failure, which is sound because gtest evaluates it only when
      // the assertion fails.
      ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
      EXPECT_TRUE(read.picture.indexed);
      EXPECT_EQ(read.picture.width, picture.width);
      EXPECT_EQ(read.picture.height, picture.height);
      EXPECT_TRUE(indices_of(read.picture) ==
                  std::string(picture.indices.begin(), picture.indices.end()));
      // A shorter palette ends the test here, before the loop reads entries that the reader did
      // not fill.
      ASSERT_EQ(read.picture.palette_size, row.entries);
      for (std::size_t at = 0; at != row.entries; ++at) {
        const snes_color::image::Rgba entry = read.picture.palette[at];
        EXPECT_EQ((RgbColor{entry.red, entry.green, entry.blue}), picture.palette[at]);
        EXPECT_EQ(entry.alpha, 255);
      }
    }
  }
}

// Indices that deflate cannot shorten at all are the most the writer makes: they fit the
// bound, and an output one byte short of them overflows rather than take part of the file.
TEST(png_picture_write, fits_the_bound_or_overflows) {
  struct Size {
    std::uint32_t width, height;
  };
  // All have 256 entries, so one byte an index. The largest has 1024 rows of 1025 bytes with their
  // filter bytes, 1049600 in all, far more than the 65535 that one stored deflate block holds.
  for (const Size size : {Size{1, 1}, Size{8, 8}, Size{257, 3}, Size{1024, 1024}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const TestPicture picture = picture_of(size.width, size.height, 256, true);
    const std::string file = written(picture);
    EXPECT_LE(file.size(), indexed_png_bound(size.width, size.height));
    StoredOutput exact(file.size());
    ASSERT_TRUE(write_indexed_png(view_of(picture), exact));
    EXPECT_FALSE(exact.overflowed());
    EXPECT_TRUE(exact.view() == file);
    StoredOutput short_by_one(file.size() - 1);
    // The call returns true even when the output is too small; only overflowed() tells that the
    // file did not fit.
    ASSERT_TRUE(write_indexed_png(view_of(picture), short_by_one));
    EXPECT_TRUE(short_by_one.overflowed());
  }
  // The indices and a filter byte for each row already come to 2^64 - 2^32, and deflate's own
  // framing would take the sum past 64 bits. The bound stays at the largest size instead of
  // wrapping to a small one.
  EXPECT_EQ(indexed_png_bound(0xFFFFFFFFu, 0xFFFFFFFFu), SIZE_MAX);
}

TEST(png_picture_write, refuses_a_picture_that_no_png_holds) {
  const TestPicture good = picture_of(4, 4, 4);
  TestPicture past_the_palette = good;
  // Four entries allow indices 0 to 3, so 4 is the first one past the palette; it stands in the
  // second row, second column.
  past_the_palette.indices[5] = 4;
  const std::vector<RgbColor> too_many = varied_colours(257);
  const std::vector<IndexedPicture> pictures{
      {0, 4, good.indices.data(), good.palette},
      {4, 0, good.indices.data(), good.palette},
      {4, 4, good.indices.data(), {}},
      {4, 4, good.indices.data(), too_many},
      view_of(past_the_palette),
  };
  for (const IndexedPicture &picture : pictures) {
    // A refusal shows as an overflow, so there must be ample room for the overflow to mean a
    // refusal: even 257 entries take only 771 bytes of palette.
    StoredOutput output(4096);
    EXPECT_TRUE(write_indexed_png(picture, output));
    EXPECT_TRUE(output.overflowed());
  }
}

// Pictures of each bit depth written as files.
class WrittenFiles : public snes_color::testing::WrittenPngs {
public:
  WrittenFiles() : snes_color::testing::WrittenPngs("image_png_writer_test.") {
    for (const DepthRow &row : depth_rows) {
      // Only the 8-bit pictures are scattered; the smaller depths get runs. A width of 29 leaves
      // spare bits in the last byte of a row at each depth below 8.
      const TestPicture picture = picture_of(29, 13, row.entries, row.entries > 16);
      // The name is made from the number of entries, so the rows of the table must keep distinct
      // counts or two pictures would share a file name.
      add("written" + std::to_string(row.entries) + ".png", written(picture),
          {.width = picture.width,
           .height = picture.height,
           .depth = row.depth,
           .palette = rgb_bytes(picture.palette),
           .indices = {picture.indices.begin(), picture.indices.end()}});
    }
  }
};

TEST(png_picture_write, pillow_reads_the_same_indices_and_palette) {
  // Each of these three tests builds its own set of pictures, a temporary that lives until the
  // call has returned.
  snes_color::testing::expect_pillow_reads(WrittenFiles());
}

TEST(png_picture_write, imagemagick_reads_a_palette_picture_of_the_depth) {
  snes_color::testing::expect_identify_reads(WrittenFiles());
}

TEST(png_picture_write, pngcheck_finds_no_fault) {
  snes_color::testing::expect_pngcheck_passes(WrittenFiles());
}

} // namespace
