// Adobe colour tables: always 256 colours of R G B, then, in the files of newer programs, a
// trailer that says how many of them are used and which one is transparent.
#include "formats.hpp"

#include <cstddef>
#include <cstdint>

namespace snes_color::palette::act {

namespace {

constexpr std::size_t table_colours = 256;
constexpr std::size_t table_size = table_colours * 3;
constexpr std::size_t trailer_size = 4;
constexpr std::size_t file_size = table_size + trailer_size;

// Reads a table of 768 bytes (all 256 colours, noted as assumed) or 772 (as many as its
// count says). Any other length is refused where it shows: where a short input ends, or at
// byte 772 of a longer one, which is not read any further.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  unsigned char bytes[file_size] = {};
  const std::size_t got = input.read(bytes, file_size);
  const bool more = got == file_size && !input.peek(1).empty();
  if (input.failed()) {
    return io::read_error();
  }
  if (more) {
    return io::failure_at_byte(file_size,
                               message("768 or 772 bytes expected, found more than 772"));
  }
  if (got != table_size && got != file_size) {
    return io::failure_at_byte(got, message("768 or 772 bytes expected, found ", got));
  }
  std::size_t count = table_colours;
  if (got == file_size) {
    count = static_cast<std::size_t>(bytes[table_size]) << 8u | bytes[table_size + 1];
    if (count == 0 || count > table_colours) {
      return io::failure_at_byte(table_size,
                                 message("colour count 1 to 256 expected, found ", count));
    }
  } else {
    list.note("no count after the 256 colours (768 bytes, not 772); 256 colours assumed");
  }
  for (std::size_t index = 0; index != count; ++index) {
    const unsigned char *entry = bytes + index * 3;
    if (!list.add_rgb(RgbColor{entry[0], entry[1], entry[2]})) {
      return too_many_colours(io::Place::byte, index * 3);
    }
  }
  return std::nullopt;
}

// Writes the colours, black up to 256, the count and FF FF for "no transparent colour":
// always 772 bytes.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  for (std::size_t index = 0; index != table_colours; ++index) {
    const RgbColor colour =
        index < words.size() ? unpack(words[index], settings) : RgbColor{0, 0, 0};
    append_byte(output, colour.red);
    append_byte(output, colour.green);
    append_byte(output, colour.blue);
  }
  append_be16(output, static_cast<unsigned>(words.size()));
  append_be16(output, 0xFFFFu);
}

} // namespace

} // namespace snes_color::palette::act

namespace snes_color::palette {

extern const Format act_format{.name = "act",
                               .extensions = {".act"},
                               .summary = "Adobe colour table (binary)",
                               .limit = act::table_colours,
                               .side = Side::rgb,
                               .binary = true,
                               .read = act::read,
                               .write = act::write};

} // namespace snes_color::palette
