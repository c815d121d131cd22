// words: one SNES colour word a line in hex, as most tools and notes write them.
#include "formats.hpp"
#include "reading/text_lines.hpp"
#include "reading/text_scanning.hpp"

namespace snes_color::palette::words {

namespace {

// The digits of a word's text after its prefix, `$`, `0x` or `0X`, if it has one.
struct Digits {
  std::string_view digits;
  bool prefixed;
};

Digits digits_of(std::string_view text) noexcept {
  if (text.starts_with('$')) {
    return {slice(text, 1), true};
  }
  if (text_scanning::has_hex_prefix(text)) {
    return {slice(text, 2), true};
  }
  return {text, false};
}

// Reads a word from each line that is not blank and not a ';' comment: 1 to 4 hex digits,
// maybe after `$` or `0x`. Any other line is an error at that line.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  return text_lines::read_entry_lines(input, list, ';', "word expected as 1 to 4 hex digits",
                                      [](std::string_view text) noexcept {
                                        // Four bare digits, the usual word, are read without
                                        // looking for a prefix first.
                                        if (text.size() == 4) {
                                          if (const auto word = text_scanning::hex_word(text)) {
                                            return word;
                                          }
                                        }
                                        return text_scanning::hex_word(digits_of(text).digits);
                                      });
}

// Writes each word as 4 upper-case hex digits, a line each.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  (void)settings;
  for (const SnesColor word : words) {
    append_hex(output, word, 4);
    output.append("\n");
  }
}

// True when the first line that is not blank and not a comment is a word that says it is
// one: with a prefix, or with fewer than 4 digits, which the shown form never has.
bool recognise(std::string_view first_bytes) noexcept {
  const auto content = text_scanning::first_content(first_bytes, ';');
  if (!content) {
    return false;
  }
  const Digits word = digits_of(*content);
  return text_scanning::hex_word(word.digits) && (word.prefixed || word.digits.size() < 4);
}

} // namespace

} // namespace snes_color::palette::words

namespace snes_color::palette {

extern const Format words_format{.name = "words",
                                 .extensions = {".txt"},
                                 .summary = "one word a line: 7FFF (text)",
                                 .side = Side::snes,
                                 .read = words::read,
                                 .write = words::write,
                                 .recognise = words::recognise,
                                 .default_output = true};

} // namespace snes_color::palette
