/*
 * Rebuilds the pixels of a picture from its encoding and writes them as a PNG. For each placement,
 * show_encoding() decodes the stored tiles into a small block, reads the block through the
 * placement's flip, and turns each index into a colour with shown_colour(). write_preview() gives
 * it the picture's own pixel buffer to fill, then encodes that buffer. Nothing here reads the
 * original pixels, so the result depends on the encoding alone.
 */
#include "preview.hpp"

#include <snes_color.hpp>

#include "block_layout.hpp"
#include "output.hpp"
#include "png_picture.hpp"
#include "tile_flip.hpp"

namespace snes_color::tiles {

namespace {

using console::tile_side;

// Index 0 is transparent in whichever sub-palette; the others count from the start of the tile's
// sub-palette: with 16 colours, index 5 of sub-palette 2 is word 37. A place past the shown
// palette gives word 0, an opaque colour, not a transparent one.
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

// The tiles of the block whose top-left one is tile `first` of the tile data, `across` tiles a
// side (one, or a cell's four), row by row; a tile past the data is blank.
void decode_block(const Encoded &encoded, console::TileFormat format, std::size_t first,
                  std::uint32_t across, console::TileIndices *block) noexcept {
  const std::size_t bytes = console::bytes_per_tile(format);
  const std::size_t tiles = encoded.tile_data.size() / bytes;
  // A block's second row lies a whole table row further on: with `across` 2, entry 3 is tile first
  // + table_row_tiles + 1.
  for (std::uint32_t at = 0; at < across * across; ++at) {
    const std::size_t tile =
        first + static_cast<std::size_t>(at / across) * table_row_tiles + at % across;
    if (tile < tiles) {
      block[at] = console::decode_tile(encoded.tile_data.data() + tile * bytes, format);
    }
  }
}

} // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width before height, as everywhere.
void show_encoding(const Encoded &encoded, console::TileFormat format, std::uint32_t width,
                   std::uint32_t height, image::Rgba *pixels) noexcept {
  const unsigned colours = console::colours_per_palette(format);
  const std::uint32_t side = encoded.placed_side;
  const std::uint32_t columns = width / side;
  const std::size_t count = std::size_t{columns} * (height / side);
  // Stops at the shorter of the picture's places and the placements; the pixels of a place without
  // a placement are left as they were.
  for (std::size_t place = 0; place < count && place < encoded.placements.size(); ++place) {
    const Placed placed = encoded.placements[place];
    const std::size_t row = place / columns;
    const std::size_t column = place % columns;
    // For a width of 256 and a side of 8, place 33 is row 1, column 1, and its corner is (256 + 1)
    // * 8 = 2056, the pixel at 8,8.
    const std::size_t corner = (row * width + column) * side;
    const std::uint32_t across = side / tile_side;
    // Zeroed anew for each place, since decode_block() skips tiles past the data and leaves their
    // entries as they are.
    console::TileIndices block[4] = {};
    decode_block(encoded, format, placed.tile, across, block);
    // A cell flips whole: its tiles change places as well as their pixels, as the console
    // shows them.
    for (std::uint32_t y = 0; y < side; ++y) {
      // Mirrored over the whole side, not within a tile: in a 16-pixel cell, 3 reads from 12,
      // which is pixel 4 of the second tile.
      const std::uint32_t from_y = (placed.flip & console::flip_vertical) != 0 ? side - 1u - y : y;
      for (std::uint32_t x = 0; x < side; ++x) {
        const std::uint32_t from_x =
            (placed.flip & console::flip_horizontal) != 0 ? side - 1u - x : x;
        const unsigned index = block[from_y / tile_side * across + from_x / tile_side]
                                    [from_y % tile_side * tile_side + from_x % tile_side];
        pixels[corner + std::size_t{y} * width + x] = shown_colour(encoded, colours, placed, index);
      }
    }
  }
}

bool write_preview(image::Picture &picture, const Encoded &encoded, console::TileFormat format,
                   HeapArray<char> &png, std::size_t &length) noexcept {
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  // Allocates when the buffer is too small for the picture; otherwise the old pixels are simply
  // written over.
  if (picture.pixels.size() < pixels && !picture.pixels.allocate(pixels)) {
    return false;
  }
  show_encoding(encoded, format, picture.width, picture.height, picture.pixels.data());
  if (!png.allocate(image::rgba_png_bound(picture.width, picture.height))) {
    return false;
  }
  io::Output output(png.data(), png.size());
  const image::RgbaPicture shown{picture.width, picture.height, picture.pixels.data()};
  // An output that outgrew its bound also counts as failure, so `length` is set for a whole PNG
  // and not for a cut one.
  if (!image::write_rgba_png(shown, output) || output.overflowed()) {
    return false;
  }
  length = output.view().size();
  return true;
}

} // namespace snes_color::tiles
