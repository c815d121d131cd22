// Appending numbers and bytes to anything that takes text, so that both programs' result lines,
// messages and file contents are formatted the same way without printf.
#ifndef SNES_COLOR_TEXT_HPP
#define SNES_COLOR_TEXT_HPP

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace snes_color {

// Something that takes text: a message being formatted, or the output being made.
template <class S>
concept TextSink = requires(S &sink, std::string_view text) {
  { sink.append(text) }
  noexcept;
};

// Up to `count` characters of text from `from` on, fewer at its end, none past it: substr()
// without its exception, whose throwing code would make the program load the C++ runtime.
constexpr std::string_view slice(std::string_view text, std::size_t from,
                                 std::size_t count = std::string_view::npos) noexcept {
  if (from >= text.size()) {
    return {};
  }
  const std::size_t left = text.size() - from;
  return {text.data() + from, count < left ? count : left};
}

// Whether the text is `lower`, a text in lower case, with its ASCII letters in either case.
constexpr bool same_ignoring_case(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) {
    return false;
  }
  for (std::size_t at = 0; at != text.size(); ++at) {
    const char c = text[at];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[at]) {
      return false;
    }
  }
  return true;
}

// Plain decimal, with no leading zeros or blanks.
template <TextSink S> constexpr void append_decimal(S &sink, std::uint64_t value) noexcept {
  char reversed[20] = {};
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10u);
    value /= 10u;
  } while (value != 0u);
  char digits[20] = {};
  for (std::size_t at = 0; at != count; ++at) {
    digits[at] = reversed[count - 1 - at];
  }
  sink.append({digits, count});
}

// Decimal with a minus sign before a number below 0, as an offset is written.
template <TextSink S> constexpr void append_signed(S &sink, std::int64_t value) noexcept {
  if (value < 0) {
    sink.append("-");
    append_decimal(sink, std::uint64_t{0} - static_cast<std::uint64_t>(value));
    return;
  }
  append_decimal(sink, static_cast<std::uint64_t>(value));
}

// Decimal with thousands separated by commas, as 65,536 is written in messages.
template <TextSink S> constexpr void append_count(S &sink, std::uint64_t value) noexcept {
  // The groups of three digits, the lowest first: 2^64 has seven.
  unsigned groups[7] = {};
  std::size_t count = 0;
  do {
    groups[count++] = static_cast<unsigned>(value % 1000u);
    value /= 1000u;
  } while (value != 0u);
  append_decimal(sink, groups[--count]);
  while (count != 0) {
    const unsigned group = groups[--count];
    const char digits[4] = {',', static_cast<char>('0' + group / 100u),
                            static_cast<char>('0' + group / 10u % 10u),
                            static_cast<char>('0' + group % 10u)};
    sink.append({digits, 4});
  }
}

// Decimal right-aligned in a field of Width blanks, as printf's %3d.
template <std::size_t Width, TextSink S>
constexpr void append_decimal_width(S &sink, unsigned value) noexcept {
  std::size_t digits = 1;
  for (unsigned rest = value; rest >= 10u; rest /= 10u) {
    ++digits;
  }
  for (; digits < Width; ++digits) {
    sink.append(" ");
  }
  append_decimal(sink, value);
}

enum class HexCase : std::uint8_t { upper, lower };

// Exactly `digits` hexadecimal digits (at most 8), filled on the left with zeros.
template <TextSink S>
constexpr void append_hex(S &sink, std::uint32_t value, unsigned digits,
                          HexCase letters = HexCase::upper) noexcept {
  const std::string_view set = letters == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char text[8] = {};
  for (unsigned at = 0; at != digits && at != 8u; ++at) {
    text[at] = set[(value >> (4u * (digits - 1u - at))) & 0xFu];
  }
  sink.append({text, digits < 8u ? digits : 8u});
}

template <TextSink S> constexpr void append_byte(S &sink, unsigned value) noexcept {
  const char byte = static_cast<char>(static_cast<unsigned char>(value & 0xFFu));
  sink.append({&byte, 1});
}

template <TextSink S> constexpr void append_le16(S &sink, unsigned value) noexcept {
  append_byte(sink, value);
  append_byte(sink, value >> 8u);
}

template <TextSink S> constexpr void append_be16(S &sink, unsigned value) noexcept {
  append_byte(sink, value >> 8u);
  append_byte(sink, value);
}

template <TextSink S> constexpr void append_le32(S &sink, std::uint32_t value) noexcept {
  append_le16(sink, value & 0xFFFFu);
  append_le16(sink, value >> 16u);
}

template <TextSink S> constexpr void append_be32(S &sink, std::uint32_t value) noexcept {
  append_be16(sink, value >> 16u);
  append_be16(sink, value & 0xFFFFu);
}

// The number in the four bytes at `bytes`, most significant first, as append_be32() puts it.
constexpr std::uint32_t be32(const unsigned char *bytes) noexcept {
  return std::uint32_t{bytes[0]} << 24u | std::uint32_t{bytes[1]} << 16u |
         std::uint32_t{bytes[2]} << 8u | std::uint32_t{bytes[3]};
}

// The number in the four bytes at `bytes`, least significant first, as append_le32() puts it.
constexpr std::uint32_t le32(const unsigned char *bytes) noexcept {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8u | std::uint32_t{bytes[2]} << 16u |
         std::uint32_t{bytes[3]} << 24u;
}

// Text from a file, as a message may quote it: at most `limit` bytes, each byte that a
// terminal would act on (control characters, DEL, and anything outside ASCII) shown as \xNN,
// so that no input can move the cursor or change the terminal's state.
template <TextSink S>
constexpr void append_quoted(S &sink, std::string_view found, std::size_t limit = 40) noexcept {
  sink.append("\"");
  std::size_t shown = 0;
  for (const char c : found) {
    if (shown == limit) {
      sink.append("...");
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20u || byte >= 0x7Fu || c == '"' || c == '\\') {
      if (c == '"' || c == '\\') {
        const char escaped[2] = {'\\', c};
        sink.append({escaped, 2});
      } else {
        sink.append("\\x");
        append_hex(sink, byte, 2);
      }
    } else {
      sink.append({&c, 1});
    }
    ++shown;
  }
  sink.append("\"");
}

// A name that the user gave (a file's path, an option's argument) as a message shows it: as
// it is, in any language, but with each control character shown as \xNN, so that a line end or
// an escape sequence in it can neither split the message nor change the terminal's state.
template <TextSink S> constexpr void append_name(S &sink, std::string_view name) noexcept {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20u || byte == 0x7Fu) {
      sink.append("\\x");
      append_hex(sink, byte, 2);
    } else {
      sink.append({&c, 1});
    }
  }
}

// The same name in double quotes.
template <TextSink S> constexpr void append_quoted_name(S &sink, std::string_view name) noexcept {
  sink.append("\"");
  append_name(sink, name);
  sink.append("\"");
}

// A text of fixed capacity that is a value: it can be copied and returned. What does not fit
// is cut off, which only a message could ever need.
template <std::size_t Capacity> class Text {
public:
  constexpr Text &append(std::string_view part) noexcept {
    for (const char c : part) {
      if (size_ == Capacity) {
        break;
      }
      data_[size_++] = c;
    }
    return *this;
  }
  constexpr std::string_view view() const noexcept { return {data_, size_}; }

private:
  char data_[Capacity] = {};
  std::size_t size_ = 0;
};

// What a message says, without where or who says it.
using Message = Text<240>;

// A message built from parts: message("found ", 3, " values"). Numbers are written in
// decimal.
template <class... Parts> constexpr Message message(const Parts &...parts) noexcept {
  Message text;
  (
      [&] {
        if constexpr (std::is_convertible_v<const Parts &, std::string_view>) {
          text.append(std::string_view(parts));
        } else {
          append_decimal(text, static_cast<std::uint64_t>(parts));
        }
      }(),
      ...);
  return text;
}

} // namespace snes_color

#endif // SNES_COLOR_TEXT_HPP
