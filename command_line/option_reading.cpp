/*
 * Words the usage errors of a command line from the state that getopt_long leaves in optind and
 * optopt, and takes the operand that remains. The two message functions must therefore run right
 * after the call that failed, before another one changes that state. take_single_operand relies on
 * all options having been read, when optind stands at the first operand.
 */
#include "option_reading.hpp"

#include <algorithm>
#include <cstddef>

namespace snes_color::command_line {

namespace {

// How many long options begin with the text before any '=': 0 for an unknown option, more
// than 1 for an ambiguous one.
std::size_t long_options_starting_with(LongOptions options, std::string_view written) noexcept {
  written = slice(written, 0, written.find('='));
  std::size_t matches = 0;
  for (const option &known : options) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(written)) {
      // An exact name wins over longer ones that begin with it, so it is never counted as
      // ambiguous.
      if (std::string_view(known.name) == written) {
        return 1;
      }
      ++matches;
    }
  }
  return matches;
}

// The word of the command line that getopt_long has just passed over.
std::string_view last_word(int argc, char **argv) noexcept {
  // The bounds keep the index within argv; otherwise the word is empty.
  return optind > 0 && optind <= argc ? argv[optind - 1] : "";
}

} // namespace

const option *long_option_of(LongOptions options, int value) noexcept {
  const auto found = std::ranges::find_if(options, [value](const option &known) {
    return known.name != nullptr && known.val == value;
  });
  return found == options.end() ? nullptr : &*found;
}

Message short_option_name(int letter) noexcept {
  const char written[2] = {'-', static_cast<char>(letter)};
  return message(std::string_view(written, 2));
}

Message option_name(LongOptions options, int value) noexcept {
  if (const option *known = long_option_of(options, value)) {
    return message("--", known->name);
  }
  return short_option_name(value);
}

Message quoting(Message text, std::string_view argument) noexcept {
  append_quoted_name(text, argument);
  return text;
}

Message unknown_option_message(LongOptions options, int argc, char **argv) noexcept {
  // getopt_long sets optopt to the option's value when a known long option got an unwanted
  // argument, to the letter when that is unknown, and to 0 for an unknown or ambiguous long name.
  // The tests follow that order.
  if (optopt != 0 && long_option_of(options, optopt) != nullptr) {
    return message("option ", option_name(options, optopt).view(), " does not take an argument");
  }
  if (optopt != 0) {
    return quoting(message("unknown option "), short_option_name(optopt).view());
  }
  const std::string_view word = last_word(argc, argv);
  // The table's names have no dashes, so "--ti=x" is looked up as "ti=x", which the count then
  // cuts to "ti".
  const std::size_t matches =
      long_options_starting_with(options, slice(word, word.starts_with("--") ? 2 : 0));
  return quoting(message(matches > 1 ? "ambiguous option " : "unknown option "), word);
}

Message missing_argument_message(LongOptions options, int argc, char **argv) noexcept {
  // A letter and its long name share one value in optopt, so only the word itself tells which form
  // the user wrote.
  const Message name = last_word(argc, argv).starts_with("--") ? option_name(options, optopt)
                                                               : short_option_name(optopt);
  return message("option ", name.view(), " requires an argument");
}

std::optional<Message> take_single_operand(int argc, char **argv, std::string_view &input,
                                           bool &has_input) noexcept {
  has_input = false;
  for (int at = optind; at < argc; ++at) {
    // `input` already holds the first operand here, so the error can quote both.
    if (has_input) {
      Message text = quoting(message("more than one input file: "), input);
      text.append(" and ");
      append_quoted_name(text, argv[at]);
      return text;
    }
    input = argv[at];
    has_input = true;
  }
  return std::nullopt;
}

} // namespace snes_color::command_line
