// The arguments that options take, read and checked, and the usage errors that say why one is
// not what its option takes: numbers in a range, colours, the names of palette formats, a name
// of a fixed list, and pairs of numbers (WxH, X,Y). The reading is pure and constexpr where it
// can be; each usage error names the option as "--NAME", from its long name.
#ifndef SNES_COLOR_COMMAND_LINE_ARGUMENTS_HPP
#define SNES_COLOR_COMMAND_LINE_ARGUMENTS_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <snes_color.hpp>

#include "formats.hpp"
#include "option_reading.hpp"
#include "reading/text_scanning.hpp"
#include "text.hpp"

namespace snes_color::command_line {

// An option as the usage errors name it, "--NAME", by its long name.
struct OptionName {
  std::string_view long_name;
};

// Decimal digits alone, at most what a 64-bit count holds; anything else is no number, and
// leaves `value` as it was.
bool parse_number(std::string_view text, std::uint64_t &value) noexcept;

// An optional '-', then decimal digits alone, within a 64-bit signed number; anything else
// is no number.
constexpr std::optional<std::int64_t> signed_number(std::string_view text) noexcept {
  const bool negative = text.starts_with('-');
  constexpr std::uint64_t least_magnitude = std::uint64_t{1} << 63u;
  const std::optional<std::uint64_t> magnitude = palette::text_scanning::decimal_value(
      slice(text, negative ? 1 : 0), negative ? least_magnitude : least_magnitude - 1u);
  if (!magnitude) {
    return std::nullopt;
  }
  // The unsigned negation wraps round to the two's complement that the cast keeps.
  return static_cast<std::int64_t>(negative ? 0u - *magnitude : *magnitude);
}

// Two numbers, as an option takes them together: a frame's width and height, an origin.
template <class Number> struct Pair {
  Number first = 0;
  Number second = 0;
};

// Two signed numbers with the separator between them ('x' for WxH, ',' for X,Y), nothing
// else; anything else is no pair.
constexpr std::optional<Pair<std::int64_t>> number_pair(std::string_view text,
                                                        char separator) noexcept {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> first = signed_number(slice(text, 0, at));
  const std::optional<std::int64_t> second = signed_number(slice(text, at + 1));
  if (!first || !second) {
    return std::nullopt;
  }
  return Pair<std::int64_t>{*first, *second};
}

// One of a fixed list of names that an option takes, and what it stands for.
template <class Value> struct Choice {
  std::string_view name;
  Value value;
};

// The names that an option takes, and what the usage error calls them: "bpp" makes
// `invalid bpp "3": 2, 4 or 8 expected`.
template <class Value, std::size_t Count> struct Choices {
  std::string_view kind;
  std::array<Choice<Value>, Count> choices;
};

// Whether the text names the choice: is its name, or, for a name that is a number, the same
// number in decimal (04 is 4, as a number option reads it).
constexpr bool names_choice(std::string_view text, std::string_view name) noexcept {
  if (text == name) {
    return true;
  }
  constexpr std::uint64_t any = ~std::uint64_t{0};
  const std::optional<std::uint64_t> number = palette::text_scanning::decimal_value(name, any);
  return number && palette::text_scanning::decimal_value(text, any) == number;
}

// What the text stands for, if it names one of the list's choices.
template <class Value, std::size_t Count>
constexpr std::optional<Value> chosen(const Choices<Value, Count> &list,
                                      std::string_view text) noexcept {
  const auto found = std::ranges::find_if(list.choices, [text](const Choice<Value> &choice) {
    return names_choice(text, choice.name);
  });
  return found == list.choices.end() ? std::nullopt : std::optional<Value>(found->value);
}

// Appends the name as the item `index` of a list of `count` that a sentence gives: ", "
// before each but the first and the last, `last_joint` (" or ", " and ") before the last.
void append_listed(Message &text, std::string_view name, std::size_t index, std::size_t count,
                   std::string_view last_joint) noexcept;

// `invalid KIND "ARGUMENT": A, B or C expected`, the names of the list.
template <class Value, std::size_t Count>
Message invalid_choice(const Choices<Value, Count> &list, std::string_view argument) noexcept {
  Message text = quoting(message("invalid ", list.kind, " "), argument);
  text.append(": ");
  for (std::size_t index = 0; index != Count; ++index) {
    append_listed(text, list.choices[index].name, index, Count, " or ");
  }
  text.append(" expected");
  return text;
}

// `invalid KIND "ARGUMENT" for --OPTION: EXPECTED`: an argument that is not what the option
// takes. `kind` ends in a blank: "invalid number ".
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the message's words in its order.
Message invalid_argument(std::string_view kind, std::string_view argument, const OptionName &option,
                         std::string_view expected) noexcept;

// The number that the option was given, from `least` to `most` (the largest 64-bit value for
// no bound above), into `value`; or the usage error: no number, or one out of the range.
std::optional<Message> read_number(const OptionName &option, std::string_view argument,
                                   std::uint64_t least, std::uint64_t most,
                                   std::uint64_t &value) noexcept;

// How a pair is written: its name in --help and the messages ("WxH"), and the character
// between its numbers ('x').
struct PairForm {
  std::string_view name;
  char separator;
};

// The pair that the option was given, as `form` writes it, each number from `least` to
// `most`, into `value`; or the usage error.
std::optional<Message> read_pair(const OptionName &option, std::string_view argument,
                                 const PairForm &form, std::int64_t least, std::int64_t most,
                                 Pair<std::int64_t> &value) noexcept;

// The colour that the option was given as RRGGBB or #RRGGBB, into `colour`; or the usage error.
std::optional<Message> read_colour(const OptionName &option, std::string_view argument,
                                   RgbColor &colour) noexcept;

// The palette format that the option names, of snes-palette's table, into `format`; or the
// usage error, which lists the formats.
std::optional<Message> read_format(const OptionName &option, std::string_view argument,
                                   const palette::Format *&format) noexcept;

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_ARGUMENTS_HPP
