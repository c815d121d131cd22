#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats.hpp"
#include "source_numbers.hpp"

namespace snes_color::palette::assembler {

namespace {

using source_numbers::DigitsStatus;

// The data directives of ca65, WLA-DX, asar, bass and the like that declare 16-bit words.
constexpr std::string_view directives[] = {".word", ".dw", "dw", ".dcw"};

constexpr std::size_t words_a_line = 8;

constexpr std::string_view value_forms = "$7FFF, 0x7FFF, %0111... or decimal";

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

bool is_label_character(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '@';
}

std::string_view without_blanks(std::string_view text) noexcept {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool same_ignoring_case(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) {
    return false;
  }
  for (std::size_t at = 0; at != text.size(); ++at) {
    char c = text[at];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != lower[at]) {
      return false;
    }
  }
  return true;
}

// A line's data directive as written, and the text after it up to the comment; no directive
// when the line has none (another directive, a label alone, code, a blank line).
struct DirectiveLine {
  std::string_view directive;
  std::string_view values;
};

DirectiveLine directive_of(std::string_view line) noexcept {
  const std::size_t comment = line.find(';');
  if (comment != std::string_view::npos) {
    line = slice(line, 0, comment);
  }
  line = without_blanks(line);
  std::size_t label = 0;
  while (label != line.size() && is_label_character(line[label])) {
    ++label;
  }
  if (label != 0 && label != line.size() && line[label] == ':') {
    line = without_blanks(slice(line, label + 1));
  }
  // The directive is a word of its own: ".words" is another, while "$" may follow at once, as
  // the assemblers read ".word$7FFF".
  std::size_t end = 0;
  while (end != line.size() && is_label_character(line[end])) {
    ++end;
  }
  const std::string_view word = slice(line, 0, end);
  for (const std::string_view directive : directives) {
    if (same_ignoring_case(word, directive)) {
      return {word, slice(line, end)};
    }
  }
  return {};
}

// What a directive line's values come to: all words, or the first fault among them.
struct ValuesRead {
  bool valid = true;
  Message fault;
};

struct ValueRead {
  bool valid = false;
  std::uint16_t value = 0;
  Message fault;
};

// The value of a non-empty text between commas.
ValueRead value_of(std::string_view text) noexcept {
  source_numbers::Digits digits;
  if (text.front() == '$') {
    digits = source_numbers::read_digits(slice(text, 1), 16);
  } else if (source_numbers::has_hex_prefix(text)) {
    digits = source_numbers::read_digits(slice(text, 2), 16);
  } else if (text.front() == '%') {
    digits = source_numbers::read_digits(slice(text, 1), 2);
  } else {
    digits = source_numbers::read_digits(text, 10);
  }
  if (digits.status == DigitsStatus::value) {
    return {true, digits.value, {}};
  }
  Message fault = digits.status == DigitsStatus::too_big
                      ? message("value 0 to $FFFF expected, found ")
                      : message("value expected as ", value_forms, ", found ");
  append_quoted(fault, text);
  return {false, 0, fault};
}

// Reads the comma-separated values after a directive, giving each word to `take` in order,
// until the first value that is not one; `take` says false to stop early.
template <class Take> ValuesRead read_values(const DirectiveLine &line, Take &&take) noexcept {
  std::string_view rest = line.values;
  std::string_view after = line.directive;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view text = without_blanks(slice(rest, 0, comma));
    if (text.empty()) {
      Message fault = message("value expected as ", value_forms, ", found nothing after ");
      append_quoted(fault, after);
      return {false, fault};
    }
    const ValueRead value = value_of(text);
    if (!value.valid) {
      return {false, value.fault};
    }
    if (!take(value.value)) {
      return {};
    }
    if (comma == std::string_view::npos) {
      return {};
    }
    rest.remove_prefix(comma + 1);
    after = ",";
  }
}

bool looks_like_c(std::string_view line) noexcept {
  line = without_blanks(line);
  if (line.starts_with('#') || line.starts_with("//") || line.starts_with("/*")) {
    return true;
  }
  const std::size_t comment = line.find(';');
  return slice(line, 0, comment).find('{') != std::string_view::npos;
}

} // namespace

// Reads every data directive line's values, in order; other lines are passed over. A
// directive line with anything but values fails at that line.
ReadOutcome read(Input &input, ColourList &list) noexcept {
  for (;;) {
    const LineRead line = input.next_line();
    switch (line.status) {
    case LineStatus::end:
      return {};
    case LineStatus::read_error:
      return failure_of_file(message("read error"));
    case LineStatus::too_long:
      return failure_at_line(input.line_number(), message("line longer than 1,048,576 bytes"));
    case LineStatus::line:
      break;
    }
    const DirectiveLine directive = directive_of(line.text);
    if (directive.directive.empty()) {
      continue;
    }
    bool full = false;
    const ValuesRead values = read_values(directive, [&](std::uint16_t value) noexcept {
      full = !list.add_word(value);
      return !full;
    });
    if (full) {
      return too_many_colours(Place::line, input.line_number());
    }
    if (!values.valid) {
      return failure_at_line(input.line_number(), values.fault);
    }
  }
}

// Writes the label NAME, then the words eight a line after the directive, as $7FFF.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept {
  output.append(settings.name);
  output.append(":\n");
  for (std::size_t at = 0; at != words.size(); ++at) {
    if (at % words_a_line == 0) {
      output.append("\t");
      output.append(settings.directive);
      output.append(" $");
    } else {
      output.append(", $");
    }
    append_hex(output, words[at], 4);
    if (at % words_a_line == words_a_line - 1 || at + 1 == words.size()) {
      output.append("\n");
    }
  }
}

// True when a line among the first bytes is a data directive line that reads as words, and no
// line before it looks like C (a preprocessor line, a C comment, a brace), whose files may hold
// such words too. The last line may be cut short; a directive line cut short still reads.
bool recognise(std::string_view first_bytes) noexcept {
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (first_bytes.starts_with(byte_order_mark)) {
    first_bytes.remove_prefix(byte_order_mark.size());
  }
  while (!first_bytes.empty()) {
    const std::size_t end = first_bytes.find('\n');
    std::string_view line = slice(first_bytes, 0, end);
    first_bytes.remove_prefix(end == std::string_view::npos ? first_bytes.size() : end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (looks_like_c(line)) {
      return false;
    }
    const DirectiveLine directive = directive_of(line);
    if (!directive.directive.empty() &&
        read_values(directive, [](std::uint16_t) noexcept { return true; }).valid) {
      return true;
    }
  }
  return false;
}

} // namespace snes_color::palette::assembler
