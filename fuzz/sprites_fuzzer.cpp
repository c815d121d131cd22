// Runs snes-sprites' conversion on sheets and settings made from any input, and checks what must
// hold whatever they are:
//  - what it accepts, a model of the console shows as the frames: the bin table read back, each
//    entry's tiles taken from the tile data at its tile number (less the tile base) and its
//    flips, its colours from its sub-palette (less the palette base), drawn at its offset from
//    the origin, give every opaque pixel of every frame its word and leave every other one
//    empty; each object's block lies within the table, and the tile data holds it; the sheet as
//    the library shows it (--preview's) is the same; and the same sheet converted again gives
//    the same bytes;
//  - every refusal, and every warning, is one line that says something.
// The first bytes choose the settings and the sheet's size, the rest is its colours and pixels
// (see the layout below). Any breach aborts, which libFuzzer reports as a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "colour_cells.hpp"
#include "failure.hpp"
#include "heap_array.hpp"
#include "metasprite_table.hpp"
#include "output.hpp"
#include "picture.hpp"
#include "shown_sheet.hpp"
#include "sprite_sheet.hpp"
#include "tile_format.hpp"

namespace {

using snes_color::HeapArray;
using snes_color::SnesColor;
using snes_color::image::Picture;
using snes_color::image::Rgba;
using namespace snes_color::sprites;
namespace io = snes_color::io;
namespace palette = snes_color::palette;
namespace tiles = snes_color::tiles;

constexpr ObjectSizes size_pairs[] = {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}};

[[noreturn]] void breach(const char *what) noexcept {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void check_line(const io::Failure &failure) noexcept {
  const std::string_view what = failure.what.view();
  if (what.empty() || what.find('\n') != std::string_view::npos ||
      what.find('\r') != std::string_view::npos) {
    breach("a refusal or a warning must be one line that says something");
  }
}

// A byte as the two's complement of a signed one: an offset of the table, or an origin.
int signed_byte(std::uint8_t byte) noexcept { return byte < 128u ? byte : byte - 256; }

// The input's bytes one at a time, zero once they run out.
class Bytes {
public:
  Bytes(const std::uint8_t *data, std::size_t size) noexcept : data_(data), size_(size) {}

  std::uint8_t next() noexcept { return at_ < size_ ? data_[at_++] : std::uint8_t{0}; }

private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A frame's size and how many frames the sheet holds each way.
struct Layout {
  std::uint32_t frame_width = 1;
  std::uint32_t frame_height = 1;
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
};

// The first bytes: the size pair (0: its index modulo 6), flips (bit 3 of the first byte off),
// rounding (4), a colour-zero colour (5), a palette given (6), the sheet as one frame (7); the
// frame's width and height less one (1, 2, modulo 48), the frames each way less one (3: bits
// 0-1 across, 2-3 down); the origin (4, 5, signed); the palette base (6: bits 0-2), the most
// sub-palettes less one (3-5) and the priority (6-7); the tile base (7, 8, modulo 512).
SheetSettings settings_of(Bytes &bytes, Layout &layout) noexcept {
  const std::uint8_t first = bytes.next();
  SheetSettings settings;
  settings.sizes = size_pairs[(first & 7u) % 6u];
  settings.flips = (first & 8u) == 0;
  settings.cells.shares = &palette::packing_shares[(first & 16u) != 0 ? 1 : 0];
  settings.cells.has_colour_zero = (first & 32u) != 0;
  layout.frame_width = 1u + bytes.next() % 48u;
  layout.frame_height = 1u + bytes.next() % 48u;
  const std::uint8_t frames = bytes.next();
  layout.columns = 1u + (frames & 3u);
  layout.rows = 1u + ((frames >> 2u) & 3u);
  if ((first & 128u) == 0) {
    settings.frame_width = layout.frame_width;
    settings.frame_height = layout.frame_height;
  }
  settings.origin_x = signed_byte(bytes.next());
  settings.origin_y = signed_byte(bytes.next());
  const std::uint8_t palettes = bytes.next();
  settings.palette_base = palettes & 7u;
  settings.max_palettes = 1u + ((palettes >> 3u) & 7u);
  settings.priority = palettes >> 6u;
  const unsigned low = bytes.next();
  const unsigned high = bytes.next();
  settings.tile_base = (low | high << 8u) % object_table_tiles;
  // A bound of work small enough for a run of the fuzzer, which the sheets of many colours
  // reach: the covers then found must hold as well as the proven ones.
  settings.cover_work = std::uint64_t{1} << 16u;
  settings.pack_work = std::uint64_t{1} << 14u;
  return settings;
}

// The sheet: a table of `count` colours (red, green, blue, alpha), then a byte a pixel,
// row-major, the colour at that byte modulo the count. Colour 0 is the colour-zero colour.
bool make_sheet(Bytes &bytes, const Layout &layout, SheetSettings &settings,
                Picture &picture) noexcept {
  const unsigned count = 1u + bytes.next() % 40u;
  Rgba colours[40] = {};
  for (unsigned at = 0; at < count; ++at) {
    colours[at] = Rgba{bytes.next(), bytes.next(), bytes.next(), bytes.next()};
  }
  settings.cells.colour_zero = tiles::rgb_of(colours[0]);
  picture.width = layout.frame_width * layout.columns;
  picture.height = layout.frame_height * layout.rows;
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  if (!picture.pixels.allocate(pixels)) {
    return false;
  }
  for (std::size_t at = 0; at < pixels; ++at) {
    picture.pixels[at] = colours[bytes.next() % count];
  }
  return true;
}

// A palette given: `count` words, low byte first.
std::size_t make_given(Bytes &bytes, SnesColor *words) noexcept {
  const std::size_t count = 1u + bytes.next() % 64u;
  for (std::size_t at = 0; at < count; ++at) {
    const unsigned low = bytes.next();
    const unsigned high = bytes.next();
    words[at] = static_cast<SnesColor>((low | high << 8u) & 0x7FFFu);
  }
  return count;
}

bool same_entries(const MetaspriteEntry &one, const MetaspriteEntry &other) noexcept {
  return one.x == other.x && one.y == other.y && one.tile == other.tile &&
         one.attributes == other.attributes && one.size == other.size;
}

// Element by element: an empty array has no data to compare.
template <class Element, class Same>
bool same_arrays(const HeapArray<Element> &one, const HeapArray<Element> &other, std::size_t count,
                 Same same) noexcept {
  return std::equal(one.data(), one.data() + count, other.data(), other.data() + count, same);
}

bool same_sheets(const Sheet &one, const Sheet &other) noexcept {
  const auto equal = [](const auto &a, const auto &b) noexcept { return a == b; };
  return one.tile_data.size() == other.tile_data.size() &&
         same_arrays(one.tile_data, other.tile_data, one.tile_data.size(), equal) &&
         one.palette.size() == other.palette.size() &&
         same_arrays(one.palette, other.palette, one.palette.size(), equal) &&
         one.entry_count == other.entry_count &&
         same_arrays(one.entries, other.entries, one.entry_count, same_entries);
}

// The console's model of a frame: where its cells start in the sheet's (`stride` a row), and
// its size.
struct ModelFrame {
  std::span<std::uint16_t> cells;
  std::uint32_t stride;
  std::uint32_t width;
  std::uint32_t height;
};

// An entry of the bin table as the console reads its 5 bytes.
struct ModelObject {
  int x = 0; // the box's top-left in the frame
  int y = 0;
  unsigned number = 0;
  unsigned side = 8;
  std::span<const SnesColor> sub_palette;
  bool horizontal = false;
  bool vertical = false;
};

// The object of the entry, once its block, its sub-palette and its priority are checked.
ModelObject object_of(const std::uint8_t *entry, const SheetSettings &settings,
                      std::span<const SnesColor> words) noexcept {
  const unsigned attributes = entry[3];
  ModelObject object;
  object.x = signed_byte(entry[0]) + settings.origin_x;
  object.y = signed_byte(entry[1]) + settings.origin_y;
  object.number = entry[2] | (attributes & 1u) << 8u;
  object.side = entry[4] != 0 ? settings.sizes.large : settings.sizes.small;
  object.horizontal = (attributes & 0x40u) != 0;
  object.vertical = (attributes & 0x80u) != 0;
  const unsigned blocks = object.side / 8u;
  // The block lies within one half of the table, and within its rows.
  if (object.number % 256u / 16u + blocks > 16u || object.number % 16u + blocks > 16u) {
    breach("an object's block crosses a row's end or a half's end");
  }
  const unsigned sub_palette = (attributes >> 1u) & 7u;
  const std::size_t start = std::size_t{sub_palette - settings.palette_base} * 16u;
  if (sub_palette < settings.palette_base || start + 16u > words.size()) {
    breach("an object names a sub-palette that the palette does not hold");
  }
  object.sub_palette = words.subspan(start, 16);
  if (((attributes >> 4u) & 3u) != settings.priority) {
    breach("an object has other priority bits than the settings give");
  }
  return object;
}

// The index that the object shows at its pixel px,py, from its tile of the table.
unsigned index_at(const ModelObject &object, unsigned px, unsigned py,
                  const SheetSettings &settings, std::span<const std::uint8_t> tile_data) noexcept {
  const unsigned sx = object.horizontal ? object.side - 1 - px : px;
  const unsigned sy = object.vertical ? object.side - 1 - py : py;
  const unsigned tile = object.number + sy / 8u * 16u + sx / 8u;
  const std::size_t data_tile = std::size_t{tile} - settings.tile_base;
  if (tile < settings.tile_base || (data_tile + 1u) * 32u > tile_data.size()) {
    breach("an object shows a tile past the tile data");
  }
  const snes_color::console::TileIndices indices = snes_color::console::decode_tile(
      tile_data.data() + data_tile * 32u, snes_color::console::TileFormat::bpp4);
  const std::size_t cell = static_cast<std::size_t>(sy % 8u) * 8u + sx % 8u;
  return indices[cell];
}

// Draws one entry of the bin table, its 5 bytes at `entry`, as the objects of a screen draw
// over what lies behind: a pixel already drawn, by an entry before it, stays.
void draw_entry(const std::uint8_t *entry, const SheetSettings &settings,
                std::span<const std::uint8_t> tile_data, std::span<const SnesColor> words,
                const ModelFrame &frame) noexcept {
  const ModelObject object = object_of(entry, settings, words);
  for (unsigned py = 0; py < object.side; ++py) {
    for (unsigned px = 0; px < object.side; ++px) {
      const unsigned index = index_at(object, px, py, settings, tile_data);
      const int fx = object.x + static_cast<int>(px);
      const int fy = object.y + static_cast<int>(py);
      if (fx < 0 || fy < 0 || fx >= static_cast<int>(frame.width) ||
          fy >= static_cast<int>(frame.height)) {
        if (index != 0) {
          breach("an object shows a pixel outside its frame");
        }
        continue;
      }
      std::uint16_t &cell =
          frame.cells[static_cast<std::size_t>(fy) * frame.stride + static_cast<std::size_t>(fx)];
      const std::uint16_t word = index == 0 ? tiles::transparent_cell : object.sub_palette[index];
      if (cell != tiles::transparent_cell && word != tiles::transparent_cell && cell != word) {
        breach("two objects that overlap show different colours");
      }
      if (cell == tiles::transparent_cell) {
        cell = word;
      }
    }
  }
}

// Draws every frame from the bin table, as a game shows it, into `cells`, the sheet's size.
void draw_table(std::string_view table, const Sheet &sheet, const SheetSettings &settings,
                std::span<const SnesColor> words, std::span<std::uint16_t> cells) noexcept {
  const std::uint32_t sheet_stride = sheet_width(sheet);
  std::size_t at = 0;
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    if (at >= table.size()) {
      breach("the table holds fewer frames than the sheet");
    }
    const auto count = static_cast<std::uint8_t>(table[at++]);
    if (count > max_frame_objects || at + std::size_t{count} * 5u > table.size()) {
      breach("a frame of the table holds more objects than the table has bytes");
    }
    const std::size_t top = frame / sheet.frame_columns * sheet.frame_height;
    const std::size_t left = frame % sheet.frame_columns * sheet.frame_width;
    const std::size_t corner = top * sheet_stride + left;
    const ModelFrame area{cells.subspan(corner), sheet_stride, sheet.frame_width,
                          sheet.frame_height};
    for (unsigned object = 0; object < count; ++object, at += 5u) {
      draw_entry(static_cast<const std::uint8_t *>(static_cast<const void *>(table.data() + at)),
                 settings, sheet.tile_data.span(), words, area);
    }
  }
  if (at != table.size()) {
    breach("the table holds more than the sheet's frames");
  }
}

void check_sheet(const Picture &picture, const SheetSettings &settings) noexcept {
  Sheet sheet;
  if (const io::ReadOutcome refused = convert_sheet(picture, settings, sheet)) {
    check_line(*refused);
    return;
  }
  Sheet again;
  if (convert_sheet(picture, settings, again) || !same_sheets(sheet, again)) {
    breach("the same sheet converted twice gives other bytes");
  }
  if (settings.tile_base + sheet.tile_data.size() / 32u > object_table_tiles ||
      sheet.tile_data.size() % 32u != 0) {
    breach("the tile data runs past the table's 512 tiles");
  }
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    io::Failure warnings[2];
    const std::size_t count = frame_warnings(sheet, frame, warnings);
    for (std::size_t at = 0; at < count; ++at) {
      check_line(warnings[at]);
    }
  }
  const std::span<const SnesColor> words =
      settings.given_palette.empty() ? sheet.palette.span() : settings.given_palette;
  HeapArray<char> table;
  if (!table.allocate(sheet.frames + sheet.entry_count * 5u)) {
    return;
  }
  io::Output output(table.data(), table.size());
  write_metasprite_table(sheet, TableFormat::bin, "", output);
  if (output.overflowed()) {
    breach("the bin table is longer than a byte a frame and five an object");
  }
  const std::size_t cells = std::size_t{picture.width} * picture.height;
  HeapArray<std::uint16_t> modelled;
  HeapArray<std::uint16_t> shown;
  if (!modelled.allocate(cells) || !shown.allocate(cells)) {
    return;
  }
  std::fill_n(modelled.data(), cells, tiles::transparent_cell);
  draw_table(output.view(), sheet, settings, words, modelled.span());
  show_sheet(sheet, settings, words, shown.span());
  for (std::size_t at = 0; at < cells; ++at) {
    const Rgba pixel = picture.pixels[at];
    const std::uint16_t expected = tiles::is_transparent(pixel, settings.cells)
                                       ? tiles::transparent_cell
                                       : tiles::word_of(pixel, settings.cells);
    if (modelled[at] != expected) {
      breach("the objects do not show the frame as it is");
    }
    if (shown[at] != expected) {
      breach("the sheet as shown is not the sheet");
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Bytes bytes(data, size);
  Layout layout;
  const std::uint8_t first = size > 0 ? data[0] : 0;
  SheetSettings settings = settings_of(bytes, layout);
  Picture picture;
  if (!make_sheet(bytes, layout, settings, picture)) {
    return 0;
  }
  SnesColor given[64] = {};
  if ((first & 64u) != 0) {
    const std::size_t count = make_given(bytes, given);
    // As the program takes a palette given: 16 words a sub-palette, at most those that the
    // most and the base leave room for.
    const std::size_t most =
        std::min<std::size_t>(settings.max_palettes, 8u - settings.palette_base);
    const std::size_t sub_palettes = std::clamp<std::size_t>((count + 15u) / 16u, 1u, most);
    settings.given_palette =
        std::span<const SnesColor>(given, std::min<std::size_t>(sub_palettes * 16u, 64u));
    settings.given_palette_name = "given";
  }
  check_sheet(picture, settings);
  return 0;
}
