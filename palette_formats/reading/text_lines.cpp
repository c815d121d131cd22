/*
 * Turns lines and fields into values, or into failures that carry the input's line number.
 * read_fixed_line() builds on expected_line(), which hands a failed read to unreadable_line();
 * wrong lines and bad components share the wording of expected_found(). add_components() must run
 * before the next line is read, or its failures name the wrong line.
 */
#include "text_lines.hpp"

#include <cstddef>

namespace snes_color::palette::text_lines {

Message expected_found(Message expected, std::string_view found) noexcept {
  expected.append(", found ");
  append_quoted(expected, found);
  return expected;
}

io::Failure unreadable_line(const io::Input &input, io::LineStatus status) noexcept {
  if (status == io::LineStatus::read_error) {
    return io::read_error();
  }
  return io::failure_at_line(input.line_number(), message("line longer than 1,048,576 bytes"));
}

io::ReadOutcome add_components(const io::Input &input, std::span<const std::string_view> fields,
                               ColourList &list) noexcept {
  std::uint8_t components[3] = {};
  for (std::size_t at = 0; at != fields.size(); ++at) {
    const auto component = text_scanning::decimal_value(fields[at], 255u);
    if (!component) {
      return io::failure_at_line(
          input.line_number(), expected_found(message("component 0 to 255 expected"), fields[at]));
    }
    // A fourth field is checked but not stored: "1 2 3 300" still fails.
    if (at < 3) {
      components[at] = static_cast<std::uint8_t>(*component);
    }
  }
  // Reached only once every field has passed, so a bad line adds nothing.
  if (!list.add_rgb(RgbColor{components[0], components[1], components[2]})) {
    return too_many_colours(io::Place::line, input.line_number());
  }
  return std::nullopt;
}

ExpectedLine expected_line(io::Input &input, const Message &expected) noexcept {
  const io::LineRead line = input.next_line();
  if (line.status == io::LineStatus::end) {
    Message said = expected;
    said.append(", found the end of the file");
    return {{}, io::failure_at_line(input.line_number() + 1, said)};
  }
  if (line.status != io::LineStatus::line) {
    return {{}, unreadable_line(input, line.status)};
  }
  return {text_scanning::trim_end(line.text), std::nullopt};
}

io::ReadOutcome read_fixed_line(io::Input &input, std::string_view wanted,
                                const Message &expected) noexcept {
  const ExpectedLine line = expected_line(input, expected);
  if (line.failure) {
    return line.failure;
  }
  // Case and leading blanks count, as only the end was trimmed.
  if (line.text != wanted) {
    return io::failure_at_line(input.line_number(), expected_found(expected, line.text));
  }
  return std::nullopt;
}

} // namespace snes_color::palette::text_lines
