// The text formats hex, gpl, jasc, words and shown: what each reader takes and refuses, and
// where; the exact bytes of each writer; what each recogniser tells from the first bytes. And
// what every reader of text, asm and c too, does with a line too long or an input that cannot
// be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/palette_formats.hpp"
#include "support/scratch.hpp"

namespace {

using snes_color::io::Place;
using snes_color::palette::ReadFunction;
using snes_color::palette::WriteSettings;
using snes_color::testing::expect_high_bit;
using snes_color::testing::expect_read;
using snes_color::testing::expect_read_error;
using snes_color::testing::expect_reads;
using snes_color::testing::expect_recognises;
using snes_color::testing::expect_same_in_chunks;
using snes_color::testing::file_contents;
using snes_color::testing::format_row;
using snes_color::testing::read_with;
using snes_color::testing::reads;
using snes_color::testing::refuses;
using snes_color::testing::repeated;
using snes_color::testing::write_with;
namespace io = snes_color::io;
namespace palette = snes_color::palette;

// Black, pure red, white, and a mid grey-red whose fields (16, 8, 8) unpack differently with
// --full-range.
const std::vector<std::uint16_t> small_palette = {0x0000, 0x001F, 0x7FFF, 0x2110};

// Starts from the default settings and changes the one flag, so a write test that calls this
// differs from its default run only in how 5-bit fields widen to 8 bits. Field 16 becomes 128 by
// default and 132 here (16 * 8 + 16 / 4); field 31 becomes 248 or 255.
WriteSettings full_range() {
  WriteSettings settings;
  settings.full_range = true;
  return settings;
}

// A colour keeps the top five bits of each component, with red in the low bits of the word: 080808
// gives 1 + (1 << 5) + (1 << 10) = 0x0421. Comments need a line of their own, so "FF0000 ; red" is
// refused as a whole, and blank and comment lines still count towards the line number.
TEST(hex_read, reads_colours_and_refuses_anything_else) {
  // The byte order mark stands in a literal of its own because a \x escape takes in all the hex
  // digits that follow it, so "\xBF" and "ffffff" in one literal would be a single escape. The raw
  // string in the last row expects a backslash and "x1B" as text: a control character in the input
  // is spelt out in the message, not passed on.
  expect_reads(
      format_row("hex").read,
      {
          reads("FF0000\n00ff00\n#0000Ff\n", {0x001F, 0x03E0, 0x7C00}),
          reads("000000\n0000FF\n000000\n", {0x0000, 0x7C00, 0x0000}),
          reads("\xEF\xBB\xBF"
                "ffffff",
                {0x7FFF}),
          reads("; Lospec\n  ; indented\n\n \t\nFFFFFF \t\r\n\t#080808\r\n", {0x7FFF, 0x0421}),
          reads("", {}),
          reads("; no colour\n\n", {}),
          refuses("FF0000\n12345\n", 2, "colour expected as RRGGBB or #RRGGBB, found \"12345\""),
          refuses("1234567", 1, "colour expected as RRGGBB or #RRGGBB, found \"1234567\""),
          refuses("GG0000", 1, "colour expected as RRGGBB or #RRGGBB, found \"GG0000\""),
          refuses("##FF0000", 1, "colour expected as RRGGBB or #RRGGBB, found \"##FF0000\""),
          refuses("#FF00 00", 1, "colour expected as RRGGBB or #RRGGBB, found \"#FF00 00\""),
          refuses("FF0000 ; red", 1,
                  "colour expected as RRGGBB or #RRGGBB, found \"FF0000 ; red\""),
          refuses("0xFF0000", 1, "colour expected as RRGGBB or #RRGGBB, found \"0xFF0000\""),
          refuses("\n\nFF\x1B[2J00\n", 3,
                  R"(colour expected as RRGGBB or #RRGGBB, found "FF\x1B[2J00")"),
      });
}

// The signature must match in case and start in the first column; only blanks may trail it.
// Properties such as Name are taken before the first entry, and after one the same line is refused
// as an entry with 0 values. Components lose their low three bits without rounding, so 250 gives
// 31, as 255 does.
TEST(gpl_read, reads_entries_after_the_header_and_refuses_broken_lines) {
  // The refusals tell two faults apart. A field that starts like a letter ends the count of
  // values, so "255 0 red" has found 2, while "0red", "-1" or "+5" is taken as a component and
  // refused as one. Twenty nines do not fit in 64 bits and must be refused, not wrapped into
  // range. With Channels: RGBA the fourth value is required and checked up to 255, yet leaves no
  // trace in the word; without it a fourth number belongs to the name.
  expect_reads(
      format_row("gpl").read,
      {
          reads("GIMP Palette\nName: Test\nColumns: 4\n#\n255   0   0\tred\n  0 255   0 green\n",
                {0x001F, 0x03E0}),
          reads("GIMP Palette\n\t0\t0\t255\n255 255 255", {0x7C00, 0x7FFF}),
          reads("GIMP Palette\n# one\n\n0 0 0\n  # two\n\n8 8 8\n", {0x0000, 0x0421}),
          reads("GIMP Palette \t\r\nName: CRLF\r\n0 0 0\r\n", {0x0000}),
          reads("\xEF\xBB\xBFGIMP Palette\n0 0 255\n", {0x7C00}),
          reads("GIMP Palette\nChannels: RGB\n255 0 0\n", {0x001F}),
          reads("GIMP Palette\nName: x\nChannels: RGBA\n# alpha\n255 0 0 128 red\n0 0 255 0\n",
                {0x001F, 0x7C00}),
          reads("GIMP Palette\n255 250 250\tsnow (255 250 250)\n0 0 0 4 five\n", {0x7FFF, 0x0000}),
          reads("GIMP Palette\n000000000255 0 0\n", {0x001F}),
          reads("GIMP Palette\nName: empty\n", {}),
          refuses("", 1, "\"GIMP Palette\" expected as the first line, found the end of the file"),
          refuses("GIMP palette\n0 0 0\n", 1,
                  R"("GIMP Palette" expected as the first line, found "GIMP palette")"),
          refuses(" GIMP Palette\n", 1,
                  R"("GIMP Palette" expected as the first line, found " GIMP Palette")"),
          refuses("JASC-PAL\r\n", 1,
                  R"("GIMP Palette" expected as the first line, found "JASC-PAL")"),
          refuses("GIMP Palette\nName: p\n#\n0 0 0\n255 0 0\n0 0 255\n255 0\n", 7,
                  "3 values expected (R G B), found 2"),
          refuses("GIMP Palette\n255 0 red\n", 2, "3 values expected (R G B), found 2"),
          refuses("GIMP Palette\n255 0 0red\n", 2, "component 0 to 255 expected, found \"0red\""),
          refuses("GIMP Palette\n-1 0 0\n", 2, "component 0 to 255 expected, found \"-1\""),
          refuses("GIMP Palette\n255,0,0\n", 2, "component 0 to 255 expected, found \"255,0,0\""),
          refuses("GIMP Palette\n1.5 0 0\n", 2, "component 0 to 255 expected, found \"1.5\""),
          refuses("GIMP Palette\n0 0 +5\n", 2, "component 0 to 255 expected, found \"+5\""),
          refuses("GIMP Palette\n0 0 0\nName: late\n", 3, "3 values expected (R G B), found 0"),
          refuses("GIMP Palette\n300 0 0\n", 2, "component 0 to 255 expected, found \"300\""),
          refuses("GIMP Palette\n0 256 0 name\n", 2, "component 0 to 255 expected, found \"256\""),
          refuses("GIMP Palette\n0 0 99999999999999999999\n", 2,
                  "component 0 to 255 expected, found \"99999999999999999999\""),
          refuses("GIMP Palette\nChannels: RGBA\n255 0 0\n", 3,
                  "4 values expected (R G B A), found 3"),
          refuses("GIMP Palette\nChannels: RGBA\n255 0 0 red\n", 3,
                  "4 values expected (R G B A), found 3"),
          refuses("GIMP Palette\nChannels: RGBA\n0 0 0 256\n", 3,
                  "component 0 to 255 expected, found \"256\""),
          refuses("GIMP Palette\nChannels: CMYK\n", 2,
                  "channels RGB or RGBA expected, found \"CMYK\""),
          refuses("GIMP Palette\nChannels: rgba\n", 2,
                  "channels RGB or RGBA expected, found \"rgba\""),
      });
}

// GIMP writes "%3d %3d %3d" and a tab and the name, and lines in that layout are read by a
// quicker way than others: each line here, with lines in that layout before and after it,
// must read as the reading of any line would, and the same in chunks as in memory.
std::string white_named(std::size_t length) {
  // The numbers and the tab take 12 characters, so lengths 36 and 60 give lines of 48 and 72. The
  // name has no bearing on the colour, so the word must be 0x7FFF at either length.
  std::string line = "255 255 255\t";
  line.append(length, 'n');
  return line;
}

// The neighbours are black before and white after, so a line that is skipped, read twice or read
// past its end shows up as a wrong word or a wrong count around the one under test.
TEST(gpl_read, reads_lines_in_gimps_layout_as_any_other) {
  const std::string before = "GIMP Palette\nName: layout\n#\n" + repeated("  0   0   0\tx\n", 4);
  // Ends the line of the case; built by appending, since GCC 12 warns wrongly of a copy that
  // overlaps when one character is put before a string.
  std::string after = "\n";
  after += repeated("255 255 255\tWhite\n", 4);
  // One word for each of the four entries put before the case; this count and that of the whites
  // must follow the repeat counts of the texts above.
  const std::vector<std::uint16_t> black(4, 0x0000);
  const std::vector<std::uint16_t> white(4, 0x7FFF);
  // A carriage return is dropped only where it ends the line: "248\r" followed by the line feed
  // reads as 248, but in "0\rx" it stays part of the field and the message shows it as \x0D. Low
  // bits are cut off, so 12, 34 and 56 become 1, 4 and 7: 1 + (4 << 5) + (7 << 10) = 0x1C81.
  const struct {
    std::string line;
    // Decides which check runs: with a value the line must be read as this word, without one it
    // must be refused.
    std::optional<std::uint16_t> word;
    // The message expected when there is no word; left empty and not looked at for a line that is
    // accepted.
    std::string refusal;
  } cases[] = {
      {"  0   0 248\tBlue", 0x7C00, ""},
      {" 12  34  56 a name with spaces", 0x1C81, ""},
      {"012 034 056", 0x1C81, ""},
      {"  5  10  15", 0x0420, ""},
      {white_named(36), 0x7FFF, ""},
      {white_named(60), 0x7FFF, ""},
      // A blank after a digit ends the field: 1, 5 and 100, not 105.
      {"1 5 100 200 x", 0x3000, ""},
      {"  8 \t16  24\tx", 0x0C41, ""},
      {"  8\t 16\t 24\tx", 0x0C41, ""},
      {"  8, 16  24\tx", std::nullopt, "component 0 to 255 expected, found \"8,\""},
      {"  8  16, 24\tx", std::nullopt, "component 0 to 255 expected, found \"16,\""},
      {"25 255 255 x", 0x7FE3, ""},
      {"  0   0 248\r", 0x7C00, ""},
      {"  0   0   0\rx", std::nullopt, R"(component 0 to 255 expected, found "0\x0Dx")"},
      {"  0   0   0x", std::nullopt, "component 0 to 255 expected, found \"0x\""},
      {"256   0   0\tx", std::nullopt, "component 0 to 255 expected, found \"256\""},
      {"  0 256   0", std::nullopt, "component 0 to 255 expected, found \"256\""},
      {"  0   0 999\tx", std::nullopt, "component 0 to 255 expected, found \"999\""},
      {" -1   0   0", std::nullopt, "component 0 to 255 expected, found \"-1\""},
  };
  for (const auto &[line, word, refusal] : cases) {
    std::string text = before;
    text += line;
    text += after;
    // An accepted line must leave nine words: four black, its own, four white. The whites show
    // that reading goes on correctly at the start of the next line.
    if (word) {
      std::vector<std::uint16_t> words = black;
      words.push_back(*word);
      words.insert(words.end(), white.begin(), white.end());
      expect_read(format_row("gpl").read, text, words);
    } else {
      expect_read(format_row("gpl").read, text, {}, snes_color::testing::at_line(8, refusal));
    }
    // Runs for refused lines as well, so the failure too must not depend on where the input is
    // cut.
    expect_same_in_chunks(format_row("gpl").read, text);
  }
}

TEST(gpl_read, stops_at_the_line_of_the_colour_past_65536) {
  const std::string full = "GIMP Palette\n" + repeated("  0   0 255\tBlue\n", 65536);
  const auto exactly_full = read_with(format_row("gpl").read, full);
  EXPECT_FALSE(exactly_full.failure.has_value());
  EXPECT_EQ(exactly_full.words.size(), 65536u);

  // One extra line is padded as GIMP writes it and the other is not, so the limit is checked for
  // both ways of reading a line.
  for (const std::string more : {"  0   0 255\tBlue\n", "0 0 255\n"}) {
    std::string input = full;
    input += more;
    input += more;
    const auto one_more = read_with(format_row("gpl").read, input);
    // An assertion that ends the test, since the lines after it look inside the failure and need
    // one to be there.
    ASSERT_TRUE(one_more.failure.has_value());
    EXPECT_EQ(one_more.failure->place, Place::line);
    EXPECT_EQ(one_more.failure->at, 65538u);
    EXPECT_EQ(one_more.failure->what.view(),
              "more than 65,536 colours; a palette holds at most 65,536");
  }
}

// The palettes that GIMP ships, where installed: each reads whole, a colour for each line
// that starts with a number.
TEST(gpl_read, reads_the_palettes_that_gimp_ships) {
  std::vector<std::filesystem::path> files;
  for (const char *folder : {"/usr/share/gimp/2.0/palettes", "/usr/share/gimp/3.0/palettes"}) {
    // With an error code passed in, opening a folder that does not exist gives an empty range
    // instead of throwing, so a machine with one GIMP version, or none, gets through this loop.
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".gpl") {
        files.push_back(entry.path());
      }
    }
  }
  // Without this the loop below would run zero times and the test would pass having checked
  // nothing; the skip leaves the test and says why.
  if (files.empty()) {
    GTEST_SKIP() << "GIMP's palettes are not installed";
  }
  for (const auto &file : files) {
    SCOPED_TRACE(file.string());
    const std::string text = file_contents(file);
    // Entries are counted here by a simple scan of the text, apart from the reader, so that its
    // result is held against a second count.
    std::size_t entries = 0;
    for (std::size_t start = 0; start < text.size();) {
      // The last line may lack its line feed. The search then gives npos, which min brings down to
      // the size of the text, and the next start lies past the end and stops the loop.
      const std::size_t end = std::min(text.find('\n', start), text.size());
      // A line feed is not among the characters skipped, so on an empty or blank line the search
      // stops at the end of that line and does not run on to the digits of the next one.
      const std::size_t first = text.find_first_not_of(" \t", start);
      // The test against the end comes first and guards the index: when only blanks are left,
      // first is npos and the text is not touched. "  0   0   0\tx" adds 1; "#" and "Name: x" add
      // 0.
      entries += first < end && text[first] >= '0' && text[first] <= '9' ? 1u : 0u;
      start = end + 1;
    }
    const auto result = read_with(format_row("gpl").read, text);
    // The message looks inside the failure, which is fine only because gtest evaluates what is
    // streamed when the expectation does not hold, that is, when there is a failure.
    EXPECT_FALSE(result.failure.has_value())
        << result.failure->at << ": " << result.failure->what.view();
    EXPECT_EQ(result.words.size(), entries);
    // Two counts of zero would agree with each other, so the file must also have at least one
    // entry.
    EXPECT_NE(entries, 0u);
  }
}

TEST(jasc_read, reads_the_counted_entries_and_refuses_the_rest) {
  const std::string header = "JASC-PAL\n0100\n";
  expect_reads(
      format_row("jasc").read,
      {
          reads("JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n",
                {0x001F, 0x03E0, 0x7C00}),
          reads(header + "2\n0 0 0\n255 255 255", {0x0000, 0x7FFF}),
          reads(header + "2\n255 0 0 255\n0 0 255 0\n", {0x001F, 0x7C00}),
          reads(header + "1\n0 0 0 99999999999999999999\n", {0x0000}),
          reads(header + " 1 \n  255\t 0  0  \n", {0x001F}),
          reads(header + "2\n0 0 0\n\n\t\n8 8 8\n\n\r\n  \n", {0x0000, 0x0421}),
          reads("\xEF\xBB\xBFJASC-PAL  \r\n0100\r\n1\r\n8 8 8\r\n", {0x0421}),
          refuses("", 1, "\"JASC-PAL\" expected as the first line, found the end of the file"),
          refuses("GIMP Palette\n", 1,
                  R"("JASC-PAL" expected as the first line, found "GIMP Palette")"),
          refuses("JASC-PAL\n", 2,
                  "\"0100\" expected as the second line, found the end of the file"),
          refuses("JASC-PAL\n0110\n1\n0 0 0\n", 2,
                  R"("0100" expected as the second line, found "0110")"),
          refuses(header, 3, "colour count 1 to 256 expected, found the end of the file"),
          refuses(header + "0\n", 3, "colour count 1 to 256 expected, found \"0\""),
          refuses(header + "257\n", 3, "colour count 1 to 256 expected, found \"257\""),
          refuses(header + "99999999999999999999\n", 3,
                  "colour count 1 to 256 expected, found \"99999999999999999999\""),
          refuses(header + "16 colours\n", 3,
                  "colour count 1 to 256 expected, found \"16 colours\""),
          refuses(header + "16\n" + repeated("0 0 0\n", 12), 16, "16 colours expected, found 12"),
          refuses(header + "16\n" + repeated("0 0 0\n", 11) + "0 0 0", 16,
                  "16 colours expected, found 12"),
          refuses(header + "16\n" + repeated("0 0 0\r\n", 12) + "\r\n\r\n", 18,
                  "16 colours expected, found 12"),
          refuses(header + "1\n", 4, "1 colour expected, found 0"),
          refuses(header + "1\n0 0 0\n\n0 0 0\n", 6,
                  "end of the file expected after 1 colour, found \"0 0 0\""),
          refuses(header + "2\n0 0 0\n8 8 8\nextra", 6,
                  "end of the file expected after 2 colours, found \"extra\""),
          refuses(header + "2\n0 0 0\n255 0\n", 5, "3 values expected (R G B), found 2"),
          refuses(header + "1\n255 0 x\n", 4, "3 values expected (R G B), found \"255 0 x\""),
          refuses(header + "1\n1 2 3 4 5\n", 4, "3 values expected (R G B), found \"1 2 3 4 5\""),
          refuses(header + "1\n255,0,0\n", 4, "3 values expected (R G B), found \"255,0,0\""),
          refuses(header + "1\n0 300 0\n", 4, "component 0 to 255 expected, found \"300\""),
      });
}

// The upper bound itself must be accepted; 257 is refused in the test above. The limit is this
// format's own, far below the 65,536 colours that hex and gpl take.
TEST(jasc_read, takes_up_to_256_colours) {
  const auto result =
      read_with(format_row("jasc").read, "JASC-PAL\n0100\n256\n" + repeated("248 248 248\n", 256));
  EXPECT_FALSE(result.failure.has_value());
  EXPECT_EQ(result.words, std::vector<std::uint16_t>(256, 0x7FFF));
}

// A prefix is $, 0x or 0X and needs 1 to 4 digits after it, so "$" and "0x" alone are refused and
// "$00000" is too long even though its value is 0. Short words are filled from the left: "12" is
// 0x0012. The rows 8000 and FFFF lose bit 15 and are still accepted.
TEST(words_read, reads_words_with_or_without_a_prefix_and_refuses_anything_else) {
  const std::string found = "word expected as 1 to 4 hex digits, found ";
  expect_reads(
      format_row("words").read,
      {
          reads("7FFF\n$001f\n0x7C00\n0X3e0\n1\n0\n", {0x7FFF, 0x001F, 0x7C00, 0x03E0, 1, 0}),
          reads("\xEF\xBB\xBF; words\r\n\r\n  ;x\r\n  12 \t\r\nabc", {0x0012, 0x0ABC}),
          reads("8000\nFFFF\n", {0x0000, 0x7FFF}),
          reads("", {}),
          refuses("12345\n", 1, found + "\"12345\""),
          refuses("1\n$\n", 2, found + "\"$\""),
          refuses("0x\n", 1, found + "\"0x\""),
          refuses("$00000\n", 1, found + "\"$00000\""),
          refuses("$$12\n", 1, found + "\"$$12\""),
          refuses("#7FFF\n", 1, found + "\"#7FFF\""),
          refuses("0x 12\n", 1, found + "\"0x 12\""),
          refuses("-1\n", 1, found + "\"-1\""),
          refuses("7FFF ; white\n", 1, found + "\"7FFF ; white\""),
      });
}

// The first two digits are the low byte: "E003" is E0 then 03, which makes 0x03E0. The form is
// stricter than words, with exactly four digits, no prefix and no comment lines; blank lines, a
// byte order mark and blanks after the word are still taken.
TEST(shown_read, reads_words_low_byte_first_and_nothing_else) {
  const std::string found = "word expected as 4 hex digits, low byte first, found ";
  expect_reads(
      format_row("shown").read,
      {
          reads("1F00\n0000\nff7f\nE003\n007C\n", {0x001F, 0x0000, 0x7FFF, 0x03E0, 0x7C00}),
          reads("\xEF\xBB\xBF\r\n1F00 \r\n\t\r\n007C", {0x001F, 0x7C00}),
          reads("0080\n", {0x0000}),
          reads("", {}),
          refuses("1F00\n; red\n", 2, found + "\"; red\""),
          refuses("$1F00\n", 1, found + "\"$1F00\""),
          refuses("0x1F00\n", 1, found + "\"0x1F00\""),
          refuses("1F0\n", 1, found + "\"1F0\""),
          refuses("1F000\n", 1, found + "\"1F000\""),
          refuses("1F 00\n", 1, found + "\"1F 00\""),
          refuses("GG00\n", 1, found + "\"GG00\""),
      });
}

// Bit 15 of a word is cleared and noted for the warning; the shown form's word is the one it
// shows, its bytes exchanged.
TEST(word_lines_read, clear_bit_15_and_note_the_first_such_word) {
  // The index counts words from 0, the value is the word before the bit is cleared, and more
  // counts the further such words after the first. In the first row 0x8000 is noted at index 1 and
  // 0xFFFF only adds 1 to more.
  const struct {
    ReadFunction read;
    std::string input;
    // The words after clearing, so 0x8000 is expected as 0x0000 and 0xFFFF as 0x7FFF.
    std::vector<std::uint16_t> words;
    palette::HighBit first;
  } rows[] = {
      {format_row("words").read,
       "0001\n$8000\n0xFFFF\n",
       {0x0001, 0x0000, 0x7FFF},
       {.index = 1, .value = 0x8000, .more = 1}},
      {format_row("shown").read,
       "1F00\n1F80\n",
       {0x001F, 0x001F},
       {.index = 1, .value = 0x801F, .more = 0}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.input);
    const auto result = read_with(row.read, row.input);
    // Both halves are needed: a reader that clears the bit without noting it would pass this check
    // alone and leave the user unwarned.
    EXPECT_EQ(result.words, row.words);
    expect_high_bit(result, row.first);
  }
}

// Every reader of text the same way: a line past the longest allowed, and an input that
// cannot be read, stop it with the failure the program reports.
struct ReaderPrefix {
  // The reader under test, paired with a beginning it accepts, so that a failure comes from what
  // is added after it.
  ReadFunction read;
  // Must end with a line feed; otherwise text appended by a test would lengthen the last line
  // instead of starting a new one.
  std::string valid_start;
  // Number of the line after the valid start, counted from 1: one more than the line feeds in it.
  std::uint64_t next_line;
};

// Both tests below go through this list, so a reader added here gets both checks. The jasc reader
// is in twice because it expects different things as it goes: a colour count after two lines, an
// entry after four.
const std::vector<ReaderPrefix> readers_with_a_valid_start = {
    {format_row("hex").read, "FF0000\n", 2},
    {format_row("gpl").read, "GIMP Palette\n0 0 0\n", 3},
    {format_row("jasc").read, "JASC-PAL\n0100\n", 3},
    {format_row("jasc").read, "JASC-PAL\n0100\n2\n0 0 0\n", 5},
    {format_row("words").read, "7FFF\n", 2},
    {format_row("shown").read, "1F00\n", 2},
    {format_row("asm").read, ".word 1\n", 2},
    {format_row("c").read, "{\n1,\n", 3},
};

TEST(text_read, refuses_a_line_longer_than_the_limit_at_that_line) {
  for (const ReaderPrefix &reader : readers_with_a_valid_start) {
    SCOPED_TRACE(reader.valid_start);
    // One byte past the limit, the smallest length that must be refused. The zeros are hex digits
    // and decimal digits alike, so no reader meets a strange character; the length is what has to
    // be reported.
    const std::string text = reader.valid_start + std::string(io::max_line_length + 1, '0') + "\n";
    const auto result = read_with(reader.read, text);
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->place, Place::line);
    // The failure belongs to the long line itself, not to the last good one before it.
    EXPECT_EQ(result.failure->at, reader.next_line);
    EXPECT_EQ(result.failure->what.view(), "line longer than 1,048,576 bytes");
  }
}

// A failed read must not pass for the end of the input. The start "FF0000\n" is a whole hex
// palette by itself, so a reader that mixed the two up would report success on a cut-off file.
TEST(text_read, reports_a_read_error_of_the_file) {
  for (const ReaderPrefix &reader : readers_with_a_valid_start) {
    SCOPED_TRACE(reader.valid_start);
    expect_read_error(reader.read, reader.valid_start);
  }
}

// A pipe hands the input over in pieces of any size; what is read must not depend on them.
TEST(text_read, reads_the_same_in_chunks_as_in_memory) {
  // The inputs carry what a cut can fall into: the three bytes of the mark, a CR LF pair, a
  // number, and a last line without its line feed. Some of them are refused, since the failure and
  // its line must also stay the same.
  const std::vector<std::pair<ReadFunction, std::string>> inputs = {
      {format_row("hex").read, "\xEF\xBB\xBF; c\r\nFF0000\r\n#00ff00\n\n0000FF"},
      {format_row("hex").read, "FF0000\nFF00\n"},
      {format_row("gpl").read, "GIMP Palette\r\nName: x\r\n#\r\n255 0 0\tred\r\n  0 0 255"},
      {format_row("gpl").read, "GIMP Palette\nChannels: RGBA\n1 2 3 4\n1 2 3\n"},
      {format_row("jasc").read, "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n\r\n"},
      {format_row("jasc").read, "JASC-PAL\n0100\n4\n0 0 0\n8 8 8\n"},
      {format_row("words").read, "; w\n$7FFF\n0x1f\n3E0\n8000"},
      {format_row("words").read, "1\n2\n12345\n"},
      {format_row("shown").read, "1F00\r\n\r\nFF7F\r\n007C"},
  };
  for (const auto &[read, text] : inputs) {
    expect_same_in_chunks(read, text);
  }
}

TEST(hex_read, stops_at_the_line_of_the_colour_past_65536) {
  const std::string full = "; a comment line first\n" + repeated("0000ff\n", 65536);
  const auto exactly_full = read_with(format_row("hex").read, full);
  EXPECT_FALSE(exactly_full.failure.has_value());
  EXPECT_EQ(exactly_full.words.size(), 65536u);

  const auto one_more = read_with(format_row("hex").read, full + "\nff0000\n");
  ASSERT_TRUE(one_more.failure.has_value());
  EXPECT_EQ(one_more.failure->place, Place::line);
  EXPECT_EQ(one_more.failure->at, 65539u);
  EXPECT_EQ(one_more.failure->what.view(),
            "more than 65,536 colours; a palette holds at most 65,536");
  // The colours read before the failure are still there, and the one too many has not been added
  // to them.
  EXPECT_EQ(one_more.words.size(), 65536u);
}

// The last colour shows the two ways of widening, its fields being 16, 8 and 8: shifted they give
// 128, 64, 64, or 80 40 40 in hex, and over the full range 132, 66, 66, or 84 42 42.
TEST(hex_write, writes_lower_case_rrggbb_a_line_each) {
  EXPECT_EQ(write_with(format_row("hex").write, small_palette), "000000\nf80000\nf8f8f8\n804040\n");
  EXPECT_EQ(write_with(format_row("hex").write, small_palette, full_range()),
            "000000\nff0000\nffffff\n844242\n");
}

// Components are padded to three places, the layout the reader takes by its quicker way, and the
// word stands where the name of the colour goes.
TEST(gpl_write, writes_the_header_and_an_entry_a_line_with_its_word) {
  WriteSettings named;
  named.name = "Title screen";
  EXPECT_EQ(write_with(format_row("gpl").write, small_palette, named),
            "GIMP Palette\nName: Title screen\nColumns: 16\n#\n"
            "  0   0   0\t$0000\n"
            "248   0   0\t$001F\n"
            "248 248 248\t$7FFF\n"
            "128  64  64\t$2110\n");
  // No name is set here, so the header falls back to "palette". Only the components follow the
  // full range; the word after the tab is the stored one, $2110 in both outputs.
  EXPECT_EQ(write_with(format_row("gpl").write, small_palette, full_range()),
            "GIMP Palette\nName: palette\nColumns: 16\n#\n"
            "  0   0   0\t$0000\n"
            "255   0   0\t$001F\n"
            "255 255 255\t$7FFF\n"
            "132  66  66\t$2110\n");
}

// The line ends are part of the format written here, on the last line too. The third line is the
// number of colours, which the reader holds the entries to, and the components are not padded.
TEST(jasc_write, writes_the_header_and_the_components_with_cr_lf) {
  EXPECT_EQ(write_with(format_row("jasc").write, small_palette),
            "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n248 0 0\r\n248 248 248\r\n128 64 64\r\n");
  EXPECT_EQ(write_with(format_row("jasc").write, small_palette, full_range()),
            "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 0 0\r\n255 255 255\r\n132 66 66\r\n");
}

// Zeros fill each word to four digits and no prefix is written. The words reader takes this back,
// but the recogniser does not claim it, as four bare digits could also be the shown form.
TEST(words_write, writes_four_upper_case_digits_a_line) {
  EXPECT_EQ(write_with(format_row("words").write, small_palette), "0000\n001F\n7FFF\n2110\n");
}

// Only the order of the bytes changes, not that of the digits in a byte: 0x2110 is written as 10
// then 21.
TEST(shown_write, writes_each_word_low_byte_first) {
  EXPECT_EQ(write_with(format_row("shown").write, small_palette), "0000\n1F00\nFF7F\n1021\n");
}

// The whole signature is needed, with or without a line end after it: "GIMP" alone is not enough.
// As in the reader, case and a leading blank count, while a byte order mark is passed over.
TEST(gpl_recognise, knows_the_signature_line) {
  expect_recognises(format_row("gpl"), {
                                           {"GIMP Palette\nName: x\n", true},
                                           {"\xEF\xBB\xBFGIMP Palette\r\n", true},
                                           {"GIMP Palette", true},
                                           {"GIMP", false},
                                           {" GIMP Palette\n", false},
                                           {"gimp palette\n", false},
                                           {"JASC-PAL\r\n", false},
                                           {"", false},
                                       });
}

// The first line decides alone; an input that has nothing after it is still claimed, and it is
// left to the reader to refuse it for want of a version and a count.
TEST(jasc_recognise, knows_the_signature_line) {
  expect_recognises(format_row("jasc"), {
                                            {"JASC-PAL\r\n0100\r\n", true},
                                            {"\xEF\xBB\xBFJASC-PAL\n", true},
                                            {"JASC", false},
                                            {"jasc-pal\r\n", false},
                                            {"RIFF", false},
                                            {"GIMP Palette\n", false},
                                            {"", false},
                                        });
}

// Six digits are asked for, which keeps this apart from the words of at most four. An input with
// only comments, or with nothing, is not claimed although the hex reader takes it as a palette
// without colours, since nothing in it points to hex.
TEST(hex_recognise, looks_at_the_first_line_that_is_not_a_comment) {
  expect_recognises(format_row("hex"), {
                                           {"FF0000\n00FF00\n", true},
                                           {"; Lospec\n\n#ff00ff\n", true},
                                           {"\xEF\xBB\xBF#000000", true},
                                           {"\r\n\t\r\n  123abc \r\n", true},
                                           {"7FFF\n", false},
                                           {"$7FFF\n", false},
                                           {"FF0000 red\n", false},
                                           {"GIMP Palette\n", false},
                                           {"; only a comment\n", false},
                                           {"", false},
                                           {"FF00", false},
                                       });
}

// A prefix or fewer than four digits settles it, as the shown form has neither. In "1F\n7FFF\n"
// the first line is enough, while "7FFF" at the start fits both forms and is left unclaimed.
TEST(words_recognise, knows_a_word_that_cannot_be_a_shown_one) {
  expect_recognises(format_row("words"), {
                                             {"$7FFF\n", true},
                                             {"0x1f\n", true},
                                             {"0X7C00\n", true},
                                             {"1F\n7FFF\n", true},
                                             {"abc", true},
                                             {"; words\n\n  12\n", true},
                                             {"\xEF\xBB\xBF$0000\r\n", true},
                                             {"7FFF\n", false},
                                             {"FF0000\n", false},
                                             {"$12345\n", false},
                                             {"GIMP Palette\n", false},
                                             {"JASC-PAL\r\n", false},
                                             {"", false},
                                         });
}

// Four bare digits make sense both ways: "1F00" is 0x1F00 as a word and 0x001F as shown. The bytes
// cannot tell which is meant, so claiming them could swap the bytes of a whole palette without a
// sign of it.
TEST(shown_recognise, never_claims_an_input) {
  expect_recognises(format_row("shown"), {
                                             {"1F00\n", false},
                                             {"$1F00\n", false},
                                             {"", false},
                                         });
}

} // namespace
