// snes-palette.exe under wine as a script meets it: through pipes and with files, file names in
// any language among them.
//
//   palette_windows_test WINE SNES_PALETTE
//
// Text goes out with the same line ends as on every other system, binary data byte for byte
// both ways, and a conversion that fails leaves the output file as it was.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/expectations.hpp"
#include "support/process.hpp"
#include "wine_files.hpp"
#include "wine_program.hpp"

namespace snes_color::testing {
namespace {

// A whole CGRAM that text-mode I/O would spoil: line feeds, carriage returns, the two together
// either way round, Ctrl-Z (the end of a text file to the C runtime) and zero bytes, then every
// byte value low and high.
std::string cgram_dump() {
  std::string bytes("\x0A\x0D\x0D\x0A\x1A\x00\x0A\x1A\x0D\x00\x1A\x1A\x0A\x0A", 14);
  for (unsigned at = 0; bytes.size() < 512; ++at) {
    bytes += static_cast<char>(at & 0xFFu);
    bytes += static_cast<char>((at * 7u) & 0x7Fu);
  }
  return bytes;
}

TEST(palette_under_wine, writes_text_with_the_line_ends_of_every_system) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {{},
       "GIMP Palette\nName: Test\n#\n255 0 0 Red\n0 255 0\n0 0 255\n255 255 255\n",
       "001F\n03E0\n7C00\n7FFF\n"},
      {{"-f", "gpl"}, "GIMP Palette\r\n255 0 0\r\n0 0 255\r\n", "001F\n7C00\n"},
      {{"-f", "words", "-t", "gpl"},
       "001F\n7FFF\n",
       "GIMP Palette\nName: palette\nColumns: 16\n#\n248   0   0\t$001F\n248 248 248\t$7FFF\n"},
      {{"-f", "words", "-t", "jasc"}, "001F\n", "JASC-PAL\r\n0100\r\n1\r\n248 0 0\r\n"},
  };
  for (const auto &[arguments, input, output] : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << input << '"');
    const ProcessResult result = run_under_wine(arguments, ProcessSetup{.input = input});
    EXPECT_EQ(result.output, output);
    expect_clean_exit(result);
  }
}

TEST(palette_under_wine, passes_binary_data_through_unchanged_both_ways) {
  const std::string dump = cgram_dump();
  const Folder folder;
  folder.write("cgram.bin", dump);

  const ProcessResult piped =
      run_under_wine({"-f", "bin", "-t", "bin"}, ProcessSetup{.input = dump});
  EXPECT_EQ(piped.output, dump);
  expect_clean_exit(piped);

  const ProcessResult from_file =
      run_under_wine({windows_path(folder.path() / "cgram.bin"), "-t", "bin"});
  EXPECT_EQ(from_file.output, dump);
  expect_clean_exit(from_file);

  const ProcessResult words =
      run_under_wine({"-f", "bin", "-t", "words"}, ProcessSetup{.input = dump});
  EXPECT_EQ(words.output.size(), 256u * 5u);
  EXPECT_EQ(words.output.find('\r'), std::string::npos);
  expect_clean_exit(words);
  const ProcessResult back =
      run_under_wine({"-f", "words", "-t", "bin"}, ProcessSetup{.input = words.output});
  EXPECT_EQ(back.output, dump);
  expect_clean_exit(back);

  const ProcessResult to_file =
      run_under_wine({"-f", "bin", "-o", "copy.bin"}, folder.inside(dump));
  EXPECT_EQ(to_file.output, "");
  expect_clean_exit(to_file);
  EXPECT_EQ(folder.read("copy.bin"), dump);
}

TEST(palette_under_wine, replaces_an_existing_output_file_whole) {
  const Folder folder;
  folder.write("out.bin", std::string(1000, '#'));
  const ProcessResult result =
      run_under_wine({"-o", "out.bin"}, folder.inside("GIMP Palette\n255 0 0\n"));
  EXPECT_EQ(result.output, "");
  expect_clean_exit(result);
  EXPECT_EQ(folder.read("out.bin"), std::string("\x1F\x00", 2));
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.bin"});
}

TEST(palette_under_wine, reads_and_writes_file_names_in_any_language) {
  const Folder folder;
  const std::string input = "paleta_ñ_東京.gpl";
  folder.write(input, "GIMP Palette\n255 0 0\n0 0 255\n");

  const ProcessResult written = run_under_wine({input, "-o", "ausgabe_ä.bin"}, folder.inside());
  expect_clean_exit(written);
  EXPECT_EQ(folder.read("ausgabe_ä.bin"), std::string("\x1F\x00\x00\x7C", 4));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"ausgabe_ä.bin", input}));

  // The palette's name comes from the input's file name, so the name went through whole.
  const ProcessResult named = run_under_wine({input, "-t", "gpl"}, folder.inside());
  EXPECT_EQ(named.output, "GIMP Palette\nName: paleta_ñ_東京\nColumns: 16\n#\n"
                          "248   0   0\t$001F\n  0   0 248\t$7C00\n");
  expect_clean_exit(named);

  expect_failure(run_under_wine({"fehlt_ö.gpl"}, folder.inside()), 1,
                 "snes-palette: fehlt_ö.gpl: cannot be opened: ");
}

TEST(palette_under_wine, a_failed_conversion_leaves_the_output_file_as_it_was) {
  struct Case {
    std::string input;
    std::string output;
    std::string message;
  };
  const std::string good = "GIMP Palette\n255 0 0\n";
  const Case cases[] = {
      {"GIMP Palette\n255 0 0\n255 0\n", "keep.bin",
       "snes-palette: -:3: 3 values expected (R G B), found 2\n"},
      {"GIMP Palette\n", "keep.bin", "snes-palette: -: "},
      // A directory cannot be replaced by a file.
      {good, "folder", "snes-palette: folder: cannot be written: "},
      {good, "nowhere/out.bin", "snes-palette: nowhere/out.bin: cannot be written: "},
  };
  const std::string kept("keep\r\n\x1A\x00 as it was\n", 19);
  for (const auto &[input, output, message] : cases) {
    SCOPED_TRACE(::testing::Message() << output << ": " << input);
    const Folder folder;
    folder.write("keep.bin", kept);
    std::filesystem::create_directory(folder.path() / "folder");
    folder.write("folder/inside.bin", kept);

    expect_failure(run_under_wine({"-t", "bin", "-o", output}, folder.inside(input)), 1, message);
    EXPECT_EQ(folder.read("keep.bin"), kept);
    EXPECT_EQ(folder.read("folder/inside.bin"), kept);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"folder", "keep.bin"}));
  }
}

TEST(palette_under_wine, a_usage_error_ends_with_status_2_and_points_to_help) {
  expect_usage_errors("snes-palette",
                      {{"--bogus"}, {"a.gpl", "b.gpl"}, {"-t", "nope"}, {"--count", "0"}, {"-o"}});
}

TEST(palette_under_wine, tells_its_version_and_its_usage) {
  expect_version_and_help("snes-palette", "--output");
}

} // namespace
} // namespace snes_color::testing
