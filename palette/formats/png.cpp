// PNG images, of which only the palette matters here. Reading takes an indexed PNG's PLTE and
// checks the file's structure chunk by chunk, every CRC included, without ever decoding the
// image: the image data only passes through the CRC, a piece at a time, so that no chunk is
// ever held whole whatever its size. Writing makes a swatch of the palette that any image
// program shows and that reads back as the same palette.
#include "formats.hpp"
#include "swatch_image.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <zlib.h>

namespace snes_color::palette::png {

namespace {

constexpr std::string_view signature{"\x89PNG\r\n\x1A\n", 8};
constexpr std::uint32_t max_chunk_length = 0x7FFFFFFFu;
constexpr std::uint32_t max_dimension = 0x7FFFFFFFu;
constexpr std::size_t header_length = 13;
constexpr std::size_t max_entries = 256;
constexpr std::size_t piece_size = 4096;

constexpr unsigned indexed = 3;

struct ColourType {
  std::string_view name;
  std::string_view depths_text;
  unsigned value;
  // Bit N set when bit depth N is allowed with this colour type.
  std::uint32_t depths;
};

constexpr std::uint32_t depth_bit(unsigned depth) noexcept { return std::uint32_t{1} << depth; }

constexpr ColourType colour_types[] = {
    {"greyscale", "1, 2, 4, 8 or 16", 0,
     depth_bit(1) | depth_bit(2) | depth_bit(4) | depth_bit(8) | depth_bit(16)},
    {"RGB", "8 or 16", 2, depth_bit(8) | depth_bit(16)},
    {"indexed", "1, 2, 4 or 8", indexed, depth_bit(1) | depth_bit(2) | depth_bit(4) | depth_bit(8)},
    {"greyscale with alpha", "8 or 16", 4, depth_bit(8) | depth_bit(16)},
    {"RGBA", "8 or 16", 6, depth_bit(8) | depth_bit(16)},
};

// The colour type of that value, or null when PNG has none such.
const ColourType *colour_type_of(unsigned value) noexcept {
  const ColourType *const found = std::ranges::find(colour_types, value, &ColourType::value);
  return found == std::ranges::end(colour_types) ? nullptr : found;
}

std::uint32_t be32(const unsigned char *bytes) noexcept {
  return std::uint32_t{bytes[0]} << 24u | std::uint32_t{bytes[1]} << 16u |
         std::uint32_t{bytes[2]} << 8u | std::uint32_t{bytes[3]};
}

// The CRC carried on over `count` bytes, fewer than 4 GiB. zlib's crc32() restarts when
// handed no buffer, so an empty piece is kept away from it.
std::uint32_t update_crc(std::uint32_t crc, const unsigned char *bytes,
                         std::size_t count) noexcept {
  if (count == 0) {
    return crc;
  }
  return static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(count)));
}

std::uint32_t update_crc(std::uint32_t crc, std::string_view text) noexcept {
  return update_crc(crc, static_cast<const unsigned char *>(static_cast<const void *>(text.data())),
                    text.size());
}

// A chunk being read: where it starts, what its header says, and its CRC so far.
struct Chunk {
  std::uint64_t start = 0; // the offset of its length field
  std::uint32_t length = 0;
  char type[4] = {};
  std::uint32_t crc = 0; // of the type and the data read so far
  std::uint32_t data_read = 0;
};

std::string_view name_of(const Chunk &chunk) noexcept { return {chunk.type, 4}; }

std::uint64_t data_start(const Chunk &chunk) noexcept { return chunk.start + 8u; }

// Critical chunks have an upper-case first letter; a reader may skip only the others.
bool critical(const Chunk &chunk) noexcept {
  return (static_cast<unsigned char>(chunk.type[0]) & 0x20u) == 0;
}

// What the chunks read so far have said.
struct Layout {
  bool header = false;
  unsigned bit_depth = 0;
  bool palette = false;
  bool image_data = false;
  // Some other chunk came after an IDAT: a later IDAT would split the image data.
  bool after_image_data = false;
};

// A message about a chunk: `chunk "TYPE": ` and then the parts.
template <class... Parts> Message about(const Chunk &chunk, const Parts &...parts) noexcept {
  Message text = message("chunk ");
  append_quoted(text, name_of(chunk));
  text.append(": ");
  text.append(message(parts...).view());
  return text;
}

std::string_view bytes_word(std::size_t count) noexcept { return count == 1 ? " byte" : " bytes"; }

ReadOutcome read_signature(Input &input) noexcept {
  unsigned char found[signature.size()] = {};
  const std::size_t got = input.read(found, signature.size());
  if (input.failed()) {
    return read_error();
  }
  bool same = got == signature.size();
  for (std::size_t at = 0; at != got && same; ++at) {
    same = found[at] == static_cast<unsigned char>(signature[at]);
  }
  if (same) {
    return std::nullopt;
  }
  Message text = message("PNG signature expected (89 50 4E 47 0D 0A 1A 0A), found ");
  if (got == 0) {
    text.append("an empty file");
  }
  for (std::size_t at = 0; at != got; ++at) {
    if (at != 0) {
      text.append(" ");
    }
    append_hex(text, found[at], 2);
  }
  return failure_at_byte(0, text);
}

// Reads a chunk's length and type, and checks them as far as they can be checked alone.
ReadOutcome read_chunk_start(Input &input, Chunk &chunk) noexcept {
  chunk.start = input.offset();
  unsigned char head[8] = {};
  const std::size_t got = input.read(head, sizeof head);
  if (input.failed()) {
    return read_error();
  }
  if (got == 0) {
    return failure_at_byte(chunk.start,
                           message("chunk \"IEND\" expected, found the end of the file"));
  }
  if (got != sizeof head) {
    return failure_at_byte(chunk.start, message("chunk length and type expected (8 bytes), found ",
                                                got, bytes_word(got)));
  }
  chunk.length = be32(head);
  bool letters = true;
  for (std::size_t at = 0; at != 4; ++at) {
    const unsigned char c = head[4 + at];
    letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    chunk.type[at] = static_cast<char>(c);
  }
  if (!letters) {
    Message text = message("chunk type expected as 4 letters (A-Z, a-z), found ");
    append_quoted(text, name_of(chunk));
    return failure_at_byte(chunk.start + 4u, text);
  }
  if (chunk.length > max_chunk_length) {
    return failure_at_byte(chunk.start, about(chunk, "length at most ", max_chunk_length,
                                              " expected, found ", chunk.length));
  }
  chunk.crc = update_crc(0, head + 4, 4);
  return std::nullopt;
}

// Reads the next `count` bytes of the chunk's data into `into`, through its CRC.
ReadOutcome read_data(Input &input, Chunk &chunk, unsigned char *into, std::size_t count) noexcept {
  const std::size_t got = input.read(into, count);
  if (input.failed()) {
    return read_error();
  }
  chunk.crc = update_crc(chunk.crc, into, got);
  chunk.data_read += static_cast<std::uint32_t>(got);
  if (got != count) {
    return failure_at_byte(
        data_start(chunk),
        about(chunk, chunk.length, " bytes of data expected, found ", chunk.data_read));
  }
  return std::nullopt;
}

// Runs the rest of the chunk's data through its CRC, a piece at a time.
ReadOutcome pass_data(Input &input, Chunk &chunk) noexcept {
  unsigned char piece[piece_size] = {};
  while (chunk.data_read != chunk.length) {
    const std::uint32_t left = chunk.length - chunk.data_read;
    const std::size_t part = left < piece_size ? left : piece_size;
    if (ReadOutcome failure = read_data(input, chunk, piece, part)) {
      return failure;
    }
  }
  return std::nullopt;
}

// Reads the CRC that ends the chunk, all of whose data has been read, and compares.
ReadOutcome check_crc(Input &input, const Chunk &chunk) noexcept {
  const std::uint64_t at = input.offset();
  unsigned char stored[4] = {};
  const std::size_t got = input.read(stored, sizeof stored);
  if (input.failed()) {
    return read_error();
  }
  if (got != sizeof stored) {
    return failure_at_byte(at,
                           about(chunk, "CRC expected (4 bytes), found ", got, bytes_word(got)));
  }
  const std::uint32_t found = be32(stored);
  if (found != chunk.crc) {
    Message text = about(chunk, "CRC ");
    append_hex(text, chunk.crc, 8);
    text.append(" expected, found ");
    append_hex(text, found, 8);
    return failure_at_byte(at, text);
  }
  return std::nullopt;
}

ReadOutcome read_header(Input &input, Chunk &chunk, Layout &layout) noexcept {
  if (layout.header) {
    return failure_at_byte(chunk.start, message("one chunk \"IHDR\" expected, found a second"));
  }
  if (chunk.length != header_length) {
    return failure_at_byte(
        chunk.start, about(chunk, "length ", header_length, " expected, found ", chunk.length));
  }
  unsigned char data[header_length] = {};
  if (ReadOutcome failure = read_data(input, chunk, data, header_length)) {
    return failure;
  }
  if (ReadOutcome failure = check_crc(input, chunk)) {
    return failure;
  }
  const std::uint64_t at = data_start(chunk);
  const std::uint32_t width = be32(data);
  const std::uint32_t height = be32(data + 4);
  const unsigned depth = data[8];
  const unsigned colour = data[9];
  if (width == 0 || width > max_dimension) {
    return failure_at_byte(at,
                           about(chunk, "width 1 to ", max_dimension, " expected, found ", width));
  }
  if (height == 0 || height > max_dimension) {
    return failure_at_byte(
        at + 4u, about(chunk, "height 1 to ", max_dimension, " expected, found ", height));
  }
  const ColourType *type = colour_type_of(colour);
  if (type == nullptr) {
    return failure_at_byte(at + 9u,
                           about(chunk, "colour type 0, 2, 3, 4 or 6 expected, found ", colour));
  }
  if (depth > 16 || (type->depths & depth_bit(depth)) == 0) {
    return failure_at_byte(at + 8u, about(chunk, "bit depth ", type->depths_text,
                                          " expected for colour type ", colour, ", found ", depth));
  }
  if (data[10] != 0) {
    return failure_at_byte(at + 10u,
                           about(chunk, "compression method 0 expected, found ", data[10]));
  }
  if (data[11] != 0) {
    return failure_at_byte(at + 11u, about(chunk, "filter method 0 expected, found ", data[11]));
  }
  if (data[12] > 1) {
    return failure_at_byte(at + 12u,
                           about(chunk, "interlace method 0 or 1 expected, found ", data[12]));
  }
  if (colour != indexed) {
    return failure_at_byte(at + 9u, message("an indexed PNG (colour type 3) expected, found ",
                                            type->name, " (colour type ", colour,
                                            "); index it first (in GIMP: Image > Mode > Indexed)"));
  }
  layout.header = true;
  layout.bit_depth = depth;
  return std::nullopt;
}

// A PLTE after the image data is refused earlier, at the first IDAT, which needs one before it.
ReadOutcome read_palette(Input &input, Chunk &chunk, Layout &layout, ColourList &list) noexcept {
  if (layout.palette) {
    return failure_at_byte(chunk.start, message("one chunk \"PLTE\" expected, found a second"));
  }
  if (chunk.length == 0 || chunk.length % 3u != 0 || chunk.length > max_entries * 3) {
    return failure_at_byte(chunk.start, about(chunk, "length a multiple of 3 from 3 to ",
                                              max_entries * 3, " expected, found ", chunk.length));
  }
  const std::size_t entries = chunk.length / 3u;
  const std::size_t allowed = std::size_t{1} << layout.bit_depth;
  if (entries > allowed) {
    return failure_at_byte(chunk.start,
                           about(chunk, "at most ", allowed, " entries expected for bit depth ",
                                 layout.bit_depth, ", found ", entries));
  }
  unsigned char data[max_entries * 3] = {};
  if (ReadOutcome failure = read_data(input, chunk, data, chunk.length)) {
    return failure;
  }
  if (ReadOutcome failure = check_crc(input, chunk)) {
    return failure;
  }
  // Every entry, in order and duplicates kept: an image's pixels may use any of them. Alpha
  // from a tRNS chunk is not kept, as in every RGB format.
  for (std::size_t index = 0; index != entries; ++index) {
    const unsigned char *entry = data + index * 3;
    if (!list.add_rgb(RgbColor{entry[0], entry[1], entry[2]})) {
      return too_many_colours(Place::byte, data_start(chunk) + index * 3);
    }
  }
  layout.palette = true;
  return std::nullopt;
}

ReadOutcome read_image_data(Input &input, Chunk &chunk, Layout &layout) noexcept {
  if (!layout.palette) {
    return failure_at_byte(
        chunk.start,
        message(R"(chunk "PLTE" expected before the first "IDAT", found "IDAT" first)"));
  }
  if (layout.after_image_data) {
    return failure_at_byte(
        chunk.start,
        about(chunk, "consecutive \"IDAT\" chunks expected, found another chunk between them"));
  }
  if (ReadOutcome failure = pass_data(input, chunk)) {
    return failure;
  }
  if (ReadOutcome failure = check_crc(input, chunk)) {
    return failure;
  }
  layout.image_data = true;
  return std::nullopt;
}

// The last chunk: nothing may follow it.
ReadOutcome read_end(Input &input, const Chunk &chunk, const Layout &layout) noexcept {
  if (!layout.palette) {
    return failure_at_byte(chunk.start,
                           message(R"(chunk "PLTE" expected before "IEND", found none)"));
  }
  if (!layout.image_data) {
    return failure_at_byte(chunk.start,
                           message(R"(chunk "IDAT" expected before "IEND", found none)"));
  }
  if (chunk.length != 0) {
    return failure_at_byte(chunk.start, about(chunk, "length 0 expected, found ", chunk.length));
  }
  if (ReadOutcome failure = check_crc(input, chunk)) {
    return failure;
  }
  const std::uint64_t end = input.offset();
  const bool more = !input.peek(1).empty();
  if (input.failed()) {
    return read_error();
  }
  if (more) {
    return failure_at_byte(
        end, message("the end of the file expected after chunk \"IEND\", found more bytes"));
  }
  return std::nullopt;
}

ReadOutcome skip_ancillary(Input &input, Chunk &chunk, Layout &layout) noexcept {
  if (ReadOutcome failure = pass_data(input, chunk)) {
    return failure;
  }
  if (ReadOutcome failure = check_crc(input, chunk)) {
    return failure;
  }
  layout.after_image_data = layout.image_data;
  return std::nullopt;
}

// A chunk is begun with its length left 0, then its type; end_chunk() fills in the length and
// appends the CRC of the type and the data once the data is in the output. Returns where the
// chunk begins. The fields are gathered first and appended whole: each append costs as much
// as a few bytes.
std::size_t begin_chunk(Output &output, std::string_view type) noexcept {
  const std::size_t at = output.size();
  Text<8> start;
  append_be32(start, 0);
  start.append(type);
  output.append(start.view());
  return at;
}

void end_chunk(Output &output, std::size_t at) noexcept {
  if (output.overflowed()) {
    return;
  }
  const std::string_view type_and_data = slice(output.view(), at + 4u);
  Text<4> length;
  append_be32(length, static_cast<std::uint32_t>(type_and_data.size() - 4u));
  output.patch(at, length.view());
  Text<4> crc;
  append_be32(crc, update_crc(0, type_and_data));
  output.append(crc.view());
}

} // namespace

// Reads the PLTE of an indexed PNG, each entry a colour, after checking every chunk up to
// IEND: the signature, each chunk's length, type and CRC, and their order. Any other kind of
// PNG is refused, saying to index it first. A fault is reported at the offset of the field
// that shows it.
ReadOutcome read(Input &input, ColourList &list) noexcept {
  if (ReadOutcome failure = read_signature(input)) {
    return failure;
  }
  Layout layout;
  for (;;) {
    Chunk chunk;
    if (ReadOutcome failure = read_chunk_start(input, chunk)) {
      return failure;
    }
    const std::string_view name = name_of(chunk);
    ReadOutcome failure;
    if (!layout.header && name != "IHDR") {
      Message text = message("chunk \"IHDR\" expected first, found ");
      append_quoted(text, name);
      failure = failure_at_byte(chunk.start, text);
    } else if (name == "IHDR") {
      failure = read_header(input, chunk, layout);
    } else if (name == "PLTE") {
      failure = read_palette(input, chunk, layout, list);
    } else if (name == "IDAT") {
      failure = read_image_data(input, chunk, layout);
    } else if (name == "IEND") {
      return read_end(input, chunk, layout);
    } else if (critical(chunk)) {
      failure = failure_at_byte(
          chunk.start,
          about(chunk, "a known critical chunk expected (IHDR, PLTE, IDAT, IEND), found an "
                       "unknown one"));
    } else {
      failure = skip_ancillary(input, chunk, layout);
    }
    if (failure) {
      return failure;
    }
  }
}

// Writes the swatch: an 8-bit indexed PNG whose PLTE is the palette in order, 16 colours a
// row, each a 16 by 16 square, and only the chunks IHDR, PLTE, IDAT and IEND, so that the
// bytes are the same on every platform and every run. A PLTE holds 1 to 256 colours; a
// palette of none or of more, which the caller never hands over, does not fit: the output
// counts as overflowed.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept {
  const std::size_t count = words.size();
  if (count == 0 || count > max_entries) {
    output.set_overflowed();
    return;
  }
  output.append(signature);
  const std::size_t header = begin_chunk(output, "IHDR");
  Text<header_length> fields;
  append_be32(fields, static_cast<std::uint32_t>(swatch_image::columns_of(count) *
                                                 swatch_image::cell_size));
  append_be32(fields,
              static_cast<std::uint32_t>(swatch_image::bands_of(count) * swatch_image::cell_size));
  // Bit depth 8, indexed; compression, filter and interlace methods 0.
  for (const unsigned field : {8u, indexed, 0u, 0u, 0u}) {
    append_byte(fields, field);
  }
  output.append(fields.view());
  end_chunk(output, header);
  const std::size_t palette_chunk = begin_chunk(output, "PLTE");
  char palette[max_entries * 3];
  for (std::size_t index = 0; index != count; ++index) {
    const RgbColor colour = unpack(words[index], settings);
    palette[index * 3] = static_cast<char>(colour.red);
    palette[index * 3 + 1] = static_cast<char>(colour.green);
    palette[index * 3 + 2] = static_cast<char>(colour.blue);
  }
  output.append({palette, count * 3});
  end_chunk(output, palette_chunk);
  const std::size_t image = begin_chunk(output, "IDAT");
  swatch_image::append_zlib_stream(output, count);
  end_chunk(output, image);
  end_chunk(output, begin_chunk(output, "IEND"));
}

// The 8-byte PNG signature.
bool recognise(std::string_view first_bytes) noexcept {
  return slice(first_bytes, 0, signature.size()) == signature;
}

} // namespace snes_color::palette::png
