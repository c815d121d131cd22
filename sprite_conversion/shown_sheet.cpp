/*
 * Paints a converted sheet back into colour words from its entries, tile data and palette. Each
 * frame's box in the sheet is worked out first, then its entries are drawn in turn, each tile
 * decoded and its pixels flipped, clipped and written. The cells are both the output and the
 * record of what is in front: a coloured cell is left alone, so the clearing must come first and
 * the entries must keep their table order.
 */
#include "shown_sheet.hpp"

#include <algorithm>
#include <cstddef>

#include "colour_cells.hpp"
#include "tile_format.hpp"

namespace snes_color::sprites {

namespace {

constexpr unsigned table_row_tiles = 16;
constexpr unsigned colours_a_palette = 16;
constexpr std::size_t tile_bytes = 32;

// Where a frame lies in the sheet, and its cells.
struct FrameArea {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t sheet_width = 0;
};

// Draws one 8x8 tile of an object whose box's top-left is at `x`,`y` in the frame: the tile
// that shows at column `column` and row `row` of the object once it is flipped, its pixels
// flipped with it.
struct ObjectTile {
  int x = 0;
  int y = 0;
  unsigned side = 8;
  unsigned column = 0;
  unsigned row = 0;
  bool horizontal = false;
  bool vertical = false;
};

void draw_tile(const ObjectTile &tile, const console::TileIndices &indices,
               std::span<const SnesColor> sub_palette, const FrameArea &frame,
               std::span<std::uint16_t> cells) noexcept {
  const unsigned side = console::tile_side;
  for (unsigned py = 0; py < side; ++py) {
    for (unsigned px = 0; px < side; ++px) {
      const unsigned index = indices[std::size_t{py} * side + px];
      // Index 0 is see-through whatever word the palette has there. The second test is needed
      // because the last sub-palette may be cut short.
      if (index == 0 || index >= sub_palette.size()) {
        continue;
      }
      // The object's pixel that this one of the tile shows, counted on the object flipped.
      const unsigned object_x = tile.column * side + px;
      const unsigned object_y = tile.row * side + py;
      // A flip mirrors the whole object, not the tile alone: with side 16 and a horizontal flip,
      // column 0 and px 0 land 16 - 1 - 0 = 15 from the box's left.
      const int x =
          tile.x + static_cast<int>(tile.horizontal ? tile.side - 1 - object_x : object_x);
      const int y = tile.y + static_cast<int>(tile.vertical ? tile.side - 1 - object_y : object_y);
      // The box may reach outside the frame, and an unclipped pixel would land in a neighbouring
      // frame or outside the cells.
      if (x < 0 || y < 0 || x >= static_cast<int>(frame.width) ||
          y >= static_cast<int>(frame.height)) {
        continue;
      }
      const std::size_t row = static_cast<std::size_t>(frame.top) + static_cast<std::size_t>(y);
      const std::size_t column = static_cast<std::size_t>(frame.left) + static_cast<std::size_t>(x);
      std::uint16_t &cell = cells[row * frame.sheet_width + column];
      // An earlier entry was drawn first and stays in front.
      if (cell == tiles::transparent_cell) {
        cell = sub_palette[index];
      }
    }
  }
}

void draw_entry(const Sheet &sheet, const SheetSettings &settings,
                std::span<const SnesColor> palette, const MetaspriteEntry &entry,
                const FrameArea &frame, std::span<std::uint16_t> cells) noexcept {
  const unsigned side = side_of(settings.sizes, entry.size != 0);
  const unsigned first = entry.tile | (entry.attributes & 1u) << 8u;
  const unsigned number = (entry.attributes >> 1u) & 7u;
  // Tested before the subtraction below, which is unsigned and would wrap for a number under the
  // base.
  if (number < settings.palette_base) {
    return;
  }
  const std::size_t palette_start = std::size_t{number - settings.palette_base} * colours_a_palette;
  if (palette_start >= palette.size()) {
    return;
  }
  const std::span<const SnesColor> sub_palette = palette.subspan(
      palette_start, std::min<std::size_t>(colours_a_palette, palette.size() - palette_start));
  ObjectTile tile;
  tile.x = entry.x + settings.origin_x;
  tile.y = entry.y + settings.origin_y;
  tile.side = side;
  tile.horizontal = (entry.attributes & 0x40u) != 0;
  tile.vertical = (entry.attributes & 0x80u) != 0;
  const std::size_t data_tiles = sheet.tile_data.size() / tile_bytes;
  for (tile.row = 0; tile.row < side / console::tile_side; ++tile.row) {
    for (tile.column = 0; tile.column < side / console::tile_side; ++tile.column) {
      // An object's rows lie 16 numbers apart: the lower right tile of a 16x16 object whose first
      // tile is 4 is 4 + 16 + 1 = 21.
      const unsigned number_shown = first + tile.row * table_row_tiles + tile.column;
      // The first test keeps the unsigned subtraction in the second from wrapping. With tile_base
      // 256 and 20 tiles of data, number 260 reads tile 4, at byte 128, and number 276 is skipped.
      if (number_shown < settings.tile_base || number_shown - settings.tile_base >= data_tiles) {
        continue;
      }
      const console::TileIndices indices = console::decode_tile(
          sheet.tile_data.data() + std::size_t{number_shown - settings.tile_base} * tile_bytes,
          console::TileFormat::bpp4);
      draw_tile(tile, indices, sub_palette, frame, cells);
    }
  }
}

} // namespace

std::uint32_t sheet_width(const Sheet &sheet) noexcept {
  return sheet.frame_columns * sheet.frame_width;
}

std::uint32_t sheet_height(const Sheet &sheet) noexcept {
  return sheet.frame_columns == 0
             ? 0
             : static_cast<std::uint32_t>(sheet.frames / sheet.frame_columns) * sheet.frame_height;
}

void show_sheet(const Sheet &sheet, const SheetSettings &settings,
                std::span<const SnesColor> palette, std::span<std::uint16_t> cells) noexcept {
  std::fill(cells.begin(), cells.end(), tiles::transparent_cell);
  const std::uint32_t width = sheet_width(sheet);
  // A span too small for the sheet has been cleared by now and stays wholly transparent.
  if (cells.size() < std::size_t{width} * sheet_height(sheet)) {
    return;
  }
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    const FrameArea area{
        static_cast<std::uint32_t>(frame % sheet.frame_columns) * sheet.frame_width,
        static_cast<std::uint32_t>(frame / sheet.frame_columns) * sheet.frame_height,
        sheet.frame_width, sheet.frame_height, width};
    for (const MetaspriteEntry &entry : frame_entries(sheet, frame)) {
      draw_entry(sheet, settings, palette, entry, area, cells);
    }
  }
}

} // namespace snes_color::sprites
