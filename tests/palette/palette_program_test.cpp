// snes-palette as a user meets it: its command line, its files and pipes, its messages and exit
// statuses, and a pseudo-terminal, to which it writes no binary data. Each test writes its small
// palettes into a fresh directory of its own, runs the program there, and removes the directory.
//
//   palette_program_test PROGRAM
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/expectations.hpp"
#include "support/process.hpp"
#include "support/program_runs.hpp"
#include "support/program_under_test.hpp"
#include "support/scratch.hpp"
#include "support/terminal.hpp"

namespace {

using snes_color::testing::expect_clean_exit;
using snes_color::testing::File;
using snes_color::testing::ProcessResult;
using snes_color::testing::ProcessSetup;
using snes_color::testing::run_process;

// Each test's own directory.
class Scratch : public snes_color::testing::Scratch {
public:
  Scratch() : snes_color::testing::Scratch("snes-palette-test") {}
};

using snes_color::testing::Arguments;
using Words = std::vector<std::uint16_t>;

using snes_color::testing::expect_status;
using snes_color::testing::program;
using snes_color::testing::run_in;

// The output is compared before the exit, and the check of it is not fatal, so a run that goes
// wrong both ways shows what it printed as well as how it ended.
void expect_output(const ProcessResult &result, std::string_view output) {
  EXPECT_EQ(result.output, output);
  expect_clean_exit(result);
}

// `what` is the message without the program's name, which is passed on here, so a table of cases
// holds just the words that differ.
void expect_usage_error(const ProcessResult &result, const std::string &what) {
  snes_color::testing::expect_usage_error_of("snes-palette", result, what);
}

// `line` starts with the file or stream at fault, such as "bad.gpl:3: ...", with "-" standing for
// standard input; the program's name is passed separately.
void expect_failure(const ProcessResult &result, const std::string &line) {
  snes_color::testing::expect_failure_of("snes-palette", result, line);
}

// The fields are int, so std::to_string prints them as numbers and a ramp such as 8 * i needs no
// cast. As an aggregate it can be written {255, 0, 0} and taken apart again by a structured
// binding.
struct Rgb {
  int red;
  int green;
  int blue;
};

std::string gpl_of(const std::vector<Rgb> &colours) {
  std::string text = "GIMP Palette\nName: test\nColumns: 16\n#\n";
  // An empty list gives the header alone, which is a palette without colours.
  for (const auto &[red, green, blue] : colours) {
    text += std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue) + "\n";
  }
  return text;
}

// 4 upper-case hex digits a line, as the words format has them.
std::string words_text(const Words &words) {
  std::string text;
  for (const std::uint16_t word : words) {
    // Four digits, the line feed and the closing zero take 6 of the 8 characters. A 16-bit word
    // has no more than four hex digits, so snprintf cannot cut the line short.
    std::array<char, 8> line{};
    std::snprintf(line.data(), line.size(), "%04X\n", word);
    text += line.data();
  }
  return text;
}

// Raw CGRAM data: 2 bytes a word, low byte first.
std::string cgram(const Words &words) {
  std::string bytes;
  for (const std::uint16_t word : words) {
    // The word 03E0 becomes the bytes E0 03. Bytes are appended one at a time as characters, so a
    // zero byte is kept as data and does not end the string.
    bytes += static_cast<char>(word & 0xFFu);
    bytes += static_cast<char>(word >> 8u);
  }
  return bytes;
}

// The braces choose the string constructor that takes a list of characters, so zero bytes stay in:
// le16(4) is the two bytes 04 00. Bits above the 16th are dropped.
std::string le16(unsigned value) {
  return {static_cast<char>(value & 0xFFu), static_cast<char>((value >> 8u) & 0xFFu)};
}

// The low half goes first, then the high half, each low byte first: le32(32) is 20 00 00 00.
std::string le32(unsigned value) { return le16(value & 0xFFFFu) + le16(value >> 16u); }

// Red, green, blue and white: the words 001F, 03E0, 7C00 and 7FFF.
const std::string four_gpl = gpl_of({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}});
// Packing keeps the top five bits of a component, and 255 >> 3 is 31: red is 31, or 001F, green 31
// << 5, or 03E0, and blue 31 << 10, or 7C00. White has all 15 bits set.
const std::string four_words = "001F\n03E0\n7C00\n7FFF\n";
// Unpacking multiplies a level by 8, so 31 comes back as 248, or F8, and not as the 255 that went
// in. That is why these colours differ from the ones in four_gpl.
const std::string four_hex = "f80000\n00f800\n0000f8\nf8f8f8\n";
// Eight bytes: 1F 00, E0 03, 00 7C, FF 7F.
const std::string four_cgram = cgram({0x001F, 0x03E0, 0x7C00, 0x7FFF});
// The lines end in CR LF and the third one is the number of colours. The components are the
// unpacked 248, so this text serves both as an input and as the output expected from four_gpl.
const std::string four_jasc = "JASC-PAL\r\n0100\r\n4\r\n248 0 0\r\n0 248 0\r\n0 0 248\r\n"
                              "248 248 248\r\n";
// The outer size is 32: 4 bytes of "PAL ", 8 of chunk header, 4 of version and count, and 16 for
// four colours of 4 bytes. The chunk size is 20, without its own header. The pieces with zero
// bytes are given with their length, since a plain literal would be cut at its first zero.
const std::string four_riff = "RIFF" + le32(4 + 8 + 4 + 16) + "PAL " + "data" + le32(4 + 16) +
                              std::string("\x00\x03", 2) + le16(4) +
                              std::string("\xF8\x00\x00\x00\x00\xF8\x00\x00"
                                          "\x00\x00\xF8\x00\xF8\xF8\xF8\x00",
                                          16);

// The gpl output of the four colours, under their name.
std::string four_as_gpl(const std::string &name) {
  // Components are padded to three columns and followed by a tab and the word they came from. The
  // components are the unpacked 248, so the same text is right whether the colours came from RGB
  // or from words.
  return "GIMP Palette\nName: " + name +
         "\nColumns: 16\n#\n"
         "248   0   0\t$001F\n"
         "  0 248   0\t$03E0\n"
         "  0   0 248\t$7C00\n"
         "248 248 248\t$7FFF\n";
}

// Colours 1 to n of a red ramp, each red 8 times its number: its words are 0001 to n.
std::string ramp_gpl(int n) {
  std::vector<Rgb> colours;
  colours.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    // Truncation divides by 8, so red 8 * i packs back to exactly i: colour 3 is 24 0 0 and its
    // word is 0003. This holds up to n = 31; at 32 the component would be 256, past the largest a
    // palette may hold.
    colours.push_back({8 * i, 0, 0});
  }
  return gpl_of(colours);
}

// n greys, 0 0 0 to 255 255 255 and round again.
std::string greys_gpl(int n) {
  std::vector<Rgb> colours;
  colours.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // With n = 257 the last colour is 0 0 0 again, so the components stay in range and the number
    // of colours is the one thing beyond what jasc and act can hold.
    colours.push_back({i % 256, i % 256, i % 256});
  }
  return gpl_of(colours);
}

// Both ends are included: numbered(3, 7) is 3, 4, 5, 6, 7. When first is greater than last the
// list is empty.
Words numbered(std::uint16_t first, std::uint16_t last) {
  Words words;
  // The counter is wider than 16 bits, so a last of FFFF would still end the loop; a 16-bit
  // counter would wrap to 0 and go on for ever.
  for (unsigned word = first; word <= last; ++word) {
    words.push_back(static_cast<std::uint16_t>(word));
  }
  return words;
}

// A name with a directory in it, such as sub/2nd.v1.gpl, is written after the caller has made that
// directory.
void write_all(const Scratch &scratch, const std::vector<File> &files) {
  for (const File &file : files) {
    scratch.write(file);
  }
}

// Splits at line feeds and leaves them out. A line feed at the very end does not add an empty
// line, while an empty line in the middle is kept.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    // Without a further line feed, find gives npos, and the smaller of that and the size is the
    // end of the text. For "a\nb" the second round has start 2 and end 3, and start 4 then ends
    // the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Makes the label that a failing case is reported under. It does no quoting, so an empty argument
// shows as a double blank and one with a blank looks like two; it must not be used to run
// anything.
std::string joined(const Arguments &arguments) {
  std::string text;
  for (const std::string &argument : arguments) {
    text += (text.empty() ? "" : " ") + argument;
  }
  return text;
}

// Runs a line of bash in the directory, with the program as $P, and collects its standard
// streams as it does the program's.
ProcessResult run_shell(const Scratch &scratch, const std::string &script) {
  ProcessSetup setup;
  // The scripts name their files relative to this directory, just as the program's arguments do in
  // the other tests.
  setup.working_directory = scratch.path();
  // The program's path reaches bash as a variable, not pasted into the script, so "$P" in double
  // quotes works even when the path holds blanks.
  setup.environment = {"P=" + program()};
  // The script is one argument to -c, so its braces, pipes and redirections are read by bash and
  // by no other shell before it.
  return run_process({"/bin/bash", "-c", script}, setup);
}

// Covers long options with = or a separate argument, options after the file name, a shortened long
// option, short options with the argument joined on, and "-qo", where the rest of the word after o
// is its argument. A lone "-" is standard input or output, and "--" ends the options.
TEST(palette_program_command_line, takes_options_in_every_gnu_form) {
  // `written` is empty in the cases that print; in the others `output` is empty, so a run that
  // sent its palette to both places would fail.
  const struct {
    Arguments arguments;
    std::string input;
    std::string output;
    std::string written; // into out.txt, when the output goes there
  } cases[] = {
      {{"--count=2", "four.gpl"}, "", "001F\n03E0\n", ""},
      {{"--count", "2", "four.gpl"}, "", "001F\n03E0\n", ""},
      {{"four.gpl", "--count", "2"}, "", "001F\n03E0\n", ""},
      {{"--cou=2", "four.gpl"}, "", "001F\n03E0\n", ""},
      {{"-t", "hex", "four.gpl"}, "", four_hex, ""},
      {{"-thex", "four.gpl"}, "", four_hex, ""},
      {{"four.gpl", "--to=hex"}, "", four_hex, ""},
      {{"--to", "hex", "-"}, four_gpl, four_hex, ""},
      {{"-f", "gpl", "four.hex"}, "", four_words, ""},
      {{"--", "-x.gpl"}, "", "0001\n0002\n0003\n", ""},
      {{"-o", "-", "four.gpl"}, "", four_words, ""},
      {{"-o", "out.txt", "four.gpl"}, "", "", four_words},
      {{"-oout.txt", "four.gpl"}, "", "", four_words},
      {{"--output=out.txt", "four.gpl"}, "", "", four_words},
      {{"four.gpl", "--output", "out.txt"}, "", "", four_words},
      {{"-qoout.txt", "four.gpl"}, "", "", four_words},
  };
  for (const auto &[arguments, input, output, written] : cases) {
    SCOPED_TRACE(joined(arguments));
    // A new directory for each case means that an out.txt found afterwards was written by this
    // case and not by the one before.
    const Scratch scratch;
    // four.hex holds a GIMP palette on purpose: the case with -f gpl passes only if the option
    // outweighs the extension. -x.gpl begins with a dash, so it can be given as a file only after
    // "--", or it would be read as an option.
    write_all(scratch, {{"four.gpl", four_gpl}, {"four.hex", four_gpl}, {"-x.gpl", ramp_gpl(3)}});
    expect_output(run_in(scratch, arguments, input), output);
    if (!written.empty()) {
      EXPECT_EQ(scratch.read("out.txt"), written);
    }
  }
}

// Looks for the beginnings of lines and not for whole ones, so a failure here names the missing
// option or format. The exact text is compared in a test of its own.
TEST(palette_program_command_line, help_names_every_option_and_every_format) {
  const Scratch scratch;
  const ProcessResult help = run_in(scratch, {"--help"});
  expect_clean_exit(help);
  EXPECT_TRUE(help.output.starts_with("Usage: snes-palette [OPTION]... [INPUT]\n"));
  const std::vector<std::string> lines = lines_of(help.output);
  // Each option and each format begins a line of its own, after the indent.
  const auto has_line_for = [&lines](const std::string &start) {
    return std::any_of(lines.begin(), lines.end(), [&start](const std::string &line) {
      const std::size_t indent = line.find_first_not_of(' ');
      // An indent of 0 is a line of running text or a heading, such as "Formats:", and npos is an
      // empty line; neither can describe an option or a format.
      return indent != 0 && indent != std::string::npos &&
             line.compare(indent, start.size(), start) == 0;
    });
  };
  // The blank that ends each string is part of the match: it makes "--round " a whole name, so a
  // longer option that merely begins the same way would not count.
  for (const char *option :
       {"-o, --output=FILE ", "-f, --from=FORMAT ", "-t, --to=FORMAT ", "--round ", "--full-range ",
        "--skip=N ", "--count=N ", "--pad=N ", "--name=NAME ", "--directive=TEXT ", "-q, --quiet ",
        "-h, --help ", "-V, --version "}) {
    EXPECT_TRUE(has_line_for(option)) << option;
  }
  // Here too the blank matters most: without it "c" would match any indented line that starts with
  // that letter.
  for (const char *format : {"hex ", "gpl ", "jasc ", "act ", "riff ", "png ", "bin ", "asm ", "c ",
                             "words ", "shown "}) {
    EXPECT_TRUE(has_line_for(format)) << format;
  }
  expect_output(run_in(scratch, {"-h"}), help.output);
  // The directory holds no four.gpl, so this passes only if --help is answered before the input is
  // opened.
  expect_output(run_in(scratch, {"four.gpl", "--help"}), help.output);
}

// The help as it reads, byte for byte: the option lines made from the option table, and the
// formats and the paragraph on .pal files made from the table of formats.
constexpr std::string_view help_text =
    "Usage: snes-palette [OPTION]... [INPUT]\n"
    "Convert a palette between its file formats, through SNES colour words (BGR555).\n"
    "With no INPUT, or when INPUT is -, read standard input.\n"
    "\n"
    "  -o, --output=FILE     write FILE (default: standard output); FILE is replaced\n"
    "                          only once the whole conversion has succeeded\n"
    "  -f, --from=FORMAT     the input's format (default: from INPUT's extension,\n"
    "                          else from its first bytes)\n"
    "  -t, --to=FORMAT       the output's format (default: from FILE's extension,\n"
    "                          else words for an RGB input, hex for a SNES one)\n"
    "      --round           pack RGB colours to the nearest level, not truncated\n"
    "      --full-range      unpack words to 0..255 instead of 0..248\n"
    "      --skip=N          drop the first N colours of the input\n"
    "      --count=N         keep at most N colours (after --skip)\n"
    "      --pad=N           add black until the count is a multiple of N\n"
    "      --name=NAME       the palette's name in gpl, asm and c output (default:\n"
    "                          INPUT's file name without extension, else palette)\n"
    "      --directive=TEXT  the data directive of asm output (default: .word;\n"
    "                          asar and bass want dw)\n"
    "  -q, --quiet           print no warnings\n"
    "  -h, --help            print this help and exit\n"
    "  -V, --version         print the version and exit\n"
    "\n"
    "Formats:\n"
    "  gpl    RGB   .gpl            GIMP palette (text)\n"
    "  jasc   RGB   .pal            JASC-PAL, Paint Shop Pro (text, CR LF)\n"
    "  riff   RGB   .pal            RIFF palette, Microsoft (binary)\n"
    "  act    RGB   .act            Adobe colour table (binary)\n"
    "  hex    RGB   .hex            RRGGBB a line, as Lospec has it (text)\n"
    "  png    RGB   .png            indexed PNG; written as a swatch (binary)\n"
    "  bin    SNES  .bin .cgr       raw CGRAM data, low byte first (binary)\n"
    "  asm    SNES  .asm .s .inc    assembler: .word $7FFF, ... (text)\n"
    "  c      SNES  .c .h           C: const uint16_t NAME[N] = {...} (text)\n"
    "  words  SNES  .txt            one word a line: 7FFF (text)\n"
    "  shown  SNES  -               as snes-color shows words: 1F00 is red (text)\n"
    "\n"
    "A .pal file is told by its content (JASC-PAL or RIFF); for raw CGRAM data in a\n"
    ".pal file use --from bin.\n"
    "\n"
    "Exit status: 0 converted (warnings allowed), 1 the input could not be read or\n"
    "converted or the output not written, 2 a usage error.\n";

// Any change to an option, a format or the wording has to be made in help_text as well, down to
// the number of blanks.
TEST(palette_program_command_line, help_is_the_same_text_byte_for_byte) {
  const Scratch scratch;
  expect_output(run_in(scratch, {"--help"}), help_text);
}

// The version is written out here, so a new version number needs a change in both expectations.
TEST(palette_program_command_line, version_is_one_line) {
  const Scratch scratch;
  expect_output(run_in(scratch, {"--version"}), "snes-palette 1.0.0\n");
  expect_output(run_in(scratch, {"-V"}), "snes-palette 1.0.0\n");
}

TEST(palette_program_command_line, usage_errors_say_what_is_wrong_and_point_to_help) {
  // The same names in the same order as the table in the help text; two cases below end with this
  // list.
  const std::string formats = "gpl, jasc, riff, act, hex, png, bin, asm, c, words, shown";
  // "--f" begins both --from and --full-range, so it cannot be completed, while "--cou" in the
  // test of option forms has just --count to stand for. Numbers are plain decimal digits: a sign,
  // a fraction and an empty value are refused as numbers, but 0 is a number and gets the message
  // about the smallest value.
  const struct {
    Arguments arguments;
    std::string what;
  } cases[] = {
      {{"--bogus", "four.gpl"}, "unknown option \"--bogus\""},
      {{"-x", "four.gpl"}, "unknown option \"-x\""},
      {{"--f", "four.gpl"}, "ambiguous option \"--f\""},
      {{"four.gpl", "--output"}, "option --output requires an argument"},
      {{"four.gpl", "--count"}, "option --count requires an argument"},
      {{"--round=1", "four.gpl"}, "option --round does not take an argument"},
      {{"--skip=x", "four.gpl"},
       "invalid number \"x\" for --skip: a whole number in decimal expected"},
      {{"--skip=", "four.gpl"},
       "invalid number \"\" for --skip: a whole number in decimal expected"},
      {{"--count=0", "four.gpl"}, "--count must be at least 1"},
      {{"--pad=0", "four.gpl"}, "--pad must be at least 1"},
      {{"--pad=-1", "four.gpl"},
       "invalid number \"-1\" for --pad: a whole number in decimal expected"},
      {{"--count=1.5", "four.gpl"},
       "invalid number \"1.5\" for --count: a whole number in decimal expected"},
      {{"four.gpl", "other.gpl"}, R"(more than one input file: "four.gpl" and "other.gpl")"},
      {{"-t", "nope", "four.gpl"}, "unknown format \"nope\" for --to; the formats are " + formats},
      {{"--from=GIMP", "four.gpl"},
       "unknown format \"GIMP\" for --from; the formats are " + formats},
  };
  for (const auto &[arguments, what] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    // other.gpl is there and readable, so the complaint about two inputs cannot be mistaken for
    // one about a missing file.
    write_all(scratch, {{"four.gpl", four_gpl}, {"other.gpl", four_gpl}});
    expect_usage_error(run_in(scratch, arguments), what);
  }
}

// One option cannot put any line into the output, nor write source that reads back as nothing.
TEST(palette_program_command_line, refuses_a_directive_that_is_not_one_word_and_an_empty_output) {
  // The tail shared by the four messages about a directive; the part before it quotes the value
  // that was given.
  const std::string expected =
      ": one word of printable ASCII characters, without blanks or ';', expected";
  // Two of the directive cases have no -t asm: the value is checked even when the output is words
  // and would not use it. In the message a line feed and a tab appear as \x0A and \x09, so a value
  // with line breaks still makes a message of one line.
  const struct {
    Arguments arguments;
    std::string what;
  } cases[] = {
      {{"--directive=", "-t", "asm", "four.gpl"},
       "invalid directive \"\" for --directive" + expected},
      {{"--directive", "dw\n\tjmp $8000", "-t", "asm", "four.gpl"},
       R"(invalid directive "dw\x0A\x09jmp $8000" for --directive)" + expected},
      {{"--directive", "d w", "four.gpl"}, "invalid directive \"d w\" for --directive" + expected},
      {{"--directive", ";dw", "four.gpl"}, "invalid directive \";dw\" for --directive" + expected},
      {{"-o", "", "four.gpl"},
       "invalid file name \"\" for --output: a file name, or - for standard output, expected"},
      {{"--output=", "four.gpl"},
       "invalid file name \"\" for --output: a file name, or - for standard output, expected"},
  };
  for (const auto &[arguments, what] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    write_all(scratch, {{"four.gpl", four_gpl}});
    expect_usage_error(run_in(scratch, arguments), what);
    // The input is the one name left, so the refused run created no output and no file of its own.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"four.gpl"});
  }
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  // The other side of the rule: a single word is taken as it is written, upper case included, and
  // stands between the tab and the first word of data.
  expect_output(run_in(scratch, {"--directive=.DW", "-t", "asm", "four.gpl"}),
                "four:\n\t.DW $001F, $03E0, $7C00, $7FFF\n");
}

// A value written wrongly is told as it is, not as one missing.
TEST(palette_program_failures, say_what_is_wrong_with_a_gpl_value) {
  // "255,0,0" has no blanks, so it is one value; the message is about that value and not about
  // finding 1 of 3. "255 0" holds two good values, and so there the number of them is the fault.
  const struct {
    std::string entry;
    std::string what;
  } cases[] = {
      {"-1 0 0", "component 0 to 255 expected, found \"-1\""},
      {"255,0,0", "component 0 to 255 expected, found \"255,0,0\""},
      {"1.5 0 0", "component 0 to 255 expected, found \"1.5\""},
      {"255 0", "3 values expected (R G B), found 2"},
  };
  for (const auto &[entry, what] : cases) {
    SCOPED_TRACE(entry);
    const Scratch scratch;
    scratch.write({"bad.gpl", "GIMP Palette\n0 0 0\n" + entry + "\n"});
    expect_failure(run_in(scratch, {"bad.gpl"}), "bad.gpl:3: " + what);
  }
}

// Without --to the output is words for an RGB format and hex for a SNES format.
TEST(palette_program_formats, input_format_is_told_by_extension_in_any_case_or_by_content) {
  // The kind of output shows which format was recognised: words mean that the file was read as an
  // RGB format, hex digits that it was read as SNES data. A .pal file is decided by its content,
  // and -f outweighs the extension, as with the words kept in four.gpl.
  const struct {
    File file;
    Arguments arguments;
    std::string output;
  } cases[] = {
      {{"four.gpl", four_gpl}, {"four.gpl"}, four_words},
      {{"FOUR.GPL", four_gpl}, {"FOUR.GPL"}, four_words},
      {{"four.hex", four_hex}, {"four.hex"}, four_words},
      {{"four.bin", four_cgram}, {"four.bin"}, four_hex},
      {{"four.CGR", four_cgram}, {"four.CGR"}, four_hex},
      {{"four.txt", four_words}, {"four.txt"}, four_hex},
      {{"four.s", "four:\n\tdw $001F, $03E0, $7C00, $7FFF\n"}, {"four.s"}, four_hex},
      {{"four.pal", four_jasc}, {"four.pal"}, four_words},
      {{"four.pal", four_riff}, {"four.pal"}, four_words},
      {{"FOUR.PAL", four_riff}, {"FOUR.PAL"}, four_words},
      {{"four.pal", four_cgram}, {"--from", "bin", "four.pal"}, four_hex},
      {{"four.gpl", four_words}, {"-f", "words", "four.gpl"}, four_hex},
      {{"four.gpl", four_gpl}, {"four.gpl", "-t", "gpl"}, four_as_gpl("four")},
  };
  for (const auto &[file, arguments, output] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    write_all(scratch, {file});
    expect_output(run_in(scratch, arguments), output);
  }
}

// There is no name to go by here, so the first bytes decide. Raw CGRAM data has no mark of its own
// and needs -f bin.
TEST(palette_program_formats, standard_input_is_told_by_content) {
  const struct {
    std::string input;
    Arguments arguments;
    std::string output;
  } cases[] = {
      {four_gpl, {}, four_words},  {four_gpl, {"-"}, four_words},
      {four_jasc, {}, four_words}, {four_riff, {}, four_words},
      {four_hex, {}, four_words},  {four_cgram, {"-f", "bin"}, four_hex},
  };
  for (const auto &[input, arguments, output] : cases) {
    // Most of these cases have no arguments, so the start of the input is added to tell their
    // labels apart.
    SCOPED_TRACE(joined(arguments) + " < " + input.substr(0, 8));
    const Scratch scratch;
    expect_output(run_in(scratch, arguments, input), output);
  }
}

TEST(palette_program_formats, output_format_is_told_by_extension_in_any_case) {
  // An extension settles the format except for .pal, which three formats share and which therefore
  // comes with -t. The last case gives both a known extension and -t, and -t wins.
  const struct {
    Arguments arguments;
    std::string file;
    std::string written;
  } cases[] = {
      {{"-o", "sprites.bin"}, "sprites.bin", four_cgram},
      {{"-o", "sprites.CGR"}, "sprites.CGR", four_cgram},
      {{"-o", "sprites.GPL"}, "sprites.GPL", four_as_gpl("four")},
      {{"-o", "sprites.hex"}, "sprites.hex", four_hex},
      {{"-o", "sprites.txt"}, "sprites.txt", four_words},
      {{"-o", "sprites.inc"}, "sprites.inc", "four:\n\t.word $001F, $03E0, $7C00, $7FFF\n"},
      {{"-o", "sprites.pal", "-t", "jasc"}, "sprites.pal", four_jasc},
      {{"-o", "sprites.pal", "-t", "riff"}, "sprites.pal", four_riff},
      {{"-o", "sprites.pal", "-t", "bin"}, "sprites.pal", four_cgram},
      {{"-o", "sprites.txt", "-t", "hex"}, "sprites.txt", four_hex},
  };
  for (const auto &[arguments, file, written] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    scratch.write({"four.gpl", four_gpl});
    // The cases are const, so the input's name is added to a copy.
    Arguments with_input = arguments;
    with_input.emplace_back("four.gpl");
    // With -o nothing may appear on standard output, in text formats as well as in binary ones.
    expect_output(run_in(scratch, with_input), "");
    EXPECT_EQ(scratch.read(file), written);
  }
}

TEST(palette_program_formats, a_pal_file_or_a_pipe_that_cannot_be_told_is_a_usage_error) {
  // The 512 zero bytes are as long as a full CGRAM dump, 256 words of 2 bytes, and have no header
  // to be known by. In the last case four.gpl is in the directory but is not named, so the program
  // reads standard input and calls it "-".
  const struct {
    File file;
    Arguments arguments;
    std::string input;
    std::string what;
  } cases[] = {
      {{"dump.pal", std::string(512, '\0')},
       {"dump.pal"},
       "",
       "dump.pal: neither a JASC-PAL nor a RIFF palette; for raw CGRAM data use --from bin"},
      {{"four.gpl", four_gpl},
       {"-o", "out.pal", "four.gpl"},
       "",
       "out.pal: a .pal file may be jasc, riff or bin; name the format with --to"},
      {{"four.gpl", four_gpl},
       {},
       four_cgram,
       "-: cannot tell the format from the name or the content; name it with --from (gpl, "
       "jasc, riff, act, hex, png, bin, asm, c, words, shown)"},
  };
  for (const auto &[file, arguments, input, what] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    write_all(scratch, {file});
    expect_usage_error(run_in(scratch, arguments, input), what);
    // In the second case this shows that out.pal was not created before the format turned out to
    // be unclear.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{file.name});
  }
}

// Line 7 of it holds two values.
const std::string palette_gpl_with_a_short_line = "GIMP Palette\n"
                                                  "Name: broken\n"
                                                  "Columns: 4\n"
                                                  "#\n"
                                                  "255 0 0\n"
                                                  "0 255 0\n"
                                                  "255 0\n"
                                                  "0 0 255\n";

// A text format gives the place as a line counted from 1, a binary one as a byte counted from 0. A
// fault of the output, such as too many colours for the format, is told under the output's name.
TEST(palette_program_failures, print_one_line_with_the_place_and_nothing_on_standard_output) {
  // One colour more than the 256 that jasc and act can hold.
  const std::string many = greys_gpl(257);
  // dump.bin has 3 bytes, so the byte without a partner is byte 2. cut.pal ends after 8 bytes,
  // "RIFF" and a size, so byte 8 is where the missing part of the 12-byte header should start.
  const struct {
    File file;
    Arguments arguments;
    std::string input;
    std::string line;
  } cases[] = {
      {{"palette.gpl", palette_gpl_with_a_short_line},
       {"palette.gpl"},
       "",
       "palette.gpl:7: 3 values expected (R G B), found 2"},
      {{"palette.gpl", palette_gpl_with_a_short_line},
       {"-t", "bin", "-o", "out.bin"},
       palette_gpl_with_a_short_line,
       "-:7: 3 values expected (R G B), found 2"},
      {{"dump.bin", std::string("\x1F\x00\x00", 3)},
       {"dump.bin"},
       "",
       "dump.bin: byte 2: even number of bytes expected (2 a colour), found 3"},
      {{"four.gpl", four_gpl},
       {"missing.gpl"},
       "",
       "missing.gpl: cannot be opened: No such file or directory"},
      {{"four.gpl", four_gpl}, {"."}, "", ".: cannot be opened: Is a directory"},
      {{"empty.gpl", "GIMP Palette\n"}, {"empty.gpl"}, "", "empty.gpl: no colour found"},
      {{"empty.bin", ""}, {"empty.bin"}, "", "empty.bin: no colour found"},
      {{"four.gpl", four_gpl}, {"-f", "words"}, "", "-: no colour found"},
      {{"four.gpl", four_gpl},
       {"--skip", "4", "four.gpl"},
       "",
       "four.gpl: no colour left after --skip 4: the input holds 4 colours"},
      {{"many.gpl", many},
       {"-t", "jasc", "-o", "many.pal", "many.gpl"},
       "",
       "many.pal: jasc holds at most 256 colours, found 257"},
      {{"many.gpl", many},
       {"-o", "many.act", "many.gpl"},
       "",
       "many.act: act holds at most 256 colours, found 257"},
      {{"four.gpl", four_gpl},
       {"-o", "missing/out.bin", "four.gpl"},
       "",
       "missing/out.bin: cannot be written: No such file or directory"},
      // A .pal file or a pipe that starts as a RIFF file is read as one, so its fault is told.
      {{"cut.pal", "RIFF" + le32(4)},
       {"cut.pal"},
       "",
       "cut.pal: byte 8: 12-byte RIFF header expected, found 8 bytes"},
      {{"wave.pal", "RIFF" + le32(4) + "WAVE"},
       {"wave.pal"},
       "",
       R"(wave.pal: byte 8: "PAL " expected, found "WAVE")"},
      {{"four.gpl", four_gpl},
       {},
       "RIFF" + le32(4) + "WAVE",
       R"(-: byte 8: "PAL " expected, found "WAVE")"},
  };
  for (const auto &[file, arguments, input, line] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    write_all(scratch, {file});
    expect_failure(run_in(scratch, arguments, input), line);
    // Nothing was added to the directory: no out.bin, many.pal or many.act, and no partly written
    // file under another name.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{file.name});
  }
}

// A warning names the first case it finds and counts the others, so a palette with many such
// colours still gives one line of each kind. The status stays 0 and the output is complete.
TEST(palette_program_warnings, tell_each_kind_once_with_how_many_more) {
  // Components 0 to 7 pack to 0 and 8 to 15 to 1: colours 1, 3 and 4 each become the word of
  // an earlier, different colour.
  const std::string collisions = gpl_of({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {15, 0, 0}, {4, 4, 4}});
  // 256 colours of 3 bytes are 768 bytes; the longer form of the format has 4 more bytes at the
  // end with the number of colours, and leaving them out is what brings the second warning.
  std::string act_without_count = std::string(768, '\0');
  // Colour 1 is 7 0 0, which becomes 0000 as the black of all the others does.
  act_without_count[3] = '\x07';
  // Two equal colours that become the same word, as in same.gpl, lose nothing and are not warned
  // about. In three.gpl colour 2 meets colour 0 at 001F and colour 3 meets colour 1 at 0000, which
  // gives the first pair and "1 more". In high.bin bit 15 is cleared, so FFFF is written as white,
  // 7FFF.
  const struct {
    File file;
    Arguments arguments;
    std::string output;
    std::string warnings;
  } cases[] = {
      {{"two.gpl", gpl_of({{0, 0, 0}, {7, 7, 7}})},
       {"two.gpl"},
       "0000\n0000\n",
       "snes-palette: two.gpl: warning: colours 0 and 1 both become $0000\n"},
      {{"same.gpl", gpl_of({{7, 7, 7}, {7, 7, 7}})}, {"same.gpl"}, "0000\n0000\n", ""},
      {{"three.gpl", gpl_of({{255, 0, 0}, {0, 0, 0}, {248, 0, 0}, {1, 2, 3}})},
       {"three.gpl"},
       "001F\n0000\n001F\n0000\n",
       "snes-palette: three.gpl: warning: colours 0 and 2 both become $001F (and 1 more such "
       "colour)\n"},
      {{"many.gpl", collisions},
       {"many.gpl"},
       "0000\n0000\n0001\n0001\n0000\n",
       "snes-palette: many.gpl: warning: colours 0 and 1 both become $0000 (and 2 more such "
       "colours)\n"},
      {{"high.bin", cgram({0x001F, 0x8000, 0xFFFF, 0x0001})},
       {"high.bin"},
       "f80000\n000000\nf8f8f8\n080000\n",
       "snes-palette: high.bin: warning: colour 1 is $8000, with bit 15 set; it is cleared (and "
       "1 more such colour)\n"},
      {{"high.txt", "8000\n"},
       {"high.txt", "-t", "words"},
       "0000\n",
       "snes-palette: high.txt: warning: colour 0 is $8000, with bit 15 set; it is cleared\n"},
      {{"old.act", act_without_count},
       {"old.act", "--count", "2", "-t", "hex"},
       "000000\n000000\n",
       "snes-palette: old.act: warning: colours 0 and 1 both become $0000\n"
       "snes-palette: old.act: warning: no count after the 256 colours (768 bytes, not 772); "
       "256 colours assumed\n"},
  };
  for (const auto &[file, arguments, output, warnings] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    write_all(scratch, {file});
    const ProcessResult warned = run_in(scratch, arguments);
    // The status is checked by itself here, because these runs succeed and still write to standard
    // error.
    expect_status(warned, 0);
    EXPECT_EQ(warned.output, output);
    EXPECT_EQ(warned.error_output, warnings);
    // The option comes last, after the file name, and must silence the warnings without changing a
    // byte of the output.
    for (const char *quiet : {"-q", "--quiet"}) {
      Arguments quietly = arguments;
      quietly.emplace_back(quiet);
      expect_output(run_in(scratch, quietly), output);
    }
  }
}

// What --skip and --count drop is not written, and no warning is about it; the colours are
// numbered as in the input.
TEST(palette_program_warnings, are_only_about_the_colours_written) {
  // Colours 0, 1 and 2 become 0000, colours 3 and 4 become 001F.
  const std::string five = gpl_of({{0, 0, 0}, {7, 7, 7}, {4, 4, 4}, {255, 0, 0}, {248, 0, 0}});
  // Words 0, 2 and 3 have bit 15 set and word 1 does not, so the cases can leave none, one or two
  // such words in the range that is written.
  const std::string high = cgram({0x8000, 0x0001, 0x8001, 0xFFFF});
  // With --skip 2, colour 2 is the last one left that becomes 0000, so the one pair is 3 and 4.
  // With --count 2 --pad 16 the 14 blacks that are added are 0000 too, but they are not colours of
  // the input and do not raise the count.
  const struct {
    File file;
    Arguments arguments;
    std::string warnings;
  } cases[] = {
      {{"five.gpl", five},
       {"--skip", "2"},
       "snes-palette: five.gpl: warning: colours 3 and 4 both become $001F\n"},
      {{"five.gpl", five},
       {"--skip", "1"},
       "snes-palette: five.gpl: warning: colours 1 and 2 both become $0000 (and 1 more such "
       "colour)\n"},
      {{"five.gpl", five}, {"--skip", "2", "--count", "2"}, ""},
      {{"five.gpl", five},
       {"--count", "2", "--pad", "16"},
       "snes-palette: five.gpl: warning: colours 0 and 1 both become $0000\n"},
      {{"high.bin", high}, {"--skip", "1", "--count", "1"}, ""},
      {{"high.bin", high},
       {"--skip", "1", "--count", "2"},
       "snes-palette: high.bin: warning: colour 2 is $8001, with bit 15 set; it is cleared\n"},
      {{"high.bin", high},
       {"--skip", "1"},
       "snes-palette: high.bin: warning: colour 2 is $8001, with bit 15 set; it is cleared (and "
       "1 more such colour)\n"},
  };
  for (const auto &[file, arguments, warnings] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    write_all(scratch, {file});
    Arguments with_input = arguments;
    with_input.push_back(file.name);
    // The format is fixed so that both inputs are treated alike; the output itself is not compared
    // here.
    with_input.insert(with_input.end(), {"-t", "words"});
    const ProcessResult result = run_in(scratch, with_input);
    expect_status(result, 0);
    EXPECT_EQ(result.error_output, warnings);
  }
}

// Both inputs would give a warning if the run succeeded, so the expected failure line shows that
// warnings wait until the conversion has worked.
TEST(palette_program_warnings, are_not_printed_by_a_run_that_fails) {
  const Scratch scratch;
  scratch.write({"bad.gpl", "GIMP Palette\n0 0 0\n4 4 4\n0 0\n"});
  expect_failure(run_in(scratch, {"bad.gpl"}), "bad.gpl:4: 3 values expected (R G B), found 2");
  // The word with bit 15 set is the only colour, and --skip=1 drops it. The message says "1
  // colour", in the singular.
  scratch.write({"high.bin", cgram({0x8000})});
  expect_failure(run_in(scratch, {"high.bin", "--skip=1"}),
                 "high.bin: no colour left after --skip 1: the input holds 1 colour");
}

TEST(palette_program_formats, asm_words_after_any_label_are_read_and_a_line_it_cannot_read_fails) {
  const Scratch scratch;
  // An unnamed label, two labels on a line, a label with two colons and one without a colon: the
  // words after them are read in order, two from the first line and one from each of the others.
  scratch.write({"labels.s", ": .word $001F, $03E0\na: b: .word $1\npal:: .word $1\n+ .word $1\n"});
  expect_output(run_in(scratch, {"labels.s", "-t", "words"}), "001F\n03E0\n0001\n0001\n0001\n");
  // "foo bar" is two words and ends in no colon, so it is no label. The line must fail, because
  // skipping it would lose its word without a sign.
  scratch.write({"bad.s", "pal:\n\t.word $1\nfoo bar .word $2\n"});
  expect_failure(run_in(scratch, {"bad.s"}),
                 R"(bad.s:3: label expected before ".word", found "foo bar")");
}

TEST(palette_program_selection, skip_count_and_pad_select_exactly) {
  // As many zeros as the largest --pad used here. with_zeros copies from this list, so a case must
  // not ask for more than 16; the most asked for is 12.
  const Words zeros(16, 0);
  // Takes the words by value, so the zeros go onto a copy that is then returned.
  const auto with_zeros = [&zeros](Words words, std::size_t count) {
    words.insert(words.end(), zeros.begin(), zeros.begin() + static_cast<std::ptrdiff_t>(count));
    return words;
  };
  // Skipping comes first, then counting, then padding, in whatever order the options stand. From
  // 20 colours --skip 2 --count 5 leaves 3 to 7, and --pad 16 adds 11 blacks to make 16; --pad 16
  // alone goes from 20 to 32 with 12. A count beyond the end takes what there is, and a number
  // that is already a multiple gets no padding.
  const struct {
    Arguments arguments;
    Words words;
  } cases[] = {
      {{"--skip", "2", "--count", "5", "--pad", "16"}, with_zeros(numbered(3, 7), 11)},
      {{"--pad=16", "--count=5", "--skip=2"}, with_zeros(numbered(3, 7), 11)},
      {{"--skip", "0"}, numbered(1, 20)},
      {{"--skip", "19"}, {20}},
      {{"--count", "25"}, numbered(1, 20)},
      {{"--count", "20", "--pad", "4"}, numbered(1, 20)},
      {{"--pad", "16"}, with_zeros(numbered(1, 20), 12)},
      {{"--count", "1", "--pad", "4"}, with_zeros({1}, 3)},
      {{"--skip", "18", "--pad", "1"}, {19, 20}},
  };
  for (const auto &[arguments, words] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    scratch.write({"ramp.gpl", ramp_gpl(20)});
    Arguments with_input = arguments;
    with_input.emplace_back("ramp.gpl");
    expect_output(run_in(scratch, with_input), words_text(words));
  }
}

TEST(palette_program_selection, round_and_full_range_change_the_packing_and_unpacking) {
  // Truncated, 13 gives 13 >> 3 = 1 and 7 gives 0, so 13 7 0 is 0001. Rounded, 13 * 31 / 255 is
  // 1.58 and 7 * 31 / 255 is 0.85, so red is 2 and green 1: 0022. Likewise 4 stays 0 at 0.49 and 5
  // becomes 1 at 0.61. Unpacking level 16 gives 128, or 80, and over the full range 16 * 255 / 31
  // = 131.6, or 84.
  const struct {
    std::string input;
    Arguments arguments;
    std::string output;
  } cases[] = {
      {gpl_of({{4, 5, 255}, {13, 7, 0}}), {}, "7C00\n0001\n"},
      {gpl_of({{4, 5, 255}, {13, 7, 0}}), {"--round"}, "7C20\n0022\n"},
      {"7FFF\n0010\n", {"-f", "words", "-t", "hex"}, "f8f8f8\n800000\n"},
      {"7FFF\n0010\n", {"-f", "words", "-t", "hex", "--full-range"}, "ffffff\n840000\n"},
  };
  for (const auto &[input, arguments, output] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    expect_output(run_in(scratch, arguments, input), output);
  }
}

TEST(palette_program_names, come_from_the_input_file_or_name_and_suit_the_format) {
  const std::string one = gpl_of({{255, 0, 0}});
  // A gpl name is free text and is kept as it is. C and assembler need an identifier, so blanks,
  // dashes and dots become underscores. From sub/2nd.v1.gpl the directory and the last extension
  // go, and since a name may not begin with a digit an underscore is put in front: _2nd_v1.
  const struct {
    Arguments arguments;
    std::string input;
    std::string output;
  } cases[] = {
      {{"-t", "gpl", "my-pal 2.gpl"},
       "",
       "GIMP Palette\nName: my-pal 2\nColumns: 16\n#\n248   0   0\t$001F\n"},
      {{"-t", "c", "my-pal 2.gpl"},
       "",
       "#include <stdint.h>\n\nconst uint16_t my_pal_2[1] = {\n    0x001F,\n};\n"},
      {{"-t", "asm", "my-pal 2.gpl"}, "", "my_pal_2:\n\t.word $001F\n"},
      {{"-t", "asm", "--directive", "dw", "sub/2nd.v1.gpl"}, "", "_2nd_v1:\n\tdw $001F\n"},
      {{"-t", "gpl"}, one, "GIMP Palette\nName: palette\nColumns: 16\n#\n248   0   0\t$001F\n"},
      {{"-t", "c", "-"},
       one,
       "#include <stdint.h>\n\nconst uint16_t palette[1] = {\n    0x001F,\n};\n"},
      {{"-t", "gpl", "--name", "Sprites, level 1"},
       one,
       "GIMP Palette\nName: Sprites, level 1\nColumns: 16\n#\n248   0   0\t$001F\n"},
      {{"-t", "asm", "--name=hud colours", "my-pal 2.gpl"}, "", "hud_colours:\n\t.word $001F\n"},
  };
  for (const auto &[arguments, input, output] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    // The directory has to be there before sub/2nd.v1.gpl is written into it.
    std::filesystem::create_directory(scratch.path() / "sub");
    write_all(scratch, {{"my-pal 2.gpl", one}, {"sub/2nd.v1.gpl", one}});
    expect_output(run_in(scratch, arguments, input), output);
  }
}

// Each name as C and ca65 read it: compiled by gcc, assembled by ca65 for the 65816.
TEST(palette_program_names, are_names_where_they_go) {
  // An underscore is added where the language has taken the name. For C that is a keyword, a type
  // or macro of stdint.h, or a predefined macro; for ca65 it is a register or an instruction, in
  // either case of letters. A character outside ASCII becomes one underscore, however many bytes
  // it has. The literal with "code" is split because the c would otherwise be read as another
  // digit of the hex escape.
  const struct {
    std::string input;
    std::string c_name;
    std::string asm_name;
  } cases[] = {
      {"default.gpl", "default_", "default"},
      {"while.gpl", "while_", "while"},
      {"x.gpl", "x", "x_"},
      {"A.gpl", "A", "A_"},
      {"lda.gpl", "lda", "lda_"},
      {"Xba.gpl", "Xba", "Xba_"},
      {"uint16_t.gpl", "uint16_t_", "uint16_t"},
      {"SIZE_MAX.gpl", "SIZE_MAX_", "SIZE_MAX"},
      {"INT_LEAST8_MIN.gpl", "INT_LEAST8_MIN_", "INT_LEAST8_MIN"},
      {"UINT16_C.gpl", "UINT16_C_", "UINT16_C"},
      {"linux.gpl", "linux_", "linux"},
      {"_Bool.gpl", "_Bool_", "_Bool"},
      {"__STDC__.gpl", "__STDC___", "__STDC__"},
      {"\xC3\x9Cn\xC3\xAF"
       "code.gpl",
       "_n_code", "_n_code"},
      {"\xE2\x82\xAC 1.gpl", "__1_", "__1"},
      {"pal.gpl", "pal", "pal"},
  };
  // "command -v" fails when the tool is not installed. Its part of the test is then left out, and
  // the names are still compared as text.
  const bool gcc = run_shell(Scratch(), "command -v gcc").exit_status == 0;
  const bool ca65 = run_shell(Scratch(), "command -v ca65").exit_status == 0;
  for (const auto &[input, c_name, asm_name] : cases) {
    SCOPED_TRACE(input);
    const Scratch scratch;
    scratch.write({input, gpl_of({{255, 0, 0}})});
    expect_output(run_in(scratch, {"-t", "c", input}),
                  "#include <stdint.h>\n\nconst uint16_t " + c_name + "[1] = {\n    0x001F,\n};\n");
    expect_output(run_in(scratch, {"-t", "asm", input}), asm_name + ":\n\t.word $001F\n");
    // The extensions .h and .s choose C and assembler here, while the name still comes from the
    // input file and not from pal.h or pal.s.
    expect_output(run_in(scratch, {"-o", "pal.h", input}), "");
    expect_output(run_in(scratch, {"-o", "pal.s", input}), "");
    if (gcc) {
      // The two modes reserve different names: on Linux gnu17 predefines the macro linux, which
      // the strict c2x does not, and c2x has the newer keywords.
      for (const char *standard : {"gnu17", "c2x"}) {
        // -x c makes gcc treat the header as a source file of its own, -Werror turns a warning
        // into a failed exit, and -fsyntax-only leaves no file behind.
        expect_output(run_shell(scratch, std::string("gcc -std=") + standard +
                                             " -Wall -Werror -fsyntax-only -x c pal.h"),
                      "");
      }
    }
    if (ca65) {
      // The processor has to be named: xba is an instruction of the 65816 and would be an ordinary
      // name on the 6502.
      expect_output(run_shell(scratch, "ca65 --cpu 65816 -o pal.o pal.s"), "");
    }
  }
}

TEST(palette_program_output_file, a_failed_run_leaves_the_file_as_it_was_and_nothing_beside_it) {
  const std::string before = "the old palette, byte for byte\n";
  // The runs fail at different stages: while reading, when the format's limit is checked, on
  // opening the input, after the selection, and on the command line. The last is a usage error and
  // has status 2.
  const struct {
    Arguments arguments;
    int status;
  } cases[] = {
      {{"-o", "out.bin", "palette.gpl"}, 1},
      {{"-o", "out.bin", "-t", "act", "many.gpl"}, 1},
      {{"-o", "out.bin", "gone.gpl"}, 1},
      {{"-o", "out.bin", "--skip=9", "four.gpl"}, 1},
      {{"-o", "out.bin", "--count=0", "four.gpl"}, 2},
  };
  for (const auto &[arguments, status] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    write_all(scratch, {{"out.bin", before},
                        {"palette.gpl", palette_gpl_with_a_short_line},
                        {"many.gpl", greys_gpl(257)},
                        {"four.gpl", four_gpl}});
    const ProcessResult result = run_in(scratch, arguments);
    expect_status(result, status);
    EXPECT_EQ(result.output, "");
    // A usage error prints a second line that points to --help; the other failures print one line.
    EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'),
              status == 2 ? 2 : 1);
    EXPECT_EQ(scratch.read("out.bin"), before);
    // The names come in sorted order, and the list is exact, so a temporary file left by the
    // failed run would show.
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"four.gpl", "many.gpl", "out.bin", "palette.gpl"}));
  }
}

// The system refuses the write part of the way through: the file may grow no further.
TEST(palette_program_output_file, a_write_that_fails_part_way_leaves_nothing_behind) {
  const Scratch scratch;
  scratch.write({"out.bin", "the old palette\n"});
  // 2048 words make 4096 bytes of CGRAM data, well over the limit set below, so some of the output
  // fits and the rest does not.
  scratch.write({"ramp.txt", words_text(numbered(0, 2047))});
  // Once with a file to be replaced and once with a name that is new: the first must keep its
  // content, the second must not appear.
  for (const char *output : {"out.bin", "new.bin"}) {
    SCOPED_TRACE(output);
    ProcessSetup setup;
    // The limit belongs to the process that is started, so the test itself can still write its
    // files. Past it the system also sends SIGXFSZ, which by default ends a process; the message
    // expected here can be printed only by a program that outlives the signal.
    setup.file_size_limit = 1000;
    setup.working_directory = scratch.path();
    expect_failure(run_process({program(), "-o", output, "ramp.txt"}, setup),
                   std::string(output) + ": cannot be written: File too large");
    EXPECT_EQ(scratch.read("out.bin"), "the old palette\n");
    // new.bin is missing from the list in both rounds, and so is whatever file the data was being
    // written to.
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.bin", "ramp.txt"}));
  }
}

TEST(palette_program_output_file, holds_exactly_the_output_with_nothing_beside_it) {
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  expect_output(run_in(scratch, {"-o", "new.bin", "four.gpl"}), "");
  // The exact comparison also shows that no line end or other byte is added to binary data.
  EXPECT_EQ(scratch.read("new.bin"), four_cgram);
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"four.gpl", "new.bin"}));

  // A file that is there already is replaced, and keeps its permissions.
  scratch.write({"old.bin", std::string(4096, 'x')});
  // 0640 differs from the 0644 that a new file commonly gets, so permissions that were not carried
  // over would be noticed.
  ASSERT_EQ(::chmod((scratch.path() / "old.bin").c_str(), 0640), 0);
  expect_output(run_in(scratch, {"four.gpl", "--output=old.bin"}), "");
  // The old file had 4096 bytes and the new one has 8; a file overwritten without being shortened
  // would still hold the rest.
  EXPECT_EQ(scratch.read("old.bin"), four_cgram);
  // The word struct is needed, because stat is also the name of the function called below.
  struct stat status {};
  ASSERT_EQ(::stat((scratch.path() / "old.bin").c_str(), &status), 0);
  // The mask drops the bits for the kind of file and keeps the permissions with the set-user,
  // set-group and sticky bits.
  EXPECT_EQ(status.st_mode & 07777u, 0640u);
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"four.gpl", "new.bin", "old.bin"}));
}

TEST(palette_program_output_file, may_be_the_input_itself) {
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  // Works only if the input is read to its end before the output takes its place; emptying the
  // file first would leave nothing to convert.
  expect_output(run_in(scratch, {"-t", "gpl", "-o", "four.gpl", "four.gpl"}), "");
  EXPECT_EQ(scratch.read("four.gpl"), four_as_gpl("four"));
  scratch.write({"four.bin", four_cgram});
  expect_output(run_in(scratch, {"--skip=1", "-o", "four.bin", "four.bin"}), "");
  // The first of the four words is skipped, so the file shrinks from 8 bytes to 6.
  EXPECT_EQ(scratch.read("four.bin"), cgram({0x03E0, 0x7C00, 0x7FFF}));
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"four.bin", "four.gpl"}));
}

// The name in the directory is still a symbolic link, not a file put in its place.
void expect_symbolic_link(const Scratch &scratch, const std::string &name) {
  struct stat status {};
  // lstat looks at the link itself; stat would follow it and report the file behind it. A fatal
  // check leaves just this function, not the test that called it.
  ASSERT_EQ(::lstat((scratch.path() / name).c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << name;
}

// link.bin names target.bin, which may be there or not: the run writes target.bin, and
// link.bin stays the link.
void expect_written_through_the_link(const Scratch &scratch) {
  // The target is a relative name, which the system looks up from the directory the link is in.
  // Callers must have written four.gpl already.
  ASSERT_EQ(::symlink("target.bin", (scratch.path() / "link.bin").c_str()), 0);
  expect_output(run_in(scratch, {"-o", "link.bin", "four.gpl"}), "");
  EXPECT_EQ(scratch.read("target.bin"), four_cgram);
  expect_symbolic_link(scratch, "link.bin");
  // The list is the same whether target.bin was there before or not, so both callers can share it.
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"four.gpl", "link.bin", "target.bin"}));
}

TEST(palette_program_output_file, through_a_symbolic_link_replaces_the_file_it_names) {
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  // The old content is shorter than the new and differs from it, so a run that left the target
  // alone would be seen.
  scratch.write({"target.bin", "old"});
  expect_written_through_the_link(scratch);
}

TEST(palette_program_output_file, through_a_dangling_link_creates_the_file_it_names) {
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  // No target.bin has been written at this point, so the link leads nowhere until the run creates
  // the file.
  expect_written_through_the_link(scratch);
}

TEST(palette_program_output_file, through_a_loop_of_links_is_an_error) {
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  // Each link names the other, so following either one has no end, and the system gives up with
  // the error expected below.
  ASSERT_EQ(::symlink("two.bin", (scratch.path() / "one.bin").c_str()), 0);
  ASSERT_EQ(::symlink("one.bin", (scratch.path() / "two.bin").c_str()), 0);
  expect_failure(run_in(scratch, {"-o", "one.bin", "four.gpl"}),
                 "one.bin: cannot be written: Too many levels of symbolic links");
  // The failure must not be avoided by putting an ordinary file in place of the link.
  expect_symbolic_link(scratch, "one.bin");
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"four.gpl", "one.bin", "two.bin"}));
}

// A file system takes names of up to 255 bytes; the file written beside is named apart.
TEST(palette_program_output_file, may_have_the_longest_name_the_system_allows) {
  // A suffix added to the full name would pass 255 bytes at some point: one of 7 bytes first does
  // so at length 249, one of a single byte at 255. The range finds a temporary name built that way
  // whichever of these lengths its suffix has.
  for (std::size_t length = 249; length <= 255; ++length) {
    SCOPED_TRACE(length);
    const Scratch scratch;
    scratch.write({"four.gpl", four_gpl});
    // The four bytes of ".bin" are part of the length, and the extension is needed to choose the
    // format.
    const std::string name = std::string(length - 4, 'p') + ".bin";
    expect_output(run_in(scratch, {"-o", name, "four.gpl"}), "");
    EXPECT_EQ(scratch.read(name), four_cgram);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"four.gpl", name}));
  }
}

TEST(palette_program_output_file, replaced_keeps_its_owner_and_group) {
  // Without root the chown below would be refused, so the test is reported as skipped and not as
  // failed.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root may give a file to another user";
  }
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  scratch.write({"theirs.bin", "old"});
  const std::string path = scratch.path() / "theirs.bin";
  // The system takes any number for a user or group, so no such account has to exist. Both differ
  // from root's 0, which a newly made file would normally get, and from one another, so a mix-up
  // would show.
  ASSERT_EQ(::chown(path.c_str(), 4321, 5432), 0);
  expect_output(run_in(scratch, {"-o", "theirs.bin", "four.gpl"}), "");
  EXPECT_EQ(scratch.read("theirs.bin"), four_cgram);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 5432u);
}

// Replacing makes a new file: another name of the old one keeps what it held.
TEST(palette_program_output_file, replaced_leaves_a_hard_link_with_the_old_content) {
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  scratch.write({"out.bin", "old"});
  // Both names now lead to one file. Writing into it in place would change what other.bin holds as
  // well, which is what the last check rules out.
  ASSERT_EQ(::link((scratch.path() / "out.bin").c_str(), (scratch.path() / "other.bin").c_str()),
            0);
  expect_output(run_in(scratch, {"-o", "out.bin", "four.gpl"}), "");
  EXPECT_EQ(scratch.read("out.bin"), four_cgram);
  EXPECT_EQ(scratch.read("other.bin"), "old");
}

// Such a name opened afresh would reach the redirected file from its start, and renaming over
// it would put a new file in its place: it is written as the descriptor writes.
TEST(palette_program_output_file, naming_an_open_descriptor_writes_to_it_as_a_redirection_does) {
  // In the first script the group shares one open file and one position in it, so header, palette
  // and footer must follow one another. The others use appending, the name under /proc, standard
  // error, and a descriptor that the shell opened as 7.
  const struct {
    std::string script;
    std::string file;
    std::string written;
  } cases[] = {
      {R"({ echo header; "$P" four.gpl -o /dev/stdout; echo footer; } > out.txt)", "out.txt",
       "header\n" + four_words + "footer\n"},
      {R"("$P" four.gpl -o /dev/stdout >> log.txt)", "log.txt", "old log\n" + four_words},
      {R"({ echo header; "$P" four.gpl -o /proc/self/fd/1; } > out.txt)", "out.txt",
       "header\n" + four_words},
      {R"({ echo header >&2; "$P" four.gpl -o /dev/stderr; } 2> out.txt)", "out.txt",
       "header\n" + four_words},
      {R"({ echo header >&7; "$P" four.gpl -o /dev/fd/7; } 7>> log.txt)", "log.txt",
       "old log\nheader\n" + four_words},
  };
  for (const auto &[script, file, written] : cases) {
    SCOPED_TRACE(script);
    const Scratch scratch;
    // log.txt is written for every case, including those that do not use it, so the expected list
    // of names can be built in one way.
    write_all(scratch, {{"four.gpl", four_gpl}, {"log.txt", "old log\n"}});
    const ProcessResult result = run_shell(scratch, script);
    // The redirection takes the palette, so nothing reaches the test through standard output.
    expect_output(result, "");
    EXPECT_EQ(scratch.read(file), written);
    // When the case's file is log.txt it is in the list twice. Sorting brings the two together, as
    // unique needs, and also gives the order in which the names are compared.
    std::vector<std::string> names{"four.gpl", "log.txt", file};
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(scratch.names(), names);
  }
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  // No descriptor 9 is open in the run, and the message must speak of the descriptor and not of a
  // missing file.
  expect_failure(run_in(scratch, {"-o", "/dev/fd/9", "four.gpl"}),
                 "/dev/fd/9: cannot be written: Bad file descriptor");
}

// A reader that stopped reading is no news: the program ends as a tool that SIGPIPE ends.
TEST(palette_program_output, to_a_reader_that_stops_ends_quietly) {
  const Scratch scratch;
  // More than a pipe holds, so the program is still writing when the reader stops.
  scratch.write({"big.txt", words_text(numbered(0, 0x7FFF))});
  // 32,768 lines of 5 bytes are 163,840 bytes, against the 65,536 that a Linux pipe usually holds.
  // The program's own status is taken from PIPESTATUS, since the status of a pipeline is that of
  // its last command, head.
  const ProcessResult head =
      run_shell(scratch, R"("$P" big.txt -t words | head -n1; echo "${PIPESTATUS[0]}" > status)");
  EXPECT_EQ(head.output, "0000\n");
  EXPECT_EQ(head.error_output, "");
  // The shell reports a process ended by a signal as 128 plus the signal's number, and SIGPIPE is
  // 13.
  EXPECT_EQ(scratch.read("status"), "141\n");

  ProcessSetup setup;
  setup.working_directory = scratch.path();
  setup.output_sink = snes_color::testing::OutputSink::broken_pipe;
  // Once by default and once by the name /dev/stdout: the two ways of reaching standard output
  // must end alike.
  for (const Arguments &arguments :
       {Arguments{"big.txt"}, Arguments{"big.txt", "-o", "/dev/stdout"}}) {
    SCOPED_TRACE(joined(arguments));
    Arguments command{program()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProcessResult ended = run_process(command, setup);
    // The process has to be ended by the signal itself, so that a calling shell sees what
    // happened; exiting with the status 141 would not be the same.
    EXPECT_FALSE(ended.exited);
    EXPECT_EQ(ended.signal, SIGPIPE);
    EXPECT_EQ(ended.error_output, "");
  }
  // With SIGPIPE ignored, as a parent may leave it, the write fails, and as quietly.
  const ProcessResult ignored =
      run_process({"/bin/bash", "-c", "trap '' PIPE; exec \"$0\" big.txt", program()}, setup);
  // An ignored signal stays ignored across exec, so the program gets a failed write in place of
  // SIGPIPE. It ends with the ordinary status for a failure but without the message that other
  // write errors have. In the script $0 is the argument after it, the program's path.
  expect_status(ignored, 1);
  EXPECT_EQ(ignored.error_output, "");
}

ProcessResult run_on_terminal(const Scratch &scratch, const Arguments &arguments) {
  return snes_color::testing::run_on_terminal_in(scratch, arguments);
}

TEST(palette_program_on_a_terminal, refuses_binary_formats_and_says_what_to_do) {
  // The four formats that the help marks as binary; raw bytes could upset a terminal, so the
  // format decides and not the data.
  for (const char *format : {"bin", "act", "riff", "png"}) {
    SCOPED_TRACE(format);
    const Scratch scratch;
    scratch.write({"four.gpl", four_gpl});
    const ProcessResult result = run_on_terminal(scratch, {"-t", format, "four.gpl"});
    expect_usage_error(result, std::string(format) +
                                   " is binary data and is not written to a terminal; "
                                   "use -o FILE or a pipe");
    EXPECT_EQ(result.output, "");
  }
  const Scratch scratch;
  scratch.write({"four.gpl", four_gpl});
  // Standard output is still the terminal, but with -o it receives nothing, so the binary format
  // is allowed.
  const ProcessResult to_file = run_on_terminal(scratch, {"-t", "bin", "-o", "x.bin", "four.gpl"});
  expect_clean_exit(to_file);
  EXPECT_EQ(to_file.output, "");
  EXPECT_EQ(scratch.read("x.bin"), four_cgram);
}

TEST(palette_program_on_a_terminal, writes_text_formats) {
  // The same text as through a pipe is expected. The jasc case matters most, since its CR LF line
  // ends must arrive neither doubled nor stripped.
  const struct {
    Arguments arguments;
    std::string screen;
  } cases[] = {
      {{"four.gpl"}, four_words},
      {{"-t", "hex", "four.gpl"}, four_hex},
      {{"-t", "gpl", "four.gpl"}, four_as_gpl("four")},
      {{"-t", "jasc", "four.gpl"}, four_jasc},
  };
  for (const auto &[arguments, screen] : cases) {
    SCOPED_TRACE(joined(arguments));
    const Scratch scratch;
    scratch.write({"four.gpl", four_gpl});
    const ProcessResult result = run_on_terminal(scratch, arguments);
    expect_clean_exit(result);
    EXPECT_EQ(result.output, screen);
  }
}

// 65,536 words, 0000 to 7FFF twice, as the words format writes them.
Words every_word_twice() {
  Words words = numbered(0, 0x7FFF);
  // The copy is needed: a vector may not be given a range of its own elements to insert, because
  // growing it would make those iterators invalid.
  const Words again = words;
  words.insert(words.end(), again.begin(), again.end());
  return words;
}

TEST(palette_program_large_input, fails_at_its_last_line_with_nothing_on_standard_output) {
  const std::string all = words_text(every_word_twice());
  const std::string bad_last = all.substr(0, all.size() - 5) + "XYZ\n";
  const Scratch scratch;
  scratch.write({"big.txt", bad_last});
  expect_failure(run_in(scratch, {"big.txt"}),
                 "big.txt:65536: word expected as 1 to 4 hex digits, found \"XYZ\"");
  // Even from a pipe, and with the same format on both sides, the 65,535 good lines before the
  // fault must not be passed on.
  expect_failure(run_in(scratch, {"-f", "words", "-t", "words"}, bad_last),
                 "-:65536: word expected as 1 to 4 hex digits, found \"XYZ\"");
  // One colour over the limit. The message gives the line of the first colour that is too many,
  // 65,537.
  expect_failure(run_in(scratch, {"-f", "words"}, all + "0000\n"),
                 "-:65537: more than 65,536 colours; a palette holds at most 65,536");
  // And the palette that is just within the limit comes through whole.
  expect_output(run_in(scratch, {"-f", "words", "-t", "words"}, all), all);
}

TEST(palette_program_round_trips, gpl_to_cgram_and_back_keeps_the_words) {
  std::vector<Rgb> colours;
  colours.reserve(48);
  for (int i = 0; i < 48; ++i) {
    // The three factors make red, green and blue run differently, and the remainders keep them
    // within 0 to 255; colour 0 is 0 7 255. Many are not multiples of 8, so the first conversion
    // loses bits, and it is the words that are compared, not the original colours.
    colours.push_back({(i * 37) % 256, (i * 101 + 7) % 256, 255 - (i * 13) % 256});
  }
  const Scratch scratch;
  scratch.write({"orig.gpl", gpl_of(colours)});
  // These runs are quiet because different colours of the list may become the same word, and the
  // warnings are not what is tested.
  const ProcessResult words = run_in(scratch, {"orig.gpl", "-q"});
  const ProcessResult gpl = run_in(scratch, {"orig.gpl", "-q", "-t", "gpl"});
  const ProcessResult data = run_in(scratch, {"orig.gpl", "-q", "-t", "bin"});
  expect_clean_exit(data);
  // 48 colours of 2 bytes.
  EXPECT_EQ(data.output.size(), 96u);
  scratch.write({"orig.bin", data.output});
  expect_output(run_in(scratch, {"orig.bin", "-t", "words"}), words.output);
  // The name in a gpl output comes from the file name, so orig.bin has to share its stem with
  // orig.gpl for the two texts to be equal.
  expect_output(run_in(scratch, {"orig.bin", "-t", "gpl"}), gpl.output);
  scratch.write({"again.gpl", gpl.output});
  // The gpl output holds multiples of 8, which pack to the level they came from, so from the
  // second conversion on nothing more is lost.
  expect_output(run_in(scratch, {"again.gpl", "-t", "bin"}), data.output);
}

TEST(palette_program_round_trips, a_cgram_dump_becomes_a_gimp_palette_and_back) {
  Words words;
  std::string entries;
  for (unsigned i = 0; i < 256; ++i) {
    // Spreads 256 words over the colour range and clears bit 15, so that no word is changed on
    // reading. For i = 1 it is 9E37 & 7FFF = 1E37: red 23, green 17 and blue 7, which are written
    // as 184, 136 and 56.
    const auto word = static_cast<std::uint16_t>((i * 0x9E37u + i / 16u) & 0x7FFFu);
    words.push_back(word);
    // The longest line is 18 characters with its line feed, and the closing zero makes 19, so 32
    // are enough.
    std::array<char, 32> line{};
    std::snprintf(line.data(), line.size(), "%3u %3u %3u\t$%04X\n", (word & 31u) << 3u,
                  ((word >> 5u) & 31u) << 3u, ((word >> 10u) & 31u) << 3u, word);
    entries += line.data();
  }
  const Scratch scratch;
  // The same bytes under two extensions: .cgr stands for raw data, while .pal could not be told
  // without --from bin. Both have the stem "dump", so both give the same name in the palette.
  scratch.write({"dump.cgr", cgram(words)});
  scratch.write({"dump.pal", cgram(words)});
  const std::string gpl = "GIMP Palette\nName: dump\nColumns: 16\n#\n" + entries;
  expect_output(run_in(scratch, {"-f", "bin", "dump.cgr", "-o", "dump.gpl"}), "");
  EXPECT_EQ(scratch.read("dump.gpl"), gpl);
  expect_output(run_in(scratch, {"--from", "bin", "-o", "dump.gpl", "dump.pal"}), "");
  EXPECT_EQ(scratch.read("dump.gpl"), gpl);
  expect_output(run_in(scratch, {"-o", "back.bin", "dump.gpl"}), "");
  // All 512 bytes come back, because the palette in between holds the exact multiples of 8 that
  // the words unpack to.
  EXPECT_EQ(scratch.read("back.bin"), cgram(words));
}

} // namespace
