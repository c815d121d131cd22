// A sprite sheet made into the console's objects: the sheet cut into frames, each frame covered
// by the fewest objects (cover.hpp), the objects stored once however often and however flipped
// the frames show them, their colours packed into the fewest sub-palettes, their tiles laid in
// the object tile table, and a metasprite a frame. Nothing here reads a file or prints.
#ifndef SNES_COLOR_SPRITES_SPRITE_SHEET_HPP
#define SNES_COLOR_SPRITES_SPRITE_SHEET_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "colour_cells.hpp"
#include "colour_list.hpp"
#include "cover.hpp"
#include "failure.hpp"
#include "heap_array.hpp"
#include "object_sizes.hpp"
#include "packer.hpp"
#include "picture.hpp"

namespace snes_color::sprites {

inline constexpr std::uint32_t max_frame_side = 256;
inline constexpr std::uint32_t max_sheet_side = 4096;
inline constexpr std::size_t max_frames = 65536;
inline constexpr int min_origin = -256;
inline constexpr int max_origin = 511;
inline constexpr unsigned object_table_tiles = 512;
// The console shows at most this many objects at once, so a metasprite holds no more.
inline constexpr std::size_t max_frame_objects = 128;

struct SheetSettings {
  std::uint32_t frame_width = 0; // --frame; 0: the whole sheet is one frame
  std::uint32_t frame_height = 0;
  int origin_x = 0; // --origin, from a frame's top-left
  int origin_y = 0;
  ObjectSizes sizes{};          // --sizes
  std::size_t max_palettes = 8; // --palettes
  unsigned palette_base = 0;    // --palette-base
  unsigned tile_base = 0;       // --tile-base
  unsigned priority = 2;        // --priority
  bool flips = true;            // not --no-flip
  tiles::CellRules cells{};     // --colour-zero, --round
  // --use-palette: 16 words a sub-palette (at most the sub-palettes --palettes allows), and
  // the file's name as the messages give it. Empty: the sub-palettes are packed.
  std::span<const SnesColor> given_palette;
  std::string_view given_palette_name;
  std::uint64_t cover_work = default_cover_work;
  std::uint64_t pack_work = tiles::default_pack_work;
};

// A metasprite's object, 5 bytes as the tables write them: x and y offsets from the origin,
// the tile number's low 8 bits, the attribute byte, the size (0 small, 1 large).
struct MetaspriteEntry {
  std::int8_t x = 0;
  std::int8_t y = 0;
  std::uint8_t tile = 0;
  std::uint8_t attributes = 0;
  std::uint8_t size = 0;
};

// What a frame came to, for the warnings and the bench.
struct FrameReport {
  std::uint32_t first_entry = 0;
  std::uint16_t objects = 0;
  std::uint16_t tiles = 0;
  std::uint16_t grid_cut_objects = 0; // 0 when no grid cut could be made
  bool proven = true;
  // The first line (from the frame's top, it may lie above it) that crosses more objects or
  // slivers than the console shows, and what it crosses.
  bool line_over = false;
  std::int16_t line = 0;
  std::uint16_t line_objects = 0;
  std::uint16_t line_slivers = 0;
};

struct Sheet : tiles::ColourWarnings {
  // 32 bytes a tile, tile 0 the table's tile tile_base, up to the last tile used.
  HeapArray<std::uint8_t> tile_data;
  // 16 words a sub-palette used, colour 0 of each 0; empty with a given palette.
  HeapArray<SnesColor> palette;
  std::size_t palettes_used = 0;
  bool palettes_proven = true;
  std::size_t stored_objects = 0;
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  std::uint32_t frame_columns = 0; // frames a row of the sheet
  std::size_t frames = 0;
  HeapArray<FrameReport> reports; // a frame each
  HeapArray<MetaspriteEntry> entries;
  std::size_t entry_count = 0;
};

// A frame's entries in the sheet's table, in record order. Cannot fail for a frame below
// sheet.frames.
inline std::span<const MetaspriteEntry> frame_entries(const Sheet &sheet,
                                                      std::size_t frame) noexcept {
  return sheet.entries.span().subspan(sheet.reports[frame].first_entry,
                                      sheet.reports[frame].objects);
}

// Converts a sheet. The same sheet and settings always give the same bytes. On failure `sheet`
// is left empty, and the failure is at a pixel of the sheet or for the sheet as a whole, in the
// words the program shows after the sheet's name.
io::ReadOutcome convert_sheet(const image::Picture &picture, const SheetSettings &settings,
                              Sheet &sheet) noexcept;

// The warnings of a frame (at most two: not proven the fewest objects, a line over the
// console's limits), each at the frame's top-left, worded as after "SHEET: x,y: warning: ".
// Returns how many were written to `warnings`.
std::size_t frame_warnings(const Sheet &sheet, std::size_t frame, io::Failure *warnings) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_SPRITE_SHEET_HPP
