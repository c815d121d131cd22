// The picture a SNES core showed, as the console's own colours: a 5-bit word a pixel.
#ifndef SNES_COLOR_TESTS_EMULATOR_SHOWN_SCREEN_HPP
#define SNES_COLOR_TESTS_EMULATOR_SHOWN_SCREEN_HPP

#include "libretro_frontend.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace snes_color::testing {

// The console's screen in the modes shown here: 256 x 224 pixels, row-major, each a colour
// word (red in bits 0-4, green 5-9, blue 10-14).
struct Screen {
  static constexpr unsigned width = 256;
  static constexpr unsigned height = 224;
  std::vector<std::uint16_t> words = std::vector<std::uint16_t>(std::size_t{width} * height);
};

// cppcheck-suppress constParameter ; the word is handed out to be written
inline std::uint16_t &word_at(Screen &screen, unsigned x, unsigned y) {
  return screen.words[std::size_t{y} * Screen::width + x];
}
inline std::uint16_t word_at(const Screen &screen, unsigned x, unsigned y) {
  return screen.words[std::size_t{y} * Screen::width + x];
}

// Reads the last frame of a run as the console's screen. The frame must be what this core
// sends: XRGB8888 (whether or not it asked for it), rows with no padding, 224 lines, and 256
// pixels a line or 512 with every pixel twice. Each component keeps its top five bits.
::testing::AssertionResult screen_of(const CoreRun &run, Screen &screen);

// Whether two screens are the same word for word; else the count of differing pixels and the
// first few, at their x,y.
::testing::AssertionResult same_screen(const Screen &shown, const Screen &expected);

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_EMULATOR_SHOWN_SCREEN_HPP
