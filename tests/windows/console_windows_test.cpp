// The Windows programs at a console, as wine gives them one when it runs on a terminal: the
// keys are typed into the console by the console typist, a Windows program that starts
// snes-color.exe on its own console, and the screen is read back from the terminal.
//
//   console_windows_test WINE CONSOLE_TYPIST SNES_COLOR SNES_PALETTE
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console_screen.hpp"
#include "dialogue/transcripts.hpp"
#include "support/expectations.hpp"
#include "wine_files.hpp"

namespace {

using snes_color::testing::console_terminal;
using snes_color::testing::expect_clean_exit;
using snes_color::testing::Folder;
using snes_color::testing::menu;
using snes_color::testing::ProcessResult;
using snes_color::testing::run_on_terminal;
using snes_color::testing::Screen;
using snes_color::testing::screen_after;
using snes_color::testing::screen_of_text;
using snes_color::testing::text_of;
using snes_color::testing::windows_path;

std::string wine;
std::string console_typist;
std::string snes_color_program;
std::string snes_palette_program;

// What the console shows of a reply typed as the console typist's keys: the keys echoed as
// they are written, Ctrl-Z as ^Z, and Enter ending the line.
std::string echo(std::string_view keys) {
  std::string shown;
  for (std::size_t at = 0; at < keys.size(); ++at) {
    if (keys.substr(at).starts_with("^M")) {
      shown += '\n';
      ++at;
    } else {
      shown += keys[at];
    }
  }
  return shown;
}

const std::string red_prompt = "\n\nEnter Red: ";
const std::string green_prompt = "\n\nEnter Green: ";
const std::string blue_prompt = "\n\nEnter Blue: ";
const std::string word_prompt = "\n\nEnter Snes Color: ";

std::string word_shown(std::string_view shown) {
  return "\n\nSnes Color = " + std::string(shown) + "\n";
}

std::string colour_shown(int red, int green, int blue) {
  return "Red - " + std::to_string(red) + "\nGreen - " + std::to_string(green) + "\nBlue - " +
         std::to_string(blue) + "\n";
}

// A dialogue at the console: the replies, each typed once the program has read the ones
// before, so at its prompt; and the screen, the program's texts with the replies echoed among
// them.
struct Dialogue {
  std::vector<std::string> replies;
  std::string screen;
};

Dialogue typed(const std::string &keys) { return {{keys}, echo(keys)}; }

Dialogue operator+(Dialogue dialogue, const std::string &shown) {
  dialogue.screen += shown;
  return dialogue;
}

Dialogue operator+(Dialogue dialogue, const Dialogue &more) {
  dialogue.replies.insert(dialogue.replies.end(), more.replies.begin(), more.replies.end());
  dialogue.screen += more.screen;
  return dialogue;
}

struct ConsoleCase {
  std::string what;
  Dialogue dialogue;
};

// On a console the end of input ends only the read in progress: the next read waits for typing
// again, while the characters typed before the Ctrl-Z are read first and whatever follows it on
// its line is dropped.
const std::vector<ConsoleCase> &console_cases() {
  const Dialogue start{{}, menu};
  static const std::vector<ConsoleCase> cases = {
      {"replies without an end of input", start + typed("1^M") + red_prompt + typed("255^M") +
                                              green_prompt + typed("0^M") + blue_prompt +
                                              typed("0^M") + word_shown("1F00")},
      {"Ctrl-Z then Enter at the first prompt", start + typed("1^M") + red_prompt + typed("^Z^M") +
                                                    green_prompt + typed("8^M") + blue_prompt +
                                                    typed("16^M") + word_shown("2008")},
      {"Ctrl-Z in the middle of a reply", start + typed("1^M") + red_prompt + typed("25^Z^M") +
                                              green_prompt + typed("255^M") + blue_prompt +
                                              typed("255^M") + word_shown("E37F")},
      {"what follows Ctrl-Z on its line", start + typed("1^M") + red_prompt + typed("25^Z99^M") +
                                              green_prompt + typed("8^M") + blue_prompt +
                                              typed("16^M") + word_shown("2308")},
      {"Ctrl-Z at the menu", start + typed("^Z^M")},
      {"Ctrl-Z at the word prompt",
       start + typed("2^M") + word_prompt + typed("^Z^M") + colour_shown(0, 0, 0)},
      {"Ctrl-Z in the middle of a word",
       start + typed("2^M") + word_prompt + typed("1F^Z^M") + colour_shown(0, 192, 56)},
  };
  return cases;
}

void expect_screen(const ProcessResult &result, const Screen &expected) {
  const Screen shown = screen_after(result.output);
  EXPECT_EQ(text_of(shown), text_of(expected));
  EXPECT_EQ(shown.not_understood, "");
}

// The screens that the checks compare must be what a terminal shows: wine draws a prompt's
// last blank as "erase to the end, move right", for one.
TEST(console_screen, is_what_a_terminal_shows) {
  struct Case {
    std::string written;
    std::vector<std::string> rows;
    std::size_t cursor_row;
    std::size_t cursor_column;
    std::string not_understood;
  };
  const Case cases[] = {
      {"\x1b[?25lEnter Red:\x1b[K\x1b[1C\x1b[?25h25", {"Enter Red: 25"}, 0, 13, ""},
      {"ab\r\ncd\r\n", {"ab", "cd", ""}, 2, 0, ""},
      {"abc\n", {"abc", ""}, 1, 3, ""},
      {"abcdef\x1b[3D\x1b[K", {"abc"}, 0, 3, ""},
      {"abcdef\x1b[1;3H\x1b[1K", {"   def"}, 0, 2, ""},
      {"ab\r\ncd\x1b[2J\x1b[1;1Hx", {"x"}, 0, 1, ""},
      {"abc\x1b[2G\x1b[1X\b", {"a c"}, 0, 0, ""},
      {"a\tb\x1b[31mc\x1b[0m", {"a       bc"}, 0, 10, ""},
      {"\x1b]0;title\a\xc3\xb1\xe6\x9d\xb1", {"\xc3\xb1\xe6\x9d\xb1"}, 0, 2, ""},
      {"x\x1a\x1b[5n\x1b[?1049h\x1bM", {"x"}, 0, 1, "\x1a\x1b[5n\x1b[?1049h\x1bM"},
  };
  for (const auto &[written, rows, cursor_row, cursor_column, not_understood] : cases) {
    SCOPED_TRACE(testing::PrintToString(written));
    const Screen shown = screen_after(written);
    EXPECT_EQ(shown.rows, rows);
    EXPECT_EQ(shown.cursor_row, cursor_row);
    EXPECT_EQ(shown.cursor_column, cursor_column);
    EXPECT_EQ(shown.not_understood, not_understood);
  }
}

TEST(console_under_wine, end_of_input_ends_only_the_read_in_progress) {
  for (const auto &[what, dialogue] : console_cases()) {
    SCOPED_TRACE(what);
    std::vector<std::string> command = {wine, console_typist, windows_path(snes_color_program)};
    command.insert(command.end(), dialogue.replies.begin(), dialogue.replies.end());
    const ProcessResult result = run_on_terminal(command, console_terminal());
    expect_screen(result, screen_of_text(dialogue.screen));
    expect_clean_exit(result);
  }
}

// Text goes to a console as text, so that names in any language show as they are, on standard
// output and standard error alike; binary data is not written there at all.
TEST(palette_on_a_console, shows_text_in_any_language_and_refuses_binary_data) {
  const Folder folder;
  folder.write("paleta_ñ_東京.gpl", "GIMP Palette\n255 0 0\n0 0 255\n");
  const auto inside = console_terminal({.working_directory = folder.path().string()});
  const std::string input = "paleta_ñ_東京.gpl";

  const ProcessResult text =
      run_on_terminal({wine, snes_palette_program, input, "-t", "gpl"}, inside);
  expect_screen(text, screen_of_text("GIMP Palette\nName: paleta_ñ_東京\nColumns: 16\n#\n"
                                     "248   0   0\t$001F\n  0   0 248\t$7C00\n"));
  expect_clean_exit(text);

  const ProcessResult binary =
      run_on_terminal({wine, snes_palette_program, input, "-t", "bin"}, inside);
  expect_screen(binary, screen_of_text(""));
  EXPECT_TRUE(binary.exited);
  EXPECT_EQ(binary.exit_status, 2);
  EXPECT_TRUE(binary.error_output.starts_with("snes-palette: bin is binary data"))
      << binary.error_output;
  EXPECT_TRUE(binary.error_output.ends_with("pipe\nTry 'snes-palette --help'.\n"))
      << binary.error_output;

  const ProcessResult message = run_on_terminal(
      {wine, snes_palette_program, "fehlt_ö.gpl"},
      console_terminal({.error_to_terminal = true, .working_directory = inside.working_directory}));
  const Screen shown = screen_after(message.output);
  ASSERT_EQ(shown.rows.size(), 2u) << text_of(shown);
  EXPECT_TRUE(shown.rows[0].starts_with("snes-palette: fehlt_ö.gpl: cannot be opened: "))
      << text_of(shown);
  EXPECT_EQ(shown.cursor_row, 1u);
  EXPECT_EQ(shown.cursor_column, 0u);
  EXPECT_EQ(shown.not_understood, "");
  EXPECT_TRUE(message.exited);
  EXPECT_EQ(message.exit_status, 1);
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s WINE CONSOLE_TYPIST SNES_COLOR SNES_PALETTE\n", argv[0]);
    return 2;
  }
  wine = argv[1];
  console_typist = argv[2];
  snes_color_program = argv[3];
  snes_palette_program = argv[4];
  return RUN_ALL_TESTS();
}
