// shown: one word a line as snes-color shows it, its bytes exchanged so that it reads low
// byte first: pure red, 0x001F, is 1F00.
#include "formats.hpp"
#include "reading/text_lines.hpp"
#include "reading/text_scanning.hpp"

namespace snes_color::palette::shown {

namespace {

// Reads a word from each line that is not blank: exactly 4 hex digits, the shown form. Any
// other line is an error at that line.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  return text_lines::read_entry_lines(
      input, list, std::nullopt, "word expected as 4 hex digits, low byte first",
      [](std::string_view text) noexcept -> std::optional<std::uint16_t> {
        const auto value = text.size() == 4 ? text_scanning::hex_word(text) : std::nullopt;
        if (!value) {
          return std::nullopt;
        }
        return swap_bytes(*value);
      });
}

// Writes each word's shown form as 4 upper-case hex digits, a line each.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  (void)settings;
  for (const SnesColor word : words) {
    append_hex(output, swap_bytes(word), 4);
    output.append("\n");
  }
}

} // namespace

} // namespace snes_color::palette::shown

namespace snes_color::palette {

extern const Format shown_format{.name = "shown",
                                 .extensions = {},
                                 .summary = "as snes-color shows words: 1F00 is red (text)",
                                 .side = Side::snes,
                                 .read = shown::read,
                                 .write = shown::write};

} // namespace snes_color::palette
