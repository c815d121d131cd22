// Every format of the table is one a user can find: in the manual page, in the README's table of
// formats, and among the fuzz target's seeds, so that a format added to the table and to nothing
// else fails here.
#include "formats.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

using snes_color::palette::Format;
using snes_color::palette::formats;

const std::filesystem::path source_tree = SNES_COLOR_SOURCE_DIR;

std::string contents_of(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(palette_documentation, manual_page_describes_every_format) {
  const std::string page = contents_of(source_tree / "man" / "snes-palette.1");
  ASSERT_FALSE(page.empty());
  for (const Format &format : formats()) {
    const std::string name(format.name);
    // Each format's paragraph starts with its name in bold, alone or before its extensions.
    const bool described = page.find("\n.B " + name + "\n") != std::string::npos ||
                           page.find("\n.BR " + name + " ") != std::string::npos;
    EXPECT_TRUE(described) << name;
  }
}

TEST(palette_documentation, readme_lists_every_format) {
  const std::string readme = contents_of(source_tree / "README.md");
  ASSERT_FALSE(readme.empty());
  for (const Format &format : formats()) {
    EXPECT_NE(readme.find("\n| `" + std::string(format.name) + "` |"), std::string::npos)
        << format.name;
  }
}

TEST(palette_documentation, fuzzer_has_a_seed_of_every_format) {
  for (const Format &format : formats()) {
    const std::filesystem::path seed =
        source_tree / "fuzz" / "palette_corpus" / std::string(format.name);
    EXPECT_TRUE(std::filesystem::is_regular_file(seed)) << seed;
  }
}

} // namespace
