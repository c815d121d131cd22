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
// some 7% more than that deflate alone: the packing of the rows and the CRC.
#include <climits>
#include <cstddef>
#include <cstdint>

#include <zlib.h>

#include "png_chunks.hpp"
#include "png_picture.hpp"
#include "zlib_stream.hpp"

namespace snes_color::image {

namespace {

using palette::Output;
namespace chunks = palette::png_chunks;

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

bool fits_a_png(const IndexedPicture &picture) noexcept {
  const std::size_t entries = picture.palette.size();
  if (picture.width == 0 || picture.height == 0 || picture.width > 0x7FFFFFFFu ||
      picture.height > 0x7FFFFFFFu || entries == 0 || entries > chunks::max_palette_entries ||
      picture.indices == nullptr) {
    return false;
  }
  const std::uint64_t area = std::uint64_t{picture.width} * picture.height;
  for (std::uint64_t at = 0; at != area; ++at) {
    if (picture.indices[at] >= entries) {
      return false;
    }
  }
  return true;
}

void write_header(const IndexedPicture &picture, unsigned depth, Output &output) noexcept {
  const std::size_t header = chunks::begin_chunk(output, "IHDR");
  Text<chunks::header_length> fields;
  append_be32(fields, picture.width);
  append_be32(fields, picture.height);
  // Indexed; compression, filter and interlace methods 0.
  for (const unsigned field : {depth, chunks::indexed, 0u, 0u, 0u}) {
    append_byte(fields, field);
  }
  output.append(fields.view());
  chunks::end_chunk(output, header);
  const std::size_t palette = chunks::begin_chunk(output, "PLTE");
  char entries[chunks::max_palette_entries * 3];
  std::size_t at = 0;
  for (const RgbColor colour : picture.palette) {
    entries[at++] = static_cast<char>(colour.red);
    entries[at++] = static_cast<char>(colour.green);
    entries[at++] = static_cast<char>(colour.blue);
  }
  output.append({entries, at});
  chunks::end_chunk(output, palette);
}

} // namespace

std::size_t indexed_png_bound(std::uint32_t width, std::uint32_t height) noexcept {
  // The rows at bit depth 8, the most any palette takes.
  const std::uint64_t rows = std::uint64_t{height} * (1u + row_data_bytes(width, 8));
  if (rows > ULONG_MAX / 2u) {
    return SIZE_MAX;
  }
  const std::uint64_t compressed = compressBound(static_cast<uLong>(rows));
  const std::uint64_t image_chunks = compressed / max_image_chunk + 1u;
  const std::uint64_t chunk_overhead = 12;
  const std::uint64_t total = chunks::signature.size() + chunk_overhead + chunks::header_length +
                              chunk_overhead + chunks::max_palette_entries * 3 +
                              image_chunks * chunk_overhead + compressed + chunk_overhead;
  return total > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(total);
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
  write_header(picture, depth, output);
  ImageData image(output);
  z_stream &stream = deflater.stream();
  const auto row_bytes = static_cast<std::size_t>(1u + row_data_bytes(picture.width, depth));
  const unsigned per_byte = 8u / depth;
  unsigned char rows[piece_size] = {};
  std::size_t held = 0;
  const std::uint8_t *indices = picture.indices;
  for (std::uint32_t y = 0; y != picture.height && !output.overflowed(); ++y) {
    // The filter type byte, then the indices packed, the leftmost in the high bits.
    for (std::size_t at = 0; at != row_bytes; ++at) {
      unsigned byte = 0;
      if (at != 0) {
        const std::size_t first = (at - 1u) * per_byte;
        for (unsigned slot = 0; slot != per_byte; ++slot) {
          const std::size_t x = first + slot;
          const unsigned index = x < picture.width ? indices[x] : 0u;
          byte |= index << (8u - depth * (slot + 1u));
        }
      }
      rows[held++] = static_cast<unsigned char>(byte);
      if (held == piece_size) {
        image.deflate_rows(stream, rows, held);
        held = 0;
      }
    }
    indices += picture.width;
  }
  image.deflate_rows(stream, rows, held);
  image.finish(stream);
  chunks::end_chunk(output, chunks::begin_chunk(output, "IEND"));
  return true;
}

} // namespace snes_color::image
