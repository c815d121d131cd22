// What the console shows of an encoding (--preview): every pixel of the picture as its tile's
// stored tile, sub-palette and flip show it, each opaque one the colour the console shows for
// its word ((c << 3) | (c >> 2) a 5-bit component), each transparent one 0,0,0,0; written as an
// RGBA PNG.
#ifndef SNES_COLOR_TILES_PREVIEW_HPP
#define SNES_COLOR_TILES_PREVIEW_HPP

#include <cstddef>
#include <cstdint>

#include "encode.hpp"
#include "heap_array.hpp"
#include "picture.hpp"
#include "tile_format.hpp"

namespace snes_color::tiles {

// The pixels the encoding of a `width` x `height` picture shows, row-major, into `pixels`
// (width x height of them). Cannot fail.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width before height, as everywhere.
void show_encoding(const Encoded &encoded, console::TileFormat format, std::uint32_t width,
                   std::uint32_t height, image::Rgba *pixels) noexcept;

// The picture as the encoding of it shows it, an RGBA PNG of its size, into `png` (allocated
// here), `length` bytes of it. The picture's own pixels, no longer needed, are overwritten
// with the shown ones where it has them. Returns false when memory cannot be had.
bool write_preview(image::Picture &picture, const Encoded &encoded, console::TileFormat format,
                   HeapArray<char> &png, std::size_t &length) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_PREVIEW_HPP
