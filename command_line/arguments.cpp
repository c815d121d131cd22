/*
 * Turns an option's argument into a number, a pair, a colour or a palette format, or into the
 * usage error that says why it is not one. The four read_ functions work alike: they parse into a
 * local, check it, and write the caller's variable last, so an error leaves that variable as it
 * was. They return no message on success. The parsing itself is left to text_scanning, number_pair
 * and format_named, while invalid_argument gives most refusals of malformed text one wording.
 */
#include "arguments.hpp"

#include <limits>

namespace snes_color::command_line {

namespace {

Message dashed(const OptionName &option) noexcept { return message("--", option.long_name); }

// A signed number in decimal, with its minus sign.
void append_signed(Message &text, std::int64_t number) noexcept {
  // For -1 the cast gives 2^64 - 1, and taking that from 0 wraps round to 1, so "-1" is written.
  // Negating the signed number instead would overflow for the least one.
  if (number < 0) {
    text.append("-");
    // The magnitude as an unsigned number, which holds that of the least one too.
    append_decimal(text, 0u - static_cast<std::uint64_t>(number));
  } else {
    append_decimal(text, static_cast<std::uint64_t>(number));
  }
}

} // namespace

bool parse_number(std::string_view text, std::uint64_t &value) noexcept {
  const auto number =
      palette::text_scanning::decimal_value(text, std::numeric_limits<std::uint64_t>::max());
  if (!number) {
    return false;
  }
  value = *number;
  return true;
}

void append_listed(Message &text, std::string_view name, std::size_t index, std::size_t count,
                   std::string_view last_joint) noexcept {
  // The joint goes before the name, so the first item has none and a list of one is the name
  // alone. With 2, 4 and 8, index 1 gets ", " and index 2, where index + 1 is the count, gets the
  // last joint: "2, 4 or 8".
  if (index != 0) {
    text.append(index + 1 == count ? last_joint : ", ");
  }
  text.append(name);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the message's words in its order.
Message invalid_argument(std::string_view kind, std::string_view argument, const OptionName &option,
                         std::string_view expected) noexcept {
  Message text = quoting(message(kind), argument);
  text.append(" for ");
  text.append(dashed(option).view());
  text.append(": ");
  text.append(expected);
  return text;
}

std::optional<Message> read_number(const OptionName &option, std::string_view argument,
                                   std::uint64_t least, std::uint64_t most,
                                   std::uint64_t &value) noexcept {
  // Parsed into a local first, so that a number out of the range never reaches `value`.
  std::uint64_t number = 0;
  if (!parse_number(argument, number)) {
    return invalid_argument("invalid number ", argument, option,
                            "a whole number in decimal expected");
  }
  // Both bounds are allowed values themselves.
  if (number < least || number > most) {
    Message text = dashed(option);
    // With the largest 64-bit value as `most`, nothing can exceed it, so only the lower bound can
    // have failed and the message names that one alone.
    if (most == std::numeric_limits<std::uint64_t>::max()) {
      text.append(" must be at least ");
      append_decimal(text, least);
    } else {
      text.append(" must be from ");
      append_decimal(text, least);
      text.append(" to ");
      append_decimal(text, most);
    }
    return text;
  }
  value = number;
  return std::nullopt;
}

std::optional<Message> read_pair(const OptionName &option, std::string_view argument,
                                 const PairForm &form, std::int64_t least, std::int64_t most,
                                 Pair<std::int64_t> &value) noexcept {
  const std::optional<Pair<std::int64_t>> pair = number_pair(argument, form.separator);
  if (!pair) {
    // The temporary message behind this view lives until the whole return expression is done, so
    // it outlasts the call that reads it.
    return invalid_argument("invalid pair ", argument, option,
                            message(form.name, " expected, two whole numbers in decimal").view());
  }
  const auto within = [least, most](std::int64_t number) noexcept {
    return number >= least && number <= most;
  };
  // One message serves either number: with bounds -5 and 5, "3,9" fails on its second number and
  // gives "must be from -5 to 5 each".
  if (!within(pair->first) || !within(pair->second)) {
    Message text = dashed(option);
    text.append(" must be from ");
    append_signed(text, least);
    text.append(" to ");
    append_signed(text, most);
    text.append(" each");
    return text;
  }
  value = *pair;
  return std::nullopt;
}

std::optional<Message> read_colour(const OptionName &option, std::string_view argument,
                                   RgbColor &colour) noexcept {
  const std::optional<RgbColor> read = palette::text_scanning::rrggbb_colour(argument);
  if (!read) {
    return invalid_argument("invalid colour ", argument, option, "RRGGBB expected, 6 hex digits");
  }
  colour = *read;
  return std::nullopt;
}

std::optional<Message> read_format(const OptionName &option, std::string_view argument,
                                   const palette::Format *&format) noexcept {
  const palette::Format *named = palette::format_named(argument);
  // A null pointer means that no format has the name; the caller's pointer is then left alone and
  // the error lists the names that would do.
  if (named == nullptr) {
    Message text = quoting(message("unknown format "), argument);
    text.append(" for ");
    text.append(dashed(option).view());
    text.append("; the formats are ");
    text.append(palette::format_names().view());
    return text;
  }
  format = named;
  return std::nullopt;
}

} // namespace snes_color::command_line
