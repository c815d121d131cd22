// gpl: GIMP's palette, a header and then a colour a line, each maybe with a name after it.
#include "formats.hpp"
#include "text_lines.hpp"

namespace snes_color::palette::gpl {

namespace {

constexpr std::string_view signature = "GIMP Palette";

// What an entry holds besides its name, as the Channels line says.
struct Channels {
  std::size_t count;
  std::string_view count_message;
};

constexpr Channels rgb{3, "3 values expected (R G B), found "};
constexpr Channels rgba{4, "4 values expected (R G B A), found "};

// Checks the first line; a failure at line 1 when it is not the signature.
ReadOutcome read_signature(Input &input) noexcept {
  const LineRead line = input.next_line();
  if (line.status == LineStatus::end) {
    return failure_at_line(
        1, message("\"GIMP Palette\" expected as the first line, found the end of the file"));
  }
  if (line.status != LineStatus::line) {
    return text_lines::unreadable_line(input, line.status);
  }
  if (text_lines::trim_end(line.text) != signature) {
    return failure_at_line(
        1, text_lines::expected_found(message("\"GIMP Palette\" expected as the first line"),
                                      text_lines::trim_end(line.text)));
  }
  return std::nullopt;
}

// Adds the colour of an entry line (not blank, not a comment), or says what is wrong with it.
ReadOutcome read_entry(const Input &input, std::string_view line, const Channels &channels,
                       ColourList &list) noexcept {
  std::string_view fields[4];
  const text_lines::DecimalFields found =
      text_lines::decimal_fields(line, std::span(fields, channels.count));
  if (found.count != channels.count) {
    return failure_at_line(input.line_number(), message(channels.count_message, found.count));
  }
  std::uint8_t components[4] = {};
  for (std::size_t at = 0; at != channels.count; ++at) {
    const auto component = text_lines::decimal_component(fields[at]);
    if (!component) {
      return failure_at_line(
          input.line_number(),
          text_lines::expected_found(message("component 0 to 255 expected"), fields[at]));
    }
    components[at] = *component;
  }
  // The rest of the line is the entry's name, and alpha is not kept: neither reaches a word.
  if (!list.add_rgb(RgbColor{components[0], components[1], components[2]})) {
    return too_many_colours(Place::line, input.line_number());
  }
  return std::nullopt;
}

} // namespace

// Reads a GIMP palette: the signature line, then header lines (Name, Columns, Channels) up to
// the first entry, '#' comments and blank lines anywhere, and an entry a line. Fails at the
// first line that is none of these.
ReadOutcome read(Input &input, ColourList &list) noexcept {
  if (auto failure = read_signature(input)) {
    return failure;
  }
  Channels channels = rgb;
  bool in_header = true;
  for (;;) {
    const LineRead line = input.next_line();
    if (line.status == LineStatus::end) {
      return std::nullopt;
    }
    if (line.status != LineStatus::line) {
      return text_lines::unreadable_line(input, line.status);
    }
    if (!text_lines::content_of(line.text, '#')) {
      continue;
    }
    if (in_header) {
      if (line.text.starts_with("Name:") || line.text.starts_with("Columns:")) {
        continue;
      }
      if (line.text.starts_with("Channels:")) {
        const std::string_view value = text_lines::trim(slice(line.text, 9));
        if (value == "RGB") {
          channels = rgb;
        } else if (value == "RGBA") {
          channels = rgba;
        } else {
          return failure_at_line(
              input.line_number(),
              text_lines::expected_found(message("channels RGB or RGBA expected"), value));
        }
        continue;
      }
      in_header = false;
    }
    if (auto failure = read_entry(input, line.text, channels, list)) {
      return failure;
    }
  }
}

// Writes the header, named as the settings say, and an entry a line: the components in
// columns of 3, a tab and the word as $7FFF.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept {
  output.append("GIMP Palette\nName: ");
  output.append(settings.name);
  output.append("\nColumns: 16\n#\n");
  for (const SnesColor word : words) {
    const RgbColor colour = unpack(word, settings);
    append_decimal_width<3>(output, colour.red);
    output.append(" ");
    append_decimal_width<3>(output, colour.green);
    output.append(" ");
    append_decimal_width<3>(output, colour.blue);
    output.append("\t$");
    append_hex(output, word, 4);
    output.append("\n");
  }
}

// True when the input starts with the signature line's text.
bool recognise(std::string_view first_bytes) noexcept {
  return text_lines::starts_with_signature(first_bytes, signature);
}

} // namespace snes_color::palette::gpl
