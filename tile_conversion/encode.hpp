// Encoding: a picture made into the console's tile data, map and palette, the tiles found once
// however often and however flipped the picture shows them, and their colours packed into the
// fewest sub-palettes, or given their sub-palettes; a picture that does not fit so made to fit
// by colour reduction, when asked. Nothing here reads a file or prints.
#ifndef SNES_COLOR_TILES_ENCODE_HPP
#define SNES_COLOR_TILES_ENCODE_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "colour_cells.hpp"
#include "colour_list.hpp"
#include "drawing.hpp"
#include "failure.hpp"
#include "heap_array.hpp"
#include "loss.hpp"
#include "packer.hpp"
#include "picture.hpp"
#include "tile_format.hpp"

namespace snes_color::tiles {

struct EncodeSettings {
  console::TileFormat format = console::TileFormat::bpp4;
  std::size_t max_palettes = 8; // --palettes
  unsigned palette_base = 0;    // --palette-base
  unsigned tile_base = 0;       // --tile-base
  bool priority = false;        // --priority
  bool flips = true;            // not --no-flip
  bool dedup = true;            // not --no-dedup
  bool keep_indices = false;    // --keep-indices
  bool with_map = false;        // a map is written: its limits apply
  unsigned tile_size = 8;       // --tile-size: 16 for map entries of 16x16 cells
  bool has_colour_zero = false; // --colour-zero
  RgbColor colour_zero{};
  RgbColor backdrop{}; // --backdrop
  palette::Packing packing = palette::Packing::truncate;
  // The sub-palette search's bound of work (see pack_sub_palettes()).
  std::uint64_t pack_work = default_pack_work;
  // --max-tiles: at most this many stored tiles, counted after tile_base, with a map or
  // without; 0: only a map's own limit.
  std::size_t max_tiles = 0;
  // --reduce: a picture that does not fit as it is (too many colours in a tile, sub-palettes
  // or tiles) is made to fit, with `dithering`; one that fits is encoded as without it.
  bool reduce = false;
  reduction::Dithering dithering = reduction::Dithering::none;
  // --use-palette: the words of FILE, as read, and its name for the message about a tile that
  // none of its sub-palettes holds (each tile is put in the first that holds its colours);
  // empty: the sub-palettes are made from the picture.
  std::span<const SnesColor> given;
  std::string_view given_name;
};

// Where a tile (or a 16x16 cell) of the picture ends up: the tile of the tile data (from 0,
// before tile_base) that is the stored tile's, or the top-left one of the stored cell's block,
// its sub-palette (from 0, before palette_base) and the flip (bit 0 horizontal, bit 1
// vertical) that makes the stored tile or the whole cell into it.
struct Placed {
  std::uint32_t tile = 0;
  std::uint8_t palette = 0;
  unsigned flip = 0;
};

// What an encoding made, and the warnings of the picture's colours (not with keep_indices,
// where the indices keep the colours apart, but for the palette's colours changed).
struct Encoded : ColourWarnings {
  // The stored tiles, in order, bytes_per_tile(format) bytes each; with 16x16 cells, the tiles
  // of the stored cells' blocks, from the first tile to the last that a block takes, blank
  // tiles (all 0) where no block lies.
  HeapArray<std::uint8_t> tile_data;
  // With a map: 32x32 screens of entries, low byte first, in the order the console reads
  // them; in mode 7 the 128x128 bytes. Empty without a map.
  HeapArray<std::uint8_t> map;
  // K words a sub-palette used; with keep_indices, the picture's own palette packed.
  HeapArray<SnesColor> palette;
  std::size_t stored_tiles = 0; // the tiles of tile_data
  // At least 1: a picture with no colour at all still has its tiles in sub-palette 0.
  std::size_t palettes_used = 0;
  // The packing is proven the fewest sub-palettes.
  bool proven = true;
  // With a palette given, `palette` is its words as read, and the sub-palettes that
  // `placements` name are these, K words a sub-palette: its first ones that the settings
  // allow, the last filled with black; otherwise the palette written.
  HeapArray<SnesColor> shown_palette;
  // A tile of the picture each (or a cell, with tile_size 16), row-major.
  HeapArray<Placed> placements;
  // The side of what a placement places, in pixels: 8, or 16 for cells.
  std::uint32_t placed_side = console::tile_side;
  // The picture did not fit and was reduced: the sub-palettes to tell of (those written, or
  // those of the palette given that the tiles show) and what the reduction lost.
  bool reduced = false;
  std::size_t told_palettes = 0;
  reduction::Loss loss;
};

// Encodes a picture whose width and height are multiples of 8, at most 4,096 each. Transparent
// pixels (alpha below 128, or the colour-zero colour) are colour 0 of every sub-palette; every
// other colour is an index from 1. Without keep_indices the tiles' colours are packed into the
// fewest sub-palettes; with it, an indexed picture's index i is colour i mod K of sub-palette
// i div K. With tile_size 16 (not in mode 7) the picture, its width and height multiples of 16,
// is cut into 16x16 cells, which are found, flipped and given sub-palettes whole, each stored
// one's four tiles laid as a 2x2 block in the tile data's rows of 16 tiles, a map entry naming
// its top-left tile. The same picture and settings always give the same bytes. On failure
// `encoded` is left empty, and the failure is at a pixel (the top-left one of the tile or cell
// at fault) or for the picture as a whole, in the words the program shows after its name.
io::ReadOutcome encode_picture(const image::Picture &picture, const EncodeSettings &settings,
                               Encoded &encoded) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_ENCODE_HPP
