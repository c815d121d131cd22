#include "metasprite_table.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "text.hpp"

namespace snes_color::sprites {

namespace {

// The 5 bytes of an entry in the order the table holds them.
std::array<std::uint8_t, 5> bytes_of(const MetaspriteEntry &entry) noexcept {
  return {static_cast<std::uint8_t>(entry.x), static_cast<std::uint8_t>(entry.y), entry.tile,
          entry.attributes, entry.size};
}

void write_bin(const Sheet &sheet, io::Output &output) noexcept {
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    const std::span<const MetaspriteEntry> entries = frame_entries(sheet, frame);
    append_byte(output, static_cast<unsigned>(entries.size()));
    for (const MetaspriteEntry &entry : entries) {
      for (const std::uint8_t byte : bytes_of(entry)) {
        append_byte(output, byte);
      }
    }
  }
}

void append_label(io::Output &output, std::string_view name, std::size_t frame) noexcept {
  output.append(name);
  output.append("_frame_");
  append_decimal(output, frame);
}

// How a format writes a line of bytes: what starts the line, what comes before each byte's two
// hexadecimal digits, and what ends the line.
struct ByteLine {
  std::string_view start;
  std::string_view prefix;
  std::string_view end;
};

inline constexpr ByteLine asm_bytes{"\t.byte ", "$", "\n"};
inline constexpr ByteLine c_bytes{"    ", "0x", ",\n"};

// A line of bytes, comma-separated.
template <std::size_t Count>
void append_bytes(io::Output &output, const ByteLine &line,
                  const std::array<std::uint8_t, Count> &bytes) noexcept {
  output.append(line.start);
  for (std::size_t at = 0; at < Count; ++at) {
    output.append(at == 0 ? "" : ", ");
    output.append(line.prefix);
    append_hex(output, bytes[at], 2);
  }
  output.append(line.end);
}

// A frame's lines of bytes: its count, then its objects a line each.
void append_frame_bytes(io::Output &output, const ByteLine &line,
                        std::span<const MetaspriteEntry> entries) noexcept {
  append_bytes(output, line,
               std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(entries.size())});
  for (const MetaspriteEntry &entry : entries) {
    append_bytes(output, line, bytes_of(entry));
  }
}

// ca65: a label a frame, a .byte line of its count and one an object; then the frames'
// addresses, a .addr line a frame.
void write_asm(const Sheet &sheet, std::string_view name, io::Output &output) noexcept {
  output.append(".segment \"RODATA\"\n");
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    append_label(output, name, frame);
    output.append(":\n");
    append_frame_bytes(output, asm_bytes, frame_entries(sheet, frame));
  }
  output.append(name);
  output.append("_frames:\n");
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    output.append("\t.addr ");
    append_label(output, name, frame);
    output.append("\n");
  }
}

// C: an array a frame, its count then its objects a line each; then the array of the frames.
void write_c(const Sheet &sheet, std::string_view name, io::Output &output) noexcept {
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    output.append(frame == 0 ? "const unsigned char " : "\nconst unsigned char ");
    append_label(output, name, frame);
    output.append("[] = {\n");
    append_frame_bytes(output, c_bytes, frame_entries(sheet, frame));
    output.append("};\n");
  }
  output.append(sheet.frames == 0 ? "const unsigned char *const "
                                  : "\nconst unsigned char *const ");
  output.append(name);
  output.append("_frames[] = {\n");
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    output.append("    ");
    append_label(output, name, frame);
    output.append(",\n");
  }
  output.append("};\n");
}

} // namespace

void write_metasprite_table(const Sheet &sheet, TableFormat format, std::string_view name,
                            io::Output &output) noexcept {
  switch (format) {
  case TableFormat::bin:
    write_bin(sheet, output);
    return;
  case TableFormat::asm_source:
    write_asm(sheet, name, output);
    return;
  case TableFormat::c_source:
    write_c(sheet, name, output);
    return;
  }
}

} // namespace snes_color::sprites
