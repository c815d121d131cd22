// Decoding: tile data (and a map) back to a picture of colour indices, whose palette is the
// whole palette read, so that an index is sub-palette x K + colour. The readers take their
// bytes from an Input; the rest is plain arithmetic on what they read. Nothing here prints.
#ifndef SNES_COLOR_TILES_DECODE_HPP
#define SNES_COLOR_TILES_DECODE_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <snes_color.hpp>

#include "failure.hpp"
#include "heap_array.hpp"
#include "input.hpp"
#include "picture_size.hpp"
#include "tile_format.hpp"

namespace snes_color::tiles {

// The most tiles decode reads: as many as the largest picture shows.
inline constexpr std::size_t max_decoded_tiles = std::size_t{max_tiles_a_side} * max_tiles_a_side;

// Where in TILES to read, and how much.
struct TileReading {
  console::TileFormat format = console::TileFormat::bpp4;
  std::uint64_t offset = 0;
  // 0: as many as there are.
  std::uint64_t count = 0;
};

// Whole tiles, bytes_per_tile(format) bytes each, in the order of the file.
struct TileData {
  console::TileFormat format = console::TileFormat::bpp4;
  std::span<const std::uint8_t> bytes;
  std::size_t count = 0;
};

// Reads tile data: passes over reading.offset bytes, then reads whole tiles, at most
// reading.count of them, into `buffer`, which must hold max_decoded_tiles tiles of the format.
// Fails, at the byte counted from the start of the file, on an offset past the end, no tile, a
// part tile at the end, or more than max_decoded_tiles tiles. When the input cannot be read it
// stops and succeeds with what it has: the caller asks input.failed().
io::ReadOutcome read_tile_data(io::Input &input, const TileReading &reading,
                               std::span<std::uint8_t> buffer, TileData &data) noexcept;

// The bytes a map may have for decoding: as many as the tallest picture needs for a map of
// `width` entries a row, each entry a tile of `tile_size` pixels a side, 8 or 16 (the mode 7 map
// is 128x128 bytes whatever the width).
std::size_t most_map_bytes(console::TileFormat format, std::uint32_t width,
                           unsigned tile_size) noexcept;

// Reads a whole map into `buffer` (at least most_map_bytes() bytes) and says how many bytes it
// holds. Fails on more bytes than that, and on a part entry at the end. As read_tile_data(), it
// stops when the input cannot be read.
io::ReadOutcome read_map(io::Input &input, console::TileFormat format, std::uint32_t width,
                         unsigned tile_size, std::span<std::uint8_t> buffer,
                         std::size_t &size) noexcept;

// A picture's palette: the sub-palettes of K colours each, at most 256 colours.
struct PaletteColours {
  RgbColor colours[256] = {};
  std::size_t size = 0;
  std::size_t sub_palettes = 0;
};

// The palette read, unpacked to RGB (0..248, or 0..255 with `full_range`), the last part
// sub-palette filled with black. Fails on no colour or more than 256.
io::ReadOutcome palette_of_words(std::span<const SnesColor> words, console::TileFormat format,
                                 bool full_range, PaletteColours &colours) noexcept;

// The palette without a palette file: one sub-palette, a ramp of K greys from black to white,
// level i being i x 255 / (K - 1). Cannot fail.
PaletteColours grey_ramp(console::TileFormat format) noexcept;

struct DecodeSettings {
  console::TileFormat format = console::TileFormat::bpp4;
  // Tiles a row of the picture, without a map.
  std::uint32_t columns = 16;
  // Entries a row of the map.
  std::uint32_t width = 32;
  // Subtracted from the map entries' sub-palettes and tiles; without a map, the sub-palette
  // that every tile is shown in.
  unsigned palette_base = 0;
  unsigned tile_base = 0;
  // 16: each map entry a 16x16 cell of tiles N, N + 1 (right of it), N + 16 (below) and N + 17,
  // flipped whole; a map at most 256 entries wide then makes a picture at most 4,096 pixels.
  unsigned tile_size = 8;
};

struct DecodedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // An index of the palette a pixel, row-major.
  HeapArray<std::uint8_t> indices;
};

// Which input a decoding failure is about.
enum class DecodeInput : std::uint8_t { tiles, map, palette };

struct DecodeFailure {
  DecodeInput input = DecodeInput::tiles;
  io::Failure failure;
};

using DecodeOutcome = std::optional<DecodeFailure>;

// The tiles settings.columns a row, each in sub-palette settings.palette_base, the cells
// after the last tile index 0. Fails on a picture taller than max_picture_side, a sub-palette
// that the palette does not have, or no memory for the picture.
DecodeOutcome decode_sheet(const TileData &tiles, const PaletteColours &palette,
                           const DecodeSettings &settings, DecodedPicture &picture) noexcept;

// The picture that the map shows, settings.width entries a row (128 in mode 7), as many rows
// as the map reaches: each entry's tile (or 16x16 cell) in its sub-palette (none in 8 bpp and
// mode 7) and flips; the pixels of entries past the end of a short map index 0, as the padding
// right of the width is not shown. Fails, at the entry's byte, on an entry naming a tile (or a
// cell reaching one) or a sub-palette that was not read, and on an empty map or no memory for
// the picture.
DecodeOutcome decode_map(const TileData &tiles, std::span<const std::uint8_t> map,
                         const PaletteColours &palette, const DecodeSettings &settings,
                         DecodedPicture &picture) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_DECODE_HPP
