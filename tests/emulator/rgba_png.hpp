// Pictures the tests draw, and the PNG files that give them to snes-tiles.
#ifndef SNES_COLOR_TESTS_EMULATOR_RGBA_PNG_HPP
#define SNES_COLOR_TESTS_EMULATOR_RGBA_PNG_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture.hpp"

namespace snes_color::testing {

using image::Rgba;

struct RgbaPicture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<Rgba> pixels; // row-major
};

// cppcheck-suppress constParameter ; the pixel is handed out to be written
inline Rgba &pixel_at(RgbaPicture &picture, unsigned x, unsigned y) {
  return picture.pixels[std::size_t{y} * picture.width + x];
}
inline const Rgba &pixel_at(const RgbaPicture &picture, unsigned x, unsigned y) {
  return picture.pixels[std::size_t{y} * picture.width + x];
}

// The picture as a PNG file: 8-bit RGBA (colour type 6), not interlaced, every row unfiltered.
std::string rgba_png(const RgbaPicture &picture);

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_EMULATOR_RGBA_PNG_HPP
