// The pure scanning of text that the text formats share, apart from the input it comes from:
// the byte order mark, blanks and tabs, digits of any base read up to a largest value, colours
// as RRGGBB, trimming, the decimal fields of an entry line, and the lines of an input's first
// bytes. All constexpr and unable to fail, so that a static_assert can check any of it.
#ifndef SNES_COLOR_PALETTE_READING_TEXT_SCANNING_HPP
#define SNES_COLOR_PALETTE_READING_TEXT_SCANNING_HPP

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "byte_order_mark.hpp"
#include "text.hpp"

namespace snes_color::palette::text_scanning {

// The largest value that a data word of source code may be written as.
inline constexpr std::uint32_t largest_word = 0xFFFFu;

// True for the characters that separate values on a line and that a line may end in.
constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

constexpr bool is_decimal_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The bases that numbers are written in.
enum class Base : std::uint8_t { binary = 2, decimal = 10, hexadecimal = 16 };

// Every byte's value as a digit, 0..15 for 0-9, then a-f in either case; 16 for anything
// else. A table, since a digit is looked up for every byte of most palettes.
struct DigitTable {
  std::uint8_t values[256];
};

inline constexpr DigitTable digit_table = [] {
  DigitTable table{};
  for (unsigned byte = 0; byte != 256u; ++byte) {
    const char c = static_cast<char>(byte);
    table.values[byte] = c >= '0' && c <= '9'   ? static_cast<std::uint8_t>(c - '0')
                         : c >= 'a' && c <= 'f' ? static_cast<std::uint8_t>(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? static_cast<std::uint8_t>(c - 'A' + 10)
                                                : std::uint8_t{16};
  }
  return table;
}();

constexpr unsigned digit_value(char c) noexcept {
  return digit_table.values[static_cast<unsigned char>(c)];
}

enum class DigitsStatus : std::uint8_t {
  value,      // the digits are a number of at most the largest value asked for
  not_digits, // there are no digits, or one is not a digit of the base
  too_big,    // the digits are a number above the largest value asked for
};

struct Digits {
  DigitsStatus status = DigitsStatus::not_digits;
  std::uint64_t value = 0;
};

// Reads `digits`, all of them, as a number in `base` (letters in either case) of at most
// `most`, which may be any 64-bit value. Leading zeros are allowed. Cannot fail: a text that is
// not such a number says so. Once the value would pass `most`, only whether the rest are digits
// is looked at, so that no length of digits can wrap round into range.
constexpr Digits read_digits(std::string_view digits, Base of, std::uint64_t most) noexcept {
  if (digits.empty()) {
    return {};
  }
  const auto base = static_cast<unsigned>(of);
  // While the value is within `most`, the next one, value * base + digit, cannot wrap round
  // when `most` leaves room for a digit below the largest 64-bit value, as the largest value of
  // every palette does: then it is made and compared. Else it is told to fit before it is made:
  // a value up to most_before_digit, times the base, is still within `most`, and the room left
  // tells whether the digit fits.
  const bool next_cannot_wrap =
      most <= (std::numeric_limits<std::uint64_t>::max() - (base - 1u)) / base;
  const std::uint64_t most_before_digit = most / base;
  std::uint64_t value = 0;
  std::size_t at = 0;
  for (; at != digits.size(); ++at) {
    const unsigned digit = digit_value(digits[at]);
    if (digit >= base) {
      return {};
    }
    if (next_cannot_wrap) {
      value = value * base + digit;
      if (value > most) {
        break;
      }
    } else {
      if (value > most_before_digit || digit > most - value * base) {
        break;
      }
      value = value * base + digit;
    }
  }
  if (at == digits.size()) {
    return {DigitsStatus::value, value};
  }
  for (++at; at != digits.size(); ++at) {
    if (digit_value(digits[at]) >= base) {
      return {};
    }
  }
  return {DigitsStatus::too_big, 0};
}

// Reads the digits as a data word of source code, 0 to largest_word, as read_digits() does.
constexpr Digits word_digits(std::string_view digits, Base base) noexcept {
  return read_digits(digits, base, largest_word);
}

// Whether the text starts with "0x" or "0X".
constexpr bool has_hex_prefix(std::string_view text) noexcept {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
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
  unsigned any_other = 0;
  for (const char c : digits) {
    const unsigned digit = digit_value(c);
    // Only a byte that is no hex digit has the value 16.
    any_other |= digit;
    value = value << 4u | (digit & 15u);
  }
  if ((any_other & 16u) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The colour that RRGGBB or #RRGGBB spells, hex digits of either case; nothing for any other
// text. The form of the hex format's lines and of the colours that options take.
constexpr std::optional<RgbColor> rrggbb_colour(std::string_view text) noexcept {
  if (text.starts_with('#')) {
    text.remove_prefix(1);
  }
  if (text.size() != 6) {
    return std::nullopt;
  }
  unsigned digits[6] = {};
  unsigned any_other = 0;
  for (std::size_t at = 0; at != 6; ++at) {
    digits[at] = digit_value(text[at]);
    // Only a byte that is no hex digit has the value 16.
    any_other |= digits[at];
  }
  if ((any_other & 16u) != 0) {
    return std::nullopt;
  }
  return RgbColor{static_cast<std::uint8_t>(digits[0] << 4u | digits[1]),
                  static_cast<std::uint8_t>(digits[2] << 4u | digits[3]),
                  static_cast<std::uint8_t>(digits[4] << 4u | digits[5])};
}

// The value of a run of decimal digits, any number of them, when it is at most `most`; else,
// or when the run is empty or holds anything but digits, nothing. The one reader of decimal
// numbers: counts, components and the numbers of the command line. A caller that wants a
// narrower type casts the value that it takes out: an optional of the narrower type made from
// this one lost its range check under Clang 14 at -O2.
constexpr std::optional<std::uint64_t> decimal_value(std::string_view digits,
                                                     std::uint64_t most) noexcept {
  const Digits read = read_digits(digits, Base::decimal, most);
  if (read.status != DigitsStatus::value) {
    return std::nullopt;
  }
  return read.value;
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

// The first `count` (at most 4) components of an entry line in their most usual form, read in
// one pass: each 1 to 3 decimal digits making 0 to 255, after any blanks and before a blank, a
// tab or the end of the line. True, with the components and what follows the last of them,
// when the line starts so; false for anything else, which the full reading (decimal_fields()
// and add_components()) then looks at and tells what is wrong with. Only a quicker way to the
// same result: a line that it takes, the full reading takes alike.
constexpr bool quick_components(std::string_view line, std::size_t count,
                                std::uint8_t (&components)[4], std::string_view &rest) noexcept {
  const char *at = line.data();
  const char *const end = at + line.size();
  // A digit's value, or more than 9 for any other byte.
  const auto digit = [](char c) noexcept { return static_cast<unsigned>(c) - unsigned{'0'}; };
  for (std::size_t field = 0; field != count && field != 4u; ++field) {
    while (at != end && is_blank(*at)) {
      ++at;
    }
    if (at == end || digit(*at) > 9u) {
      return false;
    }
    unsigned value = digit(*at++);
    for (unsigned more = 0; more != 2u && at != end && digit(*at) <= 9u; ++more) {
      value = value * 10u + digit(*at++);
    }
    if (value > 255u || (at != end && !is_blank(*at))) {
      return false;
    }
    components[field] = static_cast<std::uint8_t>(value);
  }
  rest = std::string_view(at, static_cast<std::size_t>(end - at));
  return true;
}

// The line without its blanks and tabs, or nothing when it is blank or a comment, that is
// when it starts with `comment` after any blanks; a format without comments gives none.
constexpr std::optional<std::string_view> content_of(std::string_view line,
                                                     std::optional<char> comment) noexcept {
  const std::string_view content = trim(line);
  if (content.empty() || (comment && content.front() == *comment)) {
    return std::nullopt;
  }
  return content;
}

// The lines of the start of an input, one at a time, each without its LF or CR LF. A byte
// order mark before the first is passed over; a last line that the bytes cut off is taken as it
// stands.
class FirstLines {
public:
  constexpr explicit FirstLines(std::string_view first_bytes) noexcept
      : rest_(io::without_byte_order_mark(first_bytes)) {}

  // The next line, or nothing when every byte has been taken.
  constexpr std::optional<std::string_view> next() noexcept {
    if (rest_.empty()) {
      return std::nullopt;
    }
    const std::size_t end = rest_.find('\n');
    std::string_view line = slice(rest_, 0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    return line;
  }

private:
  std::string_view rest_;
};

// The first line of the start of an input that is not blank and not a comment, without its
// blanks, or nothing when the bytes hold none, as FirstLines reads them.
constexpr std::optional<std::string_view> first_content(std::string_view first_bytes,
                                                        char comment) noexcept {
  FirstLines lines(first_bytes);
  while (const auto line = lines.next()) {
    if (const auto content = content_of(*line, comment)) {
      return content;
    }
  }
  return std::nullopt;
}

// True when the bytes start with `signature`, after an optional byte order mark.
constexpr bool starts_with_signature(std::string_view first_bytes,
                                     std::string_view signature) noexcept {
  return io::without_byte_order_mark(first_bytes).starts_with(signature);
}

// The recogniser of a text format whose files start with `Signature`, as a format's row names
// it: starts_with_signature() of that text.
template <const std::string_view &Signature>
bool starts_with_signature(std::string_view first_bytes) noexcept {
  return starts_with_signature(first_bytes, Signature);
}

} // namespace snes_color::palette::text_scanning

#endif // SNES_COLOR_PALETTE_READING_TEXT_SCANNING_HPP
