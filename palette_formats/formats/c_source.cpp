// c: the integer literals of the first brace-enclosed list of C source, as a compiler reads
// them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats.hpp"
#include "reading/text_lines.hpp"
#include "reading/text_scanning.hpp"

namespace snes_color::palette::c_source {

namespace {

// The keywords of C up to C23, and the names that compilers define as macros of their own.
constexpr std::string_view keywords[] = {
    "alignas",      "alignof",  "auto",          "bool",      "break",
    "case",         "char",     "const",         "constexpr", "continue",
    "default",      "do",       "double",        "else",      "enum",
    "extern",       "false",    "float",         "for",       "goto",
    "if",           "inline",   "int",           "long",      "nullptr",
    "register",     "restrict", "return",        "short",     "signed",
    "sizeof",       "static",   "static_assert", "struct",    "switch",
    "thread_local", "true",     "typedef",       "typeof",    "typeof_unqual",
    "union",        "unsigned", "void",          "volatile",  "while",
    "linux",        "unix",     "WIN32",         "WIN64",     "WINNT"};

// Takes the prefix off the front of text, if it is there.
constexpr bool take_prefix(std::string_view &text, std::string_view prefix) noexcept {
  if (!text.starts_with(prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

// A name that <stdint.h> declares, in its lower-case form (a type: uint_least16_t) or its
// upper-case one (a macro: UINT_LEAST16_MAX, UINT16_C), with or without "u"; a few more
// that have these forms are taken too, which does no harm.
constexpr bool stdint_name(std::string_view name, bool upper) noexcept {
  take_prefix(name, upper ? "U" : "u");
  if (!take_prefix(name, upper ? "INT" : "int")) {
    return false;
  }
  take_prefix(name, upper ? "_LEAST" : "_least") || take_prefix(name, upper ? "_FAST" : "_fast");
  const bool sized = take_prefix(name, "8") || take_prefix(name, "16") || take_prefix(name, "32") ||
                     take_prefix(name, "64") || take_prefix(name, upper ? "PTR" : "ptr") ||
                     take_prefix(name, upper ? "MAX" : "max");
  if (!sized) {
    return false;
  }
  return upper ? name == "_MIN" || name == "_MAX" || name == "_WIDTH" || name == "_C"
               : name == "_t";
}

// The limits of <stdint.h> on other types: PTRDIFF_MAX, SIZE_MAX, WCHAR_MIN and the like.
constexpr bool stdint_limit(std::string_view name) noexcept {
  const bool of_type = take_prefix(name, "PTRDIFF") || take_prefix(name, "SIG_ATOMIC") ||
                       take_prefix(name, "SIZE") || take_prefix(name, "WCHAR") ||
                       take_prefix(name, "WINT");
  return of_type && (name == "_MIN" || name == "_MAX" || name == "_WIDTH");
}

using text_scanning::Base;
using text_scanning::DigitsStatus;

constexpr std::size_t words_a_line = 8;

bool is_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool is_word_character(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::size_t word_end(std::string_view text, std::size_t at) noexcept {
  while (at != text.size() && is_word_character(text[at])) {
    ++at;
  }
  return at;
}

// A /* */ comment, which may go on over lines, and the line where it opened.
class Comment {
public:
  void open(std::uint64_t line) noexcept {
    open_ = true;
    line_ = line;
  }
  bool is_open() const noexcept { return open_; }
  std::uint64_t line() const noexcept { return line_; }

  // Where the text after the comment starts, looking from `at` in the line, closing the
  // comment; npos when the line ends within it.
  std::size_t close_in(std::string_view text, std::size_t at) noexcept {
    const std::size_t close = text.find("*/", at);
    if (close == std::string_view::npos) {
      return close;
    }
    open_ = false;
    return close + 2;
  }

private:
  bool open_ = false;
  std::uint64_t line_ = 0;
};

// Where the string or character literal whose quote is at `at` ends: past its closing quote,
// or, when it has none, at the line's end.
std::size_t literal_end(std::string_view line, std::size_t at) noexcept {
  const char quote = line[at++];
  while (at != line.size() && line[at] != quote) {
    at += line[at] == '\\' && at + 1 != line.size() ? 2u : 1u;
  }
  return at == line.size() ? at : at + 1;
}

// The text before the first brace, read a line at a time: comments, string and character
// literals are passed over, so that a brace or a comment mark in them does not count.
class Preamble {
public:
  // Passes over the line up to the first brace outside comments and literals, giving each
  // piece of code before it to `code` (a literal as a blank). Returns where the brace is, or
  // npos when the line has none.
  template <class Code>
  std::size_t find_brace(std::string_view line, std::uint64_t line_number, Code &&code) noexcept {
    std::size_t at = 0;
    while (at != line.size()) {
      if (comment_.is_open()) {
        at = comment_.close_in(line, at);
        if (at == std::string_view::npos) {
          return at;
        }
        continue;
      }
      const std::size_t next = line.find_first_of("{/\"'", at);
      code(slice(line, at, next - at));
      if (next == std::string_view::npos) {
        return next;
      }
      const std::string_view rest = slice(line, next);
      if (line[next] == '{') {
        return next;
      }
      if (rest.starts_with("//")) {
        return std::string_view::npos;
      }
      if (rest.starts_with("/*")) {
        comment_.open(line_number);
        at = next + 2;
      } else if (line[next] == '/') {
        code("/");
        at = next + 1;
      } else {
        code(" ");
        at = literal_end(line, next);
      }
    }
    return std::string_view::npos;
  }

  const Comment &comment() const noexcept { return comment_; }

private:
  Comment comment_;
};

Message unclosed_comment(std::uint64_t line) noexcept {
  return message("\"*/\" expected to close the comment of line ", line, ", found end of file");
}

// The text of the thing that stands where a literal or a comma was expected: a word, a comma
// or a brace, or else everything up to the next blank, comma or brace.
std::string_view found_at(std::string_view line, std::size_t at) noexcept {
  std::size_t end = word_end(line, at);
  if (end == at) {
    const bool alone = line[at] == ',' || line[at] == '{';
    end = at + 1;
    while (!alone && end != line.size() && !is_space(line[end]) && line[end] != ',' &&
           line[end] != '}' && line[end] != '{') {
      ++end;
    }
  }
  return slice(line, at, end - at);
}

struct LiteralRead {
  bool valid = false;
  std::uint16_t value = 0;
  Message fault;
};

LiteralRead literal_of(std::string_view text) noexcept {
  std::string_view digits = text;
  if (digits.ends_with('u') || digits.ends_with('U')) {
    digits.remove_suffix(1);
  }
  text_scanning::Digits parsed;
  if (text_scanning::has_hex_prefix(digits)) {
    parsed = text_scanning::word_digits(slice(digits, 2), Base::hexadecimal);
  } else {
    parsed = text_scanning::word_digits(digits, Base::decimal);
    if (parsed.status != DigitsStatus::not_digits && digits.size() > 1 && digits.front() == '0') {
      Message fault = message("decimal literal without a leading 0 expected (C reads it as "
                              "octal), found ");
      append_quoted(fault, text);
      return {false, 0, fault};
    }
  }
  if (parsed.status == DigitsStatus::value) {
    return {true, static_cast<std::uint16_t>(parsed.value), {}};
  }
  Message fault = parsed.status == DigitsStatus::too_big
                      ? message("literal 0 to 0xFFFF expected, found ")
                      : message("integer literal expected as 0x7FFF or decimal, found ");
  append_quoted(fault, text);
  return {false, 0, fault};
}

// The literals between the braces, read a line at a time.
class Elements {
public:
  // Reads the line's literals into the list, up to the closing brace. Returns the fault if
  // there is one.
  io::ReadOutcome read_line(std::string_view line, std::uint64_t line_number,
                            ColourList &list) noexcept {
    std::size_t at = 0;
    while (at != line.size()) {
      if (comment_.is_open()) {
        at = comment_.close_in(line, at);
        if (at == std::string_view::npos) {
          return {};
        }
        continue;
      }
      const char c = line[at];
      const std::string_view rest = slice(line, at);
      if (is_space(c)) {
        ++at;
      } else if (rest.starts_with("//")) {
        return {};
      } else if (rest.starts_with("/*")) {
        comment_.open(line_number);
        at += 2;
      } else if (c == '}') {
        closed_ = true;
        return {};
      } else if (c == ',' && after_literal_) {
        after_literal_ = false;
        ++at;
      } else if (after_literal_) {
        Message fault = message(R"("," or "}" expected, found )");
        append_quoted(fault, found_at(line, at));
        return io::failure_at_line(line_number, fault);
      } else if (c >= '0' && c <= '9') {
        const std::size_t end = word_end(line, at);
        const LiteralRead literal = literal_of(slice(line, at, end - at));
        if (!literal.valid) {
          return io::failure_at_line(line_number, literal.fault);
        }
        if (!list.add_word(literal.value)) {
          return too_many_colours(io::Place::line, line_number);
        }
        after_literal_ = true;
        at = end;
      } else {
        Message fault = message("integer literal expected as 0x7FFF or decimal, found ");
        append_quoted(fault, found_at(line, at));
        return io::failure_at_line(line_number, fault);
      }
    }
    return {};
  }

  bool closed() const noexcept { return closed_; }
  const Comment &comment() const noexcept { return comment_; }

private:
  // A literal was read last, so a comma or the closing brace comes next.
  bool after_literal_ = false;
  Comment comment_;
  bool closed_ = false;
};

// What an input that ends before its list is closed comes to: no colour when it is empty,
// else the fault of the comment or the brace that is missing.
io::ReadOutcome ended(std::uint64_t last_line, bool opened, const Comment &comment) noexcept {
  if (last_line == 0) {
    return {};
  }
  if (comment.is_open()) {
    return io::failure_at_line(last_line, unclosed_comment(comment.line()));
  }
  return io::failure_at_line(last_line, opened ? message(R"("}" expected, found end of file)")
                                               : message(R"("{" expected, found end of file)"));
}

// Whether the text after a # names the include directive.
bool is_include(std::string_view directive) noexcept {
  std::size_t name = 0;
  while (name != directive.size() && is_space(directive[name])) {
    ++name;
  }
  return slice(directive, name, word_end(directive, name) - name) == "include";
}

// What the code before the first brace says about the file: whether it starts with an
// #include, and whether it holds an initialiser and a type that a palette's array may have.
class Declaration {
public:
  void take(std::string_view code) noexcept {
    std::size_t at = 0;
    while (at != code.size()) {
      if (is_space(code[at])) {
        ++at;
        continue;
      }
      const std::size_t end = word_end(code, at);
      if (end == at) {
        includes_ = includes_ || (!started_ && code[at] == '#' && is_include(slice(code, at + 1)));
        assigns_ = assigns_ || code[at] == '=';
        ++at;
      } else {
        const std::string_view word = slice(code, at, end - at);
        typed_ = typed_ || word == "uint16_t" || word == "short" || word == "u16" || word == "int";
        at = end;
      }
      started_ = true;
    }
  }

  bool looks_like_c() const noexcept { return includes_ || (assigns_ && typed_); }

private:
  bool started_ = false;
  bool includes_ = false;
  bool assigns_ = false;
  bool typed_ = false;
};

// Reads the literals of the first brace-enclosed list; what follows its closing brace is not
// read. Fails at the line of the first thing that is not a literal or a comma between them.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  Preamble preamble;
  Elements elements;
  bool opened = false;
  const auto take = [&](std::string_view text) noexcept -> io::ReadOutcome {
    const std::uint64_t line_number = input.line_number();
    if (!opened) {
      const std::size_t brace = preamble.find_brace(text, line_number, [](std::string_view) {});
      if (brace == std::string_view::npos) {
        return std::nullopt;
      }
      opened = true;
      text.remove_prefix(brace + 1);
    }
    return elements.read_line(text, line_number, list);
  };
  if (io::ReadOutcome fault =
          text_lines::read_lines_until(input, take, [&]() noexcept { return elements.closed(); })) {
    return fault;
  }
  if (elements.closed()) {
    return std::nullopt;
  }
  return ended(input.line_number(), opened, opened ? elements.comment() : preamble.comment());
}

// Writes a header that declares the words as a const uint16_t array named NAME, eight words
// a line as 0x7FFF, each with its comma.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  output.append("#include <stdint.h>\n\nconst uint16_t ");
  output.append(settings.name);
  output.append("[");
  append_decimal(output, words.size());
  output.append("] = {\n");
  for (std::size_t at = 0; at != words.size(); ++at) {
    output.append(at % words_a_line == 0 ? "    0x" : " 0x");
    append_hex(output, words[at], 4);
    output.append(",");
    if (at % words_a_line == words_a_line - 1 || at + 1 == words.size()) {
      output.append("\n");
    }
  }
  output.append("};\n");
}

// True when the first bytes hold a brace outside comments and literals, and the code before
// it either declares something of a 16-bit or int type with an initialiser or starts with an
// #include.
// A keyword, a compiler's macro, a name of <stdint.h>, which the output includes, or one kept
// for the compiler and its library ("__x", "_X"), which may be a macro too.
bool reserved(std::string_view name) noexcept {
  if (name.starts_with("__") ||
      (name.size() > 1 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z')) {
    return true;
  }
  return std::ranges::find(keywords, name) != std::ranges::end(keywords) ||
         stdint_name(name, false) || stdint_name(name, true) || stdint_limit(name);
}

bool recognise(std::string_view first_bytes) noexcept {
  Preamble preamble;
  Declaration declaration;
  const auto code = [&declaration](std::string_view text) noexcept { declaration.take(text); };
  std::uint64_t line_number = 0;
  text_scanning::FirstLines lines(first_bytes);
  while (const auto line = lines.next()) {
    if (preamble.find_brace(*line, ++line_number, code) != std::string_view::npos) {
      return declaration.looks_like_c();
    }
  }
  return false;
}

} // namespace

} // namespace snes_color::palette::c_source

namespace snes_color::palette {

extern const Format c_format{.name = "c",
                             .extensions = {".c", ".h"},
                             .summary = "C: const uint16_t NAME[N] = {...} (text)",
                             .side = Side::snes,
                             .read = c_source::read,
                             .write = c_source::write,
                             .recognise = c_source::recognise,
                             .naming = Naming::identifier,
                             .reserved = c_source::reserved};

} // namespace snes_color::palette
