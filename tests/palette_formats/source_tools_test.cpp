// The source that the asm and c writers make, as the real tools read it: compiled by gcc and
// g++, and assembled by ca65 and linked by ld65 into the bytes the console would load.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats.hpp"
#include "support/palette_formats.hpp"
#include "support/scratch.hpp"
#include "support/shell.hpp"

namespace {

using snes_color::palette::WriteFunction;
using snes_color::palette::WriteSettings;
using snes_color::testing::file_contents;
using snes_color::testing::Finished;
using snes_color::testing::format_row;
using snes_color::testing::le16;
using snes_color::testing::run;
using snes_color::testing::Scratch;
using snes_color::testing::tool_found;
using snes_color::testing::write_with;

// Binary mode keeps the line ends as the writer made them. The stream closes on return, so the
// text is in the file before a tool is started on it. ASSERT_TRUE needs a function that returns
// void and leaves only this one, not the test that called it.
void write_file(const std::filesystem::path &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  ASSERT_TRUE(file.good()) << path;
}

// The path as one word for the shell; the temporary directory's name holds no quote.
std::string quoted(const std::filesystem::path &path) {
  // Inside single quotes the shell takes spaces and signs such as $ literally; a single quote in
  // the path would end the word early.
  std::string word = path.string();
  word.insert(word.begin(), '\'');
  word.push_back('\'');
  return word;
}

// Twenty words: the primaries, black and white, and some that tell the bytes apart.
std::vector<std::uint16_t> twenty_words() {
  // No word has bit 15 set. 0x0001 and 0x0100 are each other with the bytes swapped, so a wrong
  // byte order would make them change places.
  return {0x0000, 0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x1234, 0x0ABC, 0x4210, 0x0001, 0x0100,
          0x7F00, 0x00FF, 0x5555, 0x2AAA, 0x6318, 0x3DEF, 0x0421, 0x7BDE, 0x1F1F, 0x7E01};
}

// Writes the twenty words into the file as the writer makes them, named pal, after `before`.
void write_twenty_words(const std::filesystem::path &path, WriteFunction write,
                        const std::string &before = {}) {
  WriteSettings settings;
  // printing_main refers to the array by this name, so the two must change together. The directive
  // is left at its default.
  settings.name = "pal";
  write_file(path, before + write_with(write, twenty_words(), settings));
}

// Does not include stdint.h itself, so pal.h has to bring in uint16_t. The count comes from
// sizeof, which makes the first line of output a check of the array's length and the rest a check
// of its values. It is cast because %u takes an unsigned, and a size_t there could draw a warning
// that -Werror turns into a failure.
constexpr const char *printing_main = R"(#include <stdio.h>
#include "pal.h"

int main(void) {
  size_t count = sizeof pal / sizeof pal[0];
  size_t at;
  printf("%u\n", (unsigned)count);
  for (at = 0; at != count; ++at) {
    printf("%04X\n", (unsigned)pal[at]);
  }
  return 0;
}
)";

// Writes the array as a header, compiles a program around it, runs that and compares what it
// prints. GTEST_SKIP returns from this function only, so a caller should have nothing after the
// call that relies on the program having been built.
void expect_compiled_program_prints_the_words(const std::string &compiler,
                                              const std::string &flags) {
  if (!tool_found(compiler)) {
    GTEST_SKIP() << compiler << " not found";
  }
  const Scratch directory("source_tools");
  ASSERT_FALSE(directory.path().empty());
  write_twenty_words(directory.path() / "pal.h", format_row("c").write);
  write_file(directory.path() / "main.c", printing_main);
  const auto program = directory.path() / "main";
  const Finished compiled = run(compiler + " " + flags + " -o " + quoted(program) + " " +
                                quoted(directory.path() / "main.c"));
  ASSERT_EQ(compiled.status, 0) << compiled.output;
  // A status of 0 alone would let through a message that is no error, so the compiler must also
  // have been silent.
  EXPECT_EQ(compiled.output, "");
  const Finished ran = run(quoted(program));
  ASSERT_EQ(ran.status, 0) << ran.output;
  const auto words = twenty_words();
  std::string expected = std::to_string(words.size()) + "\n";
  for (const std::uint16_t word : words) {
    // Four digits, the newline and the closing null take six bytes, and a 16-bit word never needs
    // more than four digits.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X\n", word);
    expected += hex;
  }
  EXPECT_EQ(ran.output, expected);
}

TEST(c_write, compiles_as_c99_and_holds_the_words) {
  expect_compiled_program_prints_the_words("gcc", "-std=c99 -Wall -Wextra -Werror -pedantic");
}

// -x c++ names the language outright, as the source file is called main.c.
TEST(c_write, compiles_as_cpp_and_holds_the_words) {
  expect_compiled_program_prints_the_words("g++",
                                           "-x c++ -std=c++17 -Wall -Wextra -Werror -pedantic");
}

// %O stands for the file given to ld65 with -o. With fill = no the area is not padded to its full
// $8000 bytes, so the output holds the segment's bytes alone and can be compared whole.
constexpr const char *linker_config = R"(MEMORY {
  ROM: start = $8000, size = $8000, type = ro, file = %O, fill = no;
}
SEGMENTS {
  CODE: load = ROM, type = ro;
}
)";

// Follows the words from pal.s through pal.o to pal.bin. The label takes up no bytes, so the
// linked file must be exactly the twenty words, 40 bytes.
TEST(asm_write, assembles_with_ca65_to_the_words_low_byte_first) {
  if (!tool_found("ca65") || !tool_found("ld65")) {
    GTEST_SKIP() << "ca65 or ld65 not found";
  }
  const Scratch directory("source_tools");
  ASSERT_FALSE(directory.path().empty());
  // The line put in front names the one segment that linker_config places in the output.
  write_twenty_words(directory.path() / "pal.s", format_row("asm").write, ".segment \"CODE\"\n");
  write_file(directory.path() / "pal.cfg", linker_config);
  const Finished assembled = run("ca65 -o " + quoted(directory.path() / "pal.o") + " " +
                                 quoted(directory.path() / "pal.s"));
  ASSERT_EQ(assembled.status, 0) << assembled.output;
  const Finished linked =
      run("ld65 -C " + quoted(directory.path() / "pal.cfg") + " -o " +
          quoted(directory.path() / "pal.bin") + " " + quoted(directory.path() / "pal.o"));
  ASSERT_EQ(linked.status, 0) << linked.output;
  std::string expected;
  for (const std::uint16_t word : twenty_words()) {
    // Each word is expected with its low byte first, so 0x1234 stands in the file as 34 12.
    expected += le16(word);
  }
  EXPECT_EQ(file_contents(directory.path() / "pal.bin"), expected);
}

} // namespace
