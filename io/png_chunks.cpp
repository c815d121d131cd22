// The chunk-level reading and writing of PNG files, shared by the png palette format and the
// picture reader and writer of snes-tiles. No chunk is ever held whole whatever its size: data
// that is not kept passes through the CRC a piece at a time.
#include "png_chunks.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <zlib.h>

namespace snes_color::io::png_chunks {

namespace {

// PNG keeps its four-byte integers within 31 bits, so a length or dimension with the top bit set
// is refused although the field could hold it.
constexpr std::uint32_t max_chunk_length = 0x7FFFFFFFu;
constexpr std::uint32_t max_dimension = 0x7FFFFFFFu;
// The size of the buffer on the stack through which pass_data() sends a chunk's data.
constexpr std::size_t piece_size = 4096;

// A row of the table that read_header() checks against. depths_text tells in a message what depths
// holds as bits, so the two must be changed together.
struct ColourType {
  std::string_view name;
  std::string_view depths_text;
  unsigned value;
  // Bit N set when bit depth N is allowed with this colour type.
  std::uint32_t depths;
};

// The depth must be below 32 for the shift to be defined; read_header() refuses what is above 16
// before it calls this with a byte of the file.
constexpr std::uint32_t depth_bit(unsigned depth) noexcept { return std::uint32_t{1} << depth; }

// The bits for indexed are 2 + 4 + 16 + 256 = 0x116. Depth 16 would be bit 0x10000, which is not
// among them, so it is refused.
constexpr ColourType colour_types[] = {
    {"greyscale", "1, 2, 4, 8 or 16", greyscale,
     depth_bit(1) | depth_bit(2) | depth_bit(4) | depth_bit(8) | depth_bit(16)},
    {"RGB", "8 or 16", rgb, depth_bit(8) | depth_bit(16)},
    {"indexed", "1, 2, 4 or 8", indexed, depth_bit(1) | depth_bit(2) | depth_bit(4) | depth_bit(8)},
    {"greyscale with alpha", "8 or 16", greyscale_alpha, depth_bit(8) | depth_bit(16)},
    {"RGBA", "8 or 16", rgba, depth_bit(8) | depth_bit(16)},
};

// The colour type of that value, or null when PNG has none such.
const ColourType *colour_type_of(unsigned value) noexcept {
  // Without a match the search gives the position past the last row, which must not be read; it is
  // turned into null for the callers to test.
  const ColourType *const found = std::ranges::find(colour_types, value, &ColourType::value);
  return found == std::ranges::end(colour_types) ? nullptr : found;
}

std::uint32_t crc_of(std::string_view text) noexcept {
  return update_crc(0, static_cast<const unsigned char *>(static_cast<const void *>(text.data())),
                    text.size());
}

std::string_view bytes_word(std::size_t count) noexcept { return count == 1 ? " byte" : " bytes"; }

// A PLTE after the image data of an indexed PNG is refused earlier, at the first IDAT, which
// needs one before it.
ReadOutcome check_palette_order(const Chunk &chunk, const Layout &layout) noexcept {
  // A second PLTE is reported as such whatever else is wrong with it. What passes all three tests
  // is a first palette before the image data, which RGB and RGBA may have but do not need.
  const unsigned colour_type = layout.fields.colour_type;
  if (layout.palette) {
    return failure_at_byte(chunk.start, message("one chunk \"PLTE\" expected, found a second"));
  }
  if (colour_type == greyscale || colour_type == greyscale_alpha) {
    return failure_at_byte(
        chunk.start, about(chunk, "none expected for colour type ", colour_type, ", found one"));
  }
  if (layout.image_data) {
    return failure_at_byte(
        chunk.start, message(R"(chunk "PLTE" expected before the first "IDAT", found it after)"));
  }
  return std::nullopt;
}

} // namespace

std::string_view colour_type_name(unsigned colour_type) noexcept {
  const ColourType *type = colour_type_of(colour_type);
  return type == nullptr ? std::string_view() : type->name;
}

// zlib's crc32() restarts when handed no buffer, so an empty piece is kept away from it.
std::uint32_t update_crc(std::uint32_t crc, const unsigned char *bytes,
                         std::size_t count) noexcept {
  if (count == 0) {
    return crc;
  }
  // The result of one call is the start of the next, so the CRC of a type followed by its data in
  // pieces equals that of all of them joined. The count is narrowed to zlib's uInt, so a piece
  // must be no longer than that can hold.
  return static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(count)));
}

ReadOutcome read_signature(Input &input) noexcept {
  unsigned char found[signature.size()] = {};
  const std::size_t got = input.read(found, signature.size());
  // read() stops short both at the end of the input and on a read error. Only failed() tells them
  // apart, so it is asked before the count is judged, here and after the other reads.
  if (input.failed()) {
    return read_error();
  }
  // A short read is a mismatch already, and the loop is then not entered. The cast below is needed
  // where char is signed: 0x89 would be negative there and never equal the byte read.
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
  // Lists only the bytes that were there: a file that ends after four of them shows four.
  for (std::size_t at = 0; at != got; ++at) {
    if (at != 0) {
      text.append(" ");
    }
    append_hex(text, found[at], 2);
  }
  return failure_at_byte(0, text);
}

// Reads the length and type and starts the CRC. It does not reset data_read, which must be 0 on
// entry, as read_data() and pass_data() count the chunk's data from it.
ReadOutcome read_chunk_start(Input &input, Chunk &chunk) noexcept {
  // Taken before the read, so that it is the offset of the length field; the type is 4 bytes
  // further on.
  chunk.start = input.offset();
  unsigned char head[8] = {};
  const std::size_t got = input.read(head, sizeof head);
  if (input.failed()) {
    return read_error();
  }
  // An input that ends between two chunks lacks its IEND, while 1 to 7 bytes are a chunk head cut
  // off.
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
  // Goes through all four bytes even after a bad one, because the message quotes the whole type.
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
  // A chunk's CRC covers its type and data but not its length, so it starts at the fifth byte of
  // the head. read_data() carries it on.
  chunk.crc = update_crc(0, head + 4, 4);
  return std::nullopt;
}

// Takes the next `count` bytes of the chunk's data, and may be called repeatedly for one chunk.
// The caller keeps `count` within what is left of the data, as more would run into the stored CRC.
ReadOutcome read_data(Input &input, Chunk &chunk, unsigned char *into, std::size_t count) noexcept {
  const std::size_t got = input.read(into, count);
  if (input.failed()) {
    return read_error();
  }
  chunk.crc = update_crc(chunk.crc, into, got);
  // Added before the count is judged, so that the message tells the total over all calls: with a
  // length of 5000 and a file that ends 4100 bytes into the data, the second piece brings 4 and
  // "found 4100" is reported.
  chunk.data_read += static_cast<std::uint32_t>(got);
  if (got != count) {
    return failure_at_byte(
        data_start(chunk),
        about(chunk, chunk.length, " bytes of data expected, found ", chunk.data_read));
  }
  return std::nullopt;
}

// Goes on from data_read, so a caller may have read the front of the data itself. A chunk of 10000
// bytes passes as 4096, 4096 and 1808; one without data reads nothing.
ReadOutcome pass_data(Input &input, Chunk &chunk) noexcept {
  unsigned char piece[piece_size] = {};
  while (chunk.data_read != chunk.length) {
    const std::uint32_t left = data_left(chunk);
    const std::size_t part = left < piece_size ? left : piece_size;
    if (ReadOutcome failure = read_data(input, chunk, piece, part)) {
      return failure;
    }
  }
  return std::nullopt;
}

// To be called once all the data has gone through read_data(): only then is chunk.crc complete and
// the input at the stored CRC.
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

// The data is read rather than passed over with Input::skip(), since a chunk that is not used has
// its CRC checked too.
ReadOutcome skip_chunk(Input &input, Chunk &chunk) noexcept {
  if (ReadOutcome failure = pass_data(input, chunk)) {
    return failure;
  }
  return check_crc(input, chunk);
}

ReadOutcome read_header(Input &input, Chunk &chunk, Header &header) noexcept {
  // Checked before the read, as the array below holds exactly header_length bytes.
  if (chunk.length != header_length) {
    return failure_at_byte(
        chunk.start, about(chunk, "length ", header_length, " expected, found ", chunk.length));
  }
  unsigned char data[header_length] = {};
  if (ReadOutcome failure = read_data(input, chunk, data, header_length)) {
    return failure;
  }
  // The CRC comes before the fields, so a damaged header is reported as damaged and not as a wrong
  // width or depth.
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
  // Looked up before the depth is judged, although it follows it in the data, because the depths
  // allowed depend on it: 4 is right for indexed and wrong for RGB.
  const ColourType *type = colour_type_of(colour);
  if (type == nullptr) {
    return failure_at_byte(at + 9u,
                           about(chunk, "colour type 0, 2, 3, 4 or 6 expected, found ", colour));
  }
  // The first test keeps the shift in depth_bit() defined for a byte such as 200. Depth 0 gives
  // bit 0, which no row has set.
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
  // Assigned only here, so the caller's header is unchanged after any failure.
  header = Header{width, height, depth, colour, data[12] == 1};
  return std::nullopt;
}

ReadOutcome read_palette(Input &input, Chunk &chunk, const Header &header,
                         unsigned char (&entries)[max_palette_entries * 3],
                         std::size_t &count) noexcept {
  // This also keeps the data within `entries`, into which the whole chunk is read below.
  if (chunk.length == 0 || chunk.length % 3u != 0 || chunk.length > max_palette_entries * 3) {
    return failure_at_byte(chunk.start,
                           about(chunk, "length a multiple of 3 from 3 to ",
                                 max_palette_entries * 3, " expected, found ", chunk.length));
  }
  const std::size_t found = chunk.length / 3u;
  if (header.colour_type == indexed) {
    // Pixels of an indexed picture cannot name entries beyond their depth: depth 2 allows 4, so a
    // length of 15, which is 5 entries, is refused. For other colour types only the general
    // maximum holds.
    const std::size_t allowed = std::size_t{1} << header.bit_depth;
    if (found > allowed) {
      return failure_at_byte(chunk.start,
                             about(chunk, "at most ", allowed, " entries expected for bit depth ",
                                   header.bit_depth, ", found ", found));
    }
  }
  if (ReadOutcome failure = read_data(input, chunk, entries, chunk.length)) {
    return failure;
  }
  if (ReadOutcome failure = check_crc(input, chunk)) {
    return failure;
  }
  // Set only once the CRC has matched. After a failure `entries` may be partly overwritten, but
  // `count` is as it was.
  count = found;
  return std::nullopt;
}

ReadOutcome read_end(Input &input, const Chunk &chunk) noexcept {
  if (chunk.length != 0) {
    return failure_at_byte(chunk.start, about(chunk, "length 0 expected, found ", chunk.length));
  }
  if (ReadOutcome failure = check_crc(input, chunk)) {
    return failure;
  }
  const std::uint64_t end = input.offset();
  // Peeking may itself read from the input, so failed() is asked after it; otherwise a read error
  // here would pass for the end of the file.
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

// Judges a chunk by its type alone, against a layout that tells what came before it. Neither is
// changed here and nothing is read, so recording the chunk in the layout is left to the caller,
// after this check.
ReadOutcome check_order(const Chunk &chunk, const Layout &layout) noexcept {
  const std::string_view name = name_of(chunk);
  const unsigned colour_type = layout.fields.colour_type;
  // Comes first, since the colour type that later tests use means nothing before the header has
  // been read.
  if (!layout.header && name != "IHDR") {
    Message text = message("chunk \"IHDR\" expected first, found ");
    append_quoted(text, name);
    return failure_at_byte(chunk.start, text);
  }
  if (name == "IHDR") {
    if (layout.header) {
      return failure_at_byte(chunk.start, message("one chunk \"IHDR\" expected, found a second"));
    }
  } else if (name == "PLTE") {
    return check_palette_order(chunk, layout);
  } else if (name == "IDAT") {
    if (colour_type == indexed && !layout.palette) {
      return failure_at_byte(
          chunk.start,
          message(R"(chunk "PLTE" expected before the first "IDAT", found "IDAT" first)"));
    }
    if (layout.after_image_data) {
      return failure_at_byte(
          chunk.start,
          about(chunk, "consecutive \"IDAT\" chunks expected, found another chunk between them"));
    }
  } else if (name == "IEND") {
    // An indexed picture whose IDAT came without a palette has failed at that IDAT, so this finds
    // one that has neither, and names the palette as the first thing lacking.
    if (colour_type == indexed && !layout.palette) {
      return failure_at_byte(chunk.start,
                             message(R"(chunk "PLTE" expected before "IEND", found none)"));
    }
    if (!layout.image_data) {
      return failure_at_byte(chunk.start,
                             message(R"(chunk "IDAT" expected before "IEND", found none)"));
    }
  } else if ((static_cast<unsigned char>(chunk.type[0]) & 0x20u) == 0) {
    // Critical chunks have an upper-case first letter; a reader may skip only the others.
    return failure_at_byte(
        chunk.start,
        about(chunk, "a known critical chunk expected (IHDR, PLTE, IDAT, IEND), found an "
                     "unknown one"));
  }
  // Reached by known chunks in their right place and by those a reader may skip: the "t" of "tEXt"
  // is 0x74, which has bit 0x20 set, so it is accepted anywhere after the header.
  return std::nullopt;
}

// The fields are gathered first and appended whole: each append costs as much as a few bytes.
std::size_t begin_chunk(Output &output, std::string_view type) noexcept {
  // The offset of the length field, which the caller hands back to end_chunk().
  const std::size_t at = output.size();
  Text<8> start;
  // Holds the place of the length until end_chunk() knows it.
  append_be32(start, 0);
  start.append(type);
  output.append(start.view());
  return at;
}

void end_chunk(Output &output, std::size_t at) noexcept {
  // Once the output has overflowed, the chunk's head may not have been appended, and `at` + 4
  // could lie beyond what the output holds.
  if (output.overflowed()) {
    return;
  }
  // Everything appended since the type counts as this chunk's data, so a chunk must be ended
  // before the next is begun. With 13 bytes of data this is 17 bytes long, and 13 is stored as the
  // length.
  const std::string_view type_and_data = slice(output.view(), at + 4u);
  Text<4> length;
  append_be32(length, static_cast<std::uint32_t>(type_and_data.size() - 4u));
  output.patch(at, length.view());
  Text<4> crc;
  append_be32(crc, crc_of(type_and_data));
  output.append(crc.view());
}

} // namespace snes_color::io::png_chunks
