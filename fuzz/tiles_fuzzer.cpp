// Runs snes-tiles' encoding and decoding on pictures and tile data made from any input, and
// checks what must hold whatever they are:
//  - what encoding accepts, decoding renders as the same picture: with the tiles, map and
//    palette written, every pixel transparent in the picture has colour 0 of its sub-palette,
//    every other one the word its colour packs to (with keep_indices, its own index); and the
//    same picture encoded again gives the same bytes;
//  - a picture reduced to fit (reduce, with a palette given or not, a tile limit or not)
//    decodes with its transparency kept, no opaque pixel colour 0, its sub-palettes and tiles
//    within their limits, and the loss it tells measured on what decoding shows; one that
//    fits as it is is not reduced;
//  - the preview shows every pixel as decoding does, in the console's colours;
//  - what decoding accepts, written as the indexed PNG decode writes, read back and encoded with
//    keep_indices and no de-duplication, gives the same tile bytes, and a blank tile for each
//    empty cell of the sheet's last row;
//  - every refusal is one message of one line that says something.
// The first bytes choose the direction and the settings, the rest is the picture or the tile
// data (see the layouts below). Any breach aborts, which libFuzzer reports as a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "decode.hpp"
#include "encode.hpp"
#include "failure.hpp"
#include "heap_array.hpp"
#include "input.hpp"
#include "loss.hpp"
#include "oklab.hpp"
#include "output.hpp"
#include "picture.hpp"
#include "png_picture.hpp"
#include "preview.hpp"
#include "reduced_fit.hpp"
#include "tile_format.hpp"

namespace {

using snes_color::HeapArray;
using snes_color::RgbColor;
using snes_color::SnesColor;
using snes_color::console::TileFormat;
using snes_color::image::colour_at;
using snes_color::image::Picture;
using snes_color::image::Rgba;
using namespace snes_color::tiles;
namespace io = snes_color::io;
namespace palette = snes_color::palette;

// Tile data as decoding reads it: as many tiles as the largest picture holds.
std::uint8_t tile_buffer[max_decoded_tiles * 64];

[[noreturn]] void breach(const char *what) noexcept {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void check_refusal(const io::Failure &failure) noexcept {
  const std::string_view what = failure.what.view();
  if (what.empty() || what.find('\n') != std::string_view::npos ||
      what.find('\r') != std::string_view::npos) {
    breach("a refusal must be one line that says something");
  }
}

// The input's bytes one at a time, zero once they run out.
class Bytes {
public:
  Bytes(const std::uint8_t *data, std::size_t size) noexcept : data_(data), size_(size) {}

  std::uint8_t next() noexcept { return at_ < size_ ? data_[at_++] : std::uint8_t{0}; }
  std::span<const std::uint8_t> rest() const noexcept { return {data_ + at_, size_ - at_}; }

private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The three bytes that choose what is checked, and how (see LLVMFuzzerTestOneInput).
struct Choices {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  std::uint8_t third = 0;
};

// A picture's size, in tiles (or 16x16 cells).
struct TilesSize {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

TileFormat format_of(std::uint8_t bits) noexcept {
  constexpr TileFormat formats[] = {TileFormat::bpp2, TileFormat::bpp4, TileFormat::bpp8,
                                    TileFormat::mode7};
  return formats[bits & 3u];
}

bool one_sub_palette(TileFormat format) noexcept {
  return format == TileFormat::bpp8 || format == TileFormat::mode7;
}

// The settings, as the command line allows them together.
EncodeSettings settings_of(Choices choices) noexcept {
  const auto [first, second, third] = choices;
  EncodeSettings settings;
  settings.format = format_of(first);
  const bool mode7 = settings.format == TileFormat::mode7;
  settings.flips = (first & 4u) != 0 && !mode7;
  settings.dedup = (first & 8u) != 0;
  settings.packing = (first & 16u) != 0 ? palette::Packing::round : palette::Packing::truncate;
  settings.priority = (first & 32u) != 0 && !mode7;
  settings.keep_indices = (first & 128u) != 0;
  settings.has_colour_zero = (first & 64u) != 0 && !settings.keep_indices;
  if (one_sub_palette(settings.format)) {
    settings.max_palettes = 1;
  } else {
    settings.palette_base = (second >> 5u) & 7u;
    settings.max_palettes = 1u + (third & 7u) % (8u - settings.palette_base);
  }
  settings.tile_size = (third & 8u) != 0 && !mode7 ? 16u : 8u;
  // A tile base above 0 would number the entries that pad the map out to its screens below it,
  // which decoding refuses; mode 7 pads its map to the right, where decoding reads it too.
  settings.tile_base = 0;
  // The third byte's bit 4: reduce; bits 5-6: the dithering; bit 7: more settings in a byte
  // of their own (see take_more_settings()).
  settings.reduce = (third & 16u) != 0 && !settings.keep_indices;
  constexpr snes_color::reduction::Dithering ditherings[] = {
      snes_color::reduction::Dithering::none, snes_color::reduction::Dithering::ordered,
      snes_color::reduction::Dithering::diffusion, snes_color::reduction::Dithering::none};
  settings.dithering = ditherings[(third >> 5u) & 3u];
  return settings;
}

// The picture: `size` in tiles (or 16x16 cells), a table of `count` colours (red, green, blue,
// alpha), then a byte a pixel, row-major, the colour at that byte modulo the count (with
// keep_indices: an indexed picture, the byte modulo the count its index). Colour 0 is the backdrop,
// colour 1 the colour-zero colour.
bool make_picture(Bytes &bytes, TilesSize size, bool indexed, EncodeSettings &settings,
                  Picture &picture) noexcept {
  const unsigned count = 1u + bytes.next() % 64u;
  Rgba colours[64] = {};
  for (unsigned at = 0; at < count; ++at) {
    colours[at] = Rgba{bytes.next(), bytes.next(), bytes.next(), bytes.next()};
  }
  if (!settings.keep_indices && settings.given.empty()) {
    settings.backdrop = RgbColor{colours[0].red, colours[0].green, colours[0].blue};
  }
  const Rgba zero = colours[1u % count];
  settings.colour_zero = RgbColor{zero.red, zero.green, zero.blue};
  picture.width = size.columns * settings.tile_size;
  picture.height = size.rows * settings.tile_size;
  picture.indexed = indexed;
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  if (indexed) {
    picture.palette_size = static_cast<std::uint16_t>(count);
    std::memcpy(picture.palette, colours, count * sizeof colours[0]);
    if (!picture.indices.allocate(pixels)) {
      return false;
    }
    for (std::size_t at = 0; at < pixels; ++at) {
      picture.indices[at] = static_cast<std::uint8_t>(bytes.next() % count);
    }
    return true;
  }
  if (!picture.pixels.allocate(pixels)) {
    return false;
  }
  for (std::size_t at = 0; at < pixels; ++at) {
    picture.pixels[at] = colours[bytes.next() % count];
  }
  return true;
}

bool transparent(const EncodeSettings &settings, Rgba colour) noexcept {
  return colour.alpha < 128 ||
         (settings.has_colour_zero &&
          RgbColor{colour.red, colour.green, colour.blue} == settings.colour_zero);
}

SnesColor packed(const EncodeSettings &settings, Rgba colour) noexcept {
  const RgbColor rgb{colour.red, colour.green, colour.blue};
  return settings.packing == palette::Packing::round ? snes_color::rgb_to_snes_rounded(rgb)
                                                     : snes_color::rgb_to_snes(rgb);
}

bool same_encoding(const Encoded &a, const Encoded &b) noexcept {
  const auto same = [](const auto &one, const auto &other) noexcept {
    return one.size() == other.size() &&
           std::memcmp(one.data(), other.data(), one.size() * sizeof one[0]) == 0;
  };
  return same(a.tile_data, b.tile_data) && same(a.map, b.map) && same(a.palette, b.palette) &&
         a.stored_tiles == b.stored_tiles && a.palettes_used == b.palettes_used &&
         a.reduced == b.reduced && a.loss == b.loss;
}

// A reduced picture as the decoded one shows it: transparent pixels colour 0, the others not,
// and the loss told that of the words shown.
void check_reduced(const Picture &picture, const EncodeSettings &settings, const Encoded &encoded,
                   const DecodedPicture &shown) noexcept {
  const unsigned per_palette = snes_color::console::colours_per_palette(settings.format);
  const std::span<const SnesColor> words = encoded.shown_palette.span();
  snes_color::reduction::Loss loss;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const unsigned index = shown.indices[std::size_t{y} * shown.width + x];
      const Rgba colour = colour_at(picture, x, y);
      if (transparent(settings, colour) != (index % per_palette == 0)) {
        breach("reduced, a pixel's transparency changed");
      }
      if (index >= words.size()) {
        breach("reduced, a pixel is outside the sub-palettes");
      }
      if (!transparent(settings, colour)) {
        snes_color::reduction::add_pixel(loss, RgbColor{colour.red, colour.green, colour.blue},
                                         snes_color::reduction::shown_oklab(words[index]));
      }
    }
  }
  if (loss != encoded.loss) {
    breach("reduced, the loss told is not the loss of what is shown");
  }
  const std::size_t limit = tile_limit(settings);
  if ((limit != 0 && encoded.stored_tiles + settings.tile_base > limit) ||
      encoded.told_palettes > settings.max_palettes ||
      words.size() > settings.max_palettes * per_palette) {
    breach("reduced, more tiles or sub-palettes than allowed");
  }
}

// The preview: each pixel the console's colour of the word decoding shows, or 0,0,0,0 where
// that is colour 0.
void check_preview(const Picture &picture, const EncodeSettings &settings, const Encoded &encoded,
                   const DecodedPicture &shown) noexcept {
  HeapArray<Rgba> preview;
  if (!preview.allocate(std::size_t{picture.width} * picture.height)) {
    return;
  }
  show_encoding(encoded, settings.format, picture.width, picture.height, preview.data());
  const unsigned per_palette = snes_color::console::colours_per_palette(settings.format);
  const std::span<const SnesColor> words = encoded.shown_palette.span();
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const unsigned index = shown.indices[std::size_t{y} * shown.width + x];
      const RgbColor colour =
          snes_color::snes_to_rgb_full_range(index < words.size() ? words[index] : 0);
      const Rgba expected = index % per_palette == 0
                                ? Rgba{0, 0, 0, 0}
                                : Rgba{colour.red, colour.green, colour.blue, 255};
      if (preview[std::size_t{y} * picture.width + x] != expected) {
        breach("the preview shows a pixel otherwise than decoding");
      }
    }
  }
}

// Every pixel of the picture as the decoded one shows it: transparent ones colour 0 of their
// sub-palette, the others the word their colour packs to (with keep_indices, their own index).
void check_shown(const Picture &picture, const EncodeSettings &settings,
                 std::span<const SnesColor> words, const DecodedPicture &shown) noexcept {
  const unsigned per_palette = snes_color::console::colours_per_palette(settings.format);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const unsigned index = shown.indices[std::size_t{y} * shown.width + x];
      if (settings.keep_indices) {
        const unsigned own = picture.indices[std::size_t{y} * picture.width + x];
        if (own % per_palette == 0 ? index % per_palette != 0 : index != own) {
          breach("decoded, a pixel has another index than the picture's");
        }
        continue;
      }
      const Rgba colour = colour_at(picture, x, y);
      if (transparent(settings, colour)) {
        if (index % per_palette != 0) {
          breach("decoded, a transparent pixel is not colour 0");
        }
      } else if (index % per_palette == 0 || index >= words.size() ||
                 words[index] != packed(settings, colour)) {
        breach("decoded, a pixel has another colour than the picture's");
      }
    }
  }
}

// Encodes the picture with a map, decodes what was written and compares them pixel by pixel.
void check_encoding(const Picture &picture, const EncodeSettings &settings) noexcept {
  Encoded encoded;
  if (const io::ReadOutcome refused = encode_picture(picture, settings, encoded)) {
    check_refusal(*refused);
    return;
  }
  Encoded again;
  if (encode_picture(picture, settings, again) || !same_encoding(encoded, again)) {
    breach("the same picture encoded twice gives other bytes");
  }
  if (encoded.reduced) {
    EncodeSettings as_it_is = settings;
    as_it_is.reduce = false;
    Encoded kept;
    if (!encode_picture(picture, as_it_is, kept)) {
      breach("a picture that fits as it is was reduced");
    }
  }
  const TileFormat format = settings.format;
  const bool mode7 = format == TileFormat::mode7;
  PaletteColours colours;
  if (palette_of_words(encoded.shown_palette.span(), format, false, colours)) {
    breach("the palette written cannot be read for decoding");
  }
  const TileData tiles{format, encoded.tile_data.span(), encoded.stored_tiles};
  const std::uint32_t columns = picture.width / settings.tile_size;
  // The entries of the picture's rows alone, without those that pad the map to its screen
  // (one screen: the pictures are at most 256 pixels each way).
  const std::size_t entry_bytes = mode7 ? 1u : 2u;
  const std::size_t row_entries = mode7 ? 128u : 32u;
  std::span<const std::uint8_t> map = encoded.map.span();
  map = map.first(
      std::min(map.size(), row_entries * (picture.height / settings.tile_size) * entry_bytes));
  const DecodeSettings decoding{
      format, 16, columns, settings.palette_base, settings.tile_base, settings.tile_size};
  DecodedPicture shown;
  if (decode_map(tiles, map, colours, decoding, shown)) {
    breach("the tiles, map and palette written cannot be decoded");
  }
  if (shown.width < picture.width || shown.height < picture.height) {
    breach("the decoded picture is smaller than the picture encoded");
  }
  if (encoded.reduced) {
    check_reduced(picture, settings, encoded, shown);
  } else {
    check_shown(picture, settings, encoded.shown_palette.span(), shown);
  }
  check_preview(picture, settings, encoded, shown);
}

// Decodes tile data to a sheet, writes it as decode does, reads it back and encodes it with
// keep_indices and no de-duplication: the same tiles must come back.
void check_decoding(Bytes &bytes, TileFormat format, std::uint32_t columns,
                    unsigned palette_base) noexcept {
  // A palette of `count` words, or none (the grey ramp) when the count is 0.
  const unsigned count = bytes.next() % 48u;
  PaletteColours colours = grey_ramp(format);
  if (count > 0) {
    SnesColor words[48] = {};
    for (unsigned at = 0; at < count; ++at) {
      const unsigned low = bytes.next();
      const unsigned high = bytes.next();
      words[at] = static_cast<SnesColor>((low | high << 8u) & 0x7FFFu);
    }
    if (const io::ReadOutcome refused = palette_of_words(std::span<const SnesColor>(words, count),
                                                         format, (count & 1u) != 0, colours)) {
      check_refusal(*refused);
      return;
    }
  } else {
    palette_base = 0;
  }
  const std::span<const std::uint8_t> rest = bytes.rest();
  io::Input input(std::string_view(
      static_cast<const char *>(static_cast<const void *>(rest.data())), rest.size()));
  TileData tiles;
  if (const io::ReadOutcome refused =
          read_tile_data(input, TileReading{format, 0, 0}, tile_buffer, tiles)) {
    check_refusal(*refused);
    return;
  }
  const DecodeSettings settings{format, columns, 32, palette_base, 0, 8};
  DecodedPicture sheet;
  if (const DecodeOutcome refused = decode_sheet(tiles, colours, settings, sheet)) {
    check_refusal(refused->failure);
    return;
  }

  const snes_color::image::IndexedPicture indexed{sheet.width, sheet.height, sheet.indices.data(),
                                                  std::span(colours.colours, colours.size)};
  HeapArray<char> png;
  if (!png.allocate(snes_color::image::indexed_png_bound(sheet.width, sheet.height))) {
    return;
  }
  io::Output output(png.data(), png.size());
  if (!snes_color::image::write_indexed_png(indexed, output) || output.overflowed()) {
    breach("the decoded sheet cannot be written");
  }
  io::Input written(output.view());
  Picture picture;
  if (snes_color::image::read_png_picture(written, picture, snes_color::image::PictureLimits{})) {
    breach("the decoded sheet written cannot be read");
  }
  EncodeSettings encoding;
  encoding.format = format;
  encoding.max_palettes = one_sub_palette(format) ? 1u : 8u;
  encoding.keep_indices = true;
  encoding.dedup = false;
  encoding.flips = format != TileFormat::mode7;
  Encoded encoded;
  if (encode_picture(picture, encoding, encoded)) {
    breach("the decoded sheet is refused by encoding with keep_indices");
  }
  const std::size_t tile_bytes = snes_color::console::bytes_per_tile(format);
  const std::size_t cells = (tiles.count + columns - 1u) / columns * columns;
  if (encoded.stored_tiles != cells || encoded.tile_data.size() != cells * tile_bytes ||
      std::memcmp(encoded.tile_data.data(), tiles.bytes.data(), tiles.bytes.size()) != 0) {
    breach("decoded and encoded again, the tiles differ");
  }
  for (std::size_t at = tiles.bytes.size(); at < encoded.tile_data.size(); ++at) {
    if (encoded.tile_data[at] != 0) {
      breach("an empty cell of the sheet is not encoded as a blank tile");
    }
  }
}

// The byte that follows the three with bit 7 of the third set: a palette given (bit 0), a tile
// limit (bit 1) of 1 to 16 (bits 4-7, less one); then the palette given, 1 to 32 words.
void take_more_settings(Bytes &bytes, SnesColor (&given)[32], EncodeSettings &settings) noexcept {
  const std::uint8_t more = bytes.next();
  if ((more & 2u) != 0) {
    settings.max_tiles = 1u + (more >> 4u);
  }
  if ((more & 1u) == 0 || settings.keep_indices) {
    return;
  }
  const std::size_t count = 1u + bytes.next() % 32u;
  for (std::size_t at = 0; at < count; ++at) {
    const unsigned low = bytes.next();
    given[at] = static_cast<SnesColor>((low | unsigned{bytes.next()} << 8u) & 0x7FFFu);
  }
  settings.given = std::span<const SnesColor>(given, count);
}

} // namespace

// The first byte: the format (bits 0-1), flips (2), de-duplication (3), rounding (4), priority
// (5), a colour-zero colour (6), keep_indices (7). The second: the picture's width (bits 0-1)
// and height (2-3) in tiles less one, or the sheet's columns; the direction (bit 4: decoding
// first); the sub-palette base (5-7). The third: the most sub-palettes (bits 0-2), 16x16 cells
// (3).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Bytes bytes(data, size);
  Choices choices;
  choices.first = bytes.next();
  choices.second = bytes.next();
  choices.third = bytes.next();
  const std::uint8_t second = choices.second;
  EncodeSettings settings = settings_of(choices);
  if ((second & 16u) != 0) {
    check_decoding(bytes, settings.format, 1u + (second & 15u), settings.palette_base);
    return 0;
  }
  settings.with_map = true;
  SnesColor given[32] = {};
  if ((choices.third & 128u) != 0) {
    take_more_settings(bytes, given, settings);
  }
  Picture picture;
  const TilesSize tiles{1u + (second & 3u), 1u + ((second >> 2u) & 3u)};
  if (make_picture(bytes, tiles, settings.keep_indices, settings, picture)) {
    check_encoding(picture, settings);
  }
  return 0;
}
