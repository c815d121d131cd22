// The RGBA PNG writer: its chunks, its pictures read back by the picture reader, by Pillow and
// pngcheck, and the bound of its size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_bytes.hpp"
#include "support/png_file.hpp"
#include "support/png_readers.hpp"
#include "support/scratch.hpp"
#include "support/shell.hpp"
#include "support/stored_output.hpp"

namespace {

using snes_color::image::Rgba;
using snes_color::image::rgba_png_bound;
using snes_color::image::RgbaPicture;
using snes_color::image::write_rgba_png;
using snes_color::image_testing::header_data;
using snes_color::image_testing::read_picture;
using snes_color::image_testing::rgba_of;
using snes_color::testing::Chunk;
using snes_color::testing::chunks_of;
using snes_color::testing::StoredOutput;

// Pixels go row by row, width times height of them, and this struct owns them.
struct TestPicture {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<Rgba> pixels;
};

// The view borrows the pixel storage, so the picture must outlive it and its vector must not grow
// meanwhile.
RgbaPicture view_of(const TestPicture &picture) {
  return {picture.width, picture.height, picture.pixels.data()};
}

// Colours that deflate can hardly shorten, every alpha among them.
TestPicture picture_of(std::uint32_t width, std::uint32_t height) {
  TestPicture picture{width, height, {}};
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::uint32_t state = 2027;
  for (std::size_t at = 0; at != std::size_t{width} * height; ++at) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, which this generator relies on.
    state = state * 1664525u + 1013904223u;
    // Colours take the upper 24 bits, as the low byte of such a generator repeats after 256 steps.
    // Alpha is the index modulo 256: a 7x3 picture has only 0 to 20, while 256x224 runs through 0
    // to 255 in each row.
    picture.pixels.push_back(
        {static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
         static_cast<std::uint8_t>(state >> 8), static_cast<std::uint8_t>(at)});
  }
  return picture;
}

std::string bytes_of(const TestPicture &picture) {
  std::string bytes;
  for (const Rgba pixel : picture.pixels) {
    // Appending a list of four chars keeps zero bytes, which a C string would end at.
    bytes += {static_cast<char>(pixel.red), static_cast<char>(pixel.green),
              static_cast<char>(pixel.blue), static_cast<char>(pixel.alpha)};
  }
  return bytes;
}

std::string written(const TestPicture &picture) {
  // The room is exactly the bound, so a bound that is too small shows up here as an overflow.
  StoredOutput output(rgba_png_bound(picture.width, picture.height));
  EXPECT_TRUE(write_rgba_png(view_of(picture), output));
  EXPECT_FALSE(output.overflowed());
  // The bytes are copied out because the view would not outlive the local output.
  return std::string(output.view());
}

struct Size {
  std::uint32_t width, height;
};

TEST(png_rgba_write, writes_the_three_chunks_and_reads_back_as_the_same_pixels) {
  // Rows longer than a piece of the writer's rows, and a piece that ends inside a row.
  for (const Size size : {Size{1, 1}, Size{7, 3}, Size{256, 224}, Size{4099, 5}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const TestPicture picture = picture_of(size.width, size.height);
    const std::string file = written(picture);
    const std::vector<Chunk> chunks = chunks_of(file);
    // The loop below needs this: with a single chunk, its index would start past the stop
    // condition and run off the vector.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    // Bit depth 8 and colour type 6, which is RGBA.
    EXPECT_EQ(chunks.front().data, header_data(size.width, size.height, 8, 6));
    for (std::size_t at = 1; at + 1 != chunks.size(); ++at) {
      EXPECT_EQ(chunks[at].type, "IDAT");
    }
    EXPECT_EQ(chunks.back().type, "IEND");
    const auto read = read_picture(file);
    ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
    EXPECT_FALSE(read.picture.indexed);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, 81980 bytes each at
    // 4099x5.
    EXPECT_TRUE(rgba_of(read.picture) == bytes_of(picture));
  }
}

TEST(png_rgba_write, fits_the_bound_or_overflows) {
  for (const Size size : {Size{1, 1}, Size{8, 8}, Size{257, 3}, Size{512, 512}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const TestPicture picture = picture_of(size.width, size.height);
    const std::string file = written(picture);
    EXPECT_LE(file.size(), rgba_png_bound(size.width, size.height));
    StoredOutput short_by_one(file.size() - 1);
    // Running out of room still returns true; only the output's overflow flag tells.
    ASSERT_TRUE(write_rgba_png(view_of(picture), short_by_one));
    EXPECT_TRUE(short_by_one.overflowed());
  }
  // Four bytes for each of about 2^64 pixels exceeds a 64-bit size, so the bound must saturate
  // instead of wrapping to a small number.
  EXPECT_EQ(rgba_png_bound(0xFFFFFFFFu, 0xFFFFFFFFu), SIZE_MAX);
}

TEST(png_rgba_write, refuses_a_picture_of_no_pixels) {
  const TestPicture good = picture_of(4, 4);
  for (const RgbaPicture &picture :
       {RgbaPicture{0, 4, good.pixels.data()}, RgbaPicture{4, 0, good.pixels.data()},
        RgbaPicture{4, 4, nullptr}}) {
    // Ample room for the 64 pixel bytes of a 4x4 picture, so an overflow here means refusal, not
    // lack of space.
    StoredOutput output(4096);
    EXPECT_TRUE(write_rgba_png(picture, output));
    EXPECT_TRUE(output.overflowed());
  }
}

TEST(png_rgba_write, pillow_reads_the_same_pixels_and_pngcheck_finds_no_fault) {
  snes_color::testing::Scratch directory("image_png_rgba_writer_test.");
  ASSERT_FALSE(directory.path().empty());
  const TestPicture picture = picture_of(37, 11);
  directory.write("written.png", written(picture));
  const std::string path = (directory.path() / "written.png").string();
  if (const auto &python = snes_color::testing::python_with_pillow()) {
    // The script sits in single quotes for the shell, so it can hold double quotes only. Hex keeps
    // the pixel bytes intact in the captured text.
    const auto result = snes_color::testing::run(
        *python +
        " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "im.load(); print(im.mode, im.size[0], im.size[1], im.tobytes().hex())' '" +
        path + "'");
    ASSERT_EQ(result.status, 0) << result.output;
    // The pixels make 37 * 11 * 4 = 1628 bytes, hence 3256 hex digits, and print adds the newline.
    EXPECT_EQ(result.output, "RGBA 37 11 " + snes_color::testing::hex_of(bytes_of(picture)) + "\n");
  }
  if (snes_color::testing::tool_found("pngcheck")) {
    const auto result = snes_color::testing::run("pngcheck -v '" + path + "'");
    EXPECT_EQ(result.status, 0) << result.output;
  }
}

} // namespace
