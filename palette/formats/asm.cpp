// asm: the data directive lines of assembler source, as ca65, WLA-DX, asar and bass read them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats.hpp"
#include "text_lines.hpp"

namespace snes_color::palette::assembler {

namespace {

using text_lines::Base;
using text_lines::DigitsStatus;

// The data directives of ca65, WLA-DX, asar, bass and the like that declare 16-bit words.
constexpr std::string_view directives[] = {".word", ".dw", "dw", ".dcw"};

constexpr std::size_t words_a_line = 8;

constexpr std::string_view value_forms = "$7FFF, 0x7FFF, %0111... or decimal";

bool is_label_character(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '@';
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
  line = text_lines::trim(line);
  std::size_t label = 0;
  while (label != line.size() && is_label_character(line[label])) {
    ++label;
  }
  if (label != 0 && label != line.size() && line[label] == ':') {
    line = text_lines::trim(slice(line, label + 1));
  }
  // The directive is a word of its own: ".words" is another, while "$" may follow at once, as
  // the assemblers read ".word$7FFF".
  std::size_t end = 0;
  while (end != line.size() && is_label_character(line[end])) {
    ++end;
  }
  const std::string_view word = slice(line, 0, end);
  const bool known = std::ranges::any_of(directives, [word](std::string_view directive) {
    return same_ignoring_case(word, directive);
  });
  if (!known) {
    return {};
  }
  return {word, slice(line, end)};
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
  text_lines::Digits digits;
  if (text.front() == '$') {
    digits = text_lines::word_digits(slice(text, 1), Base::hexadecimal);
  } else if (text_lines::has_hex_prefix(text)) {
    digits = text_lines::word_digits(slice(text, 2), Base::hexadecimal);
  } else if (text.front() == '%') {
    digits = text_lines::word_digits(slice(text, 1), Base::binary);
  } else {
    digits = text_lines::word_digits(text, Base::decimal);
  }
  if (digits.status == DigitsStatus::value) {
    return {true, static_cast<std::uint16_t>(digits.value), {}};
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
    const std::string_view text = text_lines::trim(slice(rest, 0, comma));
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
  line = text_lines::trim(line);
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
  return text_lines::read_lines(input, [&](std::string_view line) noexcept -> ReadOutcome {
    const DirectiveLine directive = directive_of(line);
    if (directive.directive.empty()) {
      return std::nullopt;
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
    return std::nullopt;
  });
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
  text_lines::FirstLines lines(first_bytes);
  while (const auto line = lines.next()) {
    if (looks_like_c(*line)) {
      return false;
    }
    const DirectiveLine directive = directive_of(*line);
    if (!directive.directive.empty() &&
        read_values(directive, [](std::uint16_t) noexcept { return true; }).valid) {
      return true;
    }
  }
  return false;
}

} // namespace snes_color::palette::assembler
