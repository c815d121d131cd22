// What the programs' command lines share: the usage errors of what getopt_long could not take,
// with options named as the user wrote them, and the numbers that options take.
#ifndef SNES_COLOR_PALETTE_COMMAND_LINE_HPP
#define SNES_COLOR_PALETTE_COMMAND_LINE_HPP

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <getopt.h>

#include "text.hpp"

namespace snes_color::palette {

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

// Decimal digits alone, at most what a 64-bit count holds; anything else is no number, and
// leaves `value` as it was.
bool parse_number(std::string_view text, std::uint64_t &value) noexcept;

// Reads the options with getopt_long from the start of the arguments, in the GNU manner
// (options and operands in any order, "--" ends the options): gives `take` each option found
// and its argument ("" for none), and stops at the first usage error that `take` returns.
// `short_options` starts with ':', which keeps getopt_long from printing messages of its own
// and tells a missing argument (':') from an unknown option ('?'). The operands are left at
// argv[optind] on, as getopt_long reorders them.
template <class Take>
std::optional<Message> read_options(int argc, char **argv, const char *short_options,
                                    LongOptions options, Take &&take) noexcept {
  // 0 makes getopt_long start afresh, for every call.
  optind = 0;
  for (;;) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the command line is read on the only thread.
    const int found = getopt_long(argc, argv, short_options, options.data(), nullptr);
    if (found == -1) {
      return std::nullopt;
    }
    const std::string_view argument = optarg != nullptr ? optarg : "";
    if (std::optional<Message> error = take(found, argument)) {
      return error;
    }
  }
}

// The one operand after the options, if any, into `input`: more than one is a usage error.
std::optional<Message> take_single_operand(int argc, char **argv, std::string_view &input,
                                           bool &has_input) noexcept;

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_COMMAND_LINE_HPP
