/*
 * Checks how a conversion settles on a format: from an explicit choice, from the file's extension,
 * or from the first bytes of the content. Each test that asks for a choice fills a ConversionFiles
 * by hand and looks at what comes back, where a null format means undecided. From
 * input_format_by_name() that leaves the decision to the content; from input_format_by_content()
 * it is final and comes with an error text.
 */
#include "format_choice.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using snes_color::palette::ConversionFiles;
using snes_color::palette::format_named;

// Turns a null format into text, so that a table can state both outcomes in one column.
std::string name_of(const snes_color::palette::FormatChoice &choice) {
  return choice.format != nullptr ? std::string(choice.format->name) : std::string("(none)");
}

struct NameCase {
  std::string_view path;
  std::string_view format; // "(none)": the content must tell
};

TEST(input_format_by_name, follows_the_extension_in_any_case) {
  // "dir.x/A.GPL" shows that a dot in a directory name does not count, and ".gpl" that a name with
  // nothing before its dot has no extension.
  const NameCase cases[] = {
      {"a.gpl", "gpl"},   {"dir.x/A.GPL", "gpl"}, {"a.hex", "hex"}, {"a.act", "act"},
      {"a.bin", "bin"},   {"a.CGR", "bin"},       {"a.asm", "asm"}, {"a.s", "asm"},
      {"a.inc", "asm"},   {"a.c", "c"},           {"a.h", "c"},     {"a.txt", "words"},
      {"a.png", "png"},   {"a.pal", "(none)"},    {"a", "(none)"},  {"a.dat", "(none)"},
      {".gpl", "(none)"}, {"-", "(none)"},
  };
  for (const auto &[path, format] : cases) {
    ConversionFiles options;
    options.input = path;
    EXPECT_EQ(name_of(input_format_by_name(options)), format) << path;
  }
}

TEST(input_format_by_name, takes_from_over_the_extension) {
  ConversionFiles options;
  options.input = "dump.pal";
  // Without this the answer would be "(none)", as for "a.pal" in the table above.
  options.from = format_named("bin");
  EXPECT_EQ(name_of(input_format_by_name(options)), "bin");
}

struct ContentCase {
  std::string_view path;
  std::string_view first_bytes;
  std::string_view format; // "(none)": a usage error
};

TEST(input_format_by_content, tells_the_formats_with_a_signature) {
  // The two counted string_views keep their zero bytes; a plain literal would end at the first
  // one.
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
    ConversionFiles options;
    options.input = path;
    const auto choice = snes_color::palette::input_format_by_content(options, first_bytes);
    EXPECT_EQ(name_of(choice), format) << path << ": " << first_bytes;
    // An error text is there exactly when no format is.
    EXPECT_EQ(choice.error.view().empty(), format != "(none)");
  }
}

TEST(input_format_by_content, names_from_bin_for_a_pal_it_cannot_tell) {
  ConversionFiles options;
  options.input = "dump.pal";
  const auto choice = snes_color::palette::input_format_by_content(options, "\x01\x02");
  EXPECT_NE(choice.error.view().find("--from bin"), std::string_view::npos) << choice.error.view();
}

TEST(output_format_by_name, follows_to_then_the_extension_and_refuses_pal) {
  ConversionFiles options;
  options.output = "out.GPL";
  EXPECT_EQ(name_of(output_format_by_name(options)), "gpl");
  options.output = "-";
  EXPECT_EQ(name_of(output_format_by_name(options)), "(none)");
  options.output = "out.unknown";
  EXPECT_EQ(name_of(output_format_by_name(options)), "(none)");
  options.output = "out.pal";
  // The two names before this one are checked just for a missing format; here the text must also
  // name the option that settles it.
  const auto refused = output_format_by_name(options);
  EXPECT_EQ(refused.format, nullptr);
  EXPECT_NE(refused.error.view().find("--to"), std::string_view::npos);
  // The output is still "out.pal", so an explicit format wins over the refusal.
  options.to = format_named("jasc");
  EXPECT_EQ(name_of(output_format_by_name(options)), "jasc");
}

TEST(default_output_format, goes_to_the_other_side) {
  EXPECT_EQ(snes_color::palette::default_output_format(*format_named("gpl")).name, "words");
  EXPECT_EQ(snes_color::palette::default_output_format(*format_named("png")).name, "words");
  EXPECT_EQ(snes_color::palette::default_output_format(*format_named("bin")).name, "hex");
  EXPECT_EQ(snes_color::palette::default_output_format(*format_named("shown")).name, "hex");
}

} // namespace
