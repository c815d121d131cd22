// Every format reads back what it writes, and a palette converted from any format to any other
// keeps its words, its order and its duplicates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats.hpp"
#include "support/palette_formats.hpp"

namespace {

using snes_color::palette::Format;
using snes_color::palette::formats;
using snes_color::palette::WriteSettings;
using snes_color::testing::format_row;
using snes_color::testing::read_with;
using snes_color::testing::write_with;

// Raw CGRAM data with black, white, duplicates, and a word with bit 15 set, which is read as
// the word without it.
const std::string source_cgram = std::string("\x00\x00\xFF\x7F\x1F\x00\x1F\x00\xE0\x03\x00\x7C"
                                             "\x23\x81\x00\x00\x34\x12\xFF\x7F",
                                             20);
const std::vector<std::uint16_t> expected = {0x0000, 0x7FFF, 0x001F, 0x001F, 0x03E0,
                                             0x7C00, 0x0123, 0x0000, 0x1234, 0x7FFF};

TEST(round_trip, every_format_reads_back_what_it_writes) {
  const auto source = read_with(format_row("bin").read, source_cgram);
  ASSERT_FALSE(source.failure.has_value());
  ASSERT_EQ(source.words, expected);
  for (const bool full_range : {false, true}) {
    for (const Format &format : formats()) {
      SCOPED_TRACE(testing::Message() << format.name << (full_range ? " full range" : ""));
      const WriteSettings settings{.name = "pal", .directive = ".word", .full_range = full_range};
      const std::string written = write_with(format.write, source.words, settings);
      const auto back = read_with(format.read, written,
                                  full_range ? snes_color::palette::Packing::round
                                             : snes_color::palette::Packing::truncate);
      ASSERT_FALSE(back.failure.has_value()) << back.failure->what.view();
      EXPECT_EQ(back.words, expected);
    }
  }
}

TEST(round_trip, every_pair_of_formats_keeps_the_words) {
  const auto source = read_with(format_row("bin").read, source_cgram);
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

// Every word, written and read back in pieces of as many as the format holds, is the same
// word, with either unpacking: both keep a field's top five bits.
TEST(round_trip, every_word_reads_back_as_itself) {
  constexpr std::size_t every_word = 32768;
  for (const bool full_range : {false, true}) {
    const WriteSettings settings{.name = "pal", .directive = ".word", .full_range = full_range};
    for (const Format &format : formats()) {
      SCOPED_TRACE(testing::Message() << format.name << (full_range ? " full range" : ""));
      const std::size_t piece = std::min(format.limit, every_word);
      for (std::size_t first = 0; first < every_word; first += piece) {
        std::vector<std::uint16_t> words(std::min(piece, every_word - first));
        std::iota(words.begin(), words.end(), static_cast<std::uint16_t>(first));
        const auto back = read_with(format.read, write_with(format.write, words, settings));
        ASSERT_FALSE(back.failure.has_value()) << back.failure->what.view();
        ASSERT_EQ(back.words, words) << "from word " << first;
      }
    }
  }
}

} // namespace
