// The scanning that the text formats share: the byte order mark, digits of every base read up to
// a largest value, colours as RRGGBB, trimming, the decimal fields and the quick reading of an
// entry's components, and the lines of an input's first bytes. Each table is checked by the
// compiler, and again while the program runs on text that it has copied, where the optimizer has
// its say.
#include "reading/text_scanning.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

namespace scanning = snes_color::palette::text_scanning;
using scanning::Base;
using scanning::DigitsStatus;

constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

// Whether every row of a table holds, as the compiler works it out.
template <class Row, std::size_t Count, class Holds>
constexpr bool all_hold(const Row (&rows)[Count], Holds holds) {
  // Count comes from the array itself, so a row added to a table is checked without any other
  // change. holds has to be usable in a constant expression, or the static_asserts on the tables
  // do not compile.
  return std::all_of(std::begin(rows), std::end(rows), holds);
}

// Checks every row again as the program runs, on a copy of its text made then, naming each
// row that fails.
template <class Row, std::size_t Count, class Holds>
void expect_rows_hold(const Row (&rows)[Count], Holds holds) {
  for (const Row &row : rows) {
    // The string owns the bytes that copy.text views, so it has to outlive the call of holds
    // below. Only text is moved to the copy: a row's expected views, such as rest or trimmed,
    // still point into the literals, which works because string views compare by content and not
    // by address. Row needs a member named text that a std::string converts to.
    const std::string text(row.text);
    Row copy = row;
    copy.text = text;
    // EXPECT lets the loop go on to the remaining rows after a failure. PrintToString shows
    // unprintable bytes, such as those of the byte order mark, as escapes.
    EXPECT_TRUE(holds(copy)) << ::testing::PrintToString(text);
  }
}

// A text and what is left of it once a leading mark is dropped; a text that does not start with a
// whole mark comes back unchanged.
struct MarkRow {
  std::string_view text;
  std::string_view without;
};

constexpr MarkRow mark_rows[] = {
    {"", ""},
    {"\xEF\xBB\xBF", ""},
    {"\xEF\xBB\xBFGIMP", "GIMP"},
    {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"}, // one mark is dropped, not every one
    {"\xEF\xBB", "\xEF\xBB"},                     // cut short: not a mark
    {"\xEF\xBB\xBE", "\xEF\xBB\xBE"},
    {" \xEF\xBB\xBF", " \xEF\xBB\xBF"}, // only at the start
};

constexpr bool mark_row_holds(const MarkRow &row) {
  return snes_color::io::without_byte_order_mark(row.text) == row.without;
}

// Constant evaluation rejects undefined behaviour, so reading past the end of a row's literal
// would fail the build here even if the answer came out right. Unsigned wrapping is defined
// behaviour, so it shows up only through a wrong result.
static_assert(all_hold(mark_rows, mark_row_holds));

TEST(without_byte_order_mark, drops_one_mark_at_the_start_alone) {
  expect_rows_hold(mark_rows, mark_row_holds);
}

TEST(digit_value, is_the_digit_of_0_to_9_and_letters_in_either_case_else_16) {
  // The counter is wider than a byte because an unsigned char could not reach 256 and the loop
  // would not end.
  for (unsigned byte = 0; byte != 256u; ++byte) {
    // Bytes from 128 up turn negative where char is signed and stay above 'f' where it is not;
    // either way they fall through to 16.
    const char c = static_cast<char>(byte);
    // In ASCII 'b' is 98, so 98 - 97 + 10 gives 11. The 16 for other bytes is one more than the
    // largest hexadecimal digit, so it cannot be taken for a digit in any of the three bases.
    const unsigned expected = c >= '0' && c <= '9'   ? byte - '0'
                              : c >= 'a' && c <= 'f' ? byte - 'a' + 10u
                              : c >= 'A' && c <= 'F' ? byte - 'A' + 10u
                                                     : 16u;
    EXPECT_EQ(scanning::digit_value(c), expected) << byte;
  }
}

// most is inclusive. value carries the number when status is DigitsStatus::value and is 0 with the
// other two statuses.
struct DigitsRow {
  std::string_view text;
  std::uint64_t most;
  Base base;
  DigitsStatus status;
  std::uint64_t value;
};

// not_digits wins over too_big: 999x passes 255 at its third digit, yet the x decides. The limits
// near 2^64 / 10 matter because a value of 1844674407370955160 can still become ten times itself
// plus 9, 18446744073709551609, within 64 bits, while from 1844674407370955161 the same step gives
// 18446744073709551619 and wraps. In hexadecimal the edge lies between 0x0FFFFFFFFFFFFFFF, where
// sixteen times plus 15 is exactly 2^64 - 1, and 0x1000000000000000. 36893488147419103232 is 2^65,
// which is 0 modulo 2^64.
constexpr DigitsRow digits_rows[] = {
    {"", 255, Base::decimal, DigitsStatus::not_digits, 0},
    {"0", 255, Base::decimal, DigitsStatus::value, 0},
    {"255", 255, Base::decimal, DigitsStatus::value, 255},
    {"256", 255, Base::decimal, DigitsStatus::too_big, 0},
    {"000255", 255, Base::decimal, DigitsStatus::value, 255},
    {"0000000000000000000000000000000001", 255, Base::decimal, DigitsStatus::value, 1},
    {"99999999999999999999999999999999", 255, Base::decimal, DigitsStatus::too_big, 0},
    // Past the largest value, the rest must still be digits.
    {"999x", 255, Base::decimal, DigitsStatus::not_digits, 0},
    {"25a", 255, Base::decimal, DigitsStatus::not_digits, 0},
    {" 1", 255, Base::decimal, DigitsStatus::not_digits, 0},
    {"1 ", 255, Base::decimal, DigitsStatus::not_digits, 0},
    {"-1", 255, Base::decimal, DigitsStatus::not_digits, 0},
    {"+1", 255, Base::decimal, DigitsStatus::not_digits, 0},
    {"1\xB1", 255, Base::decimal, DigitsStatus::not_digits, 0},
    {"0", 0, Base::decimal, DigitsStatus::value, 0},
    {"000", 0, Base::decimal, DigitsStatus::value, 0},
    {"1", 0, Base::decimal, DigitsStatus::too_big, 0},
    {"9", 9, Base::decimal, DigitsStatus::value, 9},
    {"10", 9, Base::decimal, DigitsStatus::too_big, 0},
    {"4294967295", 4294967295u, Base::decimal, DigitsStatus::value, 4294967295u},
    {"4294967296", 4294967295u, Base::decimal, DigitsStatus::too_big, 0},
    {"18446744073709551615", largest, Base::decimal, DigitsStatus::value, largest},
    {"018446744073709551615", largest, Base::decimal, DigitsStatus::value, largest},
    {"18446744073709551610", largest, Base::decimal, DigitsStatus::value, largest - 5u},
    {"18446744073709551616", largest, Base::decimal, DigitsStatus::too_big, 0},
    {"18446744073709551620", largest, Base::decimal, DigitsStatus::too_big, 0},
    // The largest values up to which the next value is made before it is compared, and the
    // smallest from which it is told to fit first.
    {"1844674407370955160", 1844674407370955160u, Base::decimal, DigitsStatus::value,
     1844674407370955160u},
    {"1844674407370955161", 1844674407370955160u, Base::decimal, DigitsStatus::too_big, 0},
    {"18446744073709551600", 1844674407370955160u, Base::decimal, DigitsStatus::too_big, 0},
    {"1844674407370955161", 1844674407370955161u, Base::decimal, DigitsStatus::value,
     1844674407370955161u},
    {"1844674407370955162", 1844674407370955161u, Base::decimal, DigitsStatus::too_big, 0},
    {"FFFFFFFFFFFFFFF", 0x0FFFFFFFFFFFFFFFu, Base::hexadecimal, DigitsStatus::value,
     0x0FFFFFFFFFFFFFFFu},
    {"1000000000000000", 0x0FFFFFFFFFFFFFFFu, Base::hexadecimal, DigitsStatus::too_big, 0},
    {"1000000000000000", 0x1000000000000000u, Base::hexadecimal, DigitsStatus::value,
     0x1000000000000000u},
    {"1000000000000001", 0x1000000000000000u, Base::hexadecimal, DigitsStatus::too_big, 0},
    // Would wrap round to a small number in 64 bits.
    {"36893488147419103232", largest, Base::decimal, DigitsStatus::too_big, 0},
    {"184467440737095516150", largest, Base::decimal, DigitsStatus::too_big, 0},
    {"FFFF", scanning::largest_word, Base::hexadecimal, DigitsStatus::value, 0xFFFF},
    {"7fFf", scanning::largest_word, Base::hexadecimal, DigitsStatus::value, 0x7FFF},
    {"0FFFF", scanning::largest_word, Base::hexadecimal, DigitsStatus::value, 0xFFFF},
    {"10000", scanning::largest_word, Base::hexadecimal, DigitsStatus::too_big, 0},
    {"FFFFFFFFFFFFFFFF", largest, Base::hexadecimal, DigitsStatus::value, largest},
    {"10000000000000000", largest, Base::hexadecimal, DigitsStatus::too_big, 0},
    {"g", scanning::largest_word, Base::hexadecimal, DigitsStatus::not_digits, 0},
    {"1111111111111111", scanning::largest_word, Base::binary, DigitsStatus::value, 0xFFFF},
    {"10000000000000000", scanning::largest_word, Base::binary, DigitsStatus::too_big, 0},
    {"2", scanning::largest_word, Base::binary, DigitsStatus::not_digits, 0},
    {"a", 255, Base::decimal, DigitsStatus::not_digits, 0},
};

constexpr bool digits_row_holds(const DigitsRow &row) {
  const scanning::Digits read = scanning::read_digits(row.text, row.base, row.most);
  // The value is compared for failures too, so a partly read number left beside too_big fails the
  // row: for 256 against 255 it has to be 0, not 25.
  return read.status == row.status && read.value == row.value;
}

static_assert(all_hold(digits_rows, digits_row_holds));

TEST(read_digits, reads_up_to_the_largest_value_without_wrapping_round) {
  expect_rows_hold(digits_rows, digits_row_holds);
}

// Every largest value up to 300 against every number below 1,000, with and without a leading
// zero: the values of the components and counts.
TEST(decimal_value, is_the_number_exactly_when_it_is_at_most_the_largest) {
  char digits[8];
  for (unsigned number = 0; number != 1000u; ++number) {
    // The longest text, 0999, takes 5 of the 8 bytes with its terminator. Writing the zero here
    // and cutting it off with substr below gives both forms from one call: 07 and 7, or 00 and 0
    // for zero.
    const int length = std::snprintf(digits, sizeof digits, "0%u", number);
    const std::string_view padded(digits, static_cast<std::size_t>(length));
    // Limits from 0 to 300 include 9, 10, 99, 100, 255 and 256, so numbers with fewer, as many and
    // more digits than their limit all occur.
    for (std::uint64_t most = 0; most != 301u; ++most) {
      // The limit itself is accepted: against 255, the number 255 is expected back and 256 gives
      // no value.
      const std::optional<std::uint64_t> expected =
          number <= most ? std::optional<std::uint64_t>(number) : std::nullopt;
      // ASSERT stops at the first mismatch. There are 301,000 pairs, and one mistake could
      // otherwise print a failure for thousands of them.
      ASSERT_EQ(scanning::decimal_value(padded.substr(1), most), expected) << number;
      ASSERT_EQ(scanning::decimal_value(padded, most), expected) << padded;
    }
  }
}

TEST(hex_word, reads_every_word_in_1_to_4_digits_of_either_case) {
  char text[8];
  // A 16-bit counter would wrap to 0 after 0xFFFF and the loop would never end.
  for (unsigned word = 0; word != 0x10000u; ++word) {
    // %X writes 1 to 4 uppercase digits without padding and %04x writes 4 lowercase ones, so 0x2A
    // is read from both 2A and 002a.
    for (const char *form : {"%X", "%04x"}) {
      const int length = std::snprintf(text, sizeof text, form, word);
      // An optional without a value is unequal to any word, so a refusal fails here just as a
      // wrong word does.
      EXPECT_EQ(scanning::hex_word(std::string_view(text, static_cast<std::size_t>(length))), word);
    }
  }
}

struct HexWordRow {
  std::string_view text;
  std::optional<std::uint16_t> word;
};

// The number of digits is limited, not just the value: 00000 is refused although it is zero,
// whereas read_digits takes 0FFFF against the largest word. A prefix such as $ is not skipped
// either.
constexpr HexWordRow hex_word_rows[] = {
    {"", std::nullopt},    {"00000", std::nullopt}, {"10000", std::nullopt},
    {"fG", std::nullopt},  {"$7F", std::nullopt},   {" 7F", std::nullopt},
    {"7F ", std::nullopt}, {"\xC6", std::nullopt},  {"0", 0},
    {"0000", 0},           {"7fff", 0x7FFF},        {"FFFF", 0xFFFF},
};

constexpr bool hex_word_row_holds(const HexWordRow &row) {
  // Comparing the optionals keeps a word of 0 apart from no word, which the rows for 0 and for the
  // empty text depend on.
  return scanning::hex_word(row.text) == row.word;
}

static_assert(all_hold(hex_word_rows, hex_word_row_holds));

TEST(hex_word, refuses_more_than_4_digits_and_any_other_byte) {
  expect_rows_hold(hex_word_rows, hex_word_row_holds);
}

struct ColourRow {
  std::string_view text;
  std::optional<snes_color::RgbColor> colour;
};

// 0x1234 and 12 456 have the right length of six, so it takes a look at the characters themselves
// to refuse them. The hash does not count towards the six and may come once: ##123456 without its
// first hash is still seven characters.
constexpr ColourRow colour_rows[] = {
    {"FF8000", snes_color::RgbColor{255, 128, 0}},
    {"#ff8000", snes_color::RgbColor{255, 128, 0}},
    {"#aBcDeF", snes_color::RgbColor{0xAB, 0xCD, 0xEF}},
    {"000000", snes_color::RgbColor{0, 0, 0}},
    {"", std::nullopt},
    {"#", std::nullopt},
    {"12345", std::nullopt},
    {"1234567", std::nullopt},
    {"##123456", std::nullopt},
    {"GG0000", std::nullopt},
    {"0x1234", std::nullopt},
    {" 123456", std::nullopt},
    {"12 456", std::nullopt},
};

constexpr bool colour_row_holds(const ColourRow &row) {
  const std::optional<snes_color::RgbColor> read = scanning::rrggbb_colour(row.text);
  // Presence is compared first, so once read holds a colour, row.colour holds one too and both can
  // be dereferenced. Two empty optionals agree without a look at any component.
  return read.has_value() == row.colour.has_value() &&
         (!read || (read->red == row.colour->red && read->green == row.colour->green &&
                    read->blue == row.colour->blue));
}
static_assert(all_hold(colour_rows, colour_row_holds));

TEST(rrggbb_colour, takes_six_hex_digits_of_either_case_after_an_optional_hash) {
  expect_rows_hold(colour_rows, colour_row_holds);
}

// The prefix is recognised at the very start, in either case, and needs nothing after it: a true
// answer does not promise that digits follow.
static_assert(scanning::has_hex_prefix("0x"));
static_assert(scanning::has_hex_prefix("0X7F"));
static_assert(!scanning::has_hex_prefix("0"));
static_assert(!scanning::has_hex_prefix("x7F"));
static_assert(!scanning::has_hex_prefix("00x7F"));
static_assert(scanning::word_digits("FFFF", Base::hexadecimal).value == 0xFFFF);
// 65536 is one above 0xFFFF, so the limit of a word holds in decimal as it does in hexadecimal.
static_assert(scanning::word_digits("65536", Base::decimal).status == DigitsStatus::too_big);

struct TrimRow {
  std::string_view text;
  std::string_view start_trimmed;
  std::string_view end_trimmed;
  std::string_view trimmed;
};

// Trimming stops at the first byte that is neither a blank nor a tab. In the last row the control
// characters at both ends therefore keep the blanks beside them, and in the fourth the blank
// between a and b stays.
constexpr TrimRow trim_rows[] = {
    {"", "", "", ""},
    {" \t ", "", "", ""},
    {"a", "a", "a", "a"},
    {" \ta b\t ", "a b\t ", " \ta b", "a b"},
    // A CR or another control character is not a blank.
    {"\ra\r", "\ra\r", "\ra\r", "\ra\r"},
    {"\v a \n", "\v a \n", "\v a \n", "\v a \n"},
};

constexpr bool trim_row_holds(const TrimRow &row) {
  return scanning::trim_start(row.text) == row.start_trimmed &&
         scanning::trim_end(row.text) == row.end_trimmed && scanning::trim(row.text) == row.trimmed;
}

static_assert(all_hold(trim_rows, trim_row_holds));

TEST(trim, drops_blanks_and_tabs_alone) { expect_rows_hold(trim_rows, trim_row_holds); }

// room is the number of fields asked for and may be at most 4, the size of the arrays here and in
// the check. Entries of fields from count on are not compared.
struct FieldsRow {
  std::string_view text;
  std::size_t room;
  std::size_t count;
  std::array<std::string_view, 4> fields;
  std::string_view rest;
};

// A run of digits is a field when a blank, a tab or the end of the text follows it. That is why
// the last row yields two fields and its rest starts at the 3, not at the CR. Blanks before rest
// are passed over. The digits are kept as text with no limit on their value, so 00099999 is a
// field like any other.
constexpr FieldsRow fields_rows[] = {
    {"", 3, 0, {}, ""},
    {"  \t", 3, 0, {}, ""},
    {"1 22\t333", 3, 3, {"1", "22", "333"}, ""},
    {"  1 22\t333  name of it", 3, 3, {"1", "22", "333"}, "name of it"},
    {"1 2 3 4", 3, 3, {"1", "2", "3"}, "4"},
    {"1 2 3 4", 4, 4, {"1", "2", "3", "4"}, ""},
    {"1 2", 3, 2, {"1", "2"}, ""},
    {"0255 00099999", 2, 2, {"0255", "00099999"}, ""},
    {"1,2,3", 3, 0, {}, "1,2,3"},
    {"1 2a 3", 3, 1, {"1"}, "2a 3"},
    {"1 -2 3", 3, 1, {"1"}, "-2 3"},
    {"1 2 3\r", 3, 2, {"1", "2"}, "3\r"},
};

constexpr bool fields_row_holds(const FieldsRow &row) {
  std::string_view into[4];
  // The span covers the first row.room elements of into, so a row with more room than 4 would
  // reach past the array.
  const scanning::DecimalFields found =
      scanning::decimal_fields(row.text, std::span<std::string_view>(into, row.room));
  return found.count == row.count && found.rest == row.rest &&
         std::equal(into, into + row.count, row.fields.begin());
}

static_assert(all_hold(fields_rows, fields_row_holds));

TEST(decimal_fields, reads_runs_of_digits_up_to_the_room_and_stops_at_any_other_text) {
  expect_rows_hold(fields_rows, fields_row_holds);
}

// components and rest have a meaning when taken is true; in a refused row they are placeholders
// that the check does not look at.
struct QuickRow {
  std::string_view text;
  std::size_t count;
  bool taken;
  std::array<std::uint8_t, 4> components;
  std::string_view rest;
};

// A refusal means that the quick reading does not decide, not that the text is wrong: 0255 0 0 is
// refused here, yet decimal_value reads 0255 as 255. Unlike decimal_fields, rest keeps the blank
// after the last component, so 1 2 3 4 read for three leaves a blank and the 4. What follows the
// last digit has to be a blank, a tab or the end, which rules out 0 0 0x and a trailing CR.
constexpr QuickRow quick_rows[] = {
    {"255 0 0", 3, true, {255, 0, 0}, ""},
    {"  0   0   0\tname", 3, true, {0, 0, 0}, "\tname"},
    {"\t1\t22\t133 ", 3, true, {1, 22, 133}, " "},
    {"1 2 3 4", 3, true, {1, 2, 3}, " 4"},
    {"1 2 3 255", 4, true, {1, 2, 3, 255}, ""},
    {"", 3, false, {}, ""},
    {"1 2", 3, false, {}, ""},
    {"256 0 0", 3, false, {}, ""},
    {"0 0 999", 3, false, {}, ""},
    // Left to the full reading, which takes leading zeros.
    {"0255 0 0", 3, false, {}, ""},
    {"1,2,3", 3, false, {}, ""},
    {"0 0 0\r", 3, false, {}, ""},
    {"0 0 0x", 3, false, {}, ""},
    {"-1 0 0", 3, false, {}, ""},
    {"\xEF\xBB\xBF"
     "1 2 3",
     3,
     false,
     {},
     ""},
};

constexpr bool quick_row_holds(const QuickRow &row) {
  std::uint8_t components[4] = {};
  std::string_view rest;
  // After a refusal nothing is asked of components or rest. In 0 0 999, for example, the fault
  // comes with the third number, when two have already been passed.
  if (!scanning::quick_components(row.text, row.count, components, rest)) {
    return !row.taken;
  }
  return row.taken && rest == row.rest &&
         std::equal(components, components + row.count, row.components.begin());
}

static_assert(all_hold(quick_rows, quick_row_holds));

TEST(quick_components, takes_the_usual_form_alone) {
  expect_rows_hold(quick_rows, quick_row_holds);
}

// Every line of up to 7 bytes of digits, blanks, tabs and another byte: each line that the quick
// reading takes, the full one (fields, then each field's value) takes alike, with the same
// components and what follows them.
TEST(quick_components, takes_nothing_that_the_full_reading_reads_otherwise) {
  // The digits 2, 5 and 6 can form 255 and 256, on either side of the largest component, 0 makes
  // leading zeros, and x stands for a byte that belongs to no field.
  constexpr std::string_view alphabet = "0256 \tx";
  std::size_t taken = 0;
  std::string line;
  // Seven bytes is the shortest length that holds four components, four digits and three
  // separators, so a smaller bound would leave the count of 4 without a line that is taken.
  for (std::size_t length = 0; length != 8u; ++length) {
    std::size_t lines = 1;
    for (std::size_t at = 0; at != length; ++at) {
      // Ends as 7 to the power of length, the number of distinct lines; for length 0 it stays 1,
      // the empty line.
      lines *= alphabet.size();
    }
    line.assign(length, ' ');
    for (std::size_t number = 0; number != lines; ++number) {
      for (std::size_t at = 0, rest = number; at != length; ++at, rest /= alphabet.size()) {
        line[at] = alphabet[rest % alphabet.size()];
      }
      for (const std::size_t count : {std::size_t{3}, std::size_t{4}}) {
        std::uint8_t components[4] = {};
        std::string_view rest;
        // The comparison goes one way: a refused line is passed over, because the full reading may
        // well take it, as it does 00 0 0.
        if (!scanning::quick_components(line, count, components, rest)) {
          continue;
        }
        ++taken;
        std::string_view fields[4];
        const scanning::DecimalFields found =
            scanning::decimal_fields(line, std::span<std::string_view>(fields, count));
        // ASSERT, because the loop below relies on all count entries of fields having been filled.
        ASSERT_EQ(found.count, count) << '"' << line << '"';
        // The quick reading leaves the blanks before what follows, and the full one passes over
        // them. For 0 0 0 x, rest is a blank and x while found.rest is x, so the blanks are
        // trimmed before comparing.
        ASSERT_EQ(found.rest, scanning::trim_start(rest)) << '"' << line << '"';
        for (std::size_t field = 0; field != count; ++field) {
          ASSERT_EQ(scanning::decimal_value(fields[field], 255u), components[field])
              << '"' << line << '"';
        }
      }
    }
  }
  // Guards against passing with nothing compared, should the quick reading refuse every line. Four
  // single digits with three separators alone give 4^4 * 2^3 = 2,048 lines.
  EXPECT_GT(taken, 1000u);
}

// comment is empty for a format without comments, and content is empty when the line holds nothing
// to read.
struct ContentRow {
  std::string_view text;
  std::optional<char> comment;
  std::optional<std::string_view> content;
};

// The comment character counts as the first byte after the leading blanks and nowhere else, so a #
// after 0 0 0 stays in the content. With no comment character given, a line that starts with # is
// content too.
constexpr ContentRow content_rows[] = {
    {"", '#', std::nullopt},
    {" \t ", '#', std::nullopt},
    {"  # a comment", '#', std::nullopt},
    {";", ';', std::nullopt},
    {"\t0 0 0 # not a comment here\t", '#', "0 0 0 # not a comment here"},
    {"# kept", std::nullopt, "# kept"},
    {"; kept", '#', "; kept"},
};

constexpr bool content_row_holds(const ContentRow &row) {
  return scanning::content_of(row.text, row.comment) == row.content;
}

static_assert(all_hold(content_rows, content_row_holds));

TEST(content_of, is_the_trimmed_line_unless_blank_or_a_comment) {
  expect_rows_hold(content_rows, content_row_holds);
}

// count is needed beside lines because an empty view is also a real line, as between the two LFs
// of the fifth row.
struct FirstLinesRow {
  std::string_view text;
  std::size_t count;
  std::array<std::string_view, 3> lines;
};

// An LF at the very end starts no further line, so a with its LF is one line, and a mark alone is
// none. One CR is dropped before an LF or at the end of the text; of two, the first stays in the
// line.
constexpr FirstLinesRow first_lines_rows[] = {
    {"", 0, {}},
    {"a", 1, {"a"}},
    {"a\n", 1, {"a"}},
    {"a\r\nb\r\n", 2, {"a", "b"}},
    {"a\n\nb", 3, {"a", "", "b"}},
    {"a\r", 1, {"a"}},
    {"a\r\r\n", 1, {"a\r"}},
    {"\xEF\xBB\xBF", 0, {}},
    {"\xEF\xBB\xBF"
     "a\nb",
     2,
     {"a", "b"}},
    // The mark is passed over before the first line alone.
    {"a\n\xEF\xBB\xBF"
     "b",
     2,
     {"a", "\xEF\xBB\xBF"
           "b"}},
    // The first bytes may stop within a line, or within the mark.
    {"GIMP Palette\nNa", 2, {"GIMP Palette", "Na"}},
    {"\xEF\xBB", 1, {"\xEF\xBB"}},
};

constexpr bool first_lines_row_holds(const FirstLinesRow &row) {
  // lines keeps its place between calls, so the order of the calls to next is the order of the
  // rows' expected lines.
  scanning::FirstLines lines(row.text);
  for (std::size_t at = 0; at != row.count; ++at) {
    const std::optional<std::string_view> line = lines.next();
    if (!line || *line != row.lines[at]) {
      return false;
    }
  }
  // One more call has to come back empty. Without it, an extra empty line after a final LF would
  // go unnoticed.
  return !lines.next();
}

static_assert(all_hold(first_lines_rows, first_lines_row_holds));

TEST(first_lines, split_the_first_bytes_at_lf_and_crlf_after_the_mark) {
  expect_rows_hold(first_lines_rows, first_lines_row_holds);
}

struct FirstContentRow {
  std::string_view text;
  std::optional<std::string_view> content;
};

// In the third row the mark goes, the first line is then empty, the second is a comment, and the
// third is trimmed to 1F; the 7FFF after it does not count. A comment that is cut short before its
// line end is still a comment.
constexpr FirstContentRow first_content_rows[] = {
    {"", std::nullopt},
    {"\n \t\n; only a comment\n", std::nullopt},
    {"\xEF\xBB\xBF\r\n  ; a comment\r\n  1F  \r\n7FFF\n", "1F"},
    {"; a comment cut sh", std::nullopt},
    {"\n\n  7F", "7F"},
};

constexpr bool first_content_row_holds(const FirstContentRow &row) {
  return scanning::first_content(row.text, ';') == row.content;
}

static_assert(all_hold(first_content_rows, first_content_row_holds));

TEST(first_content, is_the_first_line_that_is_neither_blank_nor_a_comment) {
  expect_rows_hold(first_content_rows, first_content_row_holds);
}

struct SignatureRow {
  std::string_view text;
  bool starts;
};

// The match is exact in case and position, and a text shorter than the signature does not match.
// With two marks the second one stands where the signature should start, so the answer is false.
constexpr SignatureRow signature_rows[] = {
    {"GIMP Palette\n", true},
    {"GIMP Palette", true},
    {"\xEF\xBB\xBF"
     "GIMP Palette\r\n",
     true},
    {"GIMP Pal", false},
    {"", false},
    {" GIMP Palette", false},
    {"gimp palette", false},
    {"\xEF\xBB\xBF\xEF\xBB\xBF"
     "GIMP Palette",
     false},
};

constexpr bool signature_row_holds(const SignatureRow &row) {
  return scanning::starts_with_signature(row.text, "GIMP Palette") == row.starts;
}

static_assert(all_hold(signature_rows, signature_row_holds));

TEST(starts_with_signature, looks_past_one_byte_order_mark) {
  expect_rows_hold(signature_rows, signature_row_holds);
}

} // namespace
