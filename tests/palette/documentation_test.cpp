// Every format of the table is one a user can find: in the manual page, in the README's table of
// formats, and among the fuzz target's seeds, so that a format added to the table and to nothing
// else fails here. The passages of the pages that list formats by a property of their row, the
// binary ones or those that their first bytes tell, list exactly the formats that have it. And
// every program that is installed is one a user can find: in the README, the packages'
// descriptions and history, its manual page, and the lists of programs that the package stage
// and the Windows tests go through.
#include "formats.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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
    {"man/snes-sprites.1", R"(.BI \-\-palette\-format= FORMAT)", ".TP", is_any},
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

// The programs that are installed, SNES_COLOR_PROGRAMS of the build.
std::vector<std::string> installed_programs() {
  std::vector<std::string> programs;
  std::istringstream listed(SNES_COLOR_PROGRAM_NAMES);
  for (std::string name; listed >> name;) {
    programs.push_back(name);
  }
  return programs;
}

// A place where each program is to be named: the file, and the text with PROGRAM for the program.
struct Mention {
  std::string_view file;
  std::string_view text;
};

constexpr Mention mentions[] = {
    {"README.md", "\n- **`PROGRAM`** "}, // the opening list
    {"README.md", "\n## PROGRAM\n"},     // its section
    {"README.md", "`PROGRAM(1)`"},       // its manual page
    {"README.md", "\nman PROGRAM\n"},    // installed from the package
    {"README.md", "`/usr/bin/PROGRAM`"}, // what the package holds
    {"README.md", "`bin\\PROGRAM.exe`"}, // and the .zip
    {"README.md", "`PROGRAM.txt`"},      // with its page as text
    {"cmake/packaging.cmake", " * PROGRAM "},
    {"packaging/debian/changelog", "  * PROGRAM "},
    {"man/PROGRAM.1", ".SH NAME\nPROGRAM \\- "},
};

std::string with_name(std::string_view text, const std::string &name) {
  std::string named;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, 7) == "PROGRAM") {
      named += name;
      at += 7;
    } else {
      named += text[at++];
    }
  }
  return named;
}

TEST(program_documentation, names_every_program_that_is_installed) {
  const std::vector<std::string> programs = installed_programs();
  ASSERT_GE(programs.size(), 4u);
  for (const std::string &program : programs) {
    for (const Mention &mention : mentions) {
      const std::string file = with_name(mention.file, program);
      const std::string text = contents_of(source_tree / file);
      EXPECT_NE(text.find(with_name(mention.text, program)), std::string::npos)
          << file << " does not name " << program << " as \"" << mention.text << '"';
    }
  }
}

// The words of the line of `file` that starts with `start`, up to `end`.
std::vector<std::string> listed_after(std::string_view file, std::string_view start,
                                      std::string_view end) {
  const std::string text = contents_of(source_tree / file);
  const std::size_t begin = text.find(start);
  if (begin == std::string::npos) {
    ADD_FAILURE() << file << ": no \"" << start << '"';
    return {};
  }
  const std::size_t first = begin + start.size();
  std::istringstream words(text.substr(first, text.find(end, first) - first));
  std::vector<std::string> listed;
  for (std::string word; words >> word;) {
    listed.push_back(word);
  }
  return listed;
}

TEST(program_documentation, lists_of_programs_are_the_programs_that_are_installed) {
  EXPECT_EQ(listed_after("scripts/test-stages/80-package.sh", "\nprograms=(", ")"),
            installed_programs());
  EXPECT_EQ(listed_after("tests/windows/CMakeLists.txt", "\nset(windows_programs ", ")"),
            installed_programs());
}

} // namespace
