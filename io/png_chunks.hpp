// The chunks of a PNG file, read and written: the signature, each chunk's length, type and CRC,
// the fields of IHDR and the order the chunks must come in. What the image data and the
// palette mean is left to the reader that walks the chunks, so that a reader of the palette
// alone and a reader of the whole picture check a file the same way, and say the same of it.
#ifndef SNES_COLOR_IO_PNG_CHUNKS_HPP
#define SNES_COLOR_IO_PNG_CHUNKS_HPP

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "failure.hpp"
#include "input.hpp"
#include "output.hpp"
#include "text.hpp"

namespace snes_color::io::png_chunks {

inline constexpr std::string_view signature{"\x89PNG\r\n\x1A\n", 8};
inline constexpr std::size_t header_length = 13;
inline constexpr std::size_t max_palette_entries = 256;

// The colour types of IHDR.
inline constexpr unsigned greyscale = 0;
inline constexpr unsigned rgb = 2;
inline constexpr unsigned indexed = 3;
inline constexpr unsigned greyscale_alpha = 4;
inline constexpr unsigned rgba = 6;

// The name of a colour type as messages give it ("RGB"), or an empty one for a value that PNG
// has no colour type of.
std::string_view colour_type_name(unsigned colour_type) noexcept;

// The CRC carried on over `count` bytes, fewer than 4 GiB, from 0 at first.
std::uint32_t update_crc(std::uint32_t crc, const unsigned char *bytes, std::size_t count) noexcept;

// A chunk being read: where it starts, what its header says, and its CRC so far.
struct Chunk {
  std::uint64_t start = 0; // the offset of its length field
  std::uint32_t length = 0;
  char type[4] = {};
  std::uint32_t crc = 0; // of the type and the data read so far
  std::uint32_t data_read = 0;
};

inline std::string_view name_of(const Chunk &chunk) noexcept { return {chunk.type, 4}; }

inline std::uint64_t data_start(const Chunk &chunk) noexcept { return chunk.start + 8u; }

// The data of the chunk not read yet.
inline std::uint32_t data_left(const Chunk &chunk) noexcept {
  return chunk.length - chunk.data_read;
}

// A message about a chunk: `chunk "TYPE": ` and then the parts.
template <class... Parts> Message about(const Chunk &chunk, const Parts &...parts) noexcept {
  Message text = message("chunk ");
  append_quoted(text, name_of(chunk));
  text.append(": ");
  text.append(message(parts...).view());
  return text;
}

// What IHDR says, all of it checked: a size of 1 to 2^31 - 1 each way, a colour type with a
// bit depth that it allows, and methods PNG defines.
struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned bit_depth = 0;
  unsigned colour_type = 0;
  bool interlaced = false;
};

// What the chunks read so far have said.
struct Layout {
  bool header = false;
  Header fields;
  bool palette = false;
  std::size_t palette_entries = 0;
  bool image_data = false;
  // Some other chunk came after an IDAT: a later IDAT would split the image data.
  bool after_image_data = false;
};

// The signature that every PNG file begins with, read and compared.
ReadOutcome read_signature(Input &input) noexcept;
// Reads a chunk's length and type, and checks them as far as they can be checked alone.
ReadOutcome read_chunk_start(Input &input, Chunk &chunk) noexcept;
// Reads the next `count` bytes of the chunk's data into `into`, through its CRC.
ReadOutcome read_data(Input &input, Chunk &chunk, unsigned char *into, std::size_t count) noexcept;
// Runs the rest of the chunk's data through its CRC, a piece at a time.
ReadOutcome pass_data(Input &input, Chunk &chunk) noexcept;
// Reads the CRC that ends the chunk, all of whose data has been read, and compares.
ReadOutcome check_crc(Input &input, const Chunk &chunk) noexcept;
// The rest of the chunk's data and its CRC, passed over and checked.
ReadOutcome skip_chunk(Input &input, Chunk &chunk) noexcept;
// IHDR's fields, read through its CRC and checked.
ReadOutcome read_header(Input &input, Chunk &chunk, Header &header) noexcept;
// PLTE's entries, 3 bytes each, read into `entries` through the CRC: from 1 to as many as the
// bit depth indexes (256 for the colour types without indices). Sets `count`.
ReadOutcome read_palette(Input &input, Chunk &chunk, const Header &header,
                         unsigned char (&entries)[max_palette_entries * 3],
                         std::size_t &count) noexcept;
// IEND, its CRC and the end of the file right after it.
ReadOutcome read_end(Input &input, const Chunk &chunk) noexcept;

// What walk_chunks() hands the chunks to, one step of the reading each.
template <class R>
concept ChunkReader = requires(R &reader, Input &input, Chunk &chunk, const Chunk &next,
                               const Layout &layout, std::span<const unsigned char> entries) {
  // IHDR, its fields checked: what this reader accepts of them.
  { reader.header(next, layout.fields) }
  noexcept->std::same_as<ReadOutcome>;
  // PLTE, read and checked, its entries 3 bytes each.
  { reader.palette(next, entries) }
  noexcept->std::same_as<ReadOutcome>;
  // An IDAT, whose data the reader reads and whose CRC it checks.
  { reader.image_data(input, chunk, layout) }
  noexcept->std::same_as<ReadOutcome>;
  // The first chunk after the last IDAT, `next`, has begun: the image data is all there is.
  { reader.image_data_end(next) }
  noexcept->std::same_as<ReadOutcome>;
  // An ancillary chunk, whose data the reader reads or passes over and whose CRC it checks.
  { reader.ancillary(input, chunk, layout) }
  noexcept->std::same_as<ReadOutcome>;
};

// The fault in the order of the chunks that a chunk shows, coming after those of `layout`:
// one PNG does not allow there, or an unknown critical chunk.
ReadOutcome check_order(const Chunk &chunk, const Layout &layout) noexcept;

// Reads a chunk other than IEND, whose place in the order is checked, through the reader.
template <ChunkReader R>
ReadOutcome read_chunk(Input &input, R &reader, Chunk &chunk, Layout &layout) noexcept {
  const std::string_view name = name_of(chunk);
  ReadOutcome failure;
  if (name == "IHDR") {
    failure = read_header(input, chunk, layout.fields);
    if (!failure) {
      failure = reader.header(chunk, layout.fields);
    }
    layout.header = true;
  } else if (name == "PLTE") {
    unsigned char entries[max_palette_entries * 3] = {};
    failure = read_palette(input, chunk, layout.fields, entries, layout.palette_entries);
    if (!failure) {
      failure = reader.palette(chunk,
                               std::span<const unsigned char>(entries, layout.palette_entries * 3));
    }
    layout.palette = true;
  } else if (name == "IDAT") {
    failure = reader.image_data(input, chunk, layout);
    layout.image_data = true;
  } else {
    failure = reader.ancillary(input, chunk, layout);
    layout.after_image_data = layout.image_data;
  }
  return failure;
}

// Walks the file from its signature to IEND and the end of the file, checking what PNG
// requires of every chunk and of their order, and handing each to the reader. Stops at the
// first fault, the reader's or the file's, which is reported at the offset of the field that
// shows it.
template <ChunkReader R> ReadOutcome walk_chunks(Input &input, R &reader) noexcept {
  if (ReadOutcome failure = read_signature(input)) {
    return failure;
  }
  Layout layout;
  for (;;) {
    Chunk chunk;
    if (ReadOutcome failure = read_chunk_start(input, chunk)) {
      return failure;
    }
    const bool image_data = name_of(chunk) == "IDAT";
    if (layout.image_data && !layout.after_image_data && !image_data) {
      if (ReadOutcome failure = reader.image_data_end(chunk)) {
        return failure;
      }
    }
    if (ReadOutcome failure = check_order(chunk, layout)) {
      return failure;
    }
    if (name_of(chunk) == "IEND") {
      return read_end(input, chunk);
    }
    if (ReadOutcome failure = read_chunk(input, reader, chunk, layout)) {
      return failure;
    }
  }
}

// A chunk is begun with its length left 0, then its type; end_chunk() fills in the length and
// appends the CRC of the type and the data once the data is in the output. begin_chunk()
// returns where the chunk begins.
std::size_t begin_chunk(Output &output, std::string_view type) noexcept;
void end_chunk(Output &output, std::size_t at) noexcept;

} // namespace snes_color::io::png_chunks

#endif // SNES_COLOR_IO_PNG_CHUNKS_HPP
