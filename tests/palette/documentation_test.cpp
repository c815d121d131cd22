// Every format of the table is one a user can find: in the manual page, in the README's table of
// formats, and among the fuzz target's seeds, so that a format added to the table and to nothing
// else fails here. The passages of the pages that list formats by a property of their row, the
// binary ones or those that their first bytes tell, list exactly the formats that have it.
#include "formats.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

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

// The text with every run of white space made one blank, so that a phrase is found however the
// lines of the page are broken.
std::string one_line(std::string_view text) {
  std::string line;
  for (const char character : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(character)) != 0;
    if (!blank) {
      line += character;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  return line;
}

bool word_character(char character) {
  return std::isalnum(static_cast<unsigned char>(character)) != 0 || character == '_';
}

// Whether the name stands in the text as a word of its own, not as part of another word.
bool names(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    const bool starts = at == 0 || !word_character(text[at - 1]);
    const bool ends = end == text.size() || !word_character(text[end]);
    if (starts && ends) {
      return true;
    }
  }
  return false;
}

bool is_binary(const Format &format) { return format.binary; }
bool is_told_by_its_first_bytes(const Format &format) { return format.recognise != nullptr; }
bool has_no_signature(const Format &format) { return format.recognise == nullptr; }
bool is_any(const Format & /*format*/) { return true; }

// A passage of a page that lists formats: from the first phrase to the next end phrase after it,
// and the formats that belong in it by their row.
struct Passage {
  std::string_view file;
  std::string_view begins;
  std::string_view ends;
  bool (*belongs)(const Format &format);
};

// A format with a recogniser is among those that the first bytes tell even where they tell only
// some of its files, as words's: the pages say so among the others.
constexpr Passage passages[] = {
    {"man/snes-palette.1", "is told by its first bytes", "formats with no signature",
     is_told_by_its_first_bytes},
    {"man/snes-palette.1", "formats with no signature", "always need", has_no_signature},
    {"man/snes-palette.1", "The binary formats", "are not written to a terminal", is_binary},
    {"README.md", "is told by its first bytes", "formats with no signature",
     is_told_by_its_first_bytes},
    {"README.md", "formats with no signature", "cannot", has_no_signature},
    {"man/snes-tiles.1", R"(.BI \-\-palette\-format= FORMAT)", ".TP", is_any},
};

TEST(palette_documentation, lists_of_formats_name_those_that_belong) {
  for (const Passage &passage : passages) {
    const std::string page = one_line(contents_of(source_tree / passage.file));
    const std::string_view where = passage.file;
    const std::size_t begin = page.find(passage.begins);
    ASSERT_NE(begin, std::string::npos) << where << ": no \"" << passage.begins << '"';
    ASSERT_EQ(page.find(passage.begins, begin + 1), std::string::npos)
        << where << ": \"" << passage.begins << "\" twice";
    const std::size_t end = page.find(passage.ends, begin + passage.begins.size());
    ASSERT_NE(end, std::string::npos)
        << where << ": no \"" << passage.ends << "\" after \"" << passage.begins << '"';
    const std::string_view text = std::string_view(page).substr(begin, end - begin);
    for (const Format &format : formats()) {
      EXPECT_EQ(names(text, format.name), passage.belongs(format))
          << where << ": " << format.name
          << (passage.belongs(format) ? " missing from " : " does not belong in ") << '"' << text
          << '"';
    }
  }
}

} // namespace
