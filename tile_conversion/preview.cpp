#include "preview.hpp"

#include <snes_color.hpp>

#include "output.hpp"
#include "png_picture.hpp"
#include "tile_flip.hpp"

namespace snes_color::tiles {

namespace {

using console::tile_cells;
using console::tile_side;

image::Rgba shown_colour(const Encoded &encoded, unsigned colours, const Placed &placed,
                         unsigned index) noexcept {
  if (index == 0) {
    return image::Rgba{0, 0, 0, 0};
  }
  const std::size_t at = std::size_t{placed.palette} * colours + index;
  const SnesColor word = at < encoded.shown_palette.size() ? encoded.shown_palette[at] : 0;
  const RgbColor colour = snes_to_rgb_full_range(word);
  return image::Rgba{colour.red, colour.green, colour.blue, 255};
}

} // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width before height, as everywhere.
void show_encoding(const Encoded &encoded, console::TileFormat format, std::uint32_t width,
                   std::uint32_t height, image::Rgba *pixels) noexcept {
  const std::size_t bytes = console::bytes_per_tile(format);
  const unsigned colours = console::colours_per_palette(format);
  const std::uint32_t columns = width / tile_side;
  const std::size_t count = std::size_t{columns} * (height / tile_side);
  for (std::size_t tile = 0; tile < count && tile < encoded.placements.size(); ++tile) {
    const Placed placed = encoded.placements[tile];
    const console::TileIndices indices =
        console::decode_tile(encoded.tile_data.data() + std::size_t{placed.tile} * bytes, format);
    const std::size_t corner =
        (tile / columns) * tile_side * std::size_t{width} + (tile % columns) * tile_side;
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      pixels[corner + cell / tile_side * width + cell % tile_side] =
          shown_colour(encoded, colours, placed, indices[console::flipped_cell(cell, placed.flip)]);
    }
  }
}

bool write_preview(image::Picture &picture, const Encoded &encoded, console::TileFormat format,
                   HeapArray<char> &png, std::size_t &length) noexcept {
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  if (picture.pixels.size() < pixels && !picture.pixels.allocate(pixels)) {
    return false;
  }
  show_encoding(encoded, format, picture.width, picture.height, picture.pixels.data());
  if (!png.allocate(image::rgba_png_bound(picture.width, picture.height))) {
    return false;
  }
  io::Output output(png.data(), png.size());
  const image::RgbaPicture shown{picture.width, picture.height, picture.pixels.data()};
  if (!image::write_rgba_png(shown, output) || output.overflowed()) {
    return false;
  }
  length = output.view().size();
  return true;
}

} // namespace snes_color::tiles
