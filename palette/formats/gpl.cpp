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

// Adds the colour of an entry line (not blank, not a comment), or says what is wrong with it.
// The rest of the line is the entry's name, and alpha is not kept: neither reaches a word.
ReadOutcome read_entry(const Input &input, std::string_view line, const Channels &channels,
                       ColourList &list) noexcept {
  std::string_view fields[4];
  const std::span<std::string_view> wanted(fields, channels.count);
  const text_lines::DecimalFields found = text_lines::decimal_fields(line, wanted);
  if (found.count != channels.count) {
    return failure_at_line(input.line_number(), message(channels.count_message, found.count));
  }
  return text_lines::add_components(input, wanted, list);
}

// Adds the colour of a line in the usual form of an entry, read at once (see
// quick_components()): the reading of that line, done. Nothing when the line is in another
// form, which read_entry() then looks at.
std::optional<ReadOutcome> read_usual_entry(const Input &input, std::string_view line,
                                            const Channels &channels, ColourList &list) noexcept {
  std::uint8_t components[4] = {};
  std::string_view name;
  if (!text_lines::quick_components(line, channels.count, components, name)) {
    return std::nullopt;
  }
  if (!list.add_rgb(RgbColor{components[0], components[1], components[2]})) {
    return ReadOutcome{too_many_colours(Place::line, input.line_number())};
  }
  return ReadOutcome{};
}

} // namespace

// Reads a GIMP palette: the signature line, then header lines (Name, Columns, Channels) up to
// the first entry, '#' comments and blank lines anywhere, and an entry a line. Fails at the
// first line that is none of these.
ReadOutcome read(Input &input, ColourList &list) noexcept {
  if (auto failure = text_lines::read_fixed_line(
          input, signature, message("\"GIMP Palette\" expected as the first line"))) {
    return failure;
  }
  Channels channels = rgb;
  bool in_header = true;
  return text_lines::read_lines(input, [&](std::string_view line) noexcept -> ReadOutcome {
    if (auto quick = read_usual_entry(input, line, channels, list)) {
      in_header = false;
      return *quick;
    }
    if (!text_lines::content_of(line, '#')) {
      return std::nullopt;
    }
    if (in_header) {
      if (line.starts_with("Name:") || line.starts_with("Columns:")) {
        return std::nullopt;
      }
      if (line.starts_with("Channels:")) {
        const std::string_view value = text_lines::trim(slice(line, 9));
        if (value != "RGB" && value != "RGBA") {
          return failure_at_line(
              input.line_number(),
              text_lines::expected_found(message("channels RGB or RGBA expected"), value));
        }
        channels = value == "RGB" ? rgb : rgba;
        return std::nullopt;
      }
      in_header = false;
    }
    return read_entry(input, line, channels, list);
  });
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
