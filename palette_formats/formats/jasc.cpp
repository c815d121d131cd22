// jasc: Paint Shop Pro's palette, JASC-PAL: three header lines, the last of them the count,
// then that many colours a line.
#include "formats.hpp"
#include "reading/text_lines.hpp"
#include "reading/text_scanning.hpp"

namespace snes_color::palette::jasc {

namespace {

constexpr std::string_view signature = "JASC-PAL";
constexpr std::string_view version = "0100";
constexpr unsigned most_colours = 256;

// Adds the colour of an entry line (not blank), or says what is wrong with it.
io::ReadOutcome read_entry(const io::Input &input, std::string_view line,
                           ColourList &list) noexcept {
  std::uint8_t components[4] = {};
  std::string_view rest;
  if (text_scanning::quick_components(line, 3, components, rest) &&
      text_scanning::trim(rest).empty()) {
    if (!list.add_rgb(RgbColor{components[0], components[1], components[2]})) {
      return too_many_colours(io::Place::line, input.line_number());
    }
    return std::nullopt;
  }
  // Some writers add a fourth value (an alpha or a flag); it is read past and not kept.
  std::string_view fields[4];
  const text_scanning::DecimalFields found = text_scanning::decimal_fields(line, fields);
  if (!found.rest.empty()) {
    return io::failure_at_line(input.line_number(),
                               text_lines::expected_found(message("3 values expected (R G B)"),
                                                          text_scanning::trim(line)));
  }
  if (found.count < 3) {
    return io::failure_at_line(input.line_number(),
                               message("3 values expected (R G B), found ", found.count));
  }
  return text_lines::add_components(input, std::span(fields, 3), list);
}

// Reads the header (signature, version, count), then as many entries as the count says, blank
// lines among them passed over, and then nothing but blank lines.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  if (auto failure = text_lines::read_fixed_line(
          input, signature, message("\"JASC-PAL\" expected as the first line"))) {
    return failure;
  }
  if (auto failure = text_lines::read_fixed_line(input, version,
                                                 message("\"0100\" expected as the second line"))) {
    return failure;
  }
  const Message count_expected = message("colour count 1 to ", most_colours, " expected");
  const text_lines::ExpectedLine count_line = text_lines::expected_line(input, count_expected);
  if (count_line.failure) {
    return count_line.failure;
  }
  const auto count =
      text_scanning::decimal_value(text_scanning::trim_start(count_line.text), most_colours);
  if (!count || *count == 0) {
    return io::failure_at_line(
        input.line_number(),
        text_lines::expected_found(count_expected, text_scanning::trim_start(count_line.text)));
  }
  unsigned entries = 0;
  const io::ReadOutcome fault =
      text_lines::read_lines(input, [&](std::string_view line) noexcept -> io::ReadOutcome {
        if (text_scanning::trim(line).empty()) {
          return std::nullopt;
        }
        if (entries == *count) {
          return io::failure_at_line(
              input.line_number(),
              text_lines::expected_found(message("end of the file expected after ", *count,
                                                 *count == 1 ? " colour" : " colours"),
                                         text_scanning::trim(line)));
        }
        if (auto failure = read_entry(input, line, list)) {
          return failure;
        }
        ++entries;
        return std::nullopt;
      });
  if (fault) {
    return fault;
  }
  if (entries != *count) {
    // Where the next entry was due: the line after the last one.
    return io::failure_at_line(
        input.line_number() + 1,
        message(*count, *count == 1 ? " colour" : " colours", " expected, found ", entries));
  }
  return std::nullopt;
}

// Writes the header with the count, then the components of each word with single blanks,
// every line ending in CR LF.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  output.append("JASC-PAL\r\n0100\r\n");
  append_decimal(output, words.size());
  output.append("\r\n");
  for (const SnesColor word : words) {
    const RgbColor colour = unpack(word, settings);
    append_decimal(output, colour.red);
    output.append(" ");
    append_decimal(output, colour.green);
    output.append(" ");
    append_decimal(output, colour.blue);
    output.append("\r\n");
  }
}

} // namespace

} // namespace snes_color::palette::jasc

namespace snes_color::palette {

extern const Format jasc_format{.name = "jasc",
                                .extensions = {".pal"},
                                .summary = "JASC-PAL, Paint Shop Pro (text, CR LF)",
                                .limit = jasc::most_colours,
                                .side = Side::rgb,
                                .read = jasc::read,
                                .write = jasc::write,
                                .recognise = text_scanning::starts_with_signature<jasc::signature>,
                                .content = "a JASC-PAL",
                                .signature = jasc::signature};

} // namespace snes_color::palette
