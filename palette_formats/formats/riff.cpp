// Microsoft's RIFF palettes: a RIFF file of form "PAL " whose "data" chunk holds a count and
// that many R G B flags entries, little-endian as RIFF always is.
#include "formats.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace snes_color::palette::riff {

namespace {

constexpr std::string_view signature = "RIFF";
constexpr std::string_view form = "PAL ";
constexpr std::string_view data_id = "data";
constexpr std::size_t header_size = 12;
constexpr std::size_t form_offset = 8;
constexpr std::size_t chunk_header_size = 8;
constexpr std::uint32_t data_header_size = 4;
constexpr std::uint32_t entry_size = 4;

bool holds(const unsigned char *bytes, std::string_view id) noexcept {
  for (std::size_t at = 0; at != id.size(); ++at) {
    if (bytes[at] != static_cast<unsigned char>(id[at])) {
      return false;
    }
  }
  return true;
}

// The failure of a header that does not hold `wanted` at `at`, quoting what it holds there.
io::Failure mismatch(std::string_view header, std::size_t at, std::string_view wanted) noexcept {
  Message text;
  append_quoted(text, wanted);
  text.append(" expected, found ");
  append_quoted(text, slice(header, at, wanted.size()));
  return io::failure_at_byte(at, text);
}

// The failure of a read that stopped short of the end that the RIFF size gives.
io::Failure cut_short(const io::Input &input, std::uint64_t end) noexcept {
  if (input.failed()) {
    return io::read_error();
  }
  return io::failure_at_byte(
      input.offset(),
      message("file length ", end, " expected (RIFF size + 8), found ", input.offset()));
}

// Reads the data chunk whose header starts at `at`, then passes over everything after it up to
// `end`, where the input must end.
io::ReadOutcome read_data(io::Input &input, ColourList &list, std::uint64_t at, std::uint32_t size,
                          std::uint64_t end) noexcept {
  if (size < data_header_size) {
    return io::failure_at_byte(at + 4, message("data chunk size 4 or more expected, found ", size));
  }
  unsigned char head[data_header_size] = {};
  if (input.read(head, data_header_size) != data_header_size) {
    return cut_short(input, end);
  }
  if (head[0] != 0x00u || head[1] != 0x03u) {
    Message text = message("palette data version 00 03 expected, found ");
    append_hex(text, head[0], 2);
    text.append(" ");
    append_hex(text, head[1], 2);
    return io::failure_at_byte(at + chunk_header_size, text);
  }
  const std::uint32_t count =
      static_cast<std::uint32_t>(head[2]) | static_cast<std::uint32_t>(head[3]) << 8u;
  const std::uint64_t count_at = at + chunk_header_size + 2;
  if (count == 0) {
    return io::failure_at_byte(count_at, message("colour count 1 to 65,535 expected, found 0"));
  }
  const std::uint32_t fits = (size - data_header_size) / entry_size;
  if (count > fits) {
    return io::failure_at_byte(count_at,
                               message("colour count at most ", fits, " expected (data chunk of ",
                                       size, " bytes), found ", count));
  }
  for (std::uint32_t index = 0; index != count; ++index) {
    unsigned char entry[entry_size] = {};
    if (input.read(entry, entry_size) != entry_size) {
      return cut_short(input, end);
    }
    if (!list.add_rgb(RgbColor{entry[0], entry[1], entry[2]})) {
      return too_many_colours(io::Place::byte, input.offset() - entry_size);
    }
  }
  // The rest of the chunk and any chunks after it hold nothing of the palette, but the input
  // must still end where the RIFF size says.
  const std::uint64_t rest = end - input.offset();
  if (input.skip(rest) != rest) {
    return cut_short(input, end);
  }
  const bool more = !input.peek(1).empty();
  if (input.failed()) {
    return io::read_error();
  }
  if (more) {
    return io::failure_at_byte(
        end, message("file length ", end, " expected (RIFF size + 8), found more"));
  }
  return std::nullopt;
}

// Reads the colours of the data chunk, passing over any chunks before it. The signature, the
// form, the RIFF size against the input's length, every chunk's size against the RIFF size,
// and the data chunk's version and count are checked; the entries' flags are not.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  const std::string_view first = input.peek(header_size);
  if (input.failed()) {
    return io::read_error();
  }
  if (slice(first, 0, signature.size()) != signature) {
    return mismatch(first, 0, signature);
  }
  if (first.size() != header_size) {
    return io::failure_at_byte(
        first.size(), message("12-byte RIFF header expected, found ", first.size(), " bytes"));
  }
  if (slice(first, form_offset, form.size()) != form) {
    return mismatch(first, form_offset, form);
  }
  unsigned char header[header_size] = {};
  input.read(header, header_size);
  const std::uint32_t riff_size = le32(header + 4);
  if (riff_size < form.size()) {
    return io::failure_at_byte(4, message("RIFF size 4 or more expected, found ", riff_size));
  }
  const std::uint64_t end = std::uint64_t{riff_size} + 8u;
  for (;;) {
    const std::uint64_t at = input.offset();
    if (at == end) {
      return io::failure_at_byte(
          at, message("\"data\" chunk expected, found the end of the RIFF data"));
    }
    if (end - at < chunk_header_size) {
      return io::failure_at_byte(
          at,
          message("8-byte chunk header expected, found the end of the RIFF data at byte ", end));
    }
    unsigned char chunk[chunk_header_size] = {};
    if (input.read(chunk, chunk_header_size) != chunk_header_size) {
      return cut_short(input, end);
    }
    const std::uint32_t size = le32(chunk + 4);
    const std::uint64_t room = end - at - chunk_header_size;
    if (size > room) {
      return io::failure_at_byte(at + 4,
                                 message("chunk size at most ", room,
                                         " expected (the rest of the RIFF data), found ", size));
    }
    if (holds(chunk, data_id)) {
      return read_data(input, list, at, size, end);
    }
    // A pad byte that would lie past the RIFF data is taken as left out, as some writers do.
    const std::uint64_t padded = size + (size % 2u != 0 && size < room ? 1u : 0u);
    if (input.skip(padded) != padded) {
      return cut_short(input, end);
    }
  }
}

// Writes the RIFF header, form "PAL " and one data chunk of version 00 03 with every flags
// byte 0.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  const auto count = static_cast<std::uint32_t>(words.size());
  const std::uint32_t data_size = data_header_size + entry_size * count;
  output.append(signature);
  append_le32(output, static_cast<std::uint32_t>(form.size() + chunk_header_size) + data_size);
  output.append(form);
  output.append(data_id);
  append_le32(output, data_size);
  append_byte(output, 0x00u);
  append_byte(output, 0x03u);
  append_le16(output, count);
  for (const SnesColor word : words) {
    const RgbColor colour = unpack(word, settings);
    append_byte(output, colour.red);
    append_byte(output, colour.green);
    append_byte(output, colour.blue);
    append_byte(output, 0u);
  }
}

// A RIFF file of form "PAL ".
bool recognise(std::string_view first_bytes) noexcept { return first_bytes.starts_with(signature); }

} // namespace

} // namespace snes_color::palette::riff

namespace snes_color::palette {

extern const Format riff_format{.name = "riff",
                                .extensions = {".pal"},
                                .summary = "RIFF palette, Microsoft (binary)",
                                .limit = 65535,
                                .side = Side::rgb,
                                .binary = true,
                                .read = riff::read,
                                .write = riff::write,
                                .recognise = riff::recognise,
                                .content = "a RIFF palette",
                                .signature = riff::signature};

} // namespace snes_color::palette
