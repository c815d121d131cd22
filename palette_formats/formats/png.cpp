// PNG images, of which only the palette matters here. Reading takes an indexed PNG's PLTE and
// checks the file's structure chunk by chunk, every CRC included, without ever decoding the
// image: the image data only passes through the CRC, a piece at a time, so that no chunk is
// ever held whole whatever its size. Writing makes a swatch of the palette that any image
// program shows and that reads back as the same palette.
#include "formats.hpp"
#include "png_chunks.hpp"
#include "png_swatch.hpp"

#include <cstddef>
#include <cstdint>

namespace snes_color::palette::png {

namespace {

using io::png_chunks::begin_chunk;
using io::png_chunks::Chunk;
using io::png_chunks::end_chunk;
using io::png_chunks::indexed;
using io::png_chunks::Layout;

// The chunks as the palette sees them: IHDR must say indexed, PLTE's entries are the colours,
// and everything else only passes through its CRC.
class PaletteReader {
public:
  explicit PaletteReader(ColourList &list) noexcept : list_(list) {}

  static io::ReadOutcome header(const Chunk &chunk, const io::png_chunks::Header &fields) noexcept {
    const unsigned colour = fields.colour_type;
    if (colour != indexed) {
      return io::failure_at_byte(io::png_chunks::data_start(chunk) + 9u,
                                 message("an indexed PNG (colour type 3) expected, found ",
                                         io::png_chunks::colour_type_name(colour), " (colour type ",
                                         colour,
                                         "); index it first (in GIMP: Image > Mode > Indexed)"));
    }
    return std::nullopt;
  }

  // Every entry, in order and duplicates kept: an image's pixels may use any of them. Alpha
  // from a tRNS chunk is not kept, as in every RGB format.
  io::ReadOutcome palette(const Chunk &chunk, std::span<const unsigned char> entries) noexcept {
    for (std::size_t index = 0; index != entries.size() / 3u; ++index) {
      const unsigned char *entry = entries.data() + index * 3;
      if (!list_.add_rgb(RgbColor{entry[0], entry[1], entry[2]})) {
        return too_many_colours(io::Place::byte, io::png_chunks::data_start(chunk) + index * 3);
      }
    }
    return std::nullopt;
  }

  static io::ReadOutcome image_data(io::Input &input, Chunk &chunk,
                                    const Layout & /*layout*/) noexcept {
    return io::png_chunks::skip_chunk(input, chunk);
  }

  static io::ReadOutcome image_data_end(const Chunk & /*next*/) noexcept { return std::nullopt; }

  static io::ReadOutcome ancillary(io::Input &input, Chunk &chunk,
                                   const Layout & /*layout*/) noexcept {
    return io::png_chunks::skip_chunk(input, chunk);
  }

private:
  ColourList &list_;
};

// Reads the PLTE of an indexed PNG, each entry a colour, after checking every chunk up to
// IEND: the signature, each chunk's length, type and CRC, and their order. Any other kind of
// PNG is refused, saying to index it first. A fault is reported at the offset of the field
// that shows it.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  PaletteReader reader(list);
  return io::png_chunks::walk_chunks(input, reader);
}

// Writes the swatch: an 8-bit indexed PNG whose PLTE is the palette in order, 16 colours a
// row, each a 16 by 16 square, and only the chunks IHDR, PLTE, IDAT and IEND, so that the
// bytes are the same on every platform and every run. A PLTE holds 1 to 256 colours; a
// palette of none or of more, which the caller never hands over, does not fit: the output
// counts as overflowed.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  const std::size_t count = words.size();
  if (count == 0 || count > io::png_chunks::max_palette_entries) {
    output.set_overflowed();
    return;
  }
  output.append(io::png_chunks::signature);
  const std::size_t header = begin_chunk(output, "IHDR");
  Text<io::png_chunks::header_length> fields;
  append_be32(fields,
              static_cast<std::uint32_t>(png_swatch::columns_of(count) * png_swatch::cell_size));
  append_be32(fields,
              static_cast<std::uint32_t>(png_swatch::bands_of(count) * png_swatch::cell_size));
  // Bit depth 8, indexed; compression, filter and interlace methods 0.
  for (const unsigned field : {8u, indexed, 0u, 0u, 0u}) {
    append_byte(fields, field);
  }
  output.append(fields.view());
  end_chunk(output, header);
  const std::size_t palette_chunk = begin_chunk(output, "PLTE");
  char palette[io::png_chunks::max_palette_entries * 3];
  for (std::size_t index = 0; index != count; ++index) {
    const RgbColor colour = unpack(words[index], settings);
    palette[index * 3] = static_cast<char>(colour.red);
    palette[index * 3 + 1] = static_cast<char>(colour.green);
    palette[index * 3 + 2] = static_cast<char>(colour.blue);
  }
  output.append({palette, count * 3});
  end_chunk(output, palette_chunk);
  const std::size_t image = begin_chunk(output, "IDAT");
  png_swatch::append_zlib_stream(output, count);
  end_chunk(output, image);
  end_chunk(output, begin_chunk(output, "IEND"));
}

// The 8-byte PNG signature.
bool recognise(std::string_view first_bytes) noexcept {
  return slice(first_bytes, 0, io::png_chunks::signature.size()) == io::png_chunks::signature;
}

} // namespace

} // namespace snes_color::palette::png

namespace snes_color::palette {

extern const Format png_format{.name = "png",
                               .extensions = {".png"},
                               .summary = "indexed PNG; written as a swatch (binary)",
                               .limit = io::png_chunks::max_palette_entries,
                               .side = Side::rgb,
                               .binary = true,
                               .read = png::read,
                               .write = png::write,
                               .recognise = png::recognise};

} // namespace snes_color::palette
