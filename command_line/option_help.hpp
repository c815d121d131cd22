// The lines of --help that an option table makes, a row's after another, as GNU programs lay
// them out: "  -t, --tiles=FILE", or "      --round" for an option without a letter, then its
// text from the column, wrapped at blanks to lines of at most 79 characters, its further lines
// indented by two more.
#ifndef SNES_COLOR_COMMAND_LINE_OPTION_HELP_HPP
#define SNES_COLOR_COMMAND_LINE_OPTION_HELP_HPP

#include <cstddef>
#include <string_view>

#include "option_table.hpp"
#include "output.hpp"
#include "text.hpp"

namespace snes_color::command_line {

// The help's lines stay within 80 columns.
inline constexpr std::size_t help_width = 79;

// The text broken at blanks into lines of at most help_width, and at each line end that it
// holds, the first line continuing a line at `column`, the others indented by `indent`; then
// a line end.
void append_wrapped(io::Output &output, std::string_view text, std::size_t column,
                    std::size_t indent) noexcept;

// What --help shows of an option.
struct OptionHelp {
  std::string_view name;
  char letter = 0;
  Argument argument;
  std::string_view text;
};

// The option's line (or lines), its text from `column`. A name that reaches the column is
// followed by two blanks and the text where the whole text then fits on its line, else the
// text starts on the next line, at the column.
void append_option_help(io::Output &output, const OptionHelp &option, std::size_t column) noexcept;

// The lines of every option of the table, in its order, their texts from `column`.
template <class Options, std::size_t Count>
void append_options_help(io::Output &output, const OptionTable<Options, Count> &table,
                         std::size_t column) noexcept {
  for (const OptionRow<Options> &row : table.rows) {
    const Message made = row.made_help != nullptr ? row.made_help() : Message{};
    append_option_help(
        output,
        {row.name, row.letter, row.argument, row.made_help != nullptr ? made.view() : row.help},
        column);
  }
}

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_OPTION_HELP_HPP
