/*
 * Lays out the --help entry of one option: append_option_help builds the name part, chooses where
 * the text starts, and leaves the wrapping to append_wrapped. The two agree on the column already
 * reached, which must match the characters written on the line so far.
 */
#include "option_help.hpp"

namespace snes_color::command_line {

namespace {

// The blanks at least between an option's name and its text on the same line.
constexpr std::size_t name_gap = 2;

void append_blanks(io::Output &output, std::size_t count) noexcept {
  for (; count != 0; --count) {
    output.append(" ");
  }
}

} // namespace

void append_wrapped(io::Output &output, std::string_view text, std::size_t column,
                    std::size_t indent) noexcept {
  bool line_start = true;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(" \n");
    const std::string_view word = slice(text, 0, end);
    // The 1 is the blank before the word: from column 75 a word of 3 ends at 79 and stays, one of
    // 4 goes to the next line. A word at the start of a line is never moved, however long.
    if (!line_start && column + 1 + word.size() > help_width) {
      output.append("\n");
      append_blanks(output, indent);
      column = indent;
    } else if (!line_start) {
      output.append(" ");
      ++column;
    }
    output.append(word);
    column += word.size();
    line_start = false;
    if (end != std::string_view::npos && text[end] == '\n') {
      output.append("\n");
      append_blanks(output, indent);
      column = indent;
      line_start = true;
    }
    // The last word needs its own case, since npos + 1 wraps to 0 and the loop would never end.
    text = end == std::string_view::npos ? std::string_view{} : slice(text, end + 1);
  }
  output.append("\n");
}

void append_option_help(io::Output &output, const OptionHelp &option, std::size_t column) noexcept {
  Text<128> name;
  name.append("  ");
  if (option.letter != 0) {
    const char letter[4] = {'-', option.letter, ',', ' '};
    name.append(std::string_view(letter, 4));
  } else {
    name.append("    ");
  }
  name.append("--");
  name.append(option.name);
  if (option.argument.kind == ArgumentKind::required) {
    name.append("=");
    name.append(option.argument.name);
  } else if (option.argument.kind == ArgumentKind::optional) {
    name.append("[=");
    name.append(option.argument.name);
    name.append("]");
  }
  output.append(name.view());
  const std::size_t length = name.view().size();
  const std::size_t continued = column + name_gap;
  // "      --round" is 13 long, so with a column of 20 it is padded by 7 blanks.
  if (length + name_gap <= column) {
    append_blanks(output, column - length);
    append_wrapped(output, option.text, column, continued);
  } else if (length + name_gap + option.text.size() <= help_width) {
    append_blanks(output, name_gap);
    append_wrapped(output, option.text, length + name_gap, continued);
  } else {
    output.append("\n");
    append_blanks(output, column);
    append_wrapped(output, option.text, column, continued);
  }
}

} // namespace snes_color::command_line
