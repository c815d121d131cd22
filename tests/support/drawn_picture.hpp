// Pictures that a test draws a pixel at a time, by a function of the place, and the RGBA PNG
// files that give them to a program (written by the image library's RGBA writer).
#ifndef SNES_COLOR_TESTS_SUPPORT_DRAWN_PICTURE_HPP
#define SNES_COLOR_TESTS_SUPPORT_DRAWN_PICTURE_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <picture.hpp>
#include <png_picture.hpp>

#include "support/stored_output.hpp"

namespace snes_color::testing {

struct DrawnPicture {
  std::uint32_t width;
  std::uint32_t height;
  std::function<image::Rgba(std::uint32_t x, std::uint32_t y)> colour;
};

// The picture's pixels, row-major.
inline std::vector<image::Rgba> pixels_of(const DrawnPicture &picture) {
  std::vector<image::Rgba> pixels(std::size_t{picture.width} * picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      pixels[std::size_t{y} * picture.width + x] = picture.colour(x, y);
    }
  }
  return pixels;
}

// A picture of `width` x `height` RGBA pixels, each `colour(x, y)`, as the image library holds
// one read from a file.
inline image::Picture
rgba_picture(std::uint32_t width, std::uint32_t height,
             const std::function<image::Rgba(std::uint32_t x, std::uint32_t y)> &colour) {
  image::Picture picture;
  picture.width = width;
  picture.height = height;
  const std::vector<image::Rgba> pixels = pixels_of({width, height, colour});
  EXPECT_TRUE(picture.pixels.allocate(pixels.size()));
  std::copy(pixels.begin(), pixels.end(), picture.pixels.data());
  return picture;
}

// The picture as an RGBA PNG file's bytes.
inline std::string png_of(const DrawnPicture &picture) {
  const std::vector<image::Rgba> pixels = pixels_of(picture);
  StoredOutput output(image::rgba_png_bound(picture.width, picture.height));
  EXPECT_TRUE(image::write_rgba_png({picture.width, picture.height, pixels.data()}, output));
  EXPECT_FALSE(output.overflowed());
  return std::string(output.view());
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_SUPPORT_DRAWN_PICTURE_HPP
