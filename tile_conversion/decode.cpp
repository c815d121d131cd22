#include "decode.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "block_layout.hpp"
#include "map_entry.hpp"
#include "mode7_map.hpp"
#include "screens.hpp"
#include "text.hpp"
#include "tile_flip.hpp"

namespace snes_color::tiles {

namespace {

using console::TileFormat;
using io::Failure;
using io::failure_at_byte;
using io::failure_of_file;

// "4 bpp" or "mode 7", as messages name the tiles.
std::string_view format_name(TileFormat format) noexcept {
  switch (format) {
  case TileFormat::bpp2:
    return "2 bpp";
  case TileFormat::bpp4:
    return "4 bpp";
  case TileFormat::bpp8:
    return "8 bpp";
  case TileFormat::mode7:
    return "mode 7";
  }
  return "8 bpp";
}

// Whether the tiles have one sub-palette of 256 colours, so that map entries name none.
bool one_sub_palette(TileFormat format) noexcept {
  return format == TileFormat::bpp8 || format == TileFormat::mode7;
}

// "N things", or "1 thing".
void append_counted(Message &text, std::uint64_t count, std::string_view thing) noexcept {
  append_count(text, count);
  text.append(" ");
  text.append(thing);
  if (count != 1) {
    text.append("s");
  }
}

DecodeOutcome failure_of(DecodeInput input, const Failure &failure) noexcept {
  return DecodeFailure{input, failure};
}

DecodeOutcome no_memory_for(std::uint32_t width, std::uint32_t height) noexcept {
  Message what = message("not enough memory for a picture of ");
  append_count(what, width);
  what.append("x");
  append_count(what, height);
  return failure_of(DecodeInput::tiles, failure_of_file(what));
}

// A number that a map entry holds, checked against the first one and how many were read:
// "tile 900 of 512 tiles", "sub-palette 5 of 2 sub-palettes numbered from 3".
std::optional<Message> outside(unsigned number, unsigned base, std::size_t count,
                               std::string_view thing) noexcept {
  if (number >= base && number - base < count) {
    return std::nullopt;
  }
  Message what = message(thing, " ", number, " of ");
  append_counted(what, count, thing);
  if (base != 0) {
    what.append(" numbered from ");
    append_decimal(what, base);
  }
  return what;
}

// The tiles a side of what a map entry shows: 2 for a 16x16 cell, else 1 (mode 7 has no cells).
unsigned tiles_a_side(TileFormat format, unsigned tile_size) noexcept {
  return tile_size == 16 && format != TileFormat::mode7 ? 2u : 1u;
}

// A cell's tiles N to N + 17 must all have been read, the last checked as the first is:
// "the cell of tile 500 reaches tile 517 of 512 tiles".
std::optional<Message> cell_outside(unsigned tile, unsigned base, std::size_t count) noexcept {
  const std::optional<Message> last = outside(tile + table_row_tiles + 1u, base, count, "tile");
  if (!last) {
    return std::nullopt;
  }
  Message what = message("the cell of tile ", tile, " reaches ");
  what.append(last->view());
  return what;
}

// Whether a map entry is the padding that encoding puts where a picture does not fill its
// screens: an entry 0, where a tile or sub-palette base makes it name nothing this data holds.
// The map of a picture encoded with a base then decodes with the same base; such a cell is
// left at index 0, empty.
bool is_padding(const console::MapEntry &entry, TileFormat format,
                const DecodeSettings &settings) noexcept {
  const bool palette_counts = !one_sub_palette(format) && settings.palette_base != 0;
  return entry == console::MapEntry{} && (settings.tile_base != 0 || palette_counts);
}

// Where a tile goes in the picture and how: its place in tiles, its flip, and the first
// colour of its sub-palette, which its indices are raised by.
struct TileDrawing {
  console::MapPlace place;
  unsigned flip = 0;
  unsigned first_index = 0;
};

// A row word with the drawing's first index added to each of its indices, each sum kept to
// its byte as an index is: the low seven bits added, the top bit added apart without a carry.
constexpr std::uint64_t raised_row(std::uint64_t word, const TileDrawing &drawing) noexcept {
  constexpr std::uint64_t each_byte = 0x0101010101010101u;
  constexpr std::uint64_t top_bits = each_byte * 0x80u;
  const std::uint64_t raise = each_byte * (drawing.first_index & 0xFFu);
  return ((word & ~top_bits) + (raise & ~top_bits)) ^ ((word ^ raise) & top_bits);
}

// Draws the tile whose bytes are at `bytes` a row word at a time.
void draw_tile(const std::uint8_t *bytes, TileFormat format, const TileDrawing &drawing,
               DecodedPicture &picture) noexcept {
  const unsigned row_flip = (drawing.flip & console::flip_vertical) != 0 ? 7u : 0u;
  const bool mirror = (drawing.flip & console::flip_horizontal) != 0;
  std::uint8_t *top = picture.indices.data() + std::size_t{drawing.place.row} * 8u * picture.width +
                      std::size_t{drawing.place.column} * 8u;
  for (unsigned row = 0; row != console::tile_side; ++row) {
    std::uint64_t word =
        raised_row(console::decode_tile_row(bytes, format, row ^ row_flip), drawing);
    if (mirror) {
      word = console::mirrored_row_word(word);
    }
    console::put_row_word(word, std::span<std::uint8_t, console::tile_side>(
                                    top + std::size_t{row} * picture.width, console::tile_side));
  }
}

// Makes the picture `size.column` tiles wide and `size.row` tiles tall, all index 0.
bool make_picture(console::MapPlace size, DecodedPicture &picture) noexcept {
  picture.width = size.column * 8u;
  picture.height = size.row * 8u;
  return picture.indices.allocate(std::size_t{picture.width} * picture.height);
}

const std::uint8_t *tile_at(const TileData &tiles, std::size_t number) noexcept {
  return tiles.bytes.data() + number * console::bytes_per_tile(tiles.format);
}

// The place of the map's entry `index`, for a map `width` entries a row: in the console's
// order of screens, or row-major in mode 7.
console::MapPlace entry_place(TileFormat format, std::size_t index, std::uint32_t width) noexcept {
  if (format == TileFormat::mode7) {
    return {static_cast<std::uint32_t>(index % width), static_cast<std::uint32_t>(index / width)};
  }
  return console::screen_order_place(index, width);
}

// The rows of the picture that a map of `entries` entries reaches, `width` entries a row:
// down to its lowest entry that is not in the padding right of the width.
std::uint32_t rows_reached(std::size_t entries, TileFormat format, std::uint32_t width) noexcept {
  std::uint32_t rows = 0;
  for (std::size_t index = 0; index != entries; ++index) {
    const console::MapPlace place = entry_place(format, index, width);
    if (place.column < width && place.row >= rows) {
      rows = place.row + 1u;
    }
  }
  return rows;
}

// What is wrong with a map entry, if anything: it names a tile, or a cell that reaches a tile,
// or a sub-palette that was not read.
std::optional<Message> entry_fault(const console::MapEntry &entry, const TileData &tiles,
                                   const PaletteColours &palette,
                                   const DecodeSettings &settings) noexcept {
  if (auto what = outside(entry.tile, settings.tile_base, tiles.count, "tile")) {
    return what;
  }
  if (tiles_a_side(tiles.format, settings.tile_size) != 1) {
    if (auto what = cell_outside(entry.tile, settings.tile_base, tiles.count)) {
      return what;
    }
  }
  if (one_sub_palette(tiles.format)) {
    return std::nullopt;
  }
  return outside(entry.palette, settings.palette_base, palette.sub_palettes, "sub-palette");
}

// Where a map entry is drawn: its place in entries, the settings that say what it shows, and
// the first colour of its sub-palette.
struct EntryDrawing {
  console::MapPlace place;
  const DecodeSettings &settings;
  unsigned first_index = 0;
};

// Draws an entry's tile, or its cell of four tiles, each flipped, a flipped cell showing its
// tiles in the mirrored places.
void draw_entry(const TileData &tiles, const console::MapEntry &entry, const EntryDrawing &at,
                DecodedPicture &picture) noexcept {
  const unsigned side = tiles_a_side(tiles.format, at.settings.tile_size);
  const unsigned flip =
      (entry.flip_x ? console::flip_horizontal : 0u) | (entry.flip_y ? console::flip_vertical : 0u);
  const unsigned mirror_x = entry.flip_x ? side - 1u : 0u;
  const unsigned mirror_y = entry.flip_y ? side - 1u : 0u;
  for (unsigned y = 0; y != side; ++y) {
    for (unsigned x = 0; x != side; ++x) {
      const unsigned tile =
          entry.tile - at.settings.tile_base + (x ^ mirror_x) + (y ^ mirror_y) * table_row_tiles;
      draw_tile(tile_at(tiles, tile), tiles.format,
                {{at.place.column * side + x, at.place.row * side + y}, flip, at.first_index},
                picture);
    }
  }
}

} // namespace

io::ReadOutcome read_tile_data(io::Input &input, const TileReading &reading,
                               std::span<std::uint8_t> buffer, TileData &data) noexcept {
  const std::size_t tile_bytes = console::bytes_per_tile(reading.format);
  data = TileData{reading.format, {}, 0};
  const std::uint64_t skipped = input.skip(reading.offset);
  if (input.failed()) {
    return std::nullopt;
  }
  if (skipped != reading.offset) {
    Message what = message("--offset ");
    append_count(what, reading.offset);
    what.append(" is past the end: the file holds ");
    append_counted(what, skipped, "byte");
    return failure_of_file(what);
  }
  std::size_t most = buffer.size() / tile_bytes;
  most = most < max_decoded_tiles ? most : max_decoded_tiles;
  const bool counted = reading.count != 0 && reading.count <= most;
  const std::size_t wanted = counted ? static_cast<std::size_t>(reading.count) : most;
  const std::size_t got = input.read(buffer.data(), wanted * tile_bytes);
  if (input.failed()) {
    return std::nullopt;
  }
  const std::size_t count = got / tile_bytes;
  const std::size_t rest = got % tile_bytes;
  if (rest != 0) {
    Message what = message(rest, rest == 1 ? " byte" : " bytes", " of a part tile at the end; ",
                           reading.format == TileFormat::bpp8 ? "an " : "a ",
                           format_name(reading.format), " tile is ", tile_bytes);
    return failure_at_byte(reading.offset + std::uint64_t{count} * tile_bytes, what);
  }
  if (!counted && count == most && !input.peek(1).empty()) {
    Message what = message("more than ");
    append_count(what, most);
    what.append(" tiles; --count reads fewer");
    return failure_of_file(what);
  }
  if (count == 0) {
    if (reading.offset == 0) {
      return failure_of_file(message("no tile found"));
    }
    return failure_at_byte(reading.offset, message("no tile found from --offset on"));
  }
  data.bytes = buffer.first(got);
  data.count = count;
  return std::nullopt;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the map's width, then its tiles' size.
std::size_t most_map_bytes(TileFormat format, std::uint32_t width, unsigned tile_size) noexcept {
  if (format == TileFormat::mode7) {
    return console::mode7_map_bytes;
  }
  const std::uint32_t rows = max_tiles_a_side / tiles_a_side(format, tile_size);
  return std::size_t{console::screens_across(width)} * console::screens_down(rows) *
         console::screen_bytes;
}

io::ReadOutcome read_map(io::Input &input, TileFormat format, std::uint32_t width,
                         unsigned tile_size, std::span<std::uint8_t> buffer,
                         std::size_t &size) noexcept {
  const std::size_t most = most_map_bytes(format, width, tile_size);
  size = input.read(buffer.data(), most < buffer.size() ? most : buffer.size());
  if (input.failed()) {
    return std::nullopt;
  }
  if (size == most && !input.peek(1).empty()) {
    Message what = message("more than ");
    append_count(what, most);
    if (format == TileFormat::mode7) {
      what.append(" bytes; a mode 7 map is 128x128");
    } else {
      what.append(" bytes; a map ");
      append_count(what, width);
      what.append(" entries wide shows at most 4,096 pixels down");
    }
    return failure_of_file(what);
  }
  if (format != TileFormat::mode7 && size % console::bytes_per_map_entry != 0) {
    return failure_at_byte(size - 1, message("1 byte of a part entry at the end; an entry is 2"));
  }
  return std::nullopt;
}

io::ReadOutcome palette_of_words(std::span<const SnesColor> words, TileFormat format,
                                 bool full_range, PaletteColours &colours) noexcept {
  colours = PaletteColours{};
  if (words.empty()) {
    return failure_of_file(message("no colour found"));
  }
  if (words.size() > std::size(colours.colours)) {
    Message what;
    append_counted(what, words.size(), "colour");
    what.append("; a picture's palette holds at most 256");
    return failure_of_file(what);
  }
  const std::size_t per_palette = console::colours_per_palette(format);
  colours.sub_palettes = (words.size() + per_palette - 1) / per_palette;
  colours.size = colours.sub_palettes * per_palette;
  std::size_t at = 0;
  for (const SnesColor word : words) {
    colours.colours[at++] = full_range ? snes_to_rgb_full_range(word) : snes_to_rgb(word);
  }
  return std::nullopt;
}

PaletteColours grey_ramp(TileFormat format) noexcept {
  PaletteColours ramp;
  const unsigned levels = console::colours_per_palette(format);
  for (unsigned level = 0; level != levels; ++level) {
    const auto grey = static_cast<std::uint8_t>(level * 255u / (levels - 1u));
    ramp.colours[level] = RgbColor{grey, grey, grey};
  }
  ramp.size = levels;
  ramp.sub_palettes = 1;
  return ramp;
}

DecodeOutcome decode_sheet(const TileData &tiles, const PaletteColours &palette,
                           const DecodeSettings &settings, DecodedPicture &picture) noexcept {
  const unsigned per_palette = console::colours_per_palette(tiles.format);
  if (settings.palette_base >= palette.sub_palettes) {
    Message what;
    append_counted(what, palette.sub_palettes, "sub-palette");
    what.append(" of ");
    append_decimal(what, per_palette);
    what.append(" colours; no sub-palette ");
    append_decimal(what, settings.palette_base);
    what.append(" (--palette-base)");
    return failure_of(DecodeInput::palette, failure_of_file(what));
  }
  const std::uint32_t columns = settings.columns;
  const std::size_t rows = (tiles.count + columns - 1u) / columns;
  if (rows > max_tiles_a_side) {
    Message what;
    append_counted(what, tiles.count, "tile");
    what.append(" in rows of ");
    append_count(what, columns);
    what.append(" make a picture ");
    append_count(what, std::uint64_t{rows} * 8u);
    what.append(" pixels tall; at most 4,096 (--columns, --count)");
    return failure_of(DecodeInput::tiles, failure_of_file(what));
  }
  if (!make_picture({columns, static_cast<std::uint32_t>(rows)}, picture)) {
    return no_memory_for(columns * 8u, static_cast<std::uint32_t>(rows * 8u));
  }
  for (std::size_t number = 0; number != tiles.count; ++number) {
    const console::MapPlace place{static_cast<std::uint32_t>(number % columns),
                                  static_cast<std::uint32_t>(number / columns)};
    draw_tile(tile_at(tiles, number), tiles.format, {place, 0, settings.palette_base * per_palette},
              picture);
  }
  return std::nullopt;
}

DecodeOutcome decode_map(const TileData &tiles, std::span<const std::uint8_t> map,
                         const PaletteColours &palette, const DecodeSettings &settings,
                         DecodedPicture &picture) noexcept {
  const TileFormat format = tiles.format;
  const bool mode7 = format == TileFormat::mode7;
  const std::size_t entry_bytes = mode7 ? 1u : console::bytes_per_map_entry;
  const std::uint32_t width = mode7 ? console::mode7_map_side : settings.width;
  const std::size_t entries = map.size() / entry_bytes;
  if (entries == 0) {
    return failure_of(DecodeInput::map, failure_of_file(message("no map entry found")));
  }
  const std::uint32_t rows = rows_reached(entries, format, width);
  const unsigned side = tiles_a_side(format, settings.tile_size);
  if (!make_picture({width * side, rows * side}, picture)) {
    return no_memory_for(width * side * 8u, rows * side * 8u);
  }
  const unsigned per_palette = console::colours_per_palette(format);
  // In the order of the file, so that the first entry at fault is the one named.
  for (std::size_t index = 0; index != entries; ++index) {
    const console::MapPlace place = entry_place(format, index, width);
    if (place.column >= width) {
      continue;
    }
    const std::uint8_t *const bytes = map.data() + index * entry_bytes;
    const console::MapEntry entry = mode7
                                        ? console::MapEntry{bytes[0]}
                                        : console::unpack_map_entry(console::load_map_word(bytes));
    if (is_padding(entry, format, settings)) {
      continue;
    }
    if (auto what = entry_fault(entry, tiles, palette, settings)) {
      return failure_of(DecodeInput::map, failure_at_byte(index * entry_bytes, *what));
    }
    const unsigned sub_palette =
        one_sub_palette(format) ? 0u : entry.palette - settings.palette_base;
    draw_entry(tiles, entry, {place, settings, sub_palette * per_palette}, picture);
  }
  return std::nullopt;
}

} // namespace snes_color::tiles
