// The numbers of assembler and C source: the digits of a literal in one base, read up to the
// largest value a data word can hold, so that a long literal can neither overflow nor pass;
// and the pieces of a line that they are cut from.
#ifndef SNES_COLOR_PALETTE_FORMATS_SOURCE_NUMBERS_HPP
#define SNES_COLOR_PALETTE_FORMATS_SOURCE_NUMBERS_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace snes_color::palette::source_numbers {

inline constexpr std::uint32_t largest_word = 0xFFFFu;

enum class DigitsStatus : std::uint8_t {
  value,      // the digits are a number of at most largest_word
  not_digits, // there are no digits, or one is not a digit of the base
  too_big,    // the digits are a number above largest_word
};

struct Digits {
  DigitsStatus status = DigitsStatus::not_digits;
  std::uint16_t value = 0;
};

// The digit's value, 0..35 for 0-9, a-z and A-Z; 36 for anything else.
constexpr unsigned digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'a' && c <= 'z') {
    return static_cast<unsigned>(c - 'a') + 10u;
  }
  if (c >= 'A' && c <= 'Z') {
    return static_cast<unsigned>(c - 'A') + 10u;
  }
  return 36u;
}

// Reads `digits`, all of them, as a number in `base` (2 to 16; letters in either case).
// Leading zeros are allowed. Cannot fail: a text that is not such a number says so.
constexpr Digits read_digits(std::string_view digits, unsigned base) noexcept {
  if (digits.empty()) {
    return {};
  }
  std::uint32_t value = 0;
  bool too_big = false;
  for (const char c : digits) {
    const unsigned digit = digit_value(c);
    if (digit >= base) {
      return {};
    }
    // Once past the largest word the value is no longer needed, only whether the rest are
    // digits; so it never grows past 0xFFFF * 16 + 15.
    if (!too_big) {
      value = value * base + digit;
      too_big = value > largest_word;
    }
  }
  if (too_big) {
    return {DigitsStatus::too_big, 0};
  }
  return {DigitsStatus::value, static_cast<std::uint16_t>(value)};
}

// Whether the text starts with "0x" or "0X".
constexpr bool has_hex_prefix(std::string_view text) noexcept {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

} // namespace snes_color::palette::source_numbers

#endif // SNES_COLOR_PALETTE_FORMATS_SOURCE_NUMBERS_HPP
