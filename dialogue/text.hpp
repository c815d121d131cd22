// A small fixed-capacity text, so that a result line is formatted whole before it is written.
#ifndef SNES_COLOR_DIALOGUE_TEXT_HPP
#define SNES_COLOR_DIALOGUE_TEXT_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace snes_color::dialogue {

// Holds up to Capacity characters; every append must fit, which the callers' fixed texts make
// certain.
template <std::size_t Capacity> class Text {
public:
  constexpr Text &append(std::string_view part) noexcept {
    for (const char c : part) {
      data_[size_++] = c;
    }
    return *this;
  }

  // Four upper-case hexadecimal digits, filled on the left with zeros.
  constexpr Text &append_hex4(std::uint16_t value) noexcept {
    constexpr std::string_view digits = "0123456789ABCDEF";
    for (unsigned shift = 16u; shift != 0u;) {
      shift -= 4u;
      data_[size_++] = digits[(value >> shift) & 0xFu];
    }
    return *this;
  }

  // Plain decimal, with no leading zeros or blanks.
  constexpr Text &append_decimal(unsigned value) noexcept {
    char reversed[10] = {};
    std::size_t count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + value % 10u);
      value /= 10u;
    } while (value != 0u);
    while (count != 0) {
      data_[size_++] = reversed[--count];
    }
    return *this;
  }

  constexpr std::string_view view() const noexcept { return {data_, size_}; }

private:
  char data_[Capacity] = {};
  std::size_t size_ = 0;
};

} // namespace snes_color::dialogue

#endif // SNES_COLOR_DIALOGUE_TEXT_HPP
