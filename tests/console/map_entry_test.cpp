/*
 * Checks the 16-bit background map entry: tile number in bits 0 to 9, palette in 10 to 12, then
 * priority, horizontal flip and vertical flip. Packing and unpacking are compared with independent
 * shifts and masks over all 65,536 words, and the storing and loading of a word as two bytes is
 * checked the same way.
 */
#include <map_entry.hpp>

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

using snes_color::console::load_map_word;
using snes_color::console::MapEntry;
using snes_color::console::pack_map_entry;
using snes_color::console::store_map_word;
using snes_color::console::unpack_map_entry;

static_assert(pack_map_entry({}) == 0);
static_assert(pack_map_entry({0x3FF, 0, false, false, false}) == 0x03FF);
static_assert(pack_map_entry({0, 7, false, false, false}) == 0x1C00);
static_assert(pack_map_entry({0, 0, true, false, false}) == 0x2000);
static_assert(pack_map_entry({0, 0, false, true, false}) == 0x4000);
static_assert(pack_map_entry({0, 0, false, false, true}) == 0x8000);
// 0x123 | 5 << 10 | 0x2000 | 0x8000 is 0xB523: palette 5 contributes 0x1400, priority bit 13 and
// the vertical flip bit 15.
static_assert(pack_map_entry({0x123, 5, true, false, true}) == 0xB523);
static_assert(unpack_map_entry(0xB523) == MapEntry{0x123, 5, true, false, true});

TEST(map_entry, every_word_unpacks_to_its_bits_and_packs_again) {
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    const MapEntry entry = unpack_map_entry(static_cast<std::uint16_t>(word));
    ASSERT_EQ(entry.tile, word & 0x3FF) << word;
    ASSERT_EQ(entry.palette, (word >> 10) & 7) << word;
    ASSERT_EQ(entry.priority, ((word >> 13) & 1) != 0) << word;
    ASSERT_EQ(entry.flip_x, ((word >> 14) & 1) != 0) << word;
    ASSERT_EQ(entry.flip_y, ((word >> 15) & 1) != 0) << word;
    ASSERT_EQ(pack_map_entry(entry), word) << word;
  }
}

TEST(map_entry, numbers_out_of_range_keep_their_low_bits) {
  // Fields are masked before they are combined, so excess bits do not spill into a neighbour. Tile
  // 0x400 has only bit 10 set and packs as 0, and palette 9 keeps its low three bits, 1, which
  // gives 0x0400.
  EXPECT_EQ(pack_map_entry({0x7FF, 0, false, false, false}), 0x03FF);
  EXPECT_EQ(pack_map_entry({0x400, 9, false, false, false}), 0x0400);
}

TEST(map_entry, words_are_stored_low_byte_first) {
  std::array<std::uint8_t, 2> bytes{};
  store_map_word(0xB523, bytes.data());
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{0x23, 0xB5}));
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    store_map_word(static_cast<std::uint16_t>(word), bytes.data());
    ASSERT_EQ(load_map_word(bytes.data()), word);
  }
}

} // namespace
