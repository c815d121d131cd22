// A picture in memory, as a PNG file holds it: an index a pixel into its palette, or a colour a
// pixel.
#ifndef SNES_COLOR_IMAGE_PICTURE_HPP
#define SNES_COLOR_IMAGE_PICTURE_HPP

#include <cstddef>
#include <cstdint>

#include "heap_array.hpp"

namespace snes_color::image {

// A pixel's colour, 8 bits a component, and its opacity: alpha 255 is opaque, 0 transparent.
struct Rgba {
  friend constexpr bool operator==(const Rgba &, const Rgba &) noexcept = default;

  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool indexed = false; // colour type 3
  // Indexed: an index a pixel, row-major, each below palette_size.
  HeapArray<std::uint8_t> indices;
  // Indexed: the PLTE's entries, alpha from tRNS (255 where it gives none).
  std::uint16_t palette_size = 0;
  Rgba palette[256] = {};
  // The other colour types: a colour a pixel, row-major.
  HeapArray<Rgba> pixels;
};

// The colour of the pixel at (x, y) of `picture`, either way; x below width, y below height.
inline Rgba colour_at(const Picture &picture, std::uint32_t x, std::uint32_t y) noexcept {
  const std::size_t place = std::size_t{y} * picture.width + x;
  return picture.indexed ? picture.palette[picture.indices[place]] : picture.pixels[place];
}

} // namespace snes_color::image

#endif // SNES_COLOR_IMAGE_PICTURE_HPP
