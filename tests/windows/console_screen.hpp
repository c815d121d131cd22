// A Windows program at a console as a person sees it, under wine: wine shows the console on the
// terminal that it runs on, drawing the console's screen there with escape sequences of its own,
// so the bytes that reach the terminal are not the text itself. The screen that they leave is.
#ifndef SNES_COLOR_TESTS_WINDOWS_CONSOLE_SCREEN_HPP
#define SNES_COLOR_TESTS_WINDOWS_CONSOLE_SCREEN_HPP

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.hpp"

namespace snes_color::testing {

// The terminal's size; a whole dialogue fits on it, so it never scrolls.
inline constexpr std::size_t terminal_rows = 50;
inline constexpr std::size_t terminal_columns = 132;

struct Screen {
  // From the top down to the last row that holds a character or the cursor, each row without
  // the blanks at its end.
  std::vector<std::string> rows;
  std::size_t cursor_row = 0;
  std::size_t cursor_column = 0;
  // The control characters and escape sequences that were not understood, as they came.
  std::string not_understood;
};

// The rows as lines, then a line that tells where the cursor is.
std::string text_of(const Screen &screen);

// The screen that `written` leaves on an empty terminal.
Screen screen_after(std::string_view written);

// What a console shows of a text whose line ends are "\n".
Screen screen_of_text(std::string_view text);

struct ConsoleSetup {
  // Standard error to the terminal too, instead of into ProcessResult::error_output.
  bool error_to_terminal = false;
  // When not empty: the directory that the program starts in.
  std::string working_directory = {};
};

// Runs command[0] with the arguments that follow, with standard input and output on a
// pseudo-terminal, until it has ended and every program started on the terminal has let go of
// it, or kills it after 30 seconds. ProcessResult::output is everything that reached the
// terminal.
ProcessResult run_on_terminal(const std::vector<std::string> &command, const ConsoleSetup &setup);
inline ProcessResult run_on_terminal(const std::vector<std::string> &command) {
  return run_on_terminal(command, ConsoleSetup{});
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_WINDOWS_CONSOLE_SCREEN_HPP
