// jasc: Paint Shop Pro's palette, JASC-PAL: three header lines, the last of them the count,
// then that many colours a line.
#include "formats.hpp"
#include "text_lines.hpp"

namespace snes_color::palette::jasc {

namespace {

constexpr std::string_view signature = "JASC-PAL";
constexpr std::string_view version = "0100";
constexpr unsigned most_colours = 256;

// A header line's text without trailing blanks, or the failure that stops the reading there.
struct HeaderLine {
  std::string_view text;
  ReadOutcome failure;
};

// The next line, which the header needs; when the input ends before it, a failure at the line
// where it was `expected`.
HeaderLine header_line(Input &input, const Message &expected) noexcept {
  const LineRead line = input.next_line();
  if (line.status == LineStatus::end) {
    Message said = expected;
    said.append(", found the end of the file");
    return {{}, failure_at_line(input.line_number() + 1, said)};
  }
  if (line.status != LineStatus::line) {
    return {{}, text_lines::unreadable_line(input, line.status)};
  }
  return {text_lines::trim_end(line.text), std::nullopt};
}

// The next line, which must be `wanted`; else a failure saying it was `expected`.
ReadOutcome read_fixed_line(Input &input, std::string_view wanted,
                            const Message &expected) noexcept {
  const HeaderLine line = header_line(input, expected);
  if (line.failure) {
    return line.failure;
  }
  if (line.text != wanted) {
    return failure_at_line(input.line_number(), text_lines::expected_found(expected, line.text));
  }
  return std::nullopt;
}

// Adds the colour of an entry line (not blank), or says what is wrong with it.
ReadOutcome read_entry(const Input &input, std::string_view line, ColourList &list) noexcept {
  // Some writers add a fourth value (an alpha or a flag); it is read past and not kept.
  std::string_view fields[4];
  const text_lines::DecimalFields found = text_lines::decimal_fields(line, fields);
  if (!found.rest.empty()) {
    return failure_at_line(
        input.line_number(),
        text_lines::expected_found(message("3 values expected (R G B)"), text_lines::trim(line)));
  }
  if (found.count < 3) {
    return failure_at_line(input.line_number(),
                           message("3 values expected (R G B), found ", found.count));
  }
  std::uint8_t components[3] = {};
  for (std::size_t at = 0; at != 3; ++at) {
    const auto component = text_lines::decimal_component(fields[at]);
    if (!component) {
      return failure_at_line(
          input.line_number(),
          text_lines::expected_found(message("component 0 to 255 expected"), fields[at]));
    }
    components[at] = *component;
  }
  if (!list.add_rgb(RgbColor{components[0], components[1], components[2]})) {
    return too_many_colours(Place::line, input.line_number());
  }
  return std::nullopt;
}

} // namespace

// Reads the header (signature, version, count), then as many entries as the count says, blank
// lines among them passed over, and then nothing but blank lines.
ReadOutcome read(Input &input, ColourList &list) noexcept {
  if (auto failure =
          read_fixed_line(input, signature, message("\"JASC-PAL\" expected as the first line"))) {
    return failure;
  }
  if (auto failure =
          read_fixed_line(input, version, message("\"0100\" expected as the second line"))) {
    return failure;
  }
  const Message count_expected = message("colour count 1 to ", most_colours, " expected");
  const HeaderLine count_line = header_line(input, count_expected);
  if (count_line.failure) {
    return count_line.failure;
  }
  const auto count =
      text_lines::decimal_value(text_lines::trim_start(count_line.text), most_colours);
  if (!count || *count == 0) {
    return failure_at_line(
        input.line_number(),
        text_lines::expected_found(count_expected, text_lines::trim_start(count_line.text)));
  }
  unsigned entries = 0;
  for (;;) {
    const LineRead line = input.next_line();
    if (line.status == LineStatus::end) {
      break;
    }
    if (line.status != LineStatus::line) {
      return text_lines::unreadable_line(input, line.status);
    }
    if (text_lines::trim(line.text).empty()) {
      continue;
    }
    if (entries == *count) {
      return failure_at_line(
          input.line_number(),
          text_lines::expected_found(message("end of the file expected after ", *count,
                                             *count == 1 ? " colour" : " colours"),
                                     text_lines::trim(line.text)));
    }
    if (auto failure = read_entry(input, line.text, list)) {
      return failure;
    }
    ++entries;
  }
  if (entries != *count) {
    // Where the next entry was due: the line after the last one.
    return failure_at_line(
        input.line_number() + 1,
        message(*count, *count == 1 ? " colour" : " colours", " expected, found ", entries));
  }
  return std::nullopt;
}

// Writes the header with the count, then the components of each word with single blanks,
// every line ending in CR LF.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept {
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

// True when the input starts with the signature line's text.
bool recognise(std::string_view first_bytes) noexcept {
  return text_lines::starts_with_signature(first_bytes, signature);
}

} // namespace snes_color::palette::jasc
