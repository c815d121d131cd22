#include "console_screen.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace snes_color::testing {

namespace {

// A terminal that knows what wine's console draws with: text, carriage return, line feed,
// backspace, tab, cursor movement, erasing, and the sequences that change only how the text
// looks (colours, the cursor shown or hidden, the window's title).
// The columns from `from` up to `to`, not including it.
struct Cells {
  std::size_t from = 0;
  std::size_t to = 0;
};

class Terminal {
public:
  void take(std::string_view bytes);
  Screen screen() const;

private:
  void put(std::string_view character);
  void escape(std::string_view bytes, std::size_t &at);
  void control_sequence(std::string_view parameters, char final);
  void mode_sequence(std::string_view parameters, char final);
  void erase_in_row(std::size_t mode);
  void erase_in_screen(std::size_t mode);
  void erase(std::size_t row, Cells cells);
  std::vector<std::string> &row_at(std::size_t row);

  // Each cell holds one character, in UTF-8.
  std::vector<std::vector<std::string>> cells_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::string not_understood_;
};

std::vector<std::string> &Terminal::row_at(std::size_t row) {
  if (cells_.size() <= row) {
    cells_.resize(row + 1);
  }
  return cells_[row];
}

void Terminal::put(std::string_view character) {
  if (column_ >= terminal_columns) {
    column_ = 0;
    ++row_;
  }
  std::vector<std::string> &cells = row_at(row_);
  if (cells.size() <= column_) {
    cells.resize(column_ + 1, " ");
  }
  cells[column_++] = std::string(character);
}

void Terminal::erase(std::size_t row, Cells cells_erased) {
  std::vector<std::string> &cells = row_at(row);
  for (std::size_t at = cells_erased.from; at < cells_erased.to && at < cells.size(); ++at) {
    cells[at].assign(1, ' ');
  }
}

std::vector<std::size_t> numbers_in(std::string_view parameters) {
  std::vector<std::size_t> numbers(1, 0);
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + static_cast<std::size_t>(c - '0');
    }
  }
  return numbers;
}

// Only the cursor's being shown or hidden: nothing that changes the text.
void Terminal::mode_sequence(std::string_view parameters, char final) {
  if (parameters != "?25" || (final != 'h' && final != 'l')) {
    not_understood_ += "\x1b[" + std::string(parameters) + final;
  }
}

// 0: from the cursor to the row's end; 1: from its start to the cursor; 2: all of it.
void Terminal::erase_in_row(std::size_t mode) {
  if (mode == 0) {
    erase(row_, {column_, terminal_columns});
  } else {
    erase(row_, {0, mode == 1 ? column_ + 1 : terminal_columns});
  }
}

// 0: from the cursor to the screen's end; 1: from its start to the cursor; 2: all of it.
void Terminal::erase_in_screen(std::size_t mode) {
  const std::size_t first = mode == 0 ? row_ + 1 : 0;
  const std::size_t last = mode == 1 ? row_ : cells_.size();
  for (std::size_t row = first; row < last; ++row) {
    erase(row, {0, terminal_columns});
  }
  erase_in_row(mode);
}

void Terminal::control_sequence(std::string_view parameters, char final) {
  if (parameters.starts_with('?')) {
    mode_sequence(parameters, final);
    return;
  }
  const std::vector<std::size_t> numbers = numbers_in(parameters);
  const std::size_t count = std::max<std::size_t>(numbers[0], 1);
  const std::size_t second = numbers.size() > 1 ? std::max<std::size_t>(numbers[1], 1) : 1;
  switch (final) {
  case 'm':
    break;
  case 'A':
    row_ -= std::min(row_, count);
    break;
  case 'B':
    row_ += count;
    break;
  case 'C':
    column_ = std::min(column_ + count, terminal_columns - 1);
    break;
  case 'D':
    column_ -= std::min(column_, count);
    break;
  case 'G':
    column_ = std::min(count, terminal_columns) - 1;
    break;
  case 'd':
    row_ = std::min(count, terminal_rows) - 1;
    break;
  case 'H':
  case 'f':
    row_ = std::min(count, terminal_rows) - 1;
    column_ = std::min(second, terminal_columns) - 1;
    break;
  case 'X':
    erase(row_, {column_, column_ + count});
    break;
  case 'K':
    erase_in_row(numbers[0]);
    break;
  case 'J':
    erase_in_screen(numbers[0]);
    break;
  default:
    not_understood_ += "\x1b[" + std::string(parameters) + final;
  }
}

// `at` is on the escape character; leaves it past the sequence.
void Terminal::escape(std::string_view bytes, std::size_t &at) {
  const std::size_t start = at++;
  if (at < bytes.size() && bytes[at] == '[') {
    const std::size_t parameters = ++at;
    while (at < bytes.size() && (bytes[at] < '@' || bytes[at] > '~')) {
      ++at;
    }
    if (at < bytes.size()) {
      control_sequence(bytes.substr(parameters, at - parameters), bytes[at]);
      ++at;
      return;
    }
  } else if (at < bytes.size() && bytes[at] == ']') {
    // An operating system command, such as the window's title, up to BEL or ESC backslash.
    const std::size_t end = bytes.find_first_of("\a\x1b", at);
    if (end != std::string_view::npos) {
      at = end + (bytes[end] == '\a' ? 1 : 2);
      return;
    }
  }
  at = std::min(at + 1, bytes.size());
  not_understood_ += bytes.substr(start, at - start);
}

void Terminal::take(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B) {
      escape(bytes, at);
      continue;
    }
    if (byte == '\r') {
      column_ = 0;
    } else if (byte == '\n') {
      ++row_;
    } else if (byte == '\b') {
      column_ -= std::min<std::size_t>(column_, 1);
    } else if (byte == '\t') {
      column_ = std::min((column_ / 8 + 1) * 8, terminal_columns - 1);
    } else if (byte < 0x20 || byte == 0x7F) {
      not_understood_ += static_cast<char>(byte);
    } else {
      // A character in UTF-8: its first byte and the continuation bytes after it.
      std::size_t length = 1;
      while (at + length < bytes.size() &&
             (static_cast<unsigned char>(bytes[at + length]) & 0xC0u) == 0x80u) {
        ++length;
      }
      put(bytes.substr(at, length));
      at += length;
      continue;
    }
    ++at;
  }
}

Screen Terminal::screen() const {
  Screen screen;
  screen.cursor_row = row_;
  screen.cursor_column = column_;
  screen.not_understood = not_understood_;
  for (const std::vector<std::string> &cells : cells_) {
    std::string row;
    for (const std::string &cell : cells) {
      row += cell;
    }
    row.erase(row.find_last_not_of(' ') + 1);
    screen.rows.push_back(row);
  }
  while (!screen.rows.empty() && screen.rows.back().empty() && screen.rows.size() > row_ + 1) {
    screen.rows.pop_back();
  }
  if (screen.rows.size() < row_ + 1) {
    screen.rows.resize(row_ + 1);
  }
  return screen;
}

} // namespace

std::string text_of(const Screen &screen) {
  std::string text;
  for (const std::string &row : screen.rows) {
    text += row + "\n";
  }
  return text + "(cursor at row " + std::to_string(screen.cursor_row) + ", column " +
         std::to_string(screen.cursor_column) + ")\n";
}

Screen screen_after(std::string_view written) {
  Terminal terminal;
  terminal.take(written);
  return terminal.screen();
}

Screen screen_of_text(std::string_view text) {
  std::string written;
  for (const char c : text) {
    if (c == '\n') {
      written += '\r';
    }
    written += c;
  }
  return screen_after(written);
}

} // namespace snes_color::testing
