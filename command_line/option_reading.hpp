// Reading a command line by its option table with getopt_long, in the GNU manner: the usage
// errors of what getopt_long could not take, with options named as the user wrote them, the
// options given, and the operand.
#ifndef SNES_COLOR_COMMAND_LINE_OPTION_READING_HPP
#define SNES_COLOR_COMMAND_LINE_OPTION_READING_HPP

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <getopt.h>

#include "option_table.hpp"
#include "text.hpp"

namespace snes_color::command_line {

// A program's long options, as getopt_long takes them, the last one all null.
using LongOptions = std::span<const option>;

// The long option of that value, or null for one that has only a letter.
const option *long_option_of(LongOptions options, int value) noexcept;

// "-o", for a letter.
Message short_option_name(int letter) noexcept;

// The option's name for messages: "--count", or "-o" for one that has only a letter.
Message option_name(LongOptions options, int value) noexcept;

// The message, then the argument as the user gave it, in quotes.
Message quoting(Message text, std::string_view argument) noexcept;

// What getopt_long could not take, when it has just returned '?': a known long option given
// an argument it does not take, an unknown letter, or an unknown or ambiguous long option.
Message unknown_option_message(LongOptions options, int argc, char **argv) noexcept;

// An option without its argument, when getopt_long has just returned ':', named as it was
// written: "-o" or "--output" (or an abbreviation of it).
Message missing_argument_message(LongOptions options, int argc, char **argv) noexcept;

// The options given, each once, as the rows of their table, in the order of their first
// appearance: for the checks of which ones go together, which name them as the user wrote them.
class GivenOptions {
public:
  void note(std::size_t row) noexcept {
    if (!has(row) && size_ != max_options) {
      rows_[size_++] = row;
    }
  }
  bool has(std::size_t row) const noexcept {
    for (std::size_t at = 0; at != size_; ++at) {
      if (rows_[at] == row) {
        return true;
      }
    }
    return false;
  }
  const std::size_t *begin() const noexcept { return rows_; }
  const std::size_t *end() const noexcept { return rows_ + size_; }

private:
  std::size_t rows_[max_options] = {};
  std::size_t size_ = 0;
};

// Reads the options with getopt_long from the start of the arguments, in the GNU manner
// (options and operands in any order, abbreviations of long options, "--" ends the options):
// gives each option found to its row's take with its argument ("" for none, the implied one
// for an optional argument not given), notes it in `given`, and stops at the first usage
// error. The operands are left at argv[optind] on, as getopt_long reorders them. Can be called
// more than once.
template <class Options, std::size_t Count>
std::optional<Message> read_options(int argc, char **argv, const OptionTable<Options, Count> &table,
                                    Options &options, GivenOptions &given) noexcept {
  const LongOptions long_options(table.long_options);
  const char *const letters = table.short_options.data();
  // 0 makes getopt_long start afresh, for every call.
  optind = 0;
  for (;;) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the command line is read on the only thread.
    const int found = getopt_long(argc, argv, letters, long_options.data(), nullptr);
    if (found == -1) {
      return std::nullopt;
    }
    if (found == ':') {
      return missing_argument_message(long_options, argc, argv);
    }
    const std::optional<std::size_t> index = row_of_value(table, found);
    if (!index) {
      return unknown_option_message(long_options, argc, argv);
    }
    const OptionRow<Options> &row = table.rows[*index];
    given.note(*index);
    if (row.take != nullptr) {
      const std::string_view argument = optarg != nullptr ? optarg : row.argument.implied;
      if (std::optional<Message> error = row.take(row, argument, options)) {
        return error;
      }
    }
  }
}

// The one operand after the options, if any, into `input`: more than one is a usage error.
std::optional<Message> take_single_operand(int argc, char **argv, std::string_view &input,
                                           bool &has_input) noexcept;

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_OPTION_READING_HPP
