// The source formats asm and c: what each reader takes and where it stops, each writer's exact
// lines, what each recogniser tells from the first bytes, and what the two have alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "formats.hpp"
#include "support/palette_formats.hpp"

namespace {

using snes_color::io::Place;
using snes_color::palette::ReadFunction;
using snes_color::palette::RecogniseFunction;
using snes_color::palette::WriteFunction;
using snes_color::palette::WriteSettings;
using snes_color::testing::expect_high_bit;
using snes_color::testing::expect_reads;
using snes_color::testing::expect_recognises;
using snes_color::testing::expect_same_in_chunks;
using snes_color::testing::format_row;
using snes_color::testing::read_with;
using snes_color::testing::reads;
using snes_color::testing::refuses;
using snes_color::testing::repeated;
using snes_color::testing::write_with;

// `count` words, each different, spread over the 15 bits.
std::vector<std::uint16_t> words_for(std::size_t count) {
  std::vector<std::uint16_t> words;
  for (std::size_t at = 0; at != count; ++at) {
    // 0x0421 is 1 in each of the three colour fields, and at / 3 pushes them apart: word 4 is
    // 0x1084 + 1 = 0x1085. The 17 words used below rise without reaching the mask, the last being
    // 16 * 1057 + 5 = 16917.
    words.push_back(static_cast<std::uint16_t>((at * 0x0421u + at / 3u) & 0x7FFFu));
  }
  return words;
}

// Directives match in any mix of case and need no space before a value that starts with $. Leading
// zeros do not count against the range, and bit 15 is cleared, so 0x0000FFFF is taken and gives
// 0x7FFF. Lines without one of the directives are passed over, .words and dwx included, because
// only the whole name matches. A text with no directive at all gives no words and no failure.
TEST(asm_read, reads_every_value_form_directive_and_layout) {
  expect_reads(
      format_row("asm").read,
      {
          reads("pal:\n\t.word $0000, $001F, $7FFF\n", {0x0000, 0x001F, 0x7FFF}),
          reads(".word $7fff, $7FfF, 0x7C00, 0X7c00, 0x03e0, %0111110000000000, 31, 0\n",
                {0x7FFF, 0x7FFF, 0x7C00, 0x7C00, 0x03E0, 0x7C00, 31, 0}),
          reads(".word $00001, 0x0000FFFF, %0000000000000000000001, 00031, 65535\n",
                {1, 0x7FFF, 1, 31, 0x7FFF}),
          reads(".WORD 1\n.Dw 2\nDW 3\n.dcw 4\n.DCW 5\ndw 6\n.dw 7\n", {1, 2, 3, 4, 5, 6, 7}),
          reads("pal: .dw $1\nnext:dw 2\n@local:\t.word 3\n.sub_2:  .word 4\n", {1, 2, 3, 4}),
          reads("  \t.word 1\n\t\tdw\t2\n", {1, 2}),
          reads(".word 1 ,2,\t3 , 4  \t\n", {1, 2, 3, 4}),
          reads(".word$1,%10\ndw$3\n", {1, 2, 3}),
          reads("; .word 9\n.word 1 ; 2, 3\n.word 4;5\n\t; dw 6\n", {1, 4}),
          reads(".segment \"RODATA\"\nlda #$00\n.byte 1, 2\n.words 5\n.dwx 3\ndwx 3\nword 4\n"
                "label:\n\n   \n\t\nsta $2122\n.word 7\n",
                {7}),
          reads("\xEF\xBB\xBF.word 1\r\n.word 2\r\n.word 3", {1, 2, 3}),
          reads("", {}),
          reads("; nothing here\n.org $8000\n", {}),
      });
}

// The labels of ca65 (named, "@local", anonymous ":"), asar ("#name:", "+", "-", "?macro:")
// and WLA-DX ("name::", "__", a name without a colon), one or several before a directive.
TEST(asm_read, takes_every_label_form_before_a_directive) {
  // Labels are taken one after another until the directive. In the last row a directive's name
  // stands as an operand or in a string and no value follows it, so the line counts as other code
  // and gives neither words nor a failure.
  expect_reads(
      format_row("asm").read,
      {
          reads(": .word $001F, $03E0\n", {0x001F, 0x03E0}),
          reads("a: b: .word $1\n", {1}),
          reads("pal:: .word $1\n", {1}),
          reads("+ .word $1\n- dw 2\n++ .dw 3\n--\tdw 4\n+: dw 5\n-:dw 6\n", {1, 2, 3, 4, 5, 6}),
          reads("#pal: dw 1\n?here: dw 2\n@loop: .word 3\n.sub: dw 4\n", {1, 2, 3, 4}),
          reads("pal .dw 1\n__ .dw 2\n  table .WORD 3\n", {1, 2, 3}),
          reads(":: .word 1\n: : dw 2\n", {1, 2}),
          reads("lda dw\nsta dw, x\n.define WORDS .word\nname = 3\n.byte \".word\"\n", {}),
      });
}

// The counterpart of the last row above: here a value does follow the directive, so the reader
// fails rather than skip the line and lose its colours. The message quotes what is left after the
// labels it could take: of "a: b c dw 1" the part "b c", since a single name may go without a
// colon but not two.
TEST(asm_read, fails_at_a_directive_line_whose_labels_it_cannot_read) {
  expect_reads(format_row("asm").read,
               {
                   refuses(".word 1\nfoo bar .word $1\n", 2,
                           R"(label expected before ".word", found "foo bar")"),
                   refuses("a: b c dw 1\n", 1, R"(label expected before "dw", found "b c")"),
                   refuses("-1 .word 3\n", 1, R"(label expected before ".word", found "-1")"),
                   refuses("+- .dw 3\n", 1, R"(label expected before ".dw", found "+-")"),
                   refuses("pal: # .dcw 3\n", 1, R"(label expected before ".dcw", found "#")"),
               });
}

// A symbol or an expression is a failure and not a gap in the palette. Items are split at commas,
// which makes "$7F FF" one item; an empty one is reported by what stands before it, the comma or
// the directive as spelt in the text. The form is judged before the range: $12G4 is no value,
// $10000 is one but too large, and so is a hex number of 19 digits, which must not wrap round to
// something small.
TEST(asm_read, fails_at_the_line_of_a_directive_without_values) {
  expect_reads(
      format_row("asm").read,
      {
          refuses(".word 1\n.word foo\n", 2,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "foo")"),
          refuses(".word RED, 1\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "RED")"),
          refuses("; fine\n\n.word $7FFF+1\n", 3,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "$7FFF+1")"),
          refuses(".word <label\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "<label")"),
          refuses(".word $7F FF\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "$7F FF")"),
          refuses(".word -1\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "-1")"),
          refuses("dw-1\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "-1")"),
          refuses(".word 7FFF\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "7FFF")"),
          refuses(".word $\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "$")"),
          refuses(".word 0x\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "0x")"),
          refuses(".word %012\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "%012")"),
          refuses(".word $12G4\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "$12G4")"),
          refuses(".word \x01\n", 1,
                  R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found "\x01")"),
          refuses(
              ".word 1,\n", 1,
              R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found nothing after ",")"),
          refuses(
              ".word 1,, 2\n", 1,
              R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found nothing after ",")"),
          refuses(
              ".word , 2\n", 1,
              R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found nothing after ".word")"),
          refuses(
              "pal:\n\t.word\n", 2,
              R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found nothing after ".word")"),
          refuses(
              "\tDW ; none\n", 1,
              R"(value expected as $7FFF, 0x7FFF, %0111... or decimal, found nothing after "DW")"),
          refuses(".word $10000\n", 1, R"(value 0 to $FFFF expected, found "$10000")"),
          refuses(".word 1\r\n.word 65536\r\n", 2, R"(value 0 to $FFFF expected, found "65536")"),
          refuses(".word 0x123456789ABCDEF0123\n", 1,
                  R"(value 0 to $FFFF expected, found "0x123456789ABCDEF0123")"),
          refuses(".word %10000000000000000\n", 1,
                  R"(value 0 to $FFFF expected, found "%10000000000000000")"),
      });
}

// Nine words show the break: eight on the first line, one on the next, and no comma at the end of
// either, since the reader would refuse the empty value after it.
TEST(asm_write, writes_eight_words_a_line_after_the_label) {
  EXPECT_EQ(write_with(format_row("asm").write,
                       {0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x0001, 0x0ABC, 0x4210, 0x1234}),
            "palette:\n"
            "\t.word $0000, $001F, $03E0, $7C00, $7FFF, $0001, $0ABC, $4210\n"
            "\t.word $1234\n");
  // With exactly eight words no empty directive line may follow, which the reader would refuse as
  // well. The directive goes out as given, with no dot added to dw.
  WriteSettings settings;
  settings.name = "title_screen";
  settings.directive = "dw";
  EXPECT_EQ(write_with(format_row("asm").write, {1, 2, 3, 4, 5, 6, 7, 0x7FFF}, settings),
            "title_screen:\n"
            "\tdw $0001, $0002, $0003, $0004, $0005, $0006, $0007, $7FFF\n");
}

TEST(asm_recognise, takes_a_directive_line_before_any_c) {
  expect_recognises(format_row("asm"),
                    {
                        {"pal:\n\t.word $0000, $7FFF\n", true},
                        {"; palette\n.segment \"RODATA\"\n\npal: dw $1F, 0x3E0\n", true},
                        {"\xEF\xBB\xBF.WORD 1\r\n", true},
                        {".word foo\n.word 1\n", true},
                        {".word $1234, $5678\n.word $12", true},
                        {".word 31", true},
                        {"#include <stdint.h>\n.word 1\n", false},
                        {"// .word 1\n.word 1\n", false},
                        {"/* palette */\n.word 1\n", false},
                        {"const uint16_t pal[1] = {\n.word 1\n", false},
                        {".word foo\n", false},
                        {".word 1,\n", false},
                        {".words 1\n.dwx 2\n", false},
                        {".byte 1, 2\nlda #$00\n", false},
                        {"GIMP Palette\nName: x\n255 0 0\tRed\n", false},
                        {"FF0000\n#00FF00\n", false},
                        {"7FFF\n001F\n", false},
                        {"", false},
                    });
}

// The scan goes to the first brace outside comments, strings and character literals, takes
// integers up to the closing brace and looks no further, so the second pair and the unclosed
// comment after "{1};" do no harm. A comma after the last value is allowed. An empty input gives
// no words, whereas a lone line end, among the failures below, already misses its "{".
TEST(c_read, reads_the_literals_between_the_first_braces) {
  expect_reads(
      format_row("c").read,
      {
          reads(
              "#include <stdint.h>\n\nconst uint16_t pal[3] = {\n    0x0000, 0x001F, 0x7FFF,\n};\n",
              {0x0000, 0x001F, 0x7FFF}),
          reads("{0x7fff, 0X7C00, 0x7c00u, 0x03E0U, 31U, 31u, 0, 0u, 0x0001}",
                {0x7FFF, 0x7C00, 0x7C00, 0x03E0, 31, 31, 0, 0, 1}),
          reads("{1, 2}", {1, 2}),
          reads("{ 1 , 2 , }", {1, 2}),
          reads("{}", {}),
          reads("int p[] = { /* none yet */ };", {}),
          reads("// {9}\n/* { 9 } */ short p[] = { 1, /* 2, */ 3 // 4,\n, 5 };", {1, 3, 5}),
          reads("/* a comment\n   over { lines */\nu16 p[] = {\n  1, /*\n  2,\n */ 3,\n  4\n};\n",
                {1, 3, 4}),
          reads(R"(const char *s = "{\"/*"; char c = '{'; u16 p[] = {7};)", {7}),
          reads("{1};\nnot C at all { 2 } /*\n", {1}),
          reads("\xEF\xBB\xBFunsigned short p[2] = {\r\n\t1,\r\n\t2\r\n};\r\n", {1, 2}),
          reads("{\f1,\v2\t}", {1, 2}),
          reads("", {}),
      });
}

// The message depends on where the fault stands. Where a value is due, the reader asks for a
// literal; after a value it wants a comma or a brace, so 1.5 is read as 1 and fails at ".5". A
// number with a leading 0 is refused because C would take 010 for 8, while 0 alone is fine.
TEST(c_read, fails_at_the_line_of_anything_else) {
  // A text that ends too early fails at its last line, and a final line end opens no new one: the
  // four lines of the array without a close give 4, not 5. An unclosed comment fails there too,
  // and its message names the line it began on.
  expect_reads(
      format_row("c").read,
      {
          refuses("{\n  1,\n  RED,\n}", 3,
                  R"(integer literal expected as 0x7FFF or decimal, found "RED")"),
          refuses("{(uint16_t)1}", 1,
                  R"(integer literal expected as 0x7FFF or decimal, found "(uint16_t)1")"),
          refuses("{1,,2}", 1, R"(integer literal expected as 0x7FFF or decimal, found ",")"),
          refuses("{,1}", 1, R"(integer literal expected as 0x7FFF or decimal, found ",")"),
          refuses("{\n-1\n}", 2, R"(integer literal expected as 0x7FFF or decimal, found "-1")"),
          refuses("{{1}}", 1, R"(integer literal expected as 0x7FFF or decimal, found "{")"),
          refuses("{1L}", 1, R"(integer literal expected as 0x7FFF or decimal, found "1L")"),
          refuses("{1uu}", 1, R"(integer literal expected as 0x7FFF or decimal, found "1uu")"),
          refuses("{0x}", 1, R"(integer literal expected as 0x7FFF or decimal, found "0x")"),
          refuses("{0b101}", 1, R"(integer literal expected as 0x7FFF or decimal, found "0b101")"),
          refuses("{0x7G}", 1, R"(integer literal expected as 0x7FFF or decimal, found "0x7G")"),
          refuses(R"({"\x01"})", 1,
                  R"(integer literal expected as 0x7FFF or decimal, found "\"\\x01\"")"),
          refuses("{1 2}", 1, R"("," or "}" expected, found "2")"),
          refuses("{\n1+1}", 2, R"("," or "}" expected, found "+1")"),
          refuses("{1.5}", 1, R"("," or "}" expected, found ".5")"),
          refuses("{1 / 2}", 1, R"("," or "}" expected, found "/")"),
          refuses("{1;}", 1, R"("," or "}" expected, found ";")"),
          refuses(
              "{\n  010,\n}", 2,
              R"(decimal literal without a leading 0 expected (C reads it as octal), found "010")"),
          refuses(
              "{00}", 1,
              R"(decimal literal without a leading 0 expected (C reads it as octal), found "00")"),
          refuses(
              "{08u}", 1,
              R"(decimal literal without a leading 0 expected (C reads it as octal), found "08u")"),
          refuses("{0x10000}", 1, R"(literal 0 to 0xFFFF expected, found "0x10000")"),
          refuses("{1,\n65536u}", 2, R"(literal 0 to 0xFFFF expected, found "65536u")"),
          refuses("{99999999999999999999999}", 1,
                  R"(literal 0 to 0xFFFF expected, found "99999999999999999999999")"),
          refuses("{\n1,\n2", 3, R"("}" expected, found end of file)"),
          refuses("const uint16_t p[] = {\n1,\n2,\n\n", 4, R"("}" expected, found end of file)"),
          refuses("const int x = 1;\n// {\n", 2, R"("{" expected, found end of file)"),
          refuses("\n", 1, R"("{" expected, found end of file)"),
          refuses("{1, /* 2\n3\n", 2,
                  R"("*/" expected to close the comment of line 1, found end of file)"),
          refuses("int x;\n/* {\n\n", 3,
                  R"("*/" expected to close the comment of line 2, found end of file)"),
      });
}

// The array's size is the number of words written, and each word, the last included, has a comma
// after it, which the reader accepts.
TEST(c_write, writes_a_const_array_eight_words_a_line) {
  EXPECT_EQ(write_with(format_row("c").write,
                       {0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x0001, 0x0ABC, 0x4210, 0x1234}),
            "#include <stdint.h>\n"
            "\n"
            "const uint16_t palette[9] = {\n"
            "    0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x0001, 0x0ABC, 0x4210,\n"
            "    0x1234,\n"
            "};\n");
  WriteSettings settings;
  settings.name = "title_screen";
  EXPECT_EQ(write_with(format_row("c").write, {1, 2, 3, 4, 5, 6, 7, 0x7FFF}, settings),
            "#include <stdint.h>\n"
            "\n"
            "const uint16_t title_screen[8] = {\n"
            "    0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x7FFF,\n"
            "};\n");
}

// Without an #include it takes brackets, an equals sign and an opening brace together: "struct
// colour x = {" lacks the first and "short p[] {1}" the second. After an #include a brace is
// enough, as in "struct s x {", but the #include alone is not. What stands in a comment does not
// count either way.
TEST(c_recognise, takes_an_initialised_array_or_an_include) {
  expect_recognises(format_row("c"),
                    {
                        {"const u16 pal[] = {1};", true},
                        {"static const unsigned short p[2] = {\n 1, 2 };", true},
                        {"/* { */ int x[] = {1};", true},
                        {"// licence\n#include \"palette.h\"\n\nstruct s x {", true},
                        {"#  include <stdint.h>\n\nconst uint16_t pal[3] = {", true},
                        {"\xEF\xBB\xBFuint16_t p[] = {", true},
                        {"struct colour x = {", false},
                        {"short p[] {1}", false},
                        {"const uint16_t pal[] = 1;\n", false},
                        {"#include <stdint.h>\n", false},
                        {"#define OPEN {\n", false},
                        {"// uint16_t p[] = {\n", false},
                        {"/* uint16_t p[] = {", false},
                        {"const char *s = \"{\"; short x = 1;\n", false},
                        {"; .word {1}\n", false},
                        {"pal:\n\t.word $0000\n", false},
                        {"", false},
                    });
}

// What asm and c have alike: bit 15 of a word is cleared and noted for the warning, a long
// input reads the same through a pipe, the colour past 65,536 stops the reading at its line,
// and what the writer makes reads back as the same words and as its own format.
struct SourceFormat {
  // The functions of one format held together, so that the tests below can put asm and c through
  // the same steps. The name is for the traces.
  const char *name;
  ReadFunction read;
  WriteFunction write;
  RecogniseFunction recognise;
};

// Set up before the tests run, so format_row() has to answer during static initialisation. The
// tables below refer to these two objects without copying them, and the last test compares their
// addresses to tell the formats apart.
const SourceFormat asm_format{"asm", format_row("asm").read, format_row("asm").write,
                              format_row("asm").recognise};
const SourceFormat c_format{"c", format_row("c").read, format_row("c").write,
                            format_row("c").recognise};

TEST(source_read, clears_bit_15_and_notes_the_first_such_word) {
  const struct {
    const SourceFormat &format;
    std::string_view input;
  } rows[] = {
      {asm_format, ".word $1, $FFFF\n.word 32768, %1000000000000001\n"},
      {c_format, "{1, 0xFFFF, 32768u, 0x8001}"},
  };
  for (const auto &[format, input] : rows) {
    SCOPED_TRACE(format.name);
    const auto result = read_with(format.read, input);
    ASSERT_FALSE(result.failure.has_value());
    EXPECT_EQ(result.words, (std::vector<std::uint16_t>{1, 0x7FFF, 0, 1}));
    // The index counts from 0: word 1 is the first with bit 15 set, and its value is kept as
    // written, before the clearing. The two after it, 32768 and 0x8001, only add to `more`.
    expect_high_bit(result, {.index = 1, .value = 0xFFFF, .more = 2});
  }
}

TEST(source_read, reads_the_same_through_a_pipe) {
  const struct {
    const SourceFormat &format;
    std::string text;
    // Neither size divides the length of a repeated row: 39 bytes in asm against pieces of 7, 47
    // in c against pieces of 5. Over 300 rows the cuts therefore fall at every position of a row,
    // inside numbers and comment marks alike.
    std::size_t chunk;
  } rows[] = {
      {asm_format, "pal:\n" + repeated("\t.word $0001, $7FFF, %11111, 992 ; row\n", 300), 7},
      {c_format,
       "/* made by hand */\nconst uint16_t pal[] = {\n" +
           repeated("    0x0001, 0x7FFF, 31u, /* row */ 992, // row\n", 300) + "};\n",
       5},
  };
  for (const auto &[format, text, chunk] : rows) {
    SCOPED_TRACE(format.name);
    const auto whole = read_with(format.read, text);
    // Makes sure that the pieces are compared with a full reading and not with a failure that both
    // share: 300 rows of 4 words are 1200.
    ASSERT_FALSE(whole.failure.has_value());
    EXPECT_EQ(whole.words.size(), 1200u);
    expect_same_in_chunks(format.read, text, {chunk});
  }
}

TEST(source_read, fails_at_the_line_of_the_colour_past_65536) {
  const struct {
    const SourceFormat &format;
    std::string text;
    std::uint64_t line;
  } rows[] = {
      {asm_format, repeated(".word 1, 2, 3, 4, 5, 6, 7, 8\n", 8193), 8193},
      {c_format, "{\n" + repeated("1, 2, 3, 4, 5, 6, 7, 8,\n", 8193) + "}\n", 8194},
  };
  for (const auto &[format, text, line] : rows) {
    SCOPED_TRACE(format.name);
    const auto result = read_with(format.read, text);
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->place, Place::line);
    EXPECT_EQ(result.failure->at, line);
    // The words read before the failure remain in the result.
    EXPECT_EQ(result.words.size(), 65536u);
  }
}

TEST(source_write, reads_back_as_the_same_words) {
  const struct {
    const SourceFormat &format;
    std::string_view directive; // asm's alone
  } rows[] = {
      {asm_format, ".word"}, {asm_format, "dw"},  {asm_format, ".dw"},
      {asm_format, ".dcw"},  {c_format, ".word"},
  };
  // 17 words fill two lines of eight and leave one on a third, so the reader has to carry on
  // across lines in both formats.
  const auto words = words_for(17);
  for (const auto &[format, directive] : rows) {
    SCOPED_TRACE(testing::Message() << format.name << " " << directive);
    WriteSettings settings;
    settings.directive = directive;
    const auto result = read_with(format.read, write_with(format.write, words, settings));
    ASSERT_FALSE(result.failure.has_value());
    EXPECT_EQ(result.words, words);
  }
}

TEST(source_write, is_recognised_as_its_own_format_alone) {
  for (const SourceFormat *written : {&asm_format, &c_format}) {
    const std::string text = write_with(written->write, words_for(9));
    for (const SourceFormat *recogniser : {&asm_format, &c_format}) {
      SCOPED_TRACE(testing::Message() << written->name << " by " << recogniser->name);
      // The pointers are equal only when a format meets itself, so the comparison is the expected
      // answer: true for two of the four pairs. A text that both recognisers took would leave its
      // format undecided.
      EXPECT_EQ(recogniser->recognise(text), written == recogniser);
    }
  }
}

} // namespace
