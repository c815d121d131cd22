// hex: one colour a line as RRGGBB or #RRGGBB, the form Lospec's palettes come in.
#include "formats.hpp"
#include "text_lines.hpp"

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
  std::uint8_t components[3] = {};
  for (std::size_t at = 0; at != 3; ++at) {
    const text_lines::Digits component =
        text_lines::read_digits(slice(text, 2 * at, 2), text_lines::Base::hexadecimal, 0xFFu);
    if (component.status != text_lines::DigitsStatus::value) {
      return std::nullopt;
    }
    components[at] = static_cast<std::uint8_t>(component.value);
  }
  return RgbColor{components[0], components[1], components[2]};
}

} // namespace

// Reads a colour from each line that is not blank and not a ';' comment; any other line is
// an error at that line.
ReadOutcome read(Input &input, ColourList &list) noexcept {
  return text_lines::read_entry_lines(input, list, ';', "colour expected as RRGGBB or #RRGGBB",
                                      colour_of);
}

// Writes each word's colour as rrggbb in lower case, a line each.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept {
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
  const auto content = text_lines::first_content(first_bytes, ';');
  return content && colour_of(*content);
}

} // namespace snes_color::palette::hex
