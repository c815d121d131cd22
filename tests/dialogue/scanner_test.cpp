/*
 * Checks the decimal and hexadecimal reads on text held in memory, both for the number they give
 * and for what they leave unread. Each table row goes through expect_read, which makes one read
 * from a fresh reader and then compares the result and the rest. The rest matters as much as the
 * value, since the next read starts there. The last test makes two reads in a row from one reader,
 * at compile time.
 */
#include "scanner.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "support/memory_streams.hpp"

namespace {

using snes_color::dialogue::MemoryReader;
using snes_color::dialogue::read_decimal;
using snes_color::dialogue::read_hex;

struct ReadCase {
  std::string_view input;
  std::optional<std::int32_t> value; // nothing: the read fails
  std::string_view rest;             // what the read leaves unread
};

// The rest is asked for after the read, as it shows how far that read moved the reader. The trace
// names the input, since all rows of a table fail on the same lines.
void expect_read(const ReadCase &c, auto read) {
  SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
  MemoryReader in(c.input);
  EXPECT_EQ(read(in), c.value);
  EXPECT_EQ(in.rest(), c.rest);
}

// Numbers too large for 32 bits wrap instead of stopping at a limit: 4294967297 is 2^32 + 1 and
// reads as 1. A leading 0 does not mean octal, and 0x1 reads as 0 with x1 left.
TEST(decimal_read, takes_sign_and_digits_and_stops_before_the_next_character) {
  const ReadCase cases[] = {
      {"42", 42, ""},
      {"  \t\n\v\f\r 42\n", 42, "\n"},
      {"\n\n\n7", 7, ""},
      {"+5 ", 5, " "},
      {"-1", -1, ""},
      {"010", 10, ""},
      {"0x1", 0, "x1"},
      {"1.5", 1, ".5"},
      {"12-5", 12, "-5"},
      {"2F", 2, "F"},
      {"2147483647", 2147483647, ""},
      {"2147483648", INT32_MIN, ""},
      {"4294967295", -1, ""},
      {"4294967297", 1, ""},
      {"-4294967297", -1, ""},
      {"99999999999999999999", static_cast<std::int32_t>(1661992959u), ""},
      {"000000000000000000001", 1, ""},
      {std::string_view("3\0", 2), 3, std::string_view("\0", 1)},
      {"5\x1A", 5, "\x1A"},
      {"6\xFF", 6, "\xFF"},
  };
  for (const auto &c : cases) {
    expect_read(c, [](auto &in) { return read_decimal(in); });
  }
}

// Blanks and one sign are used up even when the read fails, but the character that stopped it
// stays: +-1 leaves -1.
TEST(decimal_read, fails_without_a_digit_and_keeps_what_it_consumed) {
  // The literals are split before the 5 because an escape would otherwise take that digit in. The
  // rows with a zero byte give their length, as a plain literal would end there.
  const ReadCase cases[] = {
      {"", std::nullopt, ""},
      {"   ", std::nullopt, ""},
      {"abc", std::nullopt, "abc"},
      {"  abc", std::nullopt, "abc"},
      {"-", std::nullopt, ""},
      {"-\n12", std::nullopt, "\n12"},
      {"+-1", std::nullopt, "-1"},
      {"--1", std::nullopt, "-1"},
      {"- 1", std::nullopt, " 1"},
      {".5", std::nullopt, ".5"},
      {"\xA0"
       "5",
       std::nullopt,
       "\xA0"
       "5"},
      {"\x85"
       "5",
       std::nullopt,
       "\x85"
       "5"},
      {std::string_view("\0"
                        "5",
                        2),
       std::nullopt,
       std::string_view("\0"
                        "5",
                        2)},
  };
  for (const auto &c : cases) {
    expect_read(c, [](auto &in) { return read_decimal(in); });
  }
}

// A sign counts towards the four characters, but leading blanks and a 0x prefix do not. So -0x1F00
// takes the sign and three digits, giving -0x1F0 and leaving 0, while 0x1F00 is read whole.
TEST(hex_read, takes_at_most_four_characters) {
  const ReadCase cases[] = {
      {"1F00", 0x1F00, ""},
      {"1f00\n", 0x1F00, "\n"},
      {"  \n1F", 0x1F, ""},
      {"1F00FF", 0x1F00, "FF"},
      {"0123456", 0x123, "456"},
      {"FFFF", 0xFFFF, ""},
      {"-1", -1, ""},
      {"+1F00", 0x1F0, "0"},
      {"-0x1F00", -0x1F0, "0"},
      {"0x1F00", 0x1F00, ""},
      {"0X1f00FF", 0x1F00, "FF"},
      {"0x00001", 0, "1"},
      {"00x1", 0, "x1"},
      {"0", 0, ""},
      {"0 1", 0, " 1"},
      {"-0", 0, ""},
      {"-00x", 0, "x"},
      {"0g", 0, "g"},
      {"abcdef", 0xABCD, "ef"},
      {"12 34", 0x12, " 34"},
      {"1-2", 1, "-2"},
      {"F\x1A", 0xF, "\x1A"},
  };
  for (const auto &c : cases) {
    expect_read(c, [](auto &in) { return read_hex(in); });
  }
}

// The 0 of a 0x prefix is no digit of the number: 0x alone fails with both characters used up.
TEST(hex_read, fails_without_a_digit_and_keeps_what_it_consumed) {
  const ReadCase cases[] = {
      {"", std::nullopt, ""},     {"zz", std::nullopt, "zz"},     {"  g", std::nullopt, "g"},
      {"-", std::nullopt, ""},    {"- 1", std::nullopt, " 1"},    {"0x", std::nullopt, ""},
      {"0xg", std::nullopt, "g"}, {"0x 1", std::nullopt, " 1"},   {"-0x", std::nullopt, ""},
      {"x1", std::nullopt, "x1"}, {"\xC1", std::nullopt, "\xC1"},
  };
  for (const auto &c : cases) {
    expect_read(c, [](auto &in) { return read_hex(in); });
  }
}

TEST(reads, work_at_compile_time) {
  static_assert([] {
    MemoryReader in("  -0x1F00 300");
    // The hex read stops after -0x1F0, so the decimal read gets the digit left over, 0, and not
    // 300.
    return read_hex(in) == -0x1F0 && read_decimal(in) == 0 && in.rest() == " 300";
  }());
}

} // namespace
