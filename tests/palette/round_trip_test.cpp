// Every format reads back what it writes, and a palette converted from any format to any other
// keeps its words, its order and its duplicates.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats.hpp"
#include "support/palette_formats.hpp"

namespace {

using snes_color::palette::Format;
using snes_color::palette::formats;
using snes_color::palette::WriteSettings;
using snes_color::testing::read_with;
using snes_color::testing::write_with;

// Raw CGRAM data with black, white, duplicates, and a word with bit 15 set, which is read as
// the word without it.
const std::string source_cgram = std::string("\x00\x00\xFF\x7F\x1F\x00\x1F\x00\xE0\x03\x00\x7C"
                                             "\x23\x81\x00\x00\x34\x12\xFF\x7F",
                                             20);
// The source holds each word low byte first, so its bytes 23 81 are 0x8123, which becomes 0x0123
// here once bit 15 is cleared.
const std::vector<std::uint16_t> expected = {0x0000, 0x7FFF, 0x001F, 0x001F, 0x03E0,
                                             0x7C00, 0x0123, 0x0000, 0x1234, 0x7FFF};

// The words come from the bin reader, so the later comparisons rest on its result being checked
// first.
TEST(round_trip, every_format_reads_back_what_it_writes) {
  const auto source = read_with(snes_color::palette::bin::read, source_cgram);
  ASSERT_FALSE(source.failure.has_value());
  ASSERT_EQ(source.words, expected);
  for (const bool full_range : {false, true}) {
    for (const Format &format : formats()) {
      SCOPED_TRACE(testing::Message() << format.name << (full_range ? " full range" : ""));
      const WriteSettings settings{.name = "pal", .directive = ".word", .full_range = full_range};
      // Writing and reading have to agree on the scale. A component of 31 is written as 248 by
      // default and as 255 at full range; rounding 248 would give 30, so the default output is
      // read by truncating.
      const std::string written = write_with(format.write, source.words, settings);
      const auto back = read_with(format.read, written,
                                  full_range ? snes_color::palette::Packing::round
                                             : snes_color::palette::Packing::truncate);
      // The message after << is evaluated only when the assertion fails, so failure holds a value
      // whenever it is dereferenced.
      ASSERT_FALSE(back.failure.has_value()) << back.failure->what.view();
      EXPECT_EQ(back.words, expected);
    }
  }
}

// Both steps use the default settings, and a format is also paired with itself. Only the second
// result is compared, since a word lost in either step shows there.
TEST(round_trip, every_pair_of_formats_keeps_the_words) {
  const auto source = read_with(snes_color::palette::bin::read, source_cgram);
  for (const Format &from : formats()) {
    const auto first = read_with(from.read, write_with(from.write, source.words));
    ASSERT_FALSE(first.failure.has_value()) << from.name;
    for (const Format &to : formats()) {
      SCOPED_TRACE(testing::Message() << from.name << " to " << to.name);
      const auto second = read_with(to.read, write_with(to.write, first.words));
      ASSERT_FALSE(second.failure.has_value()) << second.failure->what.view();
      EXPECT_EQ(second.words, expected);
    }
  }
}

TEST(round_trip, every_word_survives_the_rgb_formats) {
  // With bit 15 left out there are 32,768 possible words, 0 to 0x7FFF, and the list holds each
  // once.
  std::vector<std::uint16_t> all(32768);
  for (std::size_t word = 0; word != all.size(); ++word) {
    all[word] = static_cast<std::uint16_t>(word);
  }
  for (const Format &format : formats()) {
    // A format that cannot hold them all in one palette is passed over, not tried with fewer.
    if (format.limit < all.size()) {
      continue;
    }
    SCOPED_TRACE(format.name);
    const auto back = read_with(format.read, write_with(format.write, all));
    ASSERT_FALSE(back.failure.has_value()) << back.failure->what.view();
    EXPECT_EQ(back.words, all);
  }
}

} // namespace
