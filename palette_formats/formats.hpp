// The palette file formats: each in a file of its own under formats/, with its reader, its
// writer and its row, and the one table of the rows that the command line, the sniffing of
// the input and the --help text all read.
#ifndef SNES_COLOR_PALETTE_FORMATS_HPP
#define SNES_COLOR_PALETTE_FORMATS_HPP

#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "colour_list.hpp"
#include "failure.hpp"
#include "input.hpp"
#include "output.hpp"

namespace snes_color::palette {

// What a format holds: RGB colours, packed on reading and unpacked on writing, or SNES words.
enum class Side : std::uint8_t { rgb, snes };

// What a writer needs besides the words.
struct WriteSettings {
  // The palette's name for gpl; for asm and c already a valid C identifier.
  std::string_view name = "palette";
  // The data directive of asm output.
  std::string_view directive = ".word";
  // Unpack words to 0..255 instead of 0..248.
  bool full_range = false;
};

// Reads the whole input into the list, or stops at the first fault. A list that comes back
// empty is the caller's to refuse. When the list is full before the input ends, the reader
// fails with too_many_colours() (colour_list.hpp).
using ReadFunction = io::ReadOutcome (*)(io::Input &input, ColourList &list) noexcept;
// Writes the words, never more than the format's limit, whole into the output.
using WriteFunction = void (*)(std::span<const SnesColor> words, const WriteSettings &settings,
                               io::Output &output) noexcept;
// Tells from the first bytes of an input whether it is in this format.
using RecogniseFunction = bool (*)(std::string_view first_bytes) noexcept;
// Tells whether a name of letters, digits and '_' is one that the format's readers take for
// something else, a keyword or a register, so that it cannot name the palette there.
using ReservedFunction = bool (*)(std::string_view name) noexcept;

// How a format's output names the palette, which --name sets.
enum class Naming : std::uint8_t {
  none,       // it has no name, and --name does not concern it
  line,       // a line of text: a control character becomes a blank
  identifier, // a name that the format's readers take for one, which `reserved` tells
};

// A format's row of the table, defined at the end of its file, formats/NAME.cpp.
struct Format {
  std::string_view name;
  // File name extensions, lower case, with the dot; unused ones empty. One that several
  // formats have (".pal") chooses none of them: their content tells them apart.
  std::string_view extensions[3];
  // One line for --help.
  std::string_view summary;
  // The most colours the format can hold: a whole list's, unless the format holds fewer.
  std::size_t limit = max_colours;
  Side side;
  // Text, unless it says otherwise.
  bool binary = false;
  ReadFunction read;
  WriteFunction write;
  // Null when the format has no signature, or none that tells it from others.
  RecogniseFunction recognise = nullptr;
  // What the messages call a file's content in this format, where the content must tell it
  // from others of its extension: "a JASC-PAL".
  std::string_view content = {};
  // The text that its signature starts with, as --help names it: "JASC-PAL".
  std::string_view signature = {};
  // An extension that others have and that this format's files may have too, but which
  // only naming the format chooses: raw CGRAM data in a ".pal".
  std::string_view also_in = {};
  // The output that an input of the other side gets when nothing names one.
  bool default_output = false;
  Naming naming = Naming::none;
  // For Naming::identifier.
  ReservedFunction reserved = nullptr;
};

// The rows in the table's order: the order of --help, and the order in which the recognisers
// are asked.
std::span<const Format *const> format_rows() noexcept;

// The same rows as a range of formats, iterated as `const Format &`.
class FormatRange {
public:
  class Iterator {
  public:
    using value_type = Format;
    using difference_type = std::ptrdiff_t;
    constexpr Iterator() noexcept = default;
    constexpr explicit Iterator(const Format *const *at) noexcept : at_(at) {}
    constexpr const Format &operator*() const noexcept { return **at_; }
    constexpr Iterator &operator++() noexcept {
      ++at_;
      return *this;
    }
    constexpr void operator++(int) noexcept { ++at_; }
    constexpr bool operator==(const Iterator &) const noexcept = default;

  private:
    const Format *const *at_ = nullptr;
  };

  constexpr explicit FormatRange(std::span<const Format *const> rows) noexcept : rows_(rows) {}
  constexpr Iterator begin() const noexcept { return Iterator(rows_.data()); }
  constexpr Iterator end() const noexcept { return Iterator(rows_.data() + rows_.size()); }
  constexpr std::size_t size() const noexcept { return rows_.size(); }

private:
  std::span<const Format *const> rows_;
};

inline FormatRange formats() noexcept { return FormatRange(format_rows()); }

// The format named exactly so, or null.
const Format *format_named(std::string_view name) noexcept;

// The names of the formats in the table's order, joined by ", ", as messages list them.
Message format_names() noexcept;

// The words unpacked to colours as the settings say.
inline RgbColor unpack(SnesColor word, const WriteSettings &settings) noexcept {
  return settings.full_range ? snes_to_rgb_full_range(word) : snes_to_rgb(word);
}

} // namespace snes_color::palette

// The range only points into the table, which outlives every use of it.
template <>
inline constexpr bool std::ranges::enable_borrowed_range<snes_color::palette::FormatRange> = true;

#endif // SNES_COLOR_PALETTE_FORMATS_HPP
