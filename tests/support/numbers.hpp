// Numbers that look random and are the same on every run and every library, for the pictures
// and data that tests draw.
#ifndef SNES_COLOR_TESTS_SUPPORT_NUMBERS_HPP
#define SNES_COLOR_TESTS_SUPPORT_NUMBERS_HPP

#include <cstdint>

namespace snes_color::testing {

// A linear congruential generator, its high bits.
class Numbers {
public:
  explicit Numbers(std::uint32_t start) : state_(start) {}
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8u;
  }

private:
  std::uint32_t state_;
};

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_SUPPORT_NUMBERS_HPP
