// The png format: indexed PNGs built here chunk by chunk, every fault PNG can have at the place
// where it shows, and the swatch decoded pixel by pixel and handed to real image programs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "formats.hpp"
#include "support/palette_formats.hpp"
#include "support/png_file.hpp"
#include "support/png_readers.hpp"
#include "support/stored_output.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::io::Output;
using snes_color::io::Place;
using snes_color::palette::WriteSettings;
using snes_color::testing::be32;
using snes_color::testing::expect_same_in_chunks;
using snes_color::testing::format_row;
using snes_color::testing::packed;
using snes_color::testing::read_with;
using snes_color::testing::recognised_as;
using snes_color::testing::rgb_bytes;
using snes_color::testing::StoredOutput;
using snes_color::testing::write_with;

using snes_color::testing::chunk;
using snes_color::testing::Chunk;
using snes_color::testing::chunk_with_crc;
using snes_color::testing::chunks_of;
using snes_color::testing::crc_of;
using snes_color::testing::varied_colours;

// Eight bytes long, so each file built on it has its first chunk at byte 8, and the offsets in the
// fault rows count from there.
const std::string &signature = snes_color::testing::png_signature;

// Writes a CRC the way the reader's messages show it, in upper case with leading zeros, so 1
// becomes 00000001. The ninth byte is for the terminating null that snprintf adds.
std::string hex8(std::uint32_t value) {
  char text[9] = {};
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The 13 data bytes of an IHDR: two 4-byte numbers, then five single bytes. In a file they follow
// the signature and 8 bytes of length and type, which puts the width at byte 16, the height at 20,
// the depth at 24, the colour type at 25, the compression at 26, the filter at 27, the interlace
// at 28 and the CRC at 29. Nothing is checked here, so bad values can be written on purpose.
std::string header_data(std::uint32_t width, std::uint32_t height, unsigned depth,
                        unsigned colour_type, unsigned compression = 0, unsigned filter = 0,
                        unsigned interlace = 0) {
  return be32(width) + be32(height) +
         std::string{static_cast<char>(depth), static_cast<char>(colour_type),
                     static_cast<char>(compression), static_cast<char>(filter),
                     static_cast<char>(interlace)};
}

// The size of 7 by 3 pixels does not match the image bytes that idat() gives, which matters only
// if a reader decodes them. The chunk takes 12 + 13 = 25 bytes.
std::string ihdr(unsigned depth, unsigned colour_type = 3) {
  return chunk("IHDR", header_data(7, 3, depth, colour_type));
}

std::string plte(const std::vector<RgbColor> &colours) { return chunk("PLTE", rgb_bytes(colours)); }

// Image data is never decoded, so any bytes do; these are an empty zlib stream.
std::string idat(std::string_view data = std::string_view("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) {
  // The default view gives its length as 8 since the stream holds zeros: made from the literal
  // alone, it would end before the first of them, after 3 bytes.
  return chunk("IDAT", data);
}

std::string iend() { return chunk("IEND", ""); }

std::string png_of(const std::vector<std::string> &chunks) {
  std::string file = signature;
  for (const std::string &part : chunks) {
    file += part;
  }
  return file;
}

// One each of the four chunks the reader demands. The depth is not matched against the number of
// entries; the reader refuses a PLTE with more than 2 to the power of `depth` of them.
std::string indexed_png(unsigned depth, const std::vector<RgbColor> &entries) {
  return png_of({ihdr(depth), plte(entries), idat(), iend()});
}

// The number of words comes from the length of PLTE and not from the bit depth: a depth of 8 could
// index 256 colours, yet with one entry the result is one word.
TEST(png_read, takes_every_plte_entry_at_each_bit_depth) {
  struct Row {
    unsigned depth;
    std::size_t entries;
  };
  const Row rows[] = {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {4, 16}, {8, 1}, {8, 200}, {8, 256}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "depth " << row.depth << ", " << row.entries << " entries");
    const auto result =
        read_with(format_row("png").read, indexed_png(row.depth, varied_colours(row.entries)));
    EXPECT_FALSE(result.failure.has_value()) << result.failure->what.view();
    EXPECT_EQ(result.words, packed(varied_colours(row.entries)));
  }
}

TEST(png_read, keeps_duplicates_in_order) {
  const RgbColor red{255, 0, 0};
  const RgbColor blue{0, 0, 255};
  const RgbColor grey{128, 128, 128};
  const std::vector<RgbColor> entries{red, blue, red, red, grey, blue};
  const auto result = read_with(format_row("png").read, indexed_png(4, entries));
  ASSERT_FALSE(result.failure.has_value()) << result.failure->what.view();
  // Red sits in the low five bits, green in the next five and blue above them. Grey 128 becomes 16
  // of 31 in each channel, so its word is 16 + 16 * 32 + 16 * 1024 = 0x4210.
  EXPECT_EQ(result.words,
            (std::vector<std::uint16_t>{0x001F, 0x7C00, 0x001F, 0x001F, 0x4210, 0x7C00}));
}

// What surrounds the palette must not reach the result: both layouts hold the same five entries
// and have to give the same five words. A chunk type that begins with a small letter is ancillary,
// so the reader may pass over prVt, while it refuses the unknown critical ABCD in fault_rows().
TEST(png_read, skips_ancillary_chunks_and_ignores_transparency) {
  const std::vector<RgbColor> entries = varied_colours(5);
  const std::string layouts[] = {
      // tRNS with alpha for some entries, as PNG orders it: after PLTE, before IDAT.
      png_of({ihdr(4), chunk("gAMA", be32(45455)), plte(entries), chunk("tRNS", "\x00\x80"), idat(),
              iend()}),
      // A private ancillary chunk; image data split over several IDATs, one of them empty;
      // text after the image data.
      png_of({ihdr(4), chunk("prVt", std::string(5000, 'x')), plte(entries), idat(), idat(""),
              idat(std::string(10000, '\xAB')), chunk("tEXt", std::string("Comment\0hi", 10)),
              iend()}),
  };
  for (const std::string &file : layouts) {
    const auto result = read_with(format_row("png").read, file);
    EXPECT_FALSE(result.failure.has_value()) << result.failure->what.view();
    EXPECT_EQ(result.words, packed(entries));
  }
}

// One broken file and the failure it must give. `at` counts bytes from the start of the file,
// beginning with 0; `message` is compared whole, while `what` only labels the trace.
struct FaultRow {
  const char *what;
  std::string file;
  std::uint64_t at;
  std::string message;
};

// Two tests use these rows, one for the exact failure and one for reading in pieces. The reader
// reports a single failure, so in each file whatever it checks before the fault has to be valid.
std::vector<FaultRow> fault_rows() {
  const std::vector<RgbColor> four = varied_colours(4);
  const std::string head = signature + ihdr(2);
  const std::size_t after_header = head.size(); // 33
  const std::string palette = plte(four);
  const std::string body = head + palette;
  // 33 + 24 = 57: four entries take 12 bytes of data, with 12 more for length, type and CRC. The
  // default IDAT of 20 bytes then ends at 77, and the IEND makes `whole` 89 bytes long.
  const std::size_t after_palette = body.size();
  const std::string image = idat();
  const std::size_t after_image = after_palette + image.size();
  const std::string whole = body + image + iend();
  // Varies the IHDR alone. chunk() gives the altered data a CRC that matches, and it has to: the
  // reader checks the CRC before the fields, so a wrong one would hide the fault the row is about.
  const auto header_with = [](const std::string &data) {
    return signature + chunk("IHDR", data) + plte(varied_colours(2)) + idat() + iend();
  };
  // Stored with a CRC of 0. The real CRC runs over the type and the data but not the length, which
  // is why the expected message feeds "PLTE" and the colour bytes to crc_of().
  const std::string bad_crc_palette = chunk_with_crc("PLTE", rgb_bytes(four), 0);
  const std::string long_image = chunk("IDAT", std::string(100, 'z'));
  // The offset names the part that is wrong. Faults of length, order and count point at the
  // chunk's first byte, a bad type 4 bytes on, missing data 8 bytes on, and a bad CRC 8 bytes plus
  // the data length on: 33 + 8 + 12 = 53 for the PLTE. Where tIME parts the IDATs, it takes 12 + 7
  // = 19 bytes, so the second IDAT starts at 77 + 19 = 96.
  return {
      {"not a PNG", std::string("GIF89a\x01\x00\x01\x00", 10), 0,
       "PNG signature expected (89 50 4E 47 0D 0A 1A 0A), found 47 49 46 38 39 61 01 00"},
      {"an empty file", "", 0,
       "PNG signature expected (89 50 4E 47 0D 0A 1A 0A), found an empty file"},
      {"a signature cut short", signature.substr(0, 4), 0,
       "PNG signature expected (89 50 4E 47 0D 0A 1A 0A), found 89 50 4E 47"},
      {"line ends converted", "\x89PNG\n\x1A\n" + whole.substr(8), 0,
       "PNG signature expected (89 50 4E 47 0D 0A 1A 0A), found 89 50 4E 47 0A 1A 0A 00"},
      {"a bad CRC", body.substr(0, after_header) + bad_crc_palette + image + iend(),
       after_header + 8 + 12,
       "chunk \"PLTE\": CRC " + hex8(crc_of("PLTE" + rgb_bytes(four))) +
           " expected, found 00000000"},
      {"a bad CRC in an ancillary chunk",
       body + chunk_with_crc("tEXt", std::string_view("a\0b", 3), 0x12345678) + image + iend(),
       after_palette + 11,
       "chunk \"tEXt\": CRC " + hex8(crc_of(std::string("tEXta\0b", 7))) +
           " expected, found 12345678"},
      {"a bad CRC in IHDR comes before its fields",
       signature + chunk_with_crc("IHDR", header_data(0, 0, 9, 9), 1) + palette + image + iend(),
       29,
       "chunk \"IHDR\": CRC " + hex8(crc_of("IHDR" + header_data(0, 0, 9, 9))) +
           " expected, found 00000001"},
      {"a chunk's data cut short", body + long_image.substr(0, 20), after_palette + 8,
       "chunk \"IDAT\": 100 bytes of data expected, found 12"},
      {"a chunk's CRC cut short", whole.substr(0, whole.size() - 2), after_image + 8,
       "chunk \"IEND\": CRC expected (4 bytes), found 2 bytes"},
      {"a chunk's header cut short", body + image.substr(0, 3), after_palette,
       "chunk length and type expected (8 bytes), found 3 bytes"},
      {"no IEND", body + image, after_image, "chunk \"IEND\" expected, found the end of the file"},
      {"IHDR not first", signature + palette + ihdr(2) + image + iend(), 8,
       R"(chunk "IHDR" expected first, found "PLTE")"},
      {"two IHDRs", head + ihdr(2) + palette + image + iend(), after_header,
       "one chunk \"IHDR\" expected, found a second"},
      {"IHDR too short",
       signature + chunk("IHDR", header_data(1, 1, 8, 3).substr(0, 12)) + palette + image + iend(),
       8, "chunk \"IHDR\": length 13 expected, found 12"},
      {"width 0", header_with(header_data(0, 1, 8, 3)), 16,
       "chunk \"IHDR\": width 1 to 2147483647 expected, found 0"},
      {"width 2^31", header_with(header_data(0x80000000u, 1, 8, 3)), 16,
       "chunk \"IHDR\": width 1 to 2147483647 expected, found 2147483648"},
      {"height 0", header_with(header_data(1, 0, 8, 3)), 20,
       "chunk \"IHDR\": height 1 to 2147483647 expected, found 0"},
      {"colour type 5", header_with(header_data(1, 1, 8, 5)), 25,
       "chunk \"IHDR\": colour type 0, 2, 3, 4 or 6 expected, found 5"},
      {"indexed, 16 bits", header_with(header_data(1, 1, 16, 3)), 24,
       "chunk \"IHDR\": bit depth 1, 2, 4 or 8 expected for colour type 3, found 16"},
      {"greyscale, 3 bits", header_with(header_data(1, 1, 3, 0)), 24,
       "chunk \"IHDR\": bit depth 1, 2, 4, 8 or 16 expected for colour type 0, found 3"},
      {"RGB, 4 bits", header_with(header_data(1, 1, 4, 2)), 24,
       "chunk \"IHDR\": bit depth 8 or 16 expected for colour type 2, found 4"},
      {"compression 1", header_with(header_data(1, 1, 8, 3, 1)), 26,
       "chunk \"IHDR\": compression method 0 expected, found 1"},
      {"filter 1", header_with(header_data(1, 1, 8, 3, 0, 1)), 27,
       "chunk \"IHDR\": filter method 0 expected, found 1"},
      {"interlace 2", header_with(header_data(1, 1, 8, 3, 0, 0, 2)), 28,
       "chunk \"IHDR\": interlace method 0 or 1 expected, found 2"},
      {"greyscale", header_with(header_data(1, 1, 8, 0)), 25,
       "an indexed PNG (colour type 3) expected, found greyscale (colour type 0); index it first "
       "(in GIMP: Image > Mode > Indexed)"},
      {"RGB", signature + chunk("IHDR", header_data(640, 480, 8, 2)) + image + iend(), 25,
       "an indexed PNG (colour type 3) expected, found RGB (colour type 2); index it first (in "
       "GIMP: Image > Mode > Indexed)"},
      {"greyscale with alpha", header_with(header_data(1, 1, 16, 4)), 25,
       "an indexed PNG (colour type 3) expected, found greyscale with alpha (colour type 4); index "
       "it first (in GIMP: Image > Mode > Indexed)"},
      {"RGBA", header_with(header_data(1, 1, 8, 6)), 25,
       "an indexed PNG (colour type 3) expected, found RGBA (colour type 6); index it first (in "
       "GIMP: Image > Mode > Indexed)"},
      {"no PLTE", head + image + iend(), after_header,
       R"(chunk "PLTE" expected before the first "IDAT", found "IDAT" first)"},
      {"PLTE after IDAT", head + image + palette + iend(), after_header,
       R"(chunk "PLTE" expected before the first "IDAT", found "IDAT" first)"},
      {"neither PLTE nor IDAT", head + iend(), after_header,
       R"(chunk "PLTE" expected before "IEND", found none)"},
      {"two PLTEs", body + palette + image + iend(), after_palette,
       "one chunk \"PLTE\" expected, found a second"},
      {"more entries than 2 bits index", head + plte(varied_colours(5)) + image + iend(),
       after_header, "chunk \"PLTE\": at most 4 entries expected for bit depth 2, found 5"},
      {"more entries than 1 bit indexes",
       signature + ihdr(1) + plte(varied_colours(3)) + image + iend(), after_header,
       "chunk \"PLTE\": at most 2 entries expected for bit depth 1, found 3"},
      {"an empty PLTE", head + plte({}) + image + iend(), after_header,
       "chunk \"PLTE\": length a multiple of 3 from 3 to 768 expected, found 0"},
      {"a PLTE of 7 bytes", head + chunk("PLTE", "1234567") + image + iend(), after_header,
       "chunk \"PLTE\": length a multiple of 3 from 3 to 768 expected, found 7"},
      {"a PLTE of 257 entries", signature + ihdr(8) + plte(varied_colours(257)) + image + iend(),
       after_header, "chunk \"PLTE\": length a multiple of 3 from 3 to 768 expected, found 771"},
      {"no IDAT", body + iend(), after_palette,
       R"(chunk "IDAT" expected before "IEND", found none)"},
      {"IDATs not consecutive", body + image + chunk("tIME", "1234567") + image + iend(),
       after_image + 19,
       R"(chunk "IDAT": consecutive "IDAT" chunks expected, found another chunk between them)"},
      {"an unknown critical chunk", body + chunk("ABCD", "") + image + iend(), after_palette,
       "chunk \"ABCD\": a known critical chunk expected (IHDR, PLTE, IDAT, IEND), found an "
       "unknown one"},
      {"a chunk type with a digit", body + chunk("ab1d", "") + image + iend(), after_palette + 4,
       "chunk type expected as 4 letters (A-Z, a-z), found \"ab1d\""},
      {"a chunk type of zeros", body + std::string(8, '\0'), after_palette + 4,
       R"(chunk type expected as 4 letters (A-Z, a-z), found "\x00\x00\x00\x00")"},
      {"a length past 2^31 - 1", body + be32(0x80000000u) + "IDAT" + "rest", after_palette,
       "chunk \"IDAT\": length at most 2147483647 expected, found 2147483648"},
      {"IEND with data", body + image + chunk("IEND", "data"), after_image,
       "chunk \"IEND\": length 0 expected, found 4"},
      {"bytes after IEND", whole + "\n", whole.size(),
       "the end of the file expected after chunk \"IEND\", found more bytes"},
  };
}

TEST(png_read, reports_each_fault_where_it_shows) {
  for (const FaultRow &row : fault_rows()) {
    SCOPED_TRACE(row.what);
    const auto result = read_with(format_row("png").read, row.file);
    // ASSERT leaves the test at the first file that reads without a failure, as the lines below
    // dereference it; a wrong place, offset or message is noted and the next row still runs.
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->place, Place::byte);
    EXPECT_EQ(result.failure->at, row.at);
    EXPECT_EQ(result.failure->what.view(), row.message);
  }
}

// Besides two good files, one with chunks of up to 70000 bytes to pass over, the faulty ones go
// through as well: a fault such as a header that ends after 3 bytes must not depend on how the
// bytes arrive.
TEST(png_read, reads_the_same_through_a_pipe) {
  const std::string files[] = {
      indexed_png(8, varied_colours(256)),
      png_of({ihdr(4), chunk("zTXt", std::string(9000, 'q')), plte(varied_colours(9)),
              idat(std::string(70000, 'i')), idat(std::string(4097, 'j')), iend()}),
  };
  for (const std::string &file : files) {
    expect_same_in_chunks(format_row("png").read, file);
  }
  for (const FaultRow &row : fault_rows()) {
    SCOPED_TRACE(row.what);
    expect_same_in_chunks(format_row("png").read, row.file);
  }
}

TEST(png_recognise, knows_the_signature) {
  EXPECT_TRUE(recognised_as(format_row("png"), signature));
  EXPECT_TRUE(recognised_as(format_row("png"), indexed_png(8, varied_colours(3))));
  EXPECT_FALSE(recognised_as(format_row("png"), signature.substr(0, 7)));
  EXPECT_FALSE(recognised_as(format_row("png"), ""));
  EXPECT_FALSE(recognised_as(format_row("png"), "GIMP Palette\n"));
  // Eight bytes, as many as the signature has, but with the carriage return gone and a line feed
  // added at the end, so it is the content and not the length that decides.
  EXPECT_FALSE(recognised_as(format_row("png"), "\x89PNG\n\x1A\n\n"));
}

// Undoes the zlib stream of an IDAT. The buffer of 1 MiB is well above the largest swatch, 256
// rows of 257 bytes or 65,792 in all. `size` goes in as the room and comes back as the number of
// bytes inflated.
std::string inflated(const std::string &stream) {
  std::string result(std::size_t{1} << 20, '\0');
  auto size = static_cast<uLongf>(result.size());
  const int status =
      uncompress(static_cast<Bytef *>(static_cast<void *>(result.data())), &size,
                 static_cast<const Bytef *>(static_cast<const void *>(stream.data())),
                 static_cast<uLong>(stream.size()));
  // ASSERT works only in functions that return void, so a bad stream is noted here and the caller
  // goes on to compare what came out.
  EXPECT_EQ(status, Z_OK);
  result.resize(size);
  return result;
}

// Colours no two of which are the same, and none grey, so that image programs call the
// swatch a palette image.
std::vector<std::uint16_t> some_words(std::size_t count) {
  std::vector<std::uint16_t> words;
  words.reserve(count);
  for (std::size_t i = 0; i != count; ++i) {
    // 0x2F1D is odd, so multiplying by it modulo 2^15 gives no value twice within 32,768 steps.
    // The words run 0x0C41, 0x3B5E and on. The mask leaves bit 15 clear, without which the words
    // could not come back equal from the reader.
    words.push_back(static_cast<std::uint16_t>((i * 0x2F1Du + 0x0C41u) & 0x7FFFu));
  }
  return words;
}

// The swatch of `count` colours as it should look.
struct Swatch {
  std::size_t width;
  std::size_t height;
  // A byte a pixel, row after row, without filter bytes: 16 colours a row, each a 16 by 16
  // square, and the first colour in the cells past the last.
  std::string pixels;
};

Swatch swatch_of(std::size_t count) {
  // Fewer than 16 colours make the image narrower, more make it taller: 15 give 240 by 16 pixels,
  // 17 give 256 by 32. Adding 15 before the division rounds the number of bands up.
  Swatch swatch{16 * (count < 16 ? count : 16), 16 * ((count + 15) / 16), {}};
  for (std::size_t y = 0; y != swatch.height; ++y) {
    for (std::size_t x = 0; x != swatch.width; ++x) {
      // Cells are numbered along each band of 16 lines. The pixel at x = 40, y = 20 lies in band
      // 1, cell 2, so its index is 16 + 2 = 18; in a swatch of 17 colours that is past the last,
      // and the pixel gets index 0.
      const std::size_t index = y / 16 * 16 + x / 16;
      swatch.pixels += static_cast<char>(index < count ? index : 0);
    }
  }
  return swatch;
}

// The PLTE data expected for the words, red first. It goes through unpack() with the writer's
// settings, so it shows only that the two agree; the literal bytes in unpacks_as_the_settings_say
// pin the values themselves.
std::string palette_of(const std::vector<std::uint16_t> &words, const WriteSettings &settings) {
  std::string palette;
  for (const std::uint16_t word : words) {
    const RgbColor colour = snes_color::palette::unpack(word, settings);
    palette += {static_cast<char>(colour.red), static_cast<char>(colour.green),
                static_cast<char>(colour.blue)};
  }
  return palette;
}

TEST(png_write, lays_out_the_swatch) {
  for (const bool full_range : {false, true}) {
    // Counts on both sides of a full band: 15, 16 and 17 show the width stop growing at 256 and a
    // second band begin, and 1 and 256 are the least and the most a PLTE holds.
    for (const std::size_t count : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 255u, 256u}) {
      SCOPED_TRACE(testing::Message() << count << " colours, full range " << full_range);
      const std::vector<std::uint16_t> words = some_words(count);
      WriteSettings settings;
      settings.full_range = full_range;
      const std::vector<Chunk> chunks =
          chunks_of(write_with(format_row("png").write, words, settings));
      ASSERT_EQ(chunks.size(), 4u);
      EXPECT_EQ(chunks[0].type, "IHDR");
      EXPECT_EQ(chunks[1].type, "PLTE");
      EXPECT_EQ(chunks[2].type, "IDAT");
      EXPECT_EQ(chunks[3].type, "IEND");
      const Swatch expected = swatch_of(count);
      EXPECT_EQ(chunks[0].data, header_data(static_cast<std::uint32_t>(expected.width),
                                            static_cast<std::uint32_t>(expected.height), 8, 3));
      EXPECT_EQ(chunks[1].data, palette_of(words, settings));
      const std::string rows = inflated(chunks[2].data);
      // Each row is one filter byte and then a byte a pixel, so 17 colours inflate to 32 * 257 =
      // 8224 bytes. The size must hold before the loop below indexes into the rows.
      ASSERT_EQ(rows.size(), expected.height * (1 + expected.width));
      std::string pixels;
      for (std::size_t y = 0; y != expected.height; ++y) {
        const std::size_t row = y * (1 + expected.width);
        EXPECT_EQ(rows[row], '\0') << "filter type of row " << y;
        pixels += rows.substr(row + 1, expected.width);
      }
      // Compared inside EXPECT_TRUE, a mismatch does not print both strings, which run to 65,536
      // bytes.
      EXPECT_TRUE(pixels == expected.pixels);
      EXPECT_EQ(chunks[3].data, "");
    }
  }
}

// Worked bytes instead of a call to unpack(). By default 31 gives F8 and 16 gives 80, the five
// bits times 8. With full_range 31 gives FF, and 16 gives 128 + 4 = 132, or 84.
TEST(png_write, unpacks_as_the_settings_say) {
  const std::vector<std::uint16_t> words{0x7FFF, 0x001F, 0x0000, 0x4210};
  WriteSettings full;
  full.full_range = true;
  EXPECT_EQ(chunks_of(write_with(format_row("png").write, words)).at(1).data,
            std::string("\xF8\xF8\xF8\xF8\x00\x00\x00\x00\x00\x80\x80\x80", 12));
  EXPECT_EQ(chunks_of(write_with(format_row("png").write, words, full)).at(1).data,
            std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x84\x84\x84", 12));
}

// The swatch written into storage of its own, without write_with()'s large buffer, for the
// tests that write hundreds.
std::string swatch_with(const std::vector<std::uint16_t> &words, const WriteSettings &settings) {
  // 16 KiB has to hold the whole file, although the image of 256 colours is 65,792 bytes before
  // compression; stored uncompressed, it would overflow here.
  StoredOutput output(std::size_t{1} << 14);
  format_row("png").write(words, settings, output);
  EXPECT_FALSE(output.overflowed());
  return std::string(output.view());
}

// The bands of 16 colours come from a table, a last band of fewer is coded as it is written:
// every count, each band boundary and each length of a last band, inflates to its rows.
TEST(png_write, codes_the_image_of_every_count) {
  for (std::size_t count = 1; count <= 256; ++count) {
    SCOPED_TRACE(testing::Message() << count << " colours");
    const Swatch expected = swatch_of(count);
    std::string rows;
    for (std::size_t y = 0; y != expected.height; ++y) {
      rows += '\0';
      rows += expected.pixels.substr(y * expected.width, expected.width);
    }
    const std::vector<Chunk> chunks = chunks_of(swatch_with(some_words(count), {}));
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_TRUE(inflated(chunks[2].data) == rows);
  }
}

// The PLTE: every word, bit 15 set or not, in both ranges, and an odd count's last colour,
// come out as unpack() gives them.
TEST(png_write, unpacks_every_word_as_unpack_does) {
  struct Row {
    std::size_t first;
    std::size_t count;
  };
  std::vector<Row> rows;
  // 256 palettes of 256 words cover all 65,536 values once, each starting at a multiple of 256.
  for (std::size_t first = 0; first != 0x10000u; first += 256u) {
    rows.push_back({first, 256});
  }
  // The last words alone, an odd count among them.
  rows.insert(rows.end(), {{0x10000u - 1u, 1u}, {0x10000u - 3u, 3u}, {0x10000u - 255u, 255u}});
  for (const bool full_range : {false, true}) {
    WriteSettings settings;
    settings.full_range = full_range;
    for (const Row &row : rows) {
      SCOPED_TRACE(testing::Message()
                   << row.count << " words from " << row.first << ", full range " << full_range);
      std::vector<std::uint16_t> words;
      for (std::size_t i = 0; i != row.count; ++i) {
        words.push_back(static_cast<std::uint16_t>(row.first + i));
      }
      const std::vector<Chunk> chunks = chunks_of(swatch_with(words, settings));
      ASSERT_EQ(chunks.size(), 4u);
      EXPECT_TRUE(chunks[1].data == palette_of(words, settings));
    }
  }
}

TEST(png_write, reads_back_as_the_same_palette) {
  for (const std::size_t count : {1u, 16u, 17u, 256u}) {
    SCOPED_TRACE(testing::Message() << count << " colours");
    const std::vector<std::uint16_t> words = some_words(count);
    const std::string swatch = write_with(format_row("png").write, words);
    const auto read_back = read_with(format_row("png").read, swatch);
    ASSERT_FALSE(read_back.failure.has_value()) << read_back.failure->what.view();
    // Equal because some_words() leaves bit 15 clear and the default unpacking keeps a channel's
    // five bits at the top of its byte.
    EXPECT_EQ(read_back.words, words);
    EXPECT_EQ(write_with(format_row("png").write, read_back.words), swatch);
  }
  // From a PNG made elsewhere, of colours that are no multiples of 8: its words make a swatch
  // that reads back as the same words and is written again byte for byte.
  const auto first = read_with(format_row("png").read, indexed_png(4, varied_colours(11)));
  ASSERT_FALSE(first.failure.has_value());
  const std::string swatch = write_with(format_row("png").write, first.words);
  const auto second = read_with(format_row("png").read, swatch);
  ASSERT_FALSE(second.failure.has_value());
  EXPECT_EQ(second.words, first.words);
  EXPECT_EQ(write_with(format_row("png").write, second.words), swatch);
}

TEST(png_write, overflows_rather_than_write_part_of_the_file) {
  for (const std::size_t count : {1u, 256u}) {
    const std::vector<std::uint16_t> words = some_words(count);
    const std::string whole = write_with(format_row("png").write, words);
    std::vector<char> storage(whole.size());
    // Tries every room from none up to the full length, the only one that fits. With one byte too
    // few the writer must still report the overflow, so that a cut file is not taken for a whole
    // one.
    for (std::size_t capacity = 0; capacity <= whole.size(); ++capacity) {
      SCOPED_TRACE(testing::Message() << count << " colours into " << capacity << " bytes");
      Output output(storage.data(), capacity);
      format_row("png").write(words, WriteSettings{}, output);
      ASSERT_EQ(output.overflowed(), capacity != whole.size());
      if (!output.overflowed()) {
        EXPECT_EQ(output.view(), whole);
      }
    }
  }
}

// A PLTE has 1 to 256 entries. The room of 1 MiB is far more than a swatch takes, so the overflow
// reported for 0 and 257 colours comes from the count, and nothing may have been written by then.
TEST(png_write, refuses_a_palette_that_no_plte_holds) {
  for (const std::size_t count : {0u, 257u}) {
    SCOPED_TRACE(testing::Message() << count << " colours");
    const std::vector<std::uint16_t> words = some_words(count);
    StoredOutput output(std::size_t{1} << 20);
    format_row("png").write(words, WriteSettings{}, output);
    EXPECT_TRUE(output.overflowed());
    EXPECT_EQ(output.size(), 0u);
  }
}

// Swatches of 1, 16, 17 and 256 colours, written as files.
class SwatchFiles : public snes_color::testing::WrittenPngs {
public:
  // Pairs each file with what an image program should find in it. The palette is computed with
  // default settings because the writer is called without any. The pixels are moved into the last
  // field, as the swatch is not used after it.
  SwatchFiles() : snes_color::testing::WrittenPngs("png_test") {
    for (const std::size_t count : {1u, 16u, 17u, 256u}) {
      const std::vector<std::uint16_t> words = some_words(count);
      Swatch swatch = swatch_of(count);
      add("swatch" + std::to_string(count) + ".png", write_with(format_row("png").write, words),
          {.width = static_cast<std::uint32_t>(swatch.width),
           .height = static_cast<std::uint32_t>(swatch.height),
           .depth = 8,
           .palette = palette_of(words, {}),
           .indices = std::move(swatch.pixels)});
    }
  }
};

// The temporary lives until the call returns, so the object outlasts the check made on its files.
// Each of the three tests builds a set of its own.
TEST(png_write, pillow_reads_the_swatch_as_written) {
  snes_color::testing::expect_pillow_reads(SwatchFiles());
}

TEST(png_write, imagemagick_reads_the_swatch_as_a_palette_image) {
  snes_color::testing::expect_identify_reads(SwatchFiles());
}

TEST(png_write, pngcheck_finds_no_fault_in_the_swatch) {
  snes_color::testing::expect_pngcheck_passes(SwatchFiles());
}

} // namespace
