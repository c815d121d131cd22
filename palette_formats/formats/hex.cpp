// hex: one colour a line as RRGGBB or #RRGGBB, the form Lospec's palettes come in.
#include "formats.hpp"
#include "reading/text_lines.hpp"
#include "reading/text_scanning.hpp"

namespace snes_color::palette::hex {

namespace {

// The colour that the line's text (without blanks) spells, if it is RRGGBB or #RRGGBB.
std::optional<RgbColor> colour_of(std::string_view text) noexcept {
  if (text.starts_with('#')) {
    text.remove_prefix(1);
  }
  if (text.size() != 6) {
    return std::nullopt;
  }
  unsigned digits[6] = {};
  unsigned any_other = 0;
  for (std::size_t at = 0; at != 6; ++at) {
    digits[at] = text_scanning::digit_value(text[at]);
    // Only a byte that is no hex digit has the value 16.
    any_other |= digits[at];
  }
  if ((any_other & 16u) != 0) {
    return std::nullopt;
  }
  return RgbColor{static_cast<std::uint8_t>(digits[0] << 4u | digits[1]),
                  static_cast<std::uint8_t>(digits[2] << 4u | digits[3]),
                  static_cast<std::uint8_t>(digits[4] << 4u | digits[5])};
}

// Reads a colour from each line that is not blank and not a ';' comment; any other line is
// an error at that line.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  return text_lines::read_entry_lines(input, list, ';', "colour expected as RRGGBB or #RRGGBB",
                                      colour_of);
}

// Writes each word's colour as rrggbb in lower case, a line each.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  for (const SnesColor word : words) {
    const RgbColor colour = unpack(word, settings);
    append_hex(output, colour.red, 2, HexCase::lower);
    append_hex(output, colour.green, 2, HexCase::lower);
    append_hex(output, colour.blue, 2, HexCase::lower);
    output.append("\n");
  }
}

// True when the first line that is not blank and not a comment is a colour.
bool recognise(std::string_view first_bytes) noexcept {
  const auto content = text_scanning::first_content(first_bytes, ';');
  return content && colour_of(*content);
}

} // namespace

} // namespace snes_color::palette::hex

namespace snes_color::palette {

extern const Format hex_format{.name = "hex",
                               .extensions = {".hex"},
                               .summary = "RRGGBB a line, as Lospec has it (text)",
                               .side = Side::rgb,
                               .read = hex::read,
                               .write = hex::write,
                               .recognise = hex::recognise,
                               .default_output = true};

} // namespace snes_color::palette
