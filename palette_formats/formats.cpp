#include "formats.hpp"

#include <algorithm>

namespace snes_color::palette {

// Each defined at the end of its format's file.
extern const Format gpl_format, jasc_format, riff_format, act_format, hex_format, png_format,
    bin_format, asm_format, c_format, words_format, shown_format;

namespace {

// The order is that of --help and of the lists of formats in messages, and the order in which
// the recognisers are asked: those with a signature first, then those told apart by the shape
// of their first line, whose recognisers would also take some files of the others. A format
// goes where its line of --help should stand, and no earlier than a format whose files its
// recogniser would take. One line a format, which clang-format would pack.
// clang-format off
constexpr const Format *table[] = {
    &gpl_format,
    &jasc_format,
    &riff_format,
    &act_format,
    &hex_format,
    &png_format,
    &bin_format,
    &asm_format,
    &c_format,
    &words_format,
    &shown_format,
};
// clang-format on

} // namespace

std::span<const Format *const> format_rows() noexcept { return table; }

const Format *format_named(std::string_view name) noexcept {
  const auto *const found = std::ranges::find(table, name, &Format::name);
  return found == std::ranges::end(table) ? nullptr : *found;
}

Message format_names() noexcept {
  Message text;
  for (const Format *format : table) {
    text.append(text.view().empty() ? "" : ", ");
    text.append(format->name);
  }
  return text;
}

} // namespace snes_color::palette
