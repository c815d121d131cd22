/*
 * Checks the decisions of a palette conversion and the words it tells the user, without running
 * the program. The input's format is sought first in the options and the path, then in the first
 * bytes; the output's has its own rules and a default that depends on the input's. Further tests
 * cover the palette's name, the choice of words to write, and the text of errors and warnings.
 * Most are tables of cases, each run with fresh Options, so a row can be added without touching
 * the others. Functions that need room for their result get storage from the caller, which must
 * live as long as the result is read.
 */
#include "conversion.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "options.hpp"

namespace {

using snes_color::SnesColor;
using snes_color::palette::ColourList;
using snes_color::palette::Failure;
using snes_color::palette::format_named;
using snes_color::palette::max_colours;
using snes_color::palette::Options;
using snes_color::palette::Output;
using snes_color::palette::Place;

// A choice without a format has a null pointer; the text "(none)" lets the tables expect that like
// any other name.
std::string name_of(const snes_color::palette::FormatChoice &choice) {
  return choice.format != nullptr ? std::string(choice.format->name) : std::string("(none)");
}

struct NameCase {
  std::string_view path;
  std::string_view format; // "(none)": the content must tell
};

// The extension is what follows the last dot of the file's own name: the dot in dir.x does not
// count, and .gpl is a name without an extension. A .pal is left open because several formats use
// it.
TEST(input_format_by_name, follows_the_extension_in_any_case) {
  const NameCase cases[] = {
      {"a.gpl", "gpl"},   {"dir.x/A.GPL", "gpl"}, {"a.hex", "hex"}, {"a.act", "act"},
      {"a.bin", "bin"},   {"a.CGR", "bin"},       {"a.asm", "asm"}, {"a.s", "asm"},
      {"a.inc", "asm"},   {"a.c", "c"},           {"a.h", "c"},     {"a.txt", "words"},
      {"a.png", "png"},   {"a.pal", "(none)"},    {"a", "(none)"},  {"a.dat", "(none)"},
      {".gpl", "(none)"}, {"-", "(none)"},
  };
  for (const auto &[path, format] : cases) {
    Options options;
    options.input = path;
    EXPECT_EQ(name_of(input_format_by_name(options)), format) << path;
  }
}

// By its extension alone dump.pal would stay undecided, as in the table above.
TEST(input_format_by_name, takes_from_over_the_extension) {
  Options options;
  options.input = "dump.pal";
  options.from = format_named("bin");
  EXPECT_EQ(name_of(input_format_by_name(options)), "bin");
}

struct ContentCase {
  std::string_view path;
  std::string_view first_bytes;
  std::string_view format; // "(none)": a usage error
};

// The path matters as well as the bytes: a GIMP signature is taken from "-" but not from a .pal,
// which may only turn out to be jasc or riff. The samples with zero bytes give their length, since
// a plain literal would end at the first zero: RIFF, four bytes of size and "PAL data" make 16.
TEST(input_format_by_content, tells_the_formats_with_a_signature) {
  const ContentCase cases[] = {
      {"-", "GIMP Palette\nName: x\n", "gpl"},
      {"a.pal", "JASC-PAL\r\n0100\r\n", "jasc"},
      {"a.pal", std::string_view("RIFF\x10\x00\x00\x00PAL data", 16), "riff"},
      {"a.pal", "GIMP Palette\n", "(none)"},
      {"a.pal", std::string_view("\x00\x00\xFF\x7F", 4), "(none)"},
      {"-", "\x89PNG\r\n\x1A\n", "png"},
      {"-", "", "(none)"},
  };
  for (const auto &[path, first_bytes, format] : cases) {
    Options options;
    options.input = path;
    const auto choice = snes_color::palette::input_format_by_content(options, first_bytes);
    EXPECT_EQ(name_of(choice), format) << path << ": " << first_bytes;
    // There is an error text exactly when no format was found, so a caller can rely on either.
    EXPECT_EQ(choice.error.view().empty(), format != "(none)");
  }
}

TEST(input_format_by_content, names_from_bin_for_a_pal_it_cannot_tell) {
  Options options;
  options.input = "dump.pal";
  const auto choice = snes_color::palette::input_format_by_content(options, "\x01\x02");
  EXPECT_NE(choice.error.view().find("--from bin"), std::string_view::npos) << choice.error.view();
}

TEST(output_format_by_name, follows_to_then_the_extension_and_refuses_pal) {
  Options options;
  options.output = "out.GPL";
  EXPECT_EQ(name_of(output_format_by_name(options)), "gpl");
  options.output = "-";
  EXPECT_EQ(name_of(output_format_by_name(options)), "(none)");
  options.output = "out.unknown";
  EXPECT_EQ(name_of(output_format_by_name(options)), "(none)");
  options.output = "out.pal";
  const auto refused = output_format_by_name(options);
  EXPECT_EQ(refused.format, nullptr);
  EXPECT_NE(refused.error.view().find("--to"), std::string_view::npos);
  options.to = format_named("jasc");
  EXPECT_EQ(name_of(output_format_by_name(options)), "jasc");
}

// Palette files and pictures go to SNES words, while formats that hold such words go to hex.
TEST(default_output_format, goes_to_the_other_side) {
  EXPECT_EQ(snes_color::palette::default_output_format(*format_named("gpl")).name, "words");
  EXPECT_EQ(snes_color::palette::default_output_format(*format_named("png")).name, "words");
  EXPECT_EQ(snes_color::palette::default_output_format(*format_named("bin")).name, "hex");
  EXPECT_EQ(snes_color::palette::default_output_format(*format_named("shown")).name, "hex");
}

struct PaletteNameCase {
  std::string_view input;
  std::string_view given; // empty: no --name
  std::string_view output;
  std::string_view name;
};

// Only source formats change the name into an identifier, and the reserved words differ between
// them: x is a register in asm but free in C, and default is the reverse. A character cut short at
// the end, \xE2\x82, still becomes one '_'. The literal before "code" is split because its c is a
// hex digit and would be read as part of the escape \xAF.
TEST(palette_name, comes_from_the_input_and_is_made_an_identifier_for_source) {
  const PaletteNameCase cases[] = {
      {"sprites/hero.gpl", "", "gpl", "hero"},
      {"sprites/hero.gpl", "", "c", "hero"},
      {"my-pal 2.gpl", "", "asm", "my_pal_2"},
      {"my-pal 2.gpl", "", "gpl", "my-pal 2"},
      {"2nd.gpl", "", "c", "_2nd"},
      {"-", "", "c", "palette"},
      {"-", "", "gpl", "palette"},
      {"noextension", "", "gpl", "noextension"},
      {"a.gpl", "Title Screen", "gpl", "Title Screen"},
      {"a.gpl", "Title Screen", "c", "Title_Screen"},
      {"a.gpl", "two\nlines", "gpl", "two lines"},
      // A character of several bytes is one '_'; a byte that starts none is one too.
      {"a.gpl", "caf\xC3\xA9", "asm", "caf_"},
      {"a.gpl",
       "\xC3\x9Cn\xC3\xAF"
       "code",
       "c", "_n_code"},
      {"a.gpl", "\xF0\x9F\x8E\xA8x\xE2\x82", "c", "_x_"},
      {"a.gpl", "\x80\x80x", "asm", "__x"},
      // A keyword, a register or a name of <stdint.h> gets a trailing '_' where it goes.
      {"default.gpl", "", "c", "default_"},
      {"default.gpl", "", "asm", "default"},
      {"x.gpl", "", "asm", "x_"},
      {"x.gpl", "", "c", "x"},
      {"a.gpl", "uint16_t", "c", "uint16_t_"},
      {"a.gpl", "TAX", "asm", "TAX_"},
  };
  for (const auto &[input, given, output, name] : cases) {
    Options options;
    options.input = input;
    // An empty name in the table stands for no name given, so the flag must be set apart from the
    // text.
    options.has_name = !given.empty();
    options.name = given;
    char storage[64];
    EXPECT_EQ(palette_name(options, *format_named(output), storage, sizeof storage), name)
        << input << " " << given << " " << output;
  }
}

struct SelectionCase {
  std::uint64_t skip;
  std::uint64_t count;
  std::uint64_t pad;
  std::vector<SnesColor> words; // empty: refused
};

// A count of 0 takes all that is left, and one past the end takes what there is. The pad is a
// multiple to fill up to, not a length: with 4, six words become eight, and with 3 they stay six.
// Skipping everything is an error, and so is a pad of 65537. The largest skip shows that the sum
// of skip and count must not wrap round to a valid place.
TEST(select_words, skips_counts_then_pads) {
  const std::vector<SnesColor> read = {1, 2, 3, 4, 5, 6};
  const SelectionCase cases[] = {
      {0, 0, 0, {1, 2, 3, 4, 5, 6}},
      {2, 0, 0, {3, 4, 5, 6}},
      {2, 3, 0, {3, 4, 5}},
      {0, 100, 0, {1, 2, 3, 4, 5, 6}},
      {1, 2, 4, {2, 3, 0, 0}},
      {0, 0, 4, {1, 2, 3, 4, 5, 6, 0, 0}},
      {0, 0, 3, {1, 2, 3, 4, 5, 6}},
      {5, 0, 16, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {6, 0, 0, {}},
      {UINT64_MAX, 0, 0, {}},
      {0, 0, 65537, {}},
  };
  for (const auto &[skip, count, pad, words] : cases) {
    SCOPED_TRACE(testing::Message() << skip << " " << count << " " << pad);
    Options options;
    options.skip = skip;
    options.count = count;
    options.pad = pad;
    // select_words gets a bare pointer and no size, so the buffer must have room for the longest
    // selection, padding included.
    std::vector<SnesColor> selected(max_colours);
    const auto selection = select_words(read, options, selected.data());
    EXPECT_EQ(selection.ok, !words.empty()) << selection.error.view();
    // A refused selection must hold no words either, which the empty rows check here.
    EXPECT_EQ(std::vector<SnesColor>(selection.words.begin(), selection.words.end()), words);
  }
}

TEST(select_words, refuses_an_empty_input) {
  std::vector<SnesColor> selected(max_colours);
  const auto selection = select_words({}, Options{}, selected.data());
  EXPECT_FALSE(selection.ok);
  EXPECT_EQ(selection.error.view(), "no colour found");
}

// The line is copied into a string because its view points into storage that ends with this
// function.
std::string error_line(std::string_view file, const Failure &failure) {
  std::vector<char> storage(1024);
  Output line(storage.data(), storage.size());
  append_error(line, file, failure);
  return std::string(line.view());
}

// A line number follows the file's name after a colon, the form that editors and compilers use; a
// byte or a colour is named by its word. For the file as a whole the number is left out.
TEST(append_error, names_the_file_and_the_place) {
  const auto what = snes_color::message("3 values expected (R G B), found 2");
  EXPECT_EQ(error_line("palette.gpl", {Place::line, 7, what}),
            "snes-palette: palette.gpl:7: 3 values expected (R G B), found 2\n");
  EXPECT_EQ(error_line("-", {Place::byte, 511, what}),
            "snes-palette: -: byte 511: 3 values expected (R G B), found 2\n");
  EXPECT_EQ(error_line("a.act", {Place::colour, 3, what}),
            "snes-palette: a.act: colour 3: 3 values expected (R G B), found 2\n");
  EXPECT_EQ(error_line("a.gpl", {Place::file, 0, what}),
            "snes-palette: a.gpl: 3 values expected (R G B), found 2\n");
}

// Groups after the first keep their zeros, so 1002003 has 002 and 003. The largest value is the
// longest text, with 20 digits and six commas.
TEST(append_count, separates_the_thousands_with_commas) {
  const struct {
    std::uint64_t value;
    std::string_view text;
  } cases[] = {
      {0, "0"},          {999, "999"},           {1000, "1,000"},
      {65536, "65,536"}, {1002003, "1,002,003"}, {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto &[value, text] : cases) {
    snes_color::Message written;
    snes_color::append_count(written, value);
    EXPECT_EQ(written.view(), text);
  }
}

// Colours 0, 3 and 4 have different RGB values that all become $001F, as 248, 255 and 250 each
// give 31 in five bits: the first pair is named and colour 4 is the one more. Colours 1 and 2 are
// the same black, which is no clash. The words come next as colours 5 and 6, both with bit 15 set,
// and the note comes last.
TEST(append_warnings, says_each_kind_once_with_how_many_more) {
  const auto list = std::make_unique<ColourList>();
  for (const snes_color::RgbColor colour :
       {snes_color::RgbColor{248, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {250, 1, 1}}) {
    // The warnings name colours by their position, so one that was not added would shift all the
    // numbers after it.
    ASSERT_TRUE(list->add_rgb(colour));
  }
  for (const unsigned value : {0x8000u, 0xFFFFu}) {
    ASSERT_TRUE(list->add_word(static_cast<std::uint16_t>(value)));
  }
  list->note("no count after the 256 colours (768 bytes, not 772); 256 colours assumed");
  std::vector<char> storage(4096);
  Output lines(storage.data(), storage.size());
  append_warnings(lines, "in.act", *list);
  EXPECT_EQ(lines.view(),
            "snes-palette: in.act: warning: colours 0 and 3 both become $001F (and 1 more such "
            "colour)\n"
            "snes-palette: in.act: warning: colour 5 is $8000, with bit 15 set; it is cleared "
            "(and 1 more such colour)\n"
            "snes-palette: in.act: warning: no count after the 256 colours (768 bytes, not "
            "772); 256 colours assumed\n");
}

// The values 1, 2 and 3 lose their low bits on the way to five bits, and that loss alone is not
// worth a warning.
TEST(append_warnings, says_nothing_without_warnings) {
  const auto list = std::make_unique<ColourList>();
  ASSERT_TRUE(list->add_rgb({1, 2, 3}));
  std::vector<char> storage(256);
  Output lines(storage.data(), storage.size());
  append_warnings(lines, "in.gpl", *list);
  EXPECT_EQ(lines.view(), "");
}

} // namespace
