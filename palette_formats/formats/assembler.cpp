// asm: the data directive lines of assembler source, as ca65, WLA-DX, asar and bass read them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats.hpp"
#include "reading/text_lines.hpp"
#include "reading/text_scanning.hpp"

namespace snes_color::palette::assembler {

namespace {

using text_scanning::Base;
using text_scanning::DigitsStatus;

// The data directives of ca65, WLA-DX, asar, bass and the like that declare 16-bit words.
constexpr std::string_view directives[] = {".word", ".dw", "dw", ".dcw"};

constexpr std::size_t words_a_line = 8;

// What ca65 takes for no label in 65816 code, in any case: the registers and address sizes, and
// every mnemonic and alias of the processor.
constexpr std::string_view reserved_names[] = {
    "a",   "f",   "s",   "x",   "y",   "z",   "adc", "and", "asl", "bcc", "bcs", "beq",
    "bit", "bmi", "bne", "bpl", "bra", "brk", "brl", "bvc", "bvs", "clc", "cld", "cli",
    "clv", "cmp", "cop", "cpa", "cpx", "cpy", "dea", "dec", "dex", "dey", "eor", "ina",
    "inc", "inx", "iny", "jml", "jmp", "jsl", "jsr", "lda", "ldx", "ldy", "lsr", "mvn",
    "mvo", "mvp", "mvq", "nop", "ora", "pea", "pei", "per", "pha", "phb", "phd", "phk",
    "php", "phx", "phy", "pla", "plb", "pld", "plp", "plx", "ply", "rep", "rol", "ror",
    "rti", "rtl", "rts", "sbc", "sec", "sed", "sei", "sep", "sta", "stp", "stx", "sty",
    "stz", "swa", "tad", "tas", "tax", "tay", "tcd", "tcs", "tda", "tdc", "trb", "tsa",
    "tsb", "tsc", "tsx", "txa", "txs", "txy", "tya", "tyx", "wai", "wdm", "xba", "xce"};

constexpr std::string_view value_forms = "$7FFF, 0x7FFF, %0111... or decimal";

bool is_label_character(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '@' || c == '?';
}

// What may come before a directive on a line, labels and what looks like them: a line of only
// these before a directive is one that is meant to hold it.
bool is_label_text(char c) noexcept {
  return is_label_character(c) || text_scanning::is_blank(c) || c == ':' || c == '+' || c == '-' ||
         c == '#';
}

// The length of the word at the start of text: a name, or a directive.
std::size_t word_length(std::string_view text) noexcept {
  std::size_t end = 0;
  while (end != text.size() && is_label_character(text[end])) {
    ++end;
  }
  return end;
}

bool is_directive(std::string_view word) noexcept {
  return std::ranges::any_of(directives, [word](std::string_view directive) {
    return same_ignoring_case(word, directive);
  });
}

// The length of the label at the start of text, with its colons, or 0 for none. A label is a
// name and one or two colons (ca65's "pal:", asar's "#pal:", "pal::"), a colon alone (ca65's
// anonymous label), a run of '+' or of '-' with or without a colon (asar's and WLA-DX's
// anonymous labels), or a name without a colon before a directive that begins with a dot (as
// WLA-DX allows).
std::size_t label_length(std::string_view text) noexcept {
  const std::size_t hash = text.starts_with('#') ? 1 : 0;
  const std::size_t name = word_length(slice(text, hash));
  const auto colons = [&text](std::size_t at) noexcept {
    std::size_t end = at;
    while (end != text.size() && end - at != 2 && text[end] == ':') {
      ++end;
    }
    return end - at;
  };
  if (name != 0) {
    if (const std::size_t after = colons(hash + name); after != 0) {
      return hash + name + after;
    }
    const std::string_view next = text_scanning::trim_start(slice(text, hash + name));
    if (hash == 0 && next.size() != text.size() - name && next.starts_with('.') &&
        is_directive(slice(next, 0, word_length(next)))) {
      return name;
    }
    return 0;
  }
  if (hash != 0) {
    return 0;
  }
  if (text.starts_with(':')) {
    return colons(0);
  }
  std::size_t run = 0;
  while (run != text.size() && (text[run] == '+' || text[run] == '-') && text[run] == text[0]) {
    ++run;
  }
  if (run == 0) {
    return 0;
  }
  if (colons(run) != 0) {
    return run + 1;
  }
  return run == text.size() || text_scanning::is_blank(text[run]) ? run : 0;
}

// Where a directive stands as a word of its own in text after what could be labels, if it
// does: one that begins with a dot, or with `any`, dw too.
std::size_t directive_within(std::string_view text, bool any) noexcept {
  for (std::size_t at = 0; at != text.size() && is_label_text(text[at]);) {
    const std::size_t length = word_length(slice(text, at));
    if (length == 0) {
      ++at;
      continue;
    }
    const std::string_view word = slice(text, at, length);
    if ((any || word.starts_with('.')) && is_directive(word)) {
      return at;
    }
    at += length;
  }
  return std::string_view::npos;
}

// A line's data directive as written, and the text after it up to the comment; no directive
// when the line has none (another directive, a label alone, code, a blank line). A line that
// holds a directive after something that is no label cannot be read: `unreadable` is that.
struct DirectiveLine {
  std::string_view directive;
  std::string_view values;
  std::string_view unreadable;
};

DirectiveLine directive_of(std::string_view line) noexcept {
  const std::size_t comment = line.find(';');
  if (comment != std::string_view::npos) {
    line = slice(line, 0, comment);
  }
  line = text_scanning::trim(line);
  bool labelled = false;
  for (;;) {
    // The directive is a word of its own: ".words" is another, while "$" may follow at once, as
    // the assemblers read ".word$7FFF".
    const std::size_t end = word_length(line);
    if (is_directive(slice(line, 0, end))) {
      return {slice(line, 0, end), slice(line, end), {}};
    }
    const std::size_t label = label_length(line);
    if (label == 0) {
      break;
    }
    line = text_scanning::trim_start(slice(line, label));
    labelled = true;
  }
  // Another directive (".define"), or a statement that only mentions one, holds none.
  const std::size_t within =
      line.starts_with('.') ? std::string_view::npos : directive_within(line, labelled);
  if (within == std::string_view::npos) {
    return {};
  }
  const std::string_view rest = slice(line, within);
  return {slice(rest, 0, word_length(rest)), {}, text_scanning::trim_end(slice(line, 0, within))};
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
  text_scanning::Digits digits;
  if (text.front() == '$') {
    digits = text_scanning::word_digits(slice(text, 1), Base::hexadecimal);
  } else if (text_scanning::has_hex_prefix(text)) {
    digits = text_scanning::word_digits(slice(text, 2), Base::hexadecimal);
  } else if (text.front() == '%') {
    digits = text_scanning::word_digits(slice(text, 1), Base::binary);
  } else {
    digits = text_scanning::word_digits(text, Base::decimal);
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
    const std::string_view text = text_scanning::trim(slice(rest, 0, comma));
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
  line = text_scanning::trim(line);
  if (line.starts_with('#') || line.starts_with("//") || line.starts_with("/*")) {
    return true;
  }
  const std::size_t comment = line.find(';');
  return slice(line, 0, comment).find('{') != std::string_view::npos;
}

// Reads every data directive line's values, in order; other lines are passed over. A
// directive line with anything but values, or with anything but labels before the directive,
// fails at that line.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  return text_lines::read_lines(input, [&](std::string_view line) noexcept -> io::ReadOutcome {
    const DirectiveLine directive = directive_of(line);
    if (!directive.unreadable.empty()) {
      Message fault = message("label expected before ");
      append_quoted(fault, directive.directive);
      fault.append(", found ");
      append_quoted(fault, directive.unreadable);
      return io::failure_at_line(input.line_number(), fault);
    }
    if (directive.directive.empty()) {
      return std::nullopt;
    }
    bool full = false;
    const ValuesRead values = read_values(directive, [&](std::uint16_t value) noexcept {
      full = !list.add_word(value);
      return !full;
    });
    if (full) {
      return too_many_colours(io::Place::line, input.line_number());
    }
    if (!values.valid) {
      return io::failure_at_line(input.line_number(), values.fault);
    }
    return std::nullopt;
  });
}

// Writes the label NAME, then the words eight a line after the directive, as $7FFF.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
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

// A register's or a mnemonic's name, in any case.
bool reserved(std::string_view name) noexcept {
  return std::ranges::any_of(reserved_names, [name](std::string_view known) noexcept {
    return same_ignoring_case(name, known);
  });
}

// True when a line among the first bytes is a data directive line that reads as words, and no
// line before it looks like C (a preprocessor line, a C comment, a brace), whose files may hold
// such words too. The last line may be cut short; a directive line cut short still reads.
bool recognise(std::string_view first_bytes) noexcept {
  text_scanning::FirstLines lines(first_bytes);
  while (const auto line = lines.next()) {
    if (looks_like_c(*line)) {
      return false;
    }
    const DirectiveLine directive = directive_of(*line);
    if (!directive.directive.empty() && directive.unreadable.empty() &&
        read_values(directive, [](std::uint16_t) noexcept { return true; }).valid) {
      return true;
    }
  }
  return false;
}

} // namespace

} // namespace snes_color::palette::assembler

namespace snes_color::palette {

extern const Format asm_format{.name = "asm",
                               .extensions = {".asm", ".s", ".inc"},
                               .summary = "assembler: .word $7FFF, ... (text)",
                               .side = Side::snes,
                               .read = assembler::read,
                               .write = assembler::write,
                               .recognise = assembler::recognise,
                               .naming = Naming::identifier,
                               .reserved = assembler::reserved};

} // namespace snes_color::palette
