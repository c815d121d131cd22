// Indexed pictures written as PNG files. The rows go to zlib a piece at a time, each with
// filter None, and zlib's output goes straight into the IDAT chunk being written: nothing but
// a piece of rows and a piece of compressed data is held beside the output.
//
// Filter None on every row, at zlib's default level 6. Measured on pictures of indices (tile
// maps of 16 and 256 colours with tiles repeated, tile sheets, ImageMagick's sample pictures
// quantised with dithering): each filter that predicts from neighbours, and the usual adaptive
// choice of a filter a row, made most of them larger (by up to 30%) and shortened the others by
// at most 14%, at twice the cost of deflate on the smaller ones; level 6 made files at most 3.6%
// larger than level 9 on the same rows, in a half to an eighth of the time. The writer costs
// some 6% more than that deflate alone: the check and packing of the rows, eight indices at a
// time, and the CRC.
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include <zlib.h>

#include "png_chunks.hpp"
#include "png_picture.hpp"
#include "zlib_stream.hpp"

namespace snes_color::image {

namespace {

using io::Output;
namespace chunks = io::png_chunks;

constexpr int compression_level = 6;
// The longest IDAT written; a longer image data goes on in the next.
constexpr std::size_t max_image_chunk = std::size_t{1} << 30;
constexpr std::size_t piece_size = 16384;

// The least bit depth whose indices reach every entry.
constexpr unsigned bit_depth_for(std::size_t entries) noexcept {
  if (entries <= 2) {
    return 1;
  }
  if (entries <= 4) {
    return 2;
  }
  return entries <= 16 ? 4 : 8;
}

constexpr std::uint64_t row_data_bytes(std::uint32_t width, unsigned depth) noexcept {
  return (std::uint64_t{width} * depth + 7u) / 8u;
}

// The IDAT chunks being written: zlib's output appended to the current one, a new one begun
// when it is full.
class ImageData {
public:
  explicit ImageData(Output &output) noexcept
      : output_(output), chunk_(chunks::begin_chunk(output, "IDAT")) {}

  // Deflates `count` bytes of rows into the chunks.
  void deflate_rows(z_stream &stream, unsigned char *rows, std::size_t count) noexcept {
    stream.next_in = rows;
    stream.avail_in = static_cast<uInt>(count);
    run(stream, Z_NO_FLUSH);
  }

  // Ends the stream and the last chunk.
  void finish(z_stream &stream) noexcept {
    stream.avail_in = 0;
    run(stream, Z_FINISH);
    chunks::end_chunk(output_, chunk_);
  }

private:
  // Until zlib has taken all the input it was given, or, finishing, until its stream ends.
  void run(z_stream &stream, int flush) noexcept {
    int status = Z_OK;
    do {
      unsigned char piece[piece_size];
      stream.next_out = piece;
      stream.avail_out = sizeof piece;
      status = deflate(&stream, flush);
      append(piece, sizeof piece - stream.avail_out);
    } while (!output_.overflowed() &&
             (stream.avail_out == 0 || (flush == Z_FINISH && status == Z_OK)));
  }

  void append(const unsigned char *bytes, std::size_t count) noexcept {
    while (count != 0 && !output_.overflowed()) {
      if (held_ == max_image_chunk) {
        chunks::end_chunk(output_, chunk_);
        chunk_ = chunks::begin_chunk(output_, "IDAT");
        held_ = 0;
      }
      const std::size_t room = max_image_chunk - held_;
      const std::size_t part = count < room ? count : room;
      output_.append({static_cast<const char *>(static_cast<const void *>(bytes)), part});
      held_ += part;
      bytes += part;
      count -= part;
    }
  }

  Output &output_;
  std::size_t chunk_;
  std::size_t held_ = 0;
};

constexpr std::size_t word_pixels = 8;
constexpr std::uint64_t each_byte = 0x0101010101010101u;
constexpr std::uint64_t top_bits = each_byte * 0x80u;

// Eight indices, pixel x in bits 8x..8x+7, whatever the machine's byte order: one load where
// the order is already that one.
std::uint64_t load_word(const std::uint8_t *indices) noexcept {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, indices, sizeof word);
  } else {
    for (std::size_t x = 0; x != word_pixels; ++x) {
      word |= std::uint64_t{indices[x]} << (8u * x);
    }
  }
  return word;
}

// Whether each of `count` indices is below `bound` (1-255), eight at a time. The top bit of a
// byte of `flags` is set for an index that reaches the bound: up to a bound of 128, one whose
// low seven bits plus 128 - bound reach 128, or whose top bit is set; past 128, one whose top
// bit is set and whose low seven bits plus 256 - bound reach 128. No sum passes 254, so no
// carry crosses into the next index.
template <bool past_half>
bool indices_below(std::span<const std::uint8_t> indices, unsigned bound) noexcept {
  const std::uint64_t added = each_byte * ((past_half ? 256u : 128u) - bound);
  const std::size_t count = indices.size();
  std::uint64_t flags = 0;
  std::size_t at = 0;
  for (; count - at >= word_pixels; at += word_pixels) {
    const std::uint64_t word = load_word(indices.data() + at);
    const std::uint64_t reached = (word & ~top_bits) + added;
    flags |= past_half ? (reached & word) : (reached | word);
  }
  for (; at != count; ++at) {
    if (indices[at] >= bound) {
      return false;
    }
  }
  return (flags & top_bits) == 0;
}

// Eight indices of `depth` bits (1, 2, 4 or 8) each, packed in PNG's order, the leftmost in
// the high bits: byte k * 8 / depth of the result holds packed byte k, for k below depth.
// Neighbours are joined in pairs, then pairs in fours, and so on until a byte is full; every
// index below 2^depth, no join reaches into the next byte.
template <unsigned depth> constexpr std::uint64_t packed_word(std::uint64_t word) noexcept {
  for (unsigned pixels = 1; pixels * depth < 8u; pixels *= 2u) {
    word = (word << (pixels * depth)) | (word >> (8u * pixels));
  }
  return word;
}

// Packs `count` indices of `depth` bits, each below 2^depth, into `packed`, the last byte
// filled out with zeros; returns the bytes written.
template <unsigned depth>
std::size_t pack_indices(std::span<const std::uint8_t> indices, unsigned char *packed) noexcept {
  constexpr unsigned per_byte = 8u / depth;
  const std::size_t count = indices.size();
  std::size_t at = 0;
  std::size_t written = 0;
  for (; count - at >= word_pixels; at += word_pixels) {
    const std::uint64_t word = packed_word<depth>(load_word(indices.data() + at));
    for (unsigned byte = 0; byte != depth; ++byte) {
      packed[written++] = static_cast<unsigned char>(word >> (8u * per_byte * byte));
    }
  }
  for (; at < count; at += per_byte) {
    unsigned byte = 0;
    for (unsigned slot = 0; slot != per_byte && at + slot < count; ++slot) {
      byte |= unsigned{indices[at + slot]} << (8u - depth * (slot + 1u));
    }
    packed[written++] = static_cast<unsigned char>(byte);
  }
  return written;
}

std::size_t pack_indices(unsigned depth, std::span<const std::uint8_t> indices,
                         unsigned char *packed) noexcept {
  switch (depth) {
  case 1:
    return pack_indices<1>(indices, packed);
  case 2:
    return pack_indices<2>(indices, packed);
  case 4:
    return pack_indices<4>(indices, packed);
  default:
    return pack_indices<8>(indices, packed);
  }
}

bool fits_a_png(const IndexedPicture &picture) noexcept {
  const std::size_t entries = picture.palette.size();
  if (picture.width == 0 || picture.height == 0 || picture.width > 0x7FFFFFFFu ||
      picture.height > 0x7FFFFFFFu || entries == 0 || entries > chunks::max_palette_entries ||
      picture.indices == nullptr) {
    return false;
  }
  if (entries == chunks::max_palette_entries) {
    return true;
  }
  const std::span<const std::uint8_t> indices(
      picture.indices, static_cast<std::size_t>(std::uint64_t{picture.width} * picture.height));
  const auto bound = static_cast<unsigned>(entries);
  return bound > 128u ? indices_below<true>(indices, bound) : indices_below<false>(indices, bound);
}

// What IHDR says of a picture.
struct HeaderFields {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned depth = 8;
  unsigned colour_type = 0;
};

void write_header(const HeaderFields &header_fields, Output &output) noexcept {
  const std::size_t header = chunks::begin_chunk(output, "IHDR");
  Text<chunks::header_length> fields;
  append_be32(fields, header_fields.width);
  append_be32(fields, header_fields.height);
  // Compression, filter and interlace methods 0.
  for (const unsigned field : {header_fields.depth, header_fields.colour_type, 0u, 0u, 0u}) {
    append_byte(fields, field);
  }
  output.append(fields.view());
  chunks::end_chunk(output, header);
}

void write_palette(std::span<const RgbColor> palette, Output &output) noexcept {
  const std::size_t chunk = chunks::begin_chunk(output, "PLTE");
  char entries[chunks::max_palette_entries * 3];
  std::size_t at = 0;
  for (const RgbColor colour : palette) {
    entries[at++] = static_cast<char>(colour.red);
    entries[at++] = static_cast<char>(colour.green);
    entries[at++] = static_cast<char>(colour.blue);
  }
  output.append({entries, at});
  chunks::end_chunk(output, chunk);
}

// A picture's rows: how many, and the bytes of each (the filter byte not counted).
struct ImageRows {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
};

// The bytes of a PNG of those rows, whatever they hold, with `extra` bytes of chunks besides
// IHDR, the image data and IEND.
std::size_t png_bound(ImageRows image_rows, std::uint64_t extra) noexcept {
  const std::uint64_t rows = image_rows.count * (1u + image_rows.bytes);
  if (rows > ULONG_MAX / 2u) {
    return SIZE_MAX;
  }
  const std::uint64_t compressed = compressBound(static_cast<uLong>(rows));
  const std::uint64_t image_chunks = compressed / max_image_chunk + 1u;
  const std::uint64_t chunk_overhead = 12;
  const std::uint64_t total = chunks::signature.size() + chunk_overhead + chunks::header_length +
                              extra + image_chunks * chunk_overhead + compressed + chunk_overhead;
  return total > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(total);
}

} // namespace

std::size_t indexed_png_bound(std::uint32_t width, std::uint32_t height) noexcept {
  // The rows at bit depth 8, the most any palette takes, and a PLTE of 256 entries.
  constexpr std::uint64_t chunk_overhead = 12;
  return png_bound(ImageRows{height, row_data_bytes(width, 8)},
                   chunk_overhead + chunks::max_palette_entries * 3);
}

bool write_indexed_png(const IndexedPicture &picture, Output &output) noexcept {
  if (!fits_a_png(picture)) {
    output.set_overflowed();
    return true;
  }
  const unsigned depth = bit_depth_for(picture.palette.size());
  ZlibStream deflater(deflateEnd);
  if (!deflater.opened(deflateInit(&deflater.stream(), compression_level))) {
    return false;
  }
  output.append(chunks::signature);
  write_header(HeaderFields{picture.width, picture.height, depth, chunks::indexed}, output);
  write_palette(picture.palette, output);
  ImageData image(output);
  z_stream &stream = deflater.stream();
  unsigned char rows[piece_size] = {};
  std::size_t held = 0;
  const std::uint8_t *indices = picture.indices;
  // Room for a word of indices at any depth, so that a row is cut only between whole words.
  constexpr std::size_t word_room = word_pixels;
  const unsigned per_byte = 8u / depth;
  for (std::uint32_t y = 0; y != picture.height && !output.overflowed(); ++y) {
    // The filter type byte, then the indices packed, a piece at a time.
    if (held == piece_size) {
      image.deflate_rows(stream, rows, held);
      held = 0;
    }
    rows[held++] = 0;
    for (std::size_t x = 0; x != picture.width;) {
      if (piece_size - held < word_room) {
        image.deflate_rows(stream, rows, held);
        held = 0;
      }
      const std::size_t room = (piece_size - held) * per_byte / word_pixels * word_pixels;
      const std::size_t left = picture.width - x;
      const std::size_t count = left < room ? left : room;
      held += pack_indices(depth, {indices + x, count}, rows + held);
      x += count;
    }
    indices += picture.width;
  }
  image.deflate_rows(stream, rows, held);
  image.finish(stream);
  chunks::end_chunk(output, chunks::begin_chunk(output, "IEND"));
  return true;
}

std::size_t rgba_png_bound(std::uint32_t width, std::uint32_t height) noexcept {
  return png_bound(ImageRows{height, std::uint64_t{width} * 4u}, 0);
}

bool write_rgba_png(const RgbaPicture &picture, Output &output) noexcept {
  if (picture.width == 0 || picture.height == 0 || picture.width > 0x7FFFFFFFu ||
      picture.height > 0x7FFFFFFFu || picture.pixels == nullptr) {
    output.set_overflowed();
    return true;
  }
  ZlibStream deflater(deflateEnd);
  if (!deflater.opened(deflateInit(&deflater.stream(), compression_level))) {
    return false;
  }
  output.append(chunks::signature);
  write_header(HeaderFields{picture.width, picture.height, 8, chunks::rgba}, output);
  ImageData image(output);
  z_stream &stream = deflater.stream();
  unsigned char rows[piece_size] = {};
  std::size_t held = 0;
  // Makes room for `bytes` more in the piece of rows, deflating what it holds when it is full.
  const auto room_for = [&](std::size_t bytes) noexcept {
    if (piece_size - held < bytes) {
      image.deflate_rows(stream, rows, held);
      held = 0;
    }
  };
  const Rgba *pixel = picture.pixels;
  for (std::uint32_t y = 0; y != picture.height && !output.overflowed(); ++y) {
    room_for(1);
    // Filter type None.
    rows[held++] = 0;
    for (std::uint32_t x = 0; x != picture.width; ++x, ++pixel) {
      room_for(4);
      rows[held++] = pixel->red;
      rows[held++] = pixel->green;
      rows[held++] = pixel->blue;
      rows[held++] = pixel->alpha;
    }
  }
  image.deflate_rows(stream, rows, held);
  image.finish(stream);
  chunks::end_chunk(output, chunks::begin_chunk(output, "IEND"));
  return true;
}

} // namespace snes_color::image
