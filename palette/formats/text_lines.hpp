// What the text formats share in reading a line: blanks and tabs, hex digits, decimal values
// of any length, and the failures of a line that could not be read.
#ifndef SNES_COLOR_PALETTE_FORMATS_TEXT_LINES_HPP
#define SNES_COLOR_PALETTE_FORMATS_TEXT_LINES_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "failure.hpp"
#include "input.hpp"
#include "text.hpp"

namespace snes_color::palette::text_lines {

// UTF-8's byte order mark, which a text may start with; Input drops it, a recogniser sees it.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// True for the characters that separate values on a line and that a line may end in.
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

constexpr bool is_decimal_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit in either case, or 16 for any other character.
constexpr unsigned hex_digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<unsigned>(c - 'a') + 10u;
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<unsigned>(c - 'A') + 10u;
  }
  return 16u;
}

// The text without the blanks and tabs at its start.
constexpr std::string_view trim_start(std::string_view text) noexcept {
  std::size_t start = 0;
  while (start != text.size() && is_blank(text[start])) {
    ++start;
  }
  return slice(text, start);
}

// The text without the blanks and tabs at its end.
constexpr std::string_view trim_end(std::string_view text) noexcept {
  std::size_t end = text.size();
  while (end != 0 && is_blank(text[end - 1])) {
    --end;
  }
  return slice(text, 0, end);
}

// The text without blanks and tabs at either end.
constexpr std::string_view trim(std::string_view text) noexcept {
  return trim_start(trim_end(text));
}

// The value of 1 to 4 hexadecimal digits, or nothing when the text is empty, longer, or holds
// anything else.
constexpr std::optional<std::uint16_t> hex_word(std::string_view digits) noexcept {
  if (digits.empty() || digits.size() > 4) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (const char c : digits) {
    const unsigned digit = hex_digit_value(c);
    if (digit == 16u) {
      return std::nullopt;
    }
    value = value << 4u | digit;
  }
  return static_cast<std::uint16_t>(value);
}

// The value of a run of decimal digits, any number of them, when it is at most `most` (below
// the largest unsigned); else, or when the run is empty or holds anything but digits,
// `most + 1`. Counting stops there, so that no length of digits can wrap round into range.
constexpr unsigned capped_decimal(std::string_view digits, unsigned most) noexcept {
  if (digits.empty()) {
    return most + 1u;
  }
  unsigned value = 0;
  for (const char c : digits) {
    if (!is_decimal_digit(c)) {
      return most + 1u;
    }
    value = value * 10u + static_cast<unsigned>(c - '0');
    if (value > most) {
      return most + 1u;
    }
  }
  return value;
}

// The value of a run of decimal digits when it is at most `most`, as capped_decimal() reads
// it; else nothing.
constexpr std::optional<unsigned> decimal_value(std::string_view digits, unsigned most) noexcept {
  const unsigned value = capped_decimal(digits, most);
  if (value > most) {
    return std::nullopt;
  }
  return value;
}

// The value of a colour component, 0 to 255, as capped_decimal() reads it; else nothing.
// (Built from the plain value rather than from decimal_value()'s optional: Clang 14 at -O2
// drops the range check when one optional is made from the other.)
constexpr std::optional<std::uint8_t> decimal_component(std::string_view digits) noexcept {
  const unsigned value = capped_decimal(digits, 255u);
  if (value > 255u) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// The decimal values at the start of a line, and what follows them.
struct DecimalFields {
  // How many values were found, at most the room given.
  std::size_t count = 0;
  // What follows the last value, without the blanks and tabs before it.
  std::string_view rest;
};

// Reads up to `into.size()` decimal values from the start of the line into `into`, each a run
// of digits that blanks or tabs come before (optionally, for the first) and that a blank, a tab
// or the end of the line follows. Stops at the first text that is no such value.
constexpr DecimalFields decimal_fields(std::string_view line,
                                       std::span<std::string_view> into) noexcept {
  DecimalFields found;
  std::string_view rest = trim_start(line);
  while (found.count != into.size()) {
    std::size_t length = 0;
    while (length != rest.size() && is_decimal_digit(rest[length])) {
      ++length;
    }
    if (length == 0 || (length != rest.size() && !is_blank(rest[length]))) {
      break;
    }
    into[found.count++] = slice(rest, 0, length);
    rest = trim_start(slice(rest, length));
  }
  found.rest = rest;
  return found;
}

// The line without its blanks and tabs, or nothing when it is blank or a comment, that is
// when it starts with `comment` after any blanks.
constexpr std::optional<std::string_view> content_of(std::string_view line, char comment) noexcept {
  const std::string_view content = trim(line);
  if (content.empty() || content.front() == comment) {
    return std::nullopt;
  }
  return content;
}

// The first line of the start of an input that is not blank and not a comment, without its
// blanks, or nothing when the bytes hold none. A byte order mark before it is passed over; a
// last line that the bytes cut off is taken as it stands.
constexpr std::optional<std::string_view> first_content(std::string_view first_bytes,
                                                        char comment) noexcept {
  if (first_bytes.starts_with(byte_order_mark)) {
    first_bytes.remove_prefix(byte_order_mark.size());
  }
  while (!first_bytes.empty()) {
    const std::size_t end = first_bytes.find('\n');
    std::string_view line = slice(first_bytes, 0, end);
    first_bytes.remove_prefix(end == std::string_view::npos ? first_bytes.size() : end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (const auto content = content_of(line, comment)) {
      return content;
    }
  }
  return std::nullopt;
}

// True when the bytes start with `signature`, after an optional byte order mark.
constexpr bool starts_with_signature(std::string_view first_bytes,
                                     std::string_view signature) noexcept {
  if (first_bytes.starts_with(byte_order_mark)) {
    first_bytes.remove_prefix(byte_order_mark.size());
  }
  return first_bytes.starts_with(signature);
}

// The message that says what was expected and then quotes the input's text that was found
// instead: expected_found(message("colour expected"), "12345") says: colour expected, found
// "12345".
inline Message expected_found(Message expected, std::string_view found) noexcept {
  expected.append(", found ");
  append_quoted(expected, found);
  return expected;
}

// The failure that a line read which gave no line means: the input could not be read, or its
// next line is too long. Only for LineStatus::read_error and LineStatus::too_long.
inline Failure unreadable_line(const Input &input, LineStatus status) noexcept {
  if (status == LineStatus::read_error) {
    return failure_of_file(message("read error"));
  }
  return failure_at_line(input.line_number(), message("line longer than 1,048,576 bytes"));
}

} // namespace snes_color::palette::text_lines

#endif // SNES_COLOR_PALETTE_FORMATS_TEXT_LINES_HPP
