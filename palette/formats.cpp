/*
 * Holds the table of formats and answers lookups in it by name and by extension. Extension lookups
 * rest on has_extension(): a count of one lets format_with_extension() choose, while none or
 * several give null and leave the choice to the caller. The helpers that build message text walk
 * the same table, so a format added there shows up in lookups and messages alike, in table order.
 */
#include "formats.hpp"

#include <algorithm>

namespace snes_color::palette {

// Each defined at the end of its format's file.
extern const Format gpl_format, jasc_format, riff_format, act_format, hex_format, png_format,
    bin_format, asm_format, c_format, words_format, shown_format;

namespace {

// The formats with a signature first, then those told apart by the shape of their first line.
// One line a format, which clang-format would pack.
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
  // The table holds pointers, so `found` points to a pointer, and the projection reads `name`
  // through it. Case matters here, unlike for extensions.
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

bool has_extension(const Format &format, std::string_view extension) noexcept {
  return std::ranges::any_of(format.extensions, [&](std::string_view known) noexcept {
    // Unused slots are empty and must be skipped, or a file without an extension would match them.
    return !known.empty() && same_ignoring_case(extension, known);
  });
}

std::size_t formats_with_extension(std::string_view extension) noexcept {
  return static_cast<std::size_t>(std::ranges::count_if(
      table, [&](const Format *format) noexcept { return has_extension(*format, extension); }));
}

const Format *format_with_extension(std::string_view extension) noexcept {
  if (formats_with_extension(extension) != 1) {
    return nullptr;
  }
  // The count of exactly one guarantees a match, so the result needs no test for the end.
  return *std::ranges::find_if(
      table, [&](const Format *format) noexcept { return has_extension(*format, extension); });
}

std::string_view known_extension(std::string_view extension) noexcept {
  for (const Format *format : table) {
    const auto *const found =
        std::ranges::find_if(format->extensions, [extension](std::string_view known) noexcept {
          return !known.empty() && same_ignoring_case(extension, known);
        });
    if (found != std::ranges::end(format->extensions)) {
      return *found;
    }
  }
  return {};
}

void append_sharers(Message &text, std::string_view extension, Sharers which,
                    std::string_view Format::*field, std::string_view last) noexcept {
  const auto shares = [&](const Format *format) noexcept {
    const bool own = has_extension(*format, extension);
    const bool named_only =
        !format->also_in.empty() && same_ignoring_case(extension, format->also_in);
    return which == Sharers::own          ? own
           : which == Sharers::named_only ? named_only
                                          : own || named_only;
  };
  // Counted beforehand so that the loop knows which sharer is last. Three sharers with " or " give
  // "a, b or c"; a single one gets no separator, as `done == 0` is tested first.
  const auto count = static_cast<std::size_t>(std::ranges::count_if(table, shares));
  std::size_t done = 0;
  for (const Format *format : table) {
    if (shares(format)) {
      text.append(done == 0 ? "" : done + 1 == count ? last : ", ");
      text.append((*format).*field);
      ++done;
    }
  }
}

Failure too_many_colours(Place place, std::uint64_t at) noexcept {
  // The limit is written out in the text, here and in select_words(), so a change of max_colours
  // has to reach both.
  return Failure{place, at, message("more than 65,536 colours; a palette holds at most 65,536")};
}

} // namespace snes_color::palette
