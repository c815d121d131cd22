// PNG files as pictures: any PNG read into a Picture, and an indexed or an RGBA picture written
// as a PNG.
#ifndef SNES_COLOR_IMAGE_PNG_PICTURE_HPP
#define SNES_COLOR_IMAGE_PNG_PICTURE_HPP

#include <cstddef>
#include <cstdint>
#include <span>

#include <snes_color.hpp>

#include "failure.hpp"
#include "input.hpp"
#include "output.hpp"
#include "picture.hpp"

namespace snes_color::image {

// The pictures a reader accepts: each side a multiple of `multiple` and at most `max_side`.
struct PictureLimits {
  std::uint32_t max_side = 4096;
  std::uint32_t multiple = 8;
};

// Reads a whole PNG of any colour type, bit depth and interlacing into `picture`: colour type
// 3 as its indices and PLTE, any other as a colour a pixel. 16-bit samples count by their high
// byte; greyscale gives equal components; alpha comes from the alpha channel or tRNS (a tRNS
// colour matched at the file's own bit depth gives alpha 0), else it is 255.
//
// The file is checked chunk by chunk as snes-palette checks a PNG, and its image data in full.
// A fault in the file's structure or its image data is reported at "byte N", the offset of the
// field or of the compressed byte that shows it; a size outside the limits, right after IHDR
// and before any memory is taken, for the file as a whole: "WxH: width and height must be
// multiples of 8", then "WxH: width and height must be at most 4,096"; an index past the PLTE
// at its pixel "X,Y". On failure the picture is left empty.
io::ReadOutcome read_png_picture(io::Input &input, Picture &picture,
                                 const PictureLimits &limits) noexcept;

// An indexed picture to write: `width` x `height` indices, row-major, each below
// palette.size(), which is 1 to 256.
struct IndexedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t *indices = nullptr;
  std::span<const RgbColor> palette;
};

// The most bytes write_indexed_png() can make of a picture of that size, for sizing the
// output; the largest size_t when it exceeds what a size_t holds.
std::size_t indexed_png_bound(std::uint32_t width, std::uint32_t height) noexcept;

// Writes the picture as a PNG of colour type 3 at the least bit depth (1, 2, 4 or 8) that
// holds palette.size() entries: IHDR, PLTE (exactly the palette), IDAT (zlib) and IEND, no
// other chunk. Returns false when memory for zlib cannot be had. A picture that no PNG holds
// (a side of 0, a palette of none or of more than 256 colours, an index past the palette), or
// an output too small, leaves the output overflowed.
bool write_indexed_png(const IndexedPicture &picture, io::Output &output) noexcept;

// A picture of colours to write: `width` x `height` pixels, row-major.
struct RgbaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const Rgba *pixels = nullptr;
};

// The most bytes write_rgba_png() can make of a picture of that size; the largest size_t when
// it exceeds what a size_t holds.
std::size_t rgba_png_bound(std::uint32_t width, std::uint32_t height) noexcept;

// Writes the picture as a PNG of colour type 6 (RGBA), 8 bits a sample: IHDR, IDAT (zlib, every
// row with filter None) and IEND, no other chunk. Returns false when memory for zlib cannot be
// had. A picture that no PNG holds (a side of 0), or an output too small, leaves the output
// overflowed.
bool write_rgba_png(const RgbaPicture &picture, io::Output &output) noexcept;

} // namespace snes_color::image

#endif // SNES_COLOR_IMAGE_PNG_PICTURE_HPP
