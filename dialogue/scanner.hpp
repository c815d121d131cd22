// The two reads of a reply: decimal and hexadecimal, character by character.
//
// Each read skips white space, takes an optional sign and then digits. It consumes everything up
// to the character that stops it and never that character, also when it fails; the next read
// starts there. A read returns the number, or nothing when it took no digit.
#ifndef SNES_COLOR_DIALOGUE_SCANNER_HPP
#define SNES_COLOR_DIALOGUE_SCANNER_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "stream_concepts.hpp"

namespace snes_color::dialogue {

namespace detail {

// Only the C locale's white space, whatever the environment says: tab, line feed, vertical tab,
// form feed, carriage return and blank. Bytes 0x80 and above are never white space.
constexpr bool is_space(int c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// is_space for every byte, looked up: over a block, one load a byte skips white space about
// twice as fast as the comparisons do.
inline constexpr auto space_bytes = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c != table.size(); ++c) {
    table[c] = is_space(static_cast<int>(c));
  }
  return table;
}();

constexpr int decimal_digit_value(int c) noexcept { return c >= '0' && c <= '9' ? c - '0' : -1; }

constexpr int hex_digit_value(int c) noexcept {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

template <Reader R> constexpr int skip_space(R &in) noexcept {
  int c = in.peek();
  while (is_space(c)) {
    if constexpr (BufferedReader<R>) {
      // The position stays in a register for the whole block; c is the block's first character.
      const std::string_view block = in.buffered();
      std::size_t count = 1;
      while (count != block.size() && space_bytes[static_cast<unsigned char>(block[count])]) {
        ++count;
      }
      in.advance(count);
    } else {
      in.advance();
    }
    c = in.peek();
  }
  return c;
}

// The number is accumulated in unsigned arithmetic, where wrap-around modulo 2^32 is defined;
// negation is two's complement, and the conversion to a signed value is modular too.
constexpr std::int32_t to_signed(std::uint32_t magnitude, bool negative) noexcept {
  return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

} // namespace detail

// Reads a decimal integer: white space, an optional '+' or '-', then any number of digits 0 to
// 9. The number wraps around modulo 2^32 and is then taken as signed 32-bit, so 4294967297 reads
// as 1 and 4294967295 as -1. There is no prefix: "0x1" reads as 0 and leaves "x1". Returns
// nothing when no digit was taken.
template <Reader R> constexpr std::optional<std::int32_t> read_decimal(R &in) noexcept {
  in.begin_read();
  int c = detail::skip_space(in);
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    in.advance();
    c = in.peek();
  }
  bool took_digit = false;
  std::uint32_t magnitude = 0;
  for (int digit = detail::decimal_digit_value(c); digit >= 0;
       digit = detail::decimal_digit_value(c)) {
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(digit);
    took_digit = true;
    in.advance();
    c = in.peek();
  }
  if (!took_digit) {
    return std::nullopt;
  }
  return detail::to_signed(magnitude, negative);
}

// The hexadecimal read takes at most this many characters, counting the sign and each digit.
inline constexpr int hex_read_width = 4;

// Reads a hexadecimal integer: white space, an optional '+' or '-', an optional "0x" or "0X",
// then digits 0 to 9, A to F and a to f. At most four characters are taken: the sign and each
// digit count, white space and the prefix do not, so "-0x1F00" reads as -0x1F0 and leaves "0",
// and "0123456" reads as 0x123 and leaves "456". After the fourth character the read stops
// without looking further. A prefix with no digit after it takes nothing but itself: the read
// returns nothing and the prefix stays consumed.
template <Reader R> constexpr std::optional<std::int32_t> read_hex(R &in) noexcept {
  in.begin_read();
  int c = detail::skip_space(in);
  int taken = 0;
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    in.advance();
    ++taken;
    c = in.peek();
  }
  bool took_digit = false;
  if (c == '0') {
    // A leading 0 is either the start of the prefix or an ordinary digit; the character after
    // it decides, and either way the 0 is consumed.
    in.advance();
    c = in.peek();
    if (c == 'x' || c == 'X') {
      in.advance();
      c = in.peek();
    } else {
      took_digit = true;
      ++taken;
    }
  }
  std::uint32_t magnitude = 0;
  for (int digit = detail::hex_digit_value(c); digit >= 0; digit = detail::hex_digit_value(c)) {
    magnitude = magnitude * 16u + static_cast<std::uint32_t>(digit);
    took_digit = true;
    in.advance();
    if (++taken == hex_read_width) {
      break;
    }
    c = in.peek();
  }
  if (!took_digit) {
    return std::nullopt;
  }
  return detail::to_signed(magnitude, negative);
}

} // namespace snes_color::dialogue

#endif // SNES_COLOR_DIALOGUE_SCANNER_HPP
