// The arguments that options take: numbers, signed numbers and pairs of them, the names of a
// fixed list, colours and palette formats, each read as the compiler works it out where it
// can, and the usage errors of what is none, as the programs word them.
#include "arguments.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

using snes_color::command_line::Choices;
using snes_color::command_line::chosen;
using snes_color::command_line::number_pair;
using snes_color::command_line::Pair;
using snes_color::command_line::signed_number;

// 2 to the power of 64, less 1. Besides being the largest value to parse, it serves as the upper
// bound of ranges that have only a lower one.
constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

// No value means that the text has to be refused.
struct NumberRow {
  std::string_view text;
  std::optional<std::uint64_t> value;
};

// The texts ending in 615 and 616 lie on either side of the 64-bit limit, so an overflow has to be
// refused rather than wrapped to 0. Leading zeros are taken, but a sign, a space, a hex prefix or
// anything after the digits is not.
constexpr NumberRow number_rows[] = {
    {"", std::nullopt},
    {"0", 0},
    {"007", 7},
    {"18446744073709551615", largest},
    {"18446744073709551616", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    {"1x", std::nullopt},
    {"-1", std::nullopt},
    {" 1", std::nullopt},
    {"0x10", std::nullopt},
};

TEST(parse_number, takes_decimal_digits_up_to_the_largest_64_bit_count) {
  for (const NumberRow &row : number_rows) {
    const std::string text(row.text);
    // No row expects 42, so finding it afterwards shows that nothing was stored.
    std::uint64_t value = 42;
    const bool parsed = snes_color::command_line::parse_number(text, value);
    // A text that is no number leaves the value as it was.
    EXPECT_TRUE(row.value ? parsed && value == *row.value : !parsed && value == 42u) << text;
  }
}

// As in NumberRow, no value means a refusal.
struct SignedRow {
  std::string_view text;
  std::optional<std::int64_t> value;
};

// The negative side reaches one further than the positive: -9223372036854775808 is taken while the
// same digits without the sign are refused. A reader that stored the digits in a signed 64-bit
// number first and negated them afterwards would fail there. A plus sign is refused, although a
// minus is taken.
constexpr SignedRow signed_rows[] = {
    {"0", 0},
    {"-0", 0},
    {"511", 511},
    {"-256", -256},
    {"007", 7},
    {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
    {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    {"9223372036854775808", std::nullopt},
    {"-9223372036854775809", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"--1", std::nullopt},
    {"+1", std::nullopt},
    {"1-", std::nullopt},
    {" -1", std::nullopt},
};

// Comparing the optionals covers both outcomes: two empty ones are equal, and an empty one never
// equals a number. It is constexpr so that the same check serves the compiler and the run.
constexpr bool signed_row_holds(const SignedRow &row) {
  return signed_number(row.text) == row.value;
}

TEST(signed_number, takes_a_minus_sign_and_decimal_digits_within_64_bits) {
  // The whole list is checked while compiling, which also proves that signed_number can be used in
  // constant expressions. The loop repeats it at run time.
  static_assert(std::all_of(std::begin(signed_rows), std::end(signed_rows), signed_row_holds));
  for (const SignedRow &row : signed_rows) {
    // The temporary string lives until the end of this full expression, so the view that the row
    // holds of it stays valid during the check.
    EXPECT_TRUE(signed_row_holds({std::string(row.text), row.value})) << row.text;
  }
}

// The separator belongs to the row because the same text can be a pair with one and none with
// another, as 16,32 is with a comma but not with an x.
struct PairRow {
  std::string_view text;
  char separator;
  std::optional<Pair<std::int64_t>> pair;
};

// Both sides have to be whole numbers by themselves: 16x32x1 fails on what follows its first pair,
// 16x and x16 on an empty side, and 16 x32 on the space. The separator's case counts too, so X is
// no x.
constexpr PairRow pair_rows[] = {
    {"16x32", 'x', Pair<std::int64_t>{16, 32}},
    {"-256,511", ',', Pair<std::int64_t>{-256, 511}},
    {"8,16", ',', Pair<std::int64_t>{8, 16}},
    {"0x0", 'x', Pair<std::int64_t>{0, 0}},
    {"16x32x1", 'x', std::nullopt},
    {"16,32", 'x', std::nullopt},
    {"16x", 'x', std::nullopt},
    {"x16", 'x', std::nullopt},
    {"16X32", 'x', std::nullopt},
    {"16 x32", 'x', std::nullopt},
    {"16", ',', std::nullopt},
    {"", ',', std::nullopt},
};

constexpr bool pair_row_holds(const PairRow &row) {
  const auto pair = number_pair(row.text, row.separator);
  // Whether there is a pair is compared first. Past that, a pair found means that the row has one
  // as well, so row.pair can be dereferenced.
  return pair.has_value() == row.pair.has_value() &&
         (!pair || (pair->first == row.pair->first && pair->second == row.pair->second));
}

TEST(number_pair, is_two_signed_numbers_with_the_separator_between_and_nothing_else) {
  static_assert(std::all_of(std::begin(pair_rows), std::end(pair_rows), pair_row_holds));
  for (const PairRow &row : pair_rows) {
    // A named copy, since both the check and the failure message use it.
    const std::string text(row.text);
    EXPECT_TRUE(pair_row_holds({text, row.separator, row.pair})) << text;
  }
}

// The enumerators have the values 0, 1 and 2, unlike the names 2, 4 and 8 that stand for them
// below, so a choice that returned the number read instead of the value listed would be noticed.
enum class Depth : std::uint8_t { two, four, eight };

constexpr Choices<Depth, 3> depths{"bpp",
                                   {{{"2", Depth::two}, {"4", Depth::four}, {"8", Depth::eight}}}};
// Names that are no numbers, which can only be matched as text.
constexpr Choices<int, 2> methods{"dithering", {{{"ordered", 0}, {"diffusion", 1}}}};

// A number among the names is matched by its value, as a number option reads it.
static_assert(chosen(depths, "4") == Depth::four);
// 004 is not spelled like any name, but it reads as 4, which the name "4" does too.
static_assert(chosen(depths, "004") == Depth::four);
static_assert(chosen(depths, "8") == Depth::eight);
// A number that is not listed is refused, and so are, below, an empty text, a trailing space and a
// minus sign.
static_assert(!chosen(depths, "3"));
static_assert(!chosen(depths, ""));
static_assert(!chosen(depths, "4 "));
static_assert(!chosen(depths, "-4"));
static_assert(chosen(methods, "diffusion") == 1);
// Names match in their exact case and, as the next line shows, only in full. Abbreviation is for
// the long names of options, not for their arguments.
static_assert(!chosen(methods, "Ordered"));
static_assert(!chosen(methods, "order"));

// invalid_choice is found without a using declaration, through the namespace of its Choices
// argument.
TEST(invalid_choice, lists_the_names_as_a_sentence) {
  EXPECT_EQ(invalid_choice(depths, "3").view(), R"(invalid bpp "3": 2, 4 or 8 expected)");
  // The line end in the argument is shown as \x0A, which keeps the message on one line. With only
  // two names there is no comma, just the "or".
  EXPECT_EQ(invalid_choice(methods, "x\ny").view(),
            R"(invalid dithering "x\x0Ay": ordered or diffusion expected)");
}

// taken is looked at only where error is empty, so the rows of errors leave it out.
struct NumberErrorRow {
  std::string_view argument;
  std::uint64_t least;
  std::uint64_t most;
  std::string_view error; // empty: the number is taken
  std::uint64_t taken = 0;
};

// Both bounds belong to the range: 1 and 8 pass for 1 to 8, while 0 and 9 do not. With the largest
// number as upper bound the message names the lower one only. -1 is refused as no number at all,
// not as out of range.
constexpr NumberErrorRow number_error_rows[] = {
    {"8", 1, 8, "", 8},
    {"01", 1, 8, "", 1},
    {"9", 1, 8, "--level must be from 1 to 8"},
    {"0", 1, 8, "--level must be from 1 to 8"},
    {"0", 1, largest, "--level must be at least 1"},
    {"18446744073709551615", 0, largest, "", largest},
    {"x", 0, 7, R"(invalid number "x" for --level: a whole number in decimal expected)"},
    {"", 0, 7, R"(invalid number "" for --level: a whole number in decimal expected)"},
    {"-1", 0, 7, R"(invalid number "-1" for --level: a whole number in decimal expected)"},
};

TEST(read_number, takes_a_number_in_its_range_or_says_why_not) {
  for (const NumberErrorRow &row : number_error_rows) {
    std::uint64_t value = 42;
    const auto error =
        snes_color::command_line::read_number({"level"}, row.argument, row.least, row.most, value);
    // A row with no error expects the number to be stored, any other a message and an untouched
    // value.
    if (row.error.empty()) {
      EXPECT_FALSE(error) << row.argument;
      EXPECT_EQ(value, row.taken) << row.argument;
    } else {
      // ASSERT ends the test here if there is no error, because the next line dereferences it.
      ASSERT_TRUE(error) << row.argument;
      EXPECT_EQ(error->view(), row.error);
      // A refused argument leaves the value as it was.
      EXPECT_EQ(value, 42u);
    }
  }
}

// The braces after the argument give the form that an error shows, X,Y, and the separator to split
// at. The taken pair uses both ends of the range, -256 and 511, to show that they are included.
TEST(read_pair, takes_two_numbers_in_the_range_or_says_why_not) {
  Pair<std::int64_t> pair;
  EXPECT_FALSE(
      snes_color::command_line::read_pair({"origin"}, "-256,511", {"X,Y", ','}, -256, 511, pair));
  EXPECT_EQ(pair.first, -256);
  EXPECT_EQ(pair.second, 511);
  // The first two rows are each out of range by one, in a different half, and the message is the
  // same for both. The last two have no comma and so are errors of form.
  const struct {
    std::string_view argument;
    std::string_view error;
  } refused[] = {
      {"-257,0", "--origin must be from -256 to 511 each"},
      {"0,512", "--origin must be from -256 to 511 each"},
      {"3", R"(invalid pair "3" for --origin: X,Y expected, two whole numbers in decimal)"},
      {"3;4", R"(invalid pair "3;4" for --origin: X,Y expected, two whole numbers in decimal)"},
  };
  for (const auto &[argument, error] : refused) {
    const auto found =
        snes_color::command_line::read_pair({"origin"}, argument, {"X,Y", ','}, -256, 511, pair);
    ASSERT_TRUE(found) << argument;
    EXPECT_EQ(found->view(), error);
  }
}

// A leading # is allowed, though the message does not mention it. The three parts differ, so red,
// green and blue cannot be swapped unnoticed.
TEST(read_colour, takes_rrggbb_or_says_why_not) {
  snes_color::RgbColor colour{};
  EXPECT_FALSE(snes_color::command_line::read_colour({"backdrop"}, "#102030", colour));
  EXPECT_EQ(colour.red, 0x10);
  EXPECT_EQ(colour.green, 0x20);
  EXPECT_EQ(colour.blue, 0x30);
  const auto error = snes_color::command_line::read_colour({"backdrop"}, "12345", colour);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->view(),
            R"(invalid colour "12345" for --backdrop: RRGGBB expected, 6 hex digits)");
}

// format starts as null, so a pointer found afterwards was set by the call. The name gpl is then
// read through it.
TEST(read_format, takes_a_name_of_the_palette_formats_or_lists_them) {
  const snes_color::palette::Format *format = nullptr;
  EXPECT_FALSE(snes_color::command_line::read_format({"from"}, "gpl", format));
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->name, "gpl");
  const auto error = snes_color::command_line::read_format({"from"}, "GIMP", format);
  ASSERT_TRUE(error);
  // The list expected is asked from the library, so a new palette format does not break this test.
  EXPECT_EQ(error->view(), R"(unknown format "GIMP" for --from; the formats are )" +
                               std::string(snes_color::palette::format_names().view()));
}

} // namespace
