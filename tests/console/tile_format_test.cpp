/*
 * Checks the encoding of 8 by 8 tiles of colour indices into the console's tile formats and back.
 * The 2, 4 and 8 bpp formats split an index into bit planes, stored in pairs of 16 bytes with two
 * bytes to a row, while Mode 7 keeps a whole byte per pixel. Tiles and bytes worked out by hand
 * are compared at compile time; the tests then sweep byte values and indices, and check how many
 * bytes are written and which index bits survive.
 */
#include <tile_format.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

using snes_color::console::bits_per_pixel;
using snes_color::console::bytes_per_tile;
using snes_color::console::colours_per_palette;
using snes_color::console::decode_tile;
using snes_color::console::encode_tile;
using snes_color::console::TileFormat;
using snes_color::console::TileIndices;

using TileBytes = std::array<std::uint8_t, 64>;

// Starts from zeros and has room for the largest format, 64 bytes. Shorter formats leave the tail
// at zero, which lets whole arrays be compared with ==.
constexpr TileBytes encoded(const TileIndices &tile, TileFormat format) {
  TileBytes bytes{};
  encode_tile(tile, format, bytes.data());
  return bytes;
}

static_assert(bits_per_pixel(TileFormat::bpp2) == 2 && bytes_per_tile(TileFormat::bpp2) == 16 &&
              colours_per_palette(TileFormat::bpp2) == 4);
static_assert(bits_per_pixel(TileFormat::bpp4) == 4 && bytes_per_tile(TileFormat::bpp4) == 32 &&
              colours_per_palette(TileFormat::bpp4) == 16);
static_assert(bits_per_pixel(TileFormat::bpp8) == 8 && bytes_per_tile(TileFormat::bpp8) == 64 &&
              colours_per_palette(TileFormat::bpp8) == 256);
static_assert(bits_per_pixel(TileFormat::mode7) == 8 && bytes_per_tile(TileFormat::mode7) == 64 &&
              colours_per_palette(TileFormat::mode7) == 256);

// 2 bpp, worked out from the layout: row 0 is 0 1 2 3 0 1 2 3, so plane 0 is 01010101 and plane
// 1 is 00110011; row 1 is all 3; row 7 has a 1 at its left.
constexpr TileIndices two_bpp_tile = [] {
  TileIndices tile{};
  for (std::size_t x = 0; x < 8; ++x) {
    tile[x] = static_cast<std::uint8_t>(x % 4);
    tile[8 + x] = 3;
  }
  // Cell 56 is the left pixel of row 7. The leftmost pixel is the top bit of a plane byte, so this
  // gives 0x80 in byte 14, plane 0 of that row.
  tile[56] = 1;
  return tile;
}();
constexpr TileBytes two_bpp_bytes = {0x55, 0x33, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0};
static_assert(encoded(two_bpp_tile, TileFormat::bpp2) == two_bpp_bytes);
static_assert(decode_tile(two_bpp_bytes.data(), TileFormat::bpp2) == two_bpp_tile);

// 4 bpp: row 0 is 0..7 and row 1 is 8..15, so both have planes 0-2 of 01010101 00110011
// 00001111 and row 1 has plane 3 set; row 7 ends in a 15. Planes 2/3 begin at byte 16.
constexpr TileIndices four_bpp_tile = [] {
  TileIndices tile{};
  for (std::size_t x = 0; x < 8; ++x) {
    tile[x] = static_cast<std::uint8_t>(x);
    tile[8 + x] = static_cast<std::uint8_t>(8 + x);
  }
  tile[63] = 15;
  return tile;
}();
// Row 1 has its planes 0 and 1 in bytes 2 and 3 and its planes 2 and 3 in bytes 18 and 19, hence
// the 0xFF at byte 19. The 15 in the last cell sets bit 0 in bytes 14, 15, 30 and 31.
constexpr TileBytes four_bpp_bytes = {0x55, 0x33, 0x55, 0x33, 0,    0,    0,    0,    0,    0,   0,
                                      0,    0,    0,    0x01, 0x01, 0x0F, 0x00, 0x0F, 0xFF, 0,   0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0x01, 0x01};
static_assert(encoded(four_bpp_tile, TileFormat::bpp4) == four_bpp_bytes);
static_assert(decode_tile(four_bpp_bytes.data(), TileFormat::bpp4) == four_bpp_tile);

// 8 bpp: 0x80 at the top-left is plane 7 of row 0, byte 48 + 1; 0xA5 (planes 0, 2, 5, 7) at
// the right of row 3 is bit 0 of bytes 6, 22, 39 and 55; row 5 all 0xFF fills bytes 10/11,
// 26/27, 42/43 and 58/59.
constexpr TileIndices eight_bpp_tile = [] {
  TileIndices tile{};
  tile[0] = 0x80;
  tile[31] = 0xA5;
  for (std::size_t x = 0; x < 8; ++x) {
    tile[40 + x] = 0xFF;
  }
  return tile;
}();
// Plane p of row r is at byte (p / 2) * 16 + r * 2 + p % 2. For plane 5 of row 3 that is 32 + 6 +
// 1 = 39.
constexpr TileBytes eight_bpp_bytes = [] {
  TileBytes bytes{};
  bytes[49] = 0x80;
  bytes[6] = bytes[22] = bytes[39] = bytes[55] = 0x01;
  for (const std::size_t at : {10u, 11u, 26u, 27u, 42u, 43u, 58u, 59u}) {
    bytes[at] = 0xFF;
  }
  return bytes;
}();
static_assert(encoded(eight_bpp_tile, TileFormat::bpp8) == eight_bpp_bytes);
static_assert(decode_tile(eight_bpp_bytes.data(), TileFormat::bpp8) == eight_bpp_tile);

// Mode 7: a byte a pixel, left to right, top to bottom.
constexpr TileIndices counting_tile = [] {
  TileIndices tile{};
  for (std::size_t cell = 0; cell < 64; ++cell) {
    // The last cell gives 63 * 4 + 3 = 255, so the 64 values are distinct and still fit a byte.
    tile[cell] = static_cast<std::uint8_t>(cell * 4 + 3);
  }
  return tile;
}();
static_assert(encoded(counting_tile, TileFormat::mode7)[0] == 3 &&
              encoded(counting_tile, TileFormat::mode7)[9] == 39 &&
              encoded(counting_tile, TileFormat::mode7)[63] == 255);

TEST(encode_tile, writes_exactly_the_bytes_of_its_format) {
  for (const TileFormat format :
       {TileFormat::bpp2, TileFormat::bpp4, TileFormat::bpp8, TileFormat::mode7}) {
    SCOPED_TRACE(bits_per_pixel(format));
    // One byte more than the largest tile, so that a write past the end is noticed even for the
    // 64-byte formats. Indices of 0xFF set all planes, which makes the written bytes 0xFF and
    // tells them apart from the 0xEE filling.
    std::array<std::uint8_t, 65> bytes{};
    bytes.fill(0xEE);
    TileIndices all_set{};
    all_set.fill(0xFF);
    encode_tile(all_set, format, bytes.data());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      EXPECT_EQ(bytes[at], at < bytes_per_tile(format) ? 0xFF : 0xEE) << at;
    }
  }
}

TEST(decode_tile, every_two_bpp_row_decodes_and_encodes_again) {
  for (unsigned plane0 = 0; plane0 < 256; ++plane0) {
    for (unsigned plane1 = 0; plane1 < 256; ++plane1) {
      TileBytes bytes{};
      for (std::size_t row = 0; row < 8; ++row) {
        bytes[row * 2] = static_cast<std::uint8_t>(plane0);
        bytes[row * 2 + 1] = static_cast<std::uint8_t>(plane1);
      }
      const TileIndices tile = decode_tile(bytes.data(), TileFormat::bpp2);
      for (std::size_t cell = 0; cell < 64; ++cell) {
        // Column 0 is read from bit 7 and column 7 from bit 0.
        const unsigned bit = 7u - static_cast<unsigned>(cell % 8);
        // Plane 0 counts 1 and plane 1 counts 2, so bits 1 and 1 make index 3.
        const unsigned expected = ((plane0 >> bit) & 1u) | (((plane1 >> bit) & 1u) << 1u);
        ASSERT_EQ(tile[cell], expected) << plane0 << ' ' << plane1 << ' ' << cell;
      }
      ASSERT_EQ(encoded(tile, TileFormat::bpp2), bytes) << plane0 << ' ' << plane1;
    }
  }
}

// Every value of every byte of a tile, alone, comes back as itself and sets only its plane's
// bit in its row.
TEST(decode_tile, every_byte_value_in_every_place_round_trips) {
  // Mode 7 is left out because its bytes are whole pixels, not rows of a plane.
  for (const TileFormat format : {TileFormat::bpp2, TileFormat::bpp4, TileFormat::bpp8}) {
    const std::size_t size = bytes_per_tile(format);
    for (std::size_t at = 0; at < size; ++at) {
      // The byte's place gives its plane and row: byte 39 is in the third group of 16, so it is
      // plane 2 * 2 + 1 = 5, and (39 % 16) / 2 is row 3.
      const auto plane = static_cast<unsigned>((at / 16) * 2 + at % 2);
      const std::size_t row = (at % 16) / 2;
      for (unsigned value = 0; value < 256; ++value) {
        TileBytes bytes{};
        bytes[at] = static_cast<std::uint8_t>(value);
        const TileIndices tile = decode_tile(bytes.data(), format);
        for (std::size_t cell = 0; cell < 64; ++cell) {
          const bool set = cell / 8 == row && ((value >> (7 - cell % 8)) & 1u) != 0;
          ASSERT_EQ(tile[cell], set ? 1u << plane : 0u) << at << ' ' << value << ' ' << cell;
        }
        ASSERT_EQ(encoded(tile, format), bytes) << at << ' ' << value;
      }
    }
  }
}

TEST(decode_tile, inverts_encode_for_every_index_the_format_holds) {
  for (const TileFormat format :
       {TileFormat::bpp2, TileFormat::bpp4, TileFormat::bpp8, TileFormat::mode7}) {
    const unsigned colours = colours_per_palette(format);
    for (unsigned start = 0; start < colours; ++start) {
      TileIndices tile{};
      for (std::size_t cell = 0; cell < 64; ++cell) {
        // 37 is odd and the number of colours is a power of two, so the steps run through all
        // indices before one repeats. Moving the start through all colours puts every index in
        // every cell.
        tile[cell] = static_cast<std::uint8_t>((start + cell * 37) % colours);
      }
      const TileBytes bytes = encoded(tile, format);
      ASSERT_EQ(decode_tile(bytes.data(), format), tile) << bits_per_pixel(format) << ' ' << start;
    }
  }
}

TEST(encode_tile, drops_index_bits_the_format_does_not_hold) {
  TileIndices tile{};
  // 0xF6 ends in the bits 10, so two planes keep index 2.
  tile.fill(0xF6);
  const TileBytes bytes = encoded(tile, TileFormat::bpp2);
  TileIndices expected{};
  expected.fill(2);
  EXPECT_EQ(decode_tile(bytes.data(), TileFormat::bpp2), expected);
}

} // namespace
