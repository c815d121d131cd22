// The picture reader on PNG files made here from samples: every colour type at every bit
// depth, interlaced and not, every filter, tRNS of each kind; and every fault the image data
// or the picture's size can have, each with its message at the place where it shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "png_bytes.hpp"
#include "png_filters.hpp"

namespace {

using snes_color::image::colour_at;
using snes_color::image::Picture;
using snes_color::image::PictureLimits;
using snes_color::image_testing::channels_of;
using snes_color::image_testing::chunk;
using snes_color::image_testing::crc_of;
using snes_color::image_testing::header_data;
using snes_color::image_testing::indices_of;
using snes_color::image_testing::PictureRead;
using snes_color::image_testing::png_of;
using snes_color::image_testing::read_picture;
using snes_color::image_testing::read_picture_in_pieces;
using snes_color::image_testing::rgba_of;
using snes_color::image_testing::Samples;
using snes_color::image_testing::scanlines;
using snes_color::image_testing::zlib_of;
using snes_color::io::Place;
using snes_color::testing::be16;

// Ties go to the left neighbour, then to the one above.
static_assert(snes_color::image::paeth_predictor(10, 10, 10) == 10);
// The estimate is 5 + 9 - 7 = 7, at distances 2, 2 and 0 from left, above and above-left, so the
// above-left byte wins although the other two tie.
static_assert(snes_color::image::paeth_predictor(5, 9, 7) == 7);
static_assert(snes_color::image::paeth_predictor(9, 5, 7) == 7);
// The estimate 3 + 4 - 3 = 4 is exactly the byte above. The next case swaps the two, and the left
// byte wins.
static_assert(snes_color::image::paeth_predictor(3, 4, 3) == 4);
static_assert(snes_color::image::paeth_predictor(4, 3, 3) == 4);
// The estimate is 0, which is the left byte itself, while the other two lie 255 away, the greatest
// distance bytes can have.
static_assert(snes_color::image::paeth_predictor(0, 255, 255) == 0);

// Samples that differ from pixel to pixel and use the whole range of the depth.
// The image of that shape (its values ignored), every sample below `below` when given.
Samples some_samples(Samples image, unsigned below = 0) {
  image.values.clear();
  // A `below` of 0 stands for the full range of the depth: 2 for 1 bit, 65,536 for 16 bits.
  const unsigned limit = below != 0 ? below : 1u << image.depth;
  // The seed comes from the shape alone, so the same shape gives the same samples on every run and
  // a failure can be repeated.
  std::uint32_t state =
      image.width * 7919u + image.height * 104729u + image.depth * 31u + image.colour_type;
  const std::size_t count =
      std::size_t{image.width} * image.height * channels_of(image.colour_type);
  for (std::size_t i = 0; i != count; ++i) {
    state = state * 1664525u + 1013904223u;
    // The low 8 bits of the state are dropped because they repeat after short periods in such a
    // generator. The lowest one merely alternates, which at depth 1 would give a plain stripe. The
    // 24 bits left still cover a 16-bit sample.
    image.values.push_back((state >> 8) % limit);
  }
  return image;
}

// A palette of `count` RGB entries, three bytes each; entry 1 is 42, 254, 11. Green falls by one
// with each entry, so up to 256 entries all differ and a wrong index shows as a wrong colour. A
// count of 0 gives an empty string.
std::string rgb_bytes_of(unsigned count) {
  std::string bytes;
  for (unsigned i = 0; i != count; ++i) {
    bytes +=
        {static_cast<char>(i * 37u + 5u), static_cast<char>(255u - i), static_cast<char>(i * 11u)};
  }
  return bytes;
}

// A sample of the depth as the picture's component: the high byte of 16 bits, a smaller one
// scaled so that its greatest value is 255.
unsigned component_of(unsigned value, unsigned depth) {
  // 0x1234 becomes 0x12: the low byte is cut off, not rounded in.
  if (depth == 16) {
    return value >> 8;
  }
  // The division leaves no remainder, since 255 is a multiple of 1, 3, 15 and 255. At depth 2 a
  // sample of 2 becomes 2 * 255 / 3 = 170.
  return value * 255u / ((1u << depth) - 1u);
}

// What the picture of the samples looks like, R G B A a pixel.
std::string expected_rgba(const Samples &image, const std::string &plte) {
  std::string bytes;
  const unsigned channels = channels_of(image.colour_type);
  for (std::size_t pixel = 0; pixel != std::size_t{image.width} * image.height; ++pixel) {
    // The samples of one pixel lie side by side, so `v[0]` to `v[channels - 1]` are its
    // components. `values` must hold all width * height * channels samples, as nothing here checks
    // the range.
    const unsigned *v = image.values.data() + pixel * channels;
    unsigned r = 0;
    unsigned g = 0;
    unsigned b = 0;
    // Opaque unless colour type 4 or 6 brings its own alpha. A tRNS chunk is not modelled, so this
    // result can only be compared with pictures read from files without one.
    unsigned a = 255;
    switch (image.colour_type) {
    case 0:
      r = g = b = component_of(v[0], image.depth);
      break;
    case 2:
      r = component_of(v[0], image.depth);
      g = component_of(v[1], image.depth);
      b = component_of(v[2], image.depth);
      break;
    case 3:
      // Each index takes three bytes of `plte`, so index 2 reads bytes 6 to 8. The index must be
      // below the number of entries. The cast keeps bytes from 0x80 up from turning negative where
      // char is signed.
      r = static_cast<unsigned char>(plte[std::size_t{v[0]} * 3]);
      g = static_cast<unsigned char>(plte[std::size_t{v[0]} * 3 + 1]);
      b = static_cast<unsigned char>(plte[std::size_t{v[0]} * 3 + 2]);
      break;
    case 4:
      r = g = b = component_of(v[0], image.depth);
      a = component_of(v[1], image.depth);
      break;
    // Colour type 6, the only one in `every_kind` that is left.
    default:
      r = component_of(v[0], image.depth);
      g = component_of(v[1], image.depth);
      b = component_of(v[2], image.depth);
      a = component_of(v[3], image.depth);
      break;
    }
    bytes +=
        {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), static_cast<char>(a)};
  }
  return bytes;
}

struct Kind {
  unsigned colour_type;
  unsigned depth;
};

// The fifteen pairs of colour type and bit depth that PNG allows. Only greyscale and indexed
// pictures go below 8 bits, and indexed ones stop at 8.
const std::vector<Kind> every_kind{{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                   {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

struct Size {
  std::uint32_t width, height;
};

// The samples of that kind and size written with every filter (row r of a pass with filter
// 3r + 1 mod 5), in two IDATs split inside a row, and read back.
void expect_decoded(Kind kind, Size size, bool interlaced) {
  SCOPED_TRACE(testing::Message() << "colour type " << kind.colour_type << ", depth " << kind.depth
                                  << ", " << size.width << "x" << size.height
                                  << (interlaced ? ", interlaced" : ""));
  // An indexed picture with a PLTE of fewer entries than its depth reaches.
  const unsigned entries =
      kind.colour_type == 3 ? (1u << kind.depth) - (kind.depth > 1 ? 1u : 0u) : 0u;
  // For an indexed kind the samples stay below `entries`, so each index has a colour: depth 2 gets
  // 3 entries, depth 8 gets 255, and depth 1 keeps both of its 2. For other kinds `entries` is 0,
  // which gives `some_samples` the whole range of the depth.
  const Samples image =
      some_samples({size.width, size.height, kind.depth, kind.colour_type, {}}, entries);
  const std::string plte = rgb_bytes_of(entries);
  // Rows 0 to 4 of a pass get filters 1, 4, 2, 0 and 3, and then the cycle repeats, so a pass of
  // five rows or more has every filter in it.
  const std::string data =
      zlib_of(scanlines(image, interlaced, [](unsigned row) { return (row * 3u + 1u) % 5u; }));
  std::vector<std::string> chunks{chunk(
      "IHDR", header_data(size.width, size.height, kind.depth, kind.colour_type, interlaced))};
  if (entries != 0) {
    chunks.push_back(chunk("PLTE", plte));
  }
  // The two IDATs carry one zlib stream between them. The cut falls wherever a third of the
  // compressed bytes ends, so the reader has to carry its inflating and its half-filled row over
  // from one chunk to the next.
  chunks.push_back(chunk("IDAT", data.substr(0, data.size() / 3)));
  chunks.push_back(chunk("IDAT", data.substr(data.size() / 3)));
  chunks.push_back(chunk("IEND", ""));
  // The default limits, `any_size`, let through sizes such as 3x5 that are no multiples of 8.
  const PictureRead read = read_picture(png_of(chunks));
  // The assertion leaves only this function, so the caller's loops go on to the next kind and
  // size.
  ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
  EXPECT_EQ(read.picture.width, size.width);
  EXPECT_EQ(read.picture.height, size.height);
  EXPECT_EQ(read.picture.indexed, kind.colour_type == 3);
  // Comparing inside EXPECT_TRUE keeps the binary bytes of both pictures out of the failure
  // message.
  EXPECT_TRUE(rgba_of(read.picture) == expected_rgba(image, plte));
  if (kind.colour_type == 3) {
    EXPECT_EQ(read.picture.palette_size, entries);
    // The picture keeps one whole byte for each index whatever the file's depth, so the samples
    // are compared as bytes, not in their packed form.
    std::string indices;
    for (const unsigned value : image.values) {
      indices += static_cast<char>(value);
    }
    EXPECT_TRUE(indices_of(read.picture) == indices);
  }
}

// The sizes are chosen for their edges. Interlaced, 1x1 leaves six of the seven passes empty, and
// 3x5 has no column for pass 2. At depth 1, a row of 33 pixels needs a fifth byte for its last
// bit.
TEST(png_picture_read, decodes_every_colour_type_depth_filter_and_interlacing) {
  for (const Kind kind : every_kind) {
    for (const Size size : {Size{1, 1}, Size{3, 5}, Size{11, 7}, Size{33, 17}}) {
      for (const bool interlaced : {false, true}) {
        expect_decoded(kind, size, interlaced);
      }
    }
  }
}

TEST(unfilter_paeth, predicts_as_paeth_predictor_for_every_neighbourhood) {
  // The row's second byte, filtered as 0, comes out as its predictor; the first byte is set so
  // that it unfilters to `left`.
  unsigned wrong = 0;
  // All 256 * 256 * 256 neighbourhoods are tried, some 16.8 million, which is why the loop
  // compares with a plain `if` and calls on the test framework only for a mismatch.
  for (unsigned left = 0; left != 256; ++left) {
    for (unsigned above = 0; above != 256; ++above) {
      for (unsigned above_left = 0; above_left != 256; ++above_left) {
        // The first byte has no left neighbours, so its predictor is the byte above it,
        // `above_left`, and the sum wraps at 256. For a left of 3 and an above-left of 5 the
        // filtered byte is 254, and 254 + 5 = 259 comes out as 3.
        std::array<std::uint8_t, 2> row = {static_cast<std::uint8_t>(left - above_left), 0};
        const std::array<std::uint8_t, 2> row_above = {static_cast<std::uint8_t>(above_left),
                                                       static_cast<std::uint8_t>(above)};
        snes_color::image::unfilter_paeth(row, row_above.data(), 1);
        // The fast row function is held to `paeth_predictor`, which the static assertions near the
        // top pin down by worked cases.
        const auto expected = snes_color::image::paeth_predictor(
            static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(above),
            static_cast<std::uint8_t>(above_left));
        if (row[0] != left || row[1] != expected) {
          ADD_FAILURE_AT(__FILE__, __LINE__) << left << " " << above << " " << above_left;
          ++wrong;
          // The tenth mismatch ends the test, so a broken predictor does not print millions of
          // lines.
          ASSERT_LT(wrong, 10u);
        }
      }
    }
  }
}

TEST(png_picture_read, unfilters_each_filter_against_the_row_above) {
  // Every filter on every row, RGB and greyscale: a pixel of several bytes, and of less than
  // one.
  for (const Kind kind : {Kind{2, 8}, Kind{0, 2}, Kind{6, 16}}) {
    for (unsigned filter = 0; filter != 5; ++filter) {
      SCOPED_TRACE(testing::Message()
                   << "colour type " << kind.colour_type << ", filter " << filter);
      // Four rows give three with a real row above them; the first is filtered against zeros. At
      // depth 2, nine pixels take 18 bits, so a row ends in a partly filled third byte.
      const Samples image = some_samples({9, 4, kind.depth, kind.colour_type, {}});
      const std::string file = png_of(
          {chunk("IHDR", header_data(9, 4, kind.depth, kind.colour_type)),
           chunk("IDAT", zlib_of(scanlines(image, false, [filter](unsigned) { return filter; }))),
           chunk("IEND", "")});
      const PictureRead read = read_picture(file);
      ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
      // None of these kinds is indexed, so `expected_rgba` never looks into the empty palette.
      EXPECT_TRUE(rgba_of(read.picture) == expected_rgba(image, ""));
    }
  }
}

// A file that is not interlaced, with filter 0 on every row and one IDAT. The chunks of
// `before_data` go between IHDR and IDAT in the order given, so a caller that passes both PLTE and
// tRNS must put PLTE first.
std::string picture_file(const Samples &image, const std::vector<std::string> &before_data) {
  std::vector<std::string> chunks{
      chunk("IHDR", header_data(image.width, image.height, image.depth, image.colour_type))};
  chunks.insert(chunks.end(), before_data.begin(), before_data.end());
  chunks.push_back(chunk("IDAT", zlib_of(scanlines(image))));
  chunks.push_back(chunk("IEND", ""));
  return png_of(chunks);
}

// `values` needs width * height * channels entries, since `scanlines` reads them with `at`, which
// throws past the end.
Samples samples_of(std::uint32_t width, std::uint32_t height, unsigned depth, unsigned colour_type,
                   std::vector<unsigned> values) {
  return Samples{width, height, depth, colour_type, std::move(values)};
}

// One character a pixel: `0` for fully transparent, `F` for opaque and `?` for anything between,
// which a single transparent colour can never give.
std::string alphas_of(const Picture &picture) {
  std::string alphas;
  const std::string rgba = rgba_of(picture);
  for (std::size_t at = 3; at < rgba.size(); at += 4) {
    alphas += rgba[at] == '\0' ? '0' : rgba[at] == '\xFF' ? 'F' : '?';
  }
  return alphas;
}

TEST(png_picture_read, takes_transparency_from_trns_at_the_files_own_depth) {
  struct Row {
    const char *what;
    Samples image;
    std::string trns;
    std::string alphas;
  };
  // A tRNS key takes two bytes a channel at every depth. 0x12FF and 0x1234 both end up as 0x12 in
  // the picture, so the key has to be compared before samples are cut to 8 bits. The key 0x012C is
  // 300, whose low byte is 44, and a sample of 44 must still stay opaque. In the RGB rows the
  // pixels that stay opaque include ones that differ from the key in blue alone.
  const std::vector<Row> rows{
      {"greyscale 16: the whole sample matches, not its high byte alone",
       samples_of(3, 1, 16, 0, {0x1234, 0x12FF, 0x1234}), be16(0x1234), "0F0"},
      {"greyscale 2", samples_of(4, 1, 2, 0, {0, 1, 2, 3}), be16(2), "FF0F"},
      {"greyscale 8, a key past the depth", samples_of(2, 1, 8, 0, {44, 255}), be16(0x012C), "FF"},
      {"RGB 8", samples_of(3, 1, 8, 2, {1, 2, 3, 1, 2, 4, 1, 2, 3}), be16(1) + be16(2) + be16(3),
       "0F0"},
      {"RGB 16", samples_of(2, 1, 16, 2, {0x0102, 0x0304, 0x0506, 0x0102, 0x0304, 0x05FF}),
       be16(0x0102) + be16(0x0304) + be16(0x0506), "0F"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const PictureRead read = read_picture(picture_file(row.image, {chunk("tRNS", row.trns)}));
    ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
    EXPECT_EQ(alphas_of(read.picture), row.alphas);
    // Transparency changes the alpha only: the first pixel keeps the red, green and blue it has
    // when the same file is read without tRNS.
    EXPECT_EQ(rgba_of(read.picture).substr(0, 3),
              rgba_of(read_picture(picture_file(row.image, {})).picture).substr(0, 3));
  }
  // Indexed: an alpha for each of the first entries, the rest opaque.
  const Samples image{4, 1, 2, 3, {0, 1, 2, 3}};
  // The explicit length 2 is needed because the first alpha is a NUL byte, at which a plain C
  // string would end.
  const PictureRead read = read_picture(picture_file(
      image, {chunk("PLTE", rgb_bytes_of(4)), chunk("tRNS", std::string("\x00\x80", 2))}));
  ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
  EXPECT_EQ(read.picture.palette[0].alpha, 0);
  EXPECT_EQ(read.picture.palette[1].alpha, 0x80);
  EXPECT_EQ(read.picture.palette[2].alpha, 255);
  EXPECT_EQ(read.picture.palette[3].alpha, 255);
  // Pixel 1 has index 1, so this checks that the palette's alpha also reaches the colour of a
  // pixel.
  EXPECT_EQ(colour_at(read.picture, 1, 0).alpha, 0x80);
}

// In an RGB file PLTE is only a hint for displays with few colours, so the picture must come out
// unindexed and with the colours of its own samples.
TEST(png_picture_read, ignores_the_suggested_palette_of_an_rgb_picture) {
  const Samples image = some_samples({5, 3, 8, 2, {}});
  const PictureRead read = read_picture(picture_file(image, {chunk("PLTE", rgb_bytes_of(7))}));
  ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
  EXPECT_FALSE(read.picture.indexed);
  EXPECT_TRUE(rgba_of(read.picture) == expected_rgba(image, ""));
}

// Always eight digits, with leading zeros, as the reader's CRC messages have them; 0x1F gives
// 0000001F. The ninth char of the buffer holds the terminating NUL.
std::string hex8(std::uint32_t value) {
  char text[9] = {};
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// One faulty file and the failure expected from it. The meaning of `at` depends on `place`: an
// offset from the start of the file for a byte, the column for a pixel, and 0 for the file as a
// whole.
struct FaultRow {
  const char *what;
  std::string file;
  Place place;
  std::uint64_t at;
  std::string message;
  // The row of a faulty pixel; it stays 0 for the other places.
  std::uint32_t y = 0;
};

// An 8x8 RGB picture's rows, 25 bytes each, their filter types 0.
constexpr std::size_t row_bytes = 25;
constexpr std::size_t all_rows = 8 * row_bytes;
// Where an IDAT's data begins in a file of IHDR and that IDAT: signature, IHDR, the IDAT's
// length and type. A stored zlib stream's data follows its 2-byte header and a 5-byte block
// header.
constexpr std::uint64_t image_data_at = 8 + 25 + 8;
// 41 + 7 = 48. This holds only for streams made at level 0, where each inflated byte is one byte
// of the file.
constexpr std::uint64_t stored_rows_at = image_data_at + 2 + 5;

std::string rgb_rows(std::size_t count = all_rows) {
  std::string rows;
  for (std::size_t at = 0; at != count; ++at) {
    // Every 25th byte is a filter type of 0. The others run through at * 7 mod 251, so the byte at
    // 26 is 182, and each fits in a byte.
    rows += static_cast<char>(at % row_bytes == 0 ? 0 : at * 7 % 251);
  }
  return rows;
}

// An 8x8 RGB file around a stream that may be broken on purpose. The stream is always the first
// IDAT, so its data begins at `image_data_at`; the chunks of `more` follow it, before IEND.
std::string rgb_file(const std::string &zlib_stream, const std::vector<std::string> &more = {}) {
  std::vector<std::string> chunks{chunk("IHDR", header_data(8, 8, 8, 2)),
                                  chunk("IDAT", zlib_stream)};
  chunks.insert(chunks.end(), more.begin(), more.end());
  chunks.push_back(chunk("IEND", ""));
  return png_of(chunks);
}

// The start of a zlib stream that inflates to `mebibytes` MiB of zeros and more, from about a
// kilobyte a mebibyte: one deflate block of a mebibyte of zeros, flushed to a byte boundary so
// that copies of it follow each other.
std::string bomb(std::size_t mebibytes) {
  std::string zeros(std::size_t{1} << 20, '\0');
  std::string block(std::size_t{1} << 16, '\0');
  z_stream stream{};
  // Negative window bits make zlib write raw deflate data with no header or checksum. The header
  // is put in front once, below, since it may not be repeated between the copies.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  stream.next_in = static_cast<Bytef *>(static_cast<void *>(zeros.data()));
  stream.avail_in = static_cast<uInt>(zeros.size());
  stream.next_out = static_cast<Bytef *>(static_cast<void *>(block.data()));
  stream.avail_out = static_cast<uInt>(block.size());
  // The sync flush ends on a whole byte without marking the block as the last one. As the
  // compressor starts with no history, the block refers to nothing before itself, so a copy of it
  // can follow any other.
  EXPECT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
  // All the zeros must have gone in, or each copy would inflate to less than a mebibyte.
  EXPECT_EQ(stream.avail_in, 0u);
  block.resize(block.size() - stream.avail_out);
  deflateEnd(&stream);
  // The stream gets no final block and no checksum, so it never ends properly. A reader has to
  // stop on its own count of bytes.
  std::string whole("\x78\xDA", 2);
  for (std::size_t at = 0; at != mebibytes; ++at) {
    whole += block;
  }
  return whole;
}

// The strings built first are shared by several rows, and the expected offsets are computed from
// their sizes, because the length of a compressed stream depends on zlib.
std::vector<FaultRow> fault_rows() {
  const std::string rows = rgb_rows();
  const std::string stream = zlib_of(rows);
  const std::string whole = rgb_file(stream);
  std::string bad_filter = rows;
  // Byte 50 is the filter type of row 2. The fault is expected 75 stored bytes in, at the end of
  // that row, because a row is checked once it has been inflated whole.
  bad_filter[2 * row_bytes] = '\x05';
  // The first pass of an interlaced 8x4 RGB picture has one pixel a row: 1 + 3 bytes.
  const std::string interlaced_header = chunk("IHDR", header_data(8, 8, 8, 2, true));
  const std::string indexed_header = chunk("IHDR", header_data(8, 8, 4, 3));
  // Row 1 of an 8x2 picture at 4 bits holds index 6 at x = 3, past a PLTE of 5.
  const std::string indexed_rows = std::string("\x00\x01\x23\x40\x00", 5) +
                                   std::string("\x00\x01\x26\x40\x00", 5) + std::string(30, '\0');
  // One bit of the data is flipped while the chunk keeps the CRC of the intact bytes. The CRC
  // computed from the damaged data is therefore the one expected, and the stored one is the one
  // found.
  const std::string damaged = [&] {
    std::string file = whole;
    file[image_data_at + 10] = static_cast<char>(file[image_data_at + 10] ^ 0x40);
    return file;
  }();
  // The fault is expected 6 bytes in, after the 2-byte zlib header and the 4-byte identifier of
  // the dictionary.
  const std::string fdict("\x78\xBB\x00\x00\x00\x01\x03\x00", 8);
  // Offset 33 is where the chunk after IHDR begins: 8 bytes of signature and 25 of IHDR. A chunk
  // takes 12 bytes besides its data, so a tRNS behind a PLTE of 5 entries begins at 33 + 12 + 15 =
  // 60. A chunk after the first IDAT begins 4 bytes past its data, behind the CRC. Several files
  // stop right after their faulty chunk, so the reader must report it before it looks for more. A
  // size that breaks both rules, such as 8192x100, is reported for the multiple of 8.
  return {
      {"a file cut in its image data", whole.substr(0, image_data_at + 10), Place::byte,
       image_data_at,
       "chunk \"IDAT\": " + std::to_string(stream.size()) + " bytes of data expected, found 10"},
      {"a damaged image data shows as its CRC, not as what it inflates to", damaged, Place::byte,
       image_data_at + stream.size(),
       "chunk \"IDAT\": CRC " +
           hex8(crc_of("IDAT" + damaged.substr(image_data_at, stream.size()))) +
           " expected, found " + hex8(crc_of("IDAT" + stream))},
      {"a bad filter type", rgb_file(zlib_of(bad_filter, 0)), Place::byte,
       stored_rows_at + 3 * row_bytes,
       "image data: filter type 0 to 4 expected for row 2, found 5"},
      {"a bad filter type in an interlaced picture",
       png_of({interlaced_header,
               chunk("IDAT",
                     zlib_of(std::string("\x00\x01\x02\x03\x07", 5) + std::string(100, '\0'), 0)),
               chunk("IEND", "")}),
       Place::byte, stored_rows_at + 8,
       "image data: filter type 0 to 4 expected for row 0 of pass 2, found 7"},
      {"too little image data", rgb_file(zlib_of(rows.substr(0, all_rows - 1))), Place::byte,
       image_data_at + zlib_of(rows.substr(0, all_rows - 1)).size(),
       "image data: 200 bytes expected, found 199"},
      {"too much image data", rgb_file(zlib_of(rows + '\0', 0)), Place::byte,
       image_data_at + zlib_of(rows + '\0', 0).size(),
       "image data: 200 bytes expected, found more"},
      {"bytes after the zlib stream", rgb_file(stream + "junk"), Place::byte,
       image_data_at + stream.size(),
       "the end of the image data expected after its zlib stream, found more bytes"},
      {"an IDAT after the zlib stream", rgb_file(stream, {chunk("IDAT", "more")}), Place::byte,
       image_data_at + stream.size() + 4 + 8,
       "the end of the image data expected after its zlib stream, found more bytes"},
      {"a zlib stream cut short", rgb_file(stream.substr(0, stream.size() - 4)), Place::byte,
       image_data_at + stream.size() - 4 + 4,
       R"(chunk "IDAT" expected with the rest of the image data, found "IEND")"},
      {"the image data cut short before a text",
       rgb_file(stream.substr(0, 20), {chunk("tEXt", std::string("a\0b", 3))}), Place::byte,
       image_data_at + 20 + 4,
       R"(chunk "IDAT" expected with the rest of the image data, found "tEXt")"},
      {"an empty IDAT", rgb_file(""), Place::byte, image_data_at + 4,
       R"(chunk "IDAT" expected with the rest of the image data, found "IEND")"},
      {"no zlib stream", rgb_file(std::string("\x78\x00", 2) + stream.substr(2)), Place::byte,
       image_data_at + 2, "image data: zlib: incorrect header check"},
      {"a deflate block of a type that is not one", rgb_file(std::string("\x78\x9C\xFF", 3)),
       Place::byte, image_data_at + 3, "image data: zlib: invalid block type"},
      {"a preset dictionary", rgb_file(fdict), Place::byte, image_data_at + 6,
       "image data: zlib stream with a preset dictionary, which PNG does not allow"},
      {"an index past the PLTE",
       png_of({indexed_header, chunk("PLTE", rgb_bytes_of(5)), chunk("IDAT", zlib_of(indexed_rows)),
               chunk("IEND", "")}),
       Place::pixel, 3, "colour index below 5 expected (the entries of chunk \"PLTE\"), found 6",
       1},
      {"a PLTE in a greyscale picture",
       png_of({chunk("IHDR", header_data(8, 8, 8, 0)), chunk("PLTE", rgb_bytes_of(2))}),
       Place::byte, 33, "chunk \"PLTE\": none expected for colour type 0, found one"},
      {"a PLTE after the image data of an RGB picture",
       png_of({chunk("IHDR", header_data(8, 8, 8, 2)), chunk("IDAT", stream),
               chunk("PLTE", rgb_bytes_of(2)), chunk("IEND", "")}),
       Place::byte, image_data_at + stream.size() + 4,
       R"(chunk "PLTE" expected before the first "IDAT", found it after)"},
      {"a tRNS in an RGBA picture",
       png_of({chunk("IHDR", header_data(8, 8, 8, 6)), chunk("tRNS", std::string(6, '\0'))}),
       Place::byte, 33, "chunk \"tRNS\": none expected for colour type 6, found one"},
      {"a tRNS of the wrong length",
       png_of({chunk("IHDR", header_data(8, 8, 16, 0)), chunk("tRNS", std::string(6, '\0'))}),
       Place::byte, 33, "chunk \"tRNS\": length 2 expected for colour type 0, found 6"},
      {"a tRNS before the PLTE",
       png_of({indexed_header, chunk("tRNS", "a"), chunk("PLTE", rgb_bytes_of(5))}), Place::byte,
       33, R"(chunk "PLTE" expected before "tRNS", found "tRNS" first)"},
      {"a tRNS of more entries than the PLTE",
       png_of({indexed_header, chunk("PLTE", rgb_bytes_of(5)), chunk("tRNS", "abcdef")}),
       Place::byte, 33 + 12 + 15,
       R"(chunk "tRNS": at most 5 entries expected (as many as chunk "PLTE" has), found 6)"},
      {"two tRNS",
       rgb_file(stream).substr(0, 33) + chunk("tRNS", std::string(6, '\0')) +
           chunk("tRNS", std::string(6, '\0')),
       Place::byte, 33 + 18, "one chunk \"tRNS\" expected, found a second"},
      {"a tRNS after the image data", rgb_file(stream, {chunk("tRNS", std::string(6, '\0'))}),
       Place::byte, image_data_at + stream.size() + 4,
       R"(chunk "tRNS" expected before the first "IDAT", found it after)"},
      {"a width that is no multiple of 8", png_of({chunk("IHDR", header_data(12, 8, 8, 2))}),
       Place::file, 0, "12x8: width and height must be multiples of 8"},
      {"a height that is no multiple of 8, and too wide",
       png_of({chunk("IHDR", header_data(8192, 100, 8, 2))}), Place::file, 0,
       "8192x100: width and height must be multiples of 8"},
      {"too wide", png_of({chunk("IHDR", header_data(4104, 8, 8, 2))}), Place::file, 0,
       "4104x8: width and height must be at most 4,096"},
      {"too tall, and far too big for memory",
       png_of({chunk("IHDR", header_data(8, 0x7FFFFFF8u, 16, 6))}), Place::file, 0,
       "8x2147483640: width and height must be at most 4,096"},
      {"a width of 0", png_of({chunk("IHDR", header_data(0, 8, 8, 2))}), Place::byte, 16,
       "chunk \"IHDR\": width 1 to 2147483647 expected, found 0"},
  };
}

TEST(png_picture_read, reports_each_fault_where_it_shows) {
  for (const FaultRow &row : fault_rows()) {
    SCOPED_TRACE(row.what);
    // The default limits are used here, since the last rows expect the multiple of 8 and the 4,096
    // of their messages.
    const PictureRead read = read_picture(row.file, PictureLimits{});
    ASSERT_TRUE(read.failure.has_value());
    EXPECT_EQ(read.failure->place, row.place);
    EXPECT_EQ(read.failure->at, row.at);
    EXPECT_EQ(read.failure->y, row.y);
    EXPECT_EQ(read.failure->what.view(), row.message);
    // A failed read leaves the picture empty, even if the fault shows only after some rows were
    // decoded, so a caller never sees half a picture.
    EXPECT_EQ(read.picture.width, 0u);
    EXPECT_TRUE(read.picture.pixels.empty());
    EXPECT_TRUE(read.picture.indices.empty());
  }
}

// A stream that inflates to a gigabyte is refused at the first byte more than the picture
// holds, without taking any memory for the rest.
TEST(png_picture_read, stops_a_deflate_bomb_at_the_first_byte_too_many) {
  const std::string stream = bomb(1024);
  // The picture takes 8 * 25 = 200 bytes. Zeros are valid rows of filter type 0, so nothing is
  // wrong with the stream until byte 201.
  const PictureRead read = read_picture(rgb_file(stream), PictureLimits{});
  ASSERT_TRUE(read.failure.has_value());
  EXPECT_EQ(read.failure->place, Place::byte);
  EXPECT_GT(read.failure->at, image_data_at);
  // How far zlib has read into the file by then depends on how it packed the zeros, so only a
  // range is checked: within 4,096 bytes of a stream of about a mebibyte.
  EXPECT_LT(read.failure->at, image_data_at + 4096);
  EXPECT_EQ(read.failure->what.view(), "image data: 200 bytes expected, found more");
}

TEST(png_picture_read, takes_the_largest_picture_the_limits_allow) {
  // 4096x4096 RGBA of one colour: 64 MiB of pixels from a file of some 70 KB.
  const std::string row = std::string(1, '\0') + std::string(std::size_t{4096} * 4, '\x7F');
  std::string rows;
  rows.reserve(row.size() * 4096);
  for (int y = 0; y != 4096; ++y) {
    rows += row;
  }
  // Level 1 is enough for rows that are all alike, and keeps compressing 64 MiB quick.
  const std::string file = png_of({chunk("IHDR", header_data(4096, 4096, 8, 6)),
                                   chunk("IDAT", zlib_of(rows, 1)), chunk("IEND", "")});
  const PictureRead read = read_picture(file, PictureLimits{});
  // Both sides are exactly 4,096, so this also shows that the limit itself is still allowed.
  ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
  EXPECT_EQ(read.picture.pixels.size(), std::size_t{4096} * 4096);
  // The last pixel shows that the rows were decoded to the very end. The parentheses keep the
  // commas between the braces from splitting the macro's arguments.
  EXPECT_EQ(colour_at(read.picture, 4095, 4095), (snes_color::image::Rgba{0x7F, 0x7F, 0x7F, 0x7F}));
}

TEST(png_picture_read, limits_are_the_callers) {
  const Samples image = some_samples({12, 20, 8, 2, {}});
  const std::string file = picture_file(image, {});
  // 12 and 20 are both multiples of 4, and 20 is just within the greatest side allowed. The next
  // read lowers that side to 16, which the height alone exceeds.
  EXPECT_FALSE(read_picture(file, PictureLimits{20, 4}).failure.has_value());
  const PictureRead small = read_picture(file, PictureLimits{16, 4});
  ASSERT_TRUE(small.failure.has_value());
  EXPECT_EQ(small.failure->what.view(), "12x20: width and height must be at most 16");
  // A greatest side of 5,000 is above the default, and 12 and 20 both fail the multiple of 8.
  const PictureRead odd = read_picture(file, PictureLimits{5000, 8});
  ASSERT_TRUE(odd.failure.has_value());
  EXPECT_EQ(odd.failure->what.view(), "12x20: width and height must be multiples of 8");
}

TEST(png_picture_read, reads_the_same_through_a_pipe) {
  // Two files that decode without a fault: 16-bit RGBA, and an interlaced indexed picture whose
  // tRNS covers 3 of its 16 entries.
  std::vector<std::string> files{
      picture_file(some_samples({33, 17, 16, 6, {}}), {}),
      png_of({chunk("IHDR", header_data(11, 7, 4, 3, true)), chunk("PLTE", rgb_bytes_of(16)),
              chunk("tRNS", "abc"),
              chunk("IDAT", zlib_of(scanlines(some_samples({11, 7, 4, 3, {}}), true))),
              chunk("IEND", "")}),
  };
  for (const FaultRow &row : fault_rows()) {
    if (row.file.size() < 100000) {
      files.push_back(row.file);
    }
  }
  // Any size up to 4,096, so that the first files pass and the faults' pictures stay small.
  const PictureLimits limits{4096, 1};
  for (const std::string &file : files) {
    // Each piecewise read is compared with this whole read, not with the message in the
    // `FaultRow`, because the limits differ here: a 12x8 picture, for one, is no longer refused
    // for its size.
    const PictureRead whole = read_picture(file, limits);
    // One byte at a time splits every length, CRC and row; 7 bytes keep falling out of step with
    // the 4-byte fields; 4,097 hands over many of the small files at once.
    for (const std::size_t piece : {1u, 7u, 4097u}) {
      SCOPED_TRACE(testing::Message() << file.size() << " bytes, " << piece << " at a time");
      const PictureRead piecewise = read_picture_in_pieces(file, piece, limits);
      // An assertion, because the lines below read the piecewise failure whenever the whole read
      // has one.
      ASSERT_EQ(piecewise.failure.has_value(), whole.failure.has_value());
      if (whole.failure) {
        EXPECT_EQ(piecewise.failure->place, whole.failure->place);
        // Offsets count from the start of the file, so they must not change with the way the
        // buffer was refilled.
        EXPECT_EQ(piecewise.failure->at, whole.failure->at);
        EXPECT_EQ(piecewise.failure->what.view(), whole.failure->what.view());
      } else {
        EXPECT_TRUE(rgba_of(piecewise.picture) == rgba_of(whole.picture));
      }
    }
  }
}

} // namespace
