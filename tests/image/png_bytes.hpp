// PNG files made on memory for the tests of the picture reader and writer: chunks with their
// CRCs, image data made from samples (packed, filtered and interlaced as PNG lays them out,
// written here from the format's own description), and the reading of a file into a picture,
// whole or through a pipe a few bytes at a time.
#ifndef SNES_COLOR_TESTS_IMAGE_PNG_BYTES_HPP
#define SNES_COLOR_TESTS_IMAGE_PNG_BYTES_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "png_picture.hpp"
#include "support/bytes.hpp"
#include "support/png_file.hpp"

namespace snes_color::image_testing {

using testing::be32;
using testing::ChunkedSource;
using testing::refill_from;

using testing::chunk;
using testing::chunk_with_crc;
using testing::crc_of;
using testing::png_signature;

inline std::string header_data(std::uint32_t width, std::uint32_t height, unsigned depth,
                               unsigned colour_type, bool interlaced = false) {
  return be32(width) + be32(height) +
         std::string{static_cast<char>(depth), static_cast<char>(colour_type), '\0', '\0',
                     static_cast<char>(interlaced ? 1 : 0)};
}

inline std::string png_of(const std::vector<std::string> &chunks) {
  std::string file = png_signature;
  for (const std::string &part : chunks) {
    file += part;
  }
  return file;
}

// The bytes as one zlib stream, at the level given (0: stored blocks, which inflate takes a
// byte for a byte, so that the place of a fault in the data is known to the byte).
inline std::string zlib_of(std::string_view bytes, int level = 6) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string stream(size, '\0');
  const int status = compress2(static_cast<Bytef *>(static_cast<void *>(stream.data())), &size,
                               static_cast<const Bytef *>(static_cast<const void *>(bytes.data())),
                               static_cast<uLong>(bytes.size()), level);
  EXPECT_EQ(status, Z_OK);
  stream.resize(size);
  return stream;
}

inline unsigned channels_of(unsigned colour_type) {
  switch (colour_type) {
  case 2:
    return 3;
  case 4:
    return 2;
  case 6:
    return 4;
  default:
    return 1;
  }
}

// An image as PNG's samples: `channels_of(colour_type)` a pixel, row-major, each below
// 2^depth.
struct Samples {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned depth = 8;
  unsigned colour_type = 2;
  std::vector<unsigned> values;
};

// Adam7's seven passes, as PNG defines them: first column and row, and steps.
struct TestPass {
  std::uint32_t x, y, dx, dy;
};
inline const std::vector<TestPass> adam7{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

inline unsigned paeth(unsigned a, unsigned b, unsigned c) {
  const int p = static_cast<int>(a + b) - static_cast<int>(c);
  const int pa = std::abs(p - static_cast<int>(a));
  const int pb = std::abs(p - static_cast<int>(b));
  const int pc = std::abs(p - static_cast<int>(c));
  if (pa <= pb && pa <= pc) {
    return a;
  }
  return pb <= pc ? b : c;
}

// How a row is filtered: filter `type`, with `bpp` bytes a whole pixel (at least 1).
struct Filtering {
  unsigned type = 0;
  std::size_t bpp = 1;
};

// A row of bytes filtered against the row above (both unfiltered): the filter type byte, then
// the differences from the predictions.
inline std::string filtered(const std::array<std::string, 2> &row_and_above, Filtering how) {
  const std::string &row = row_and_above[0];
  const std::string &above = row_and_above[1];
  const std::size_t bpp = how.bpp;
  const unsigned type = how.type;
  std::string out(1, static_cast<char>(type));
  for (std::size_t i = 0; i != row.size(); ++i) {
    const unsigned x = static_cast<unsigned char>(row[i]);
    const unsigned a = i >= bpp ? static_cast<unsigned char>(row[i - bpp]) : 0u;
    const unsigned b = static_cast<unsigned char>(above[i]);
    const unsigned c = i >= bpp ? static_cast<unsigned char>(above[i - bpp]) : 0u;
    unsigned prediction = 0;
    switch (type) {
    case 1:
      prediction = a;
      break;
    case 2:
      prediction = b;
      break;
    case 3:
      prediction = (a + b) / 2;
      break;
    case 4:
      prediction = paeth(a, b, c);
      break;
    default:
      break;
    }
    out += static_cast<char>((x - prediction) & 0xFFu);
  }
  return out;
}

struct Sample {
  unsigned value = 0;
  unsigned depth = 8;
};

// A sample into the row at bit `bit`, its high bits first.
inline void put_sample(std::string &row, std::size_t bit, Sample sample) {
  const unsigned value = sample.value;
  const unsigned depth = sample.depth;
  if (depth == 16) {
    row.at(bit / 8) = static_cast<char>(value >> 8);
    row.at(bit / 8 + 1) = static_cast<char>(value & 0xFFu);
    return;
  }
  const auto shift = static_cast<unsigned>(8 - depth - bit % 8);
  const auto byte = static_cast<unsigned char>(row.at(bit / 8));
  row.at(bit / 8) = static_cast<char>(byte | (value << shift));
}

// The image data before compression: each pass's rows (one pass when not interlaced), each
// row packed at the depth and filtered, row r with filter type filter_of(r) of its pass.
template <class FilterOf>
std::string scanlines(const Samples &image, bool interlaced, FilterOf filter_of) {
  const unsigned channels = channels_of(image.colour_type);
  const unsigned bits = channels * image.depth;
  const std::size_t bpp = bits < 8 ? 1 : bits / 8;
  const std::vector<unsigned> &values = image.values;
  const std::vector<TestPass> passes = interlaced ? adam7 : std::vector<TestPass>{{0, 0, 1, 1}};
  std::string data;
  for (const TestPass &pass : passes) {
    std::vector<std::uint32_t> columns;
    for (std::uint32_t x = pass.x; x < image.width; x += pass.dx) {
      columns.push_back(x);
    }
    if (columns.empty()) {
      continue;
    }
    const std::size_t row_bytes = (columns.size() * bits + 7) / 8;
    std::string above(row_bytes, '\0');
    unsigned pass_row = 0;
    for (std::uint32_t y = pass.y; y < image.height; y += pass.dy, ++pass_row) {
      std::string row(row_bytes, '\0');
      std::size_t bit = 0;
      for (const std::uint32_t x : columns) {
        for (unsigned k = 0; k != channels; ++k) {
          put_sample(row, bit,
                     {values.at((std::size_t{y} * image.width + x) * channels + k), image.depth});
          bit += image.depth;
        }
      }
      data += filtered({row, above}, {filter_of(pass_row), bpp});
      above = row;
    }
  }
  return data;
}

inline std::string scanlines(const Samples &image, bool interlaced = false) {
  return scanlines(image, interlaced, [](unsigned) { return 0u; });
}

struct PictureRead {
  image::Picture picture;
  std::optional<io::Failure> failure;
};

inline const image::PictureLimits any_size{0x7FFFFFFFu, 1};

inline PictureRead read_picture(std::string_view bytes,
                                const image::PictureLimits &limits = any_size) {
  PictureRead result;
  io::Input input(bytes);
  result.failure = image::read_png_picture(input, result.picture, limits);
  return result;
}

// The same read through a pipe that hands out `piece` bytes at a time.
inline PictureRead read_picture_in_pieces(std::string_view bytes, std::size_t piece,
                                          const image::PictureLimits &limits = any_size) {
  PictureRead result;
  ChunkedSource source{bytes, piece};
  std::vector<char> buffer(std::size_t{1} << 16);
  io::Input input(refill_from, &source, buffer.data(), buffer.size());
  result.failure = image::read_png_picture(input, result.picture, limits);
  return result;
}

// A picture's colours, R G B A a pixel, row-major, as Pillow's RGBA bytes lay them out.
inline std::string rgba_of(const image::Picture &picture) {
  std::string bytes;
  bytes.reserve(std::size_t{picture.width} * picture.height * 4);
  for (std::uint32_t y = 0; y != picture.height; ++y) {
    for (std::uint32_t x = 0; x != picture.width; ++x) {
      const image::Rgba colour = image::colour_at(picture, x, y);
      bytes += {static_cast<char>(colour.red), static_cast<char>(colour.green),
                static_cast<char>(colour.blue), static_cast<char>(colour.alpha)};
    }
  }
  return bytes;
}

inline std::string indices_of(const image::Picture &picture) {
  return {picture.indices.data(), picture.indices.data() + picture.indices.size()};
}

} // namespace snes_color::image_testing

#endif // SNES_COLOR_TESTS_IMAGE_PNG_BYTES_HPP
