// A Windows program at a console as a person sees it, under wine: wine shows the console on the
// terminal that it runs on, drawing the console's screen there with escape sequences of its own,
// so the bytes that reach the terminal are not the text itself. The screen that they leave is.
#ifndef SNES_COLOR_TESTS_WINDOWS_CONSOLE_SCREEN_HPP
#define SNES_COLOR_TESTS_WINDOWS_CONSOLE_SCREEN_HPP

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal.hpp"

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

// The pseudo-terminal that wine draws the console on, of the size that Screen assumes.
inline TerminalCommandSetup console_terminal(TerminalCommandSetup setup = {}) {
  setup.rows = static_cast<unsigned short>(terminal_rows);
  setup.columns = static_cast<unsigned short>(terminal_columns);
  return setup;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_WINDOWS_CONSOLE_SCREEN_HPP
