// The steps of a conversion between reading and writing, as plain functions: which formats,
// which name, which words, and how an error or a warning is worded. The program calls them in
// order and does the reading and writing around them.
#ifndef SNES_COLOR_PALETTE_CONVERSION_HPP
#define SNES_COLOR_PALETTE_CONVERSION_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "colour_list.hpp"
#include "failure.hpp"
#include "formats.hpp"
#include "options.hpp"
#include "output.hpp"
#include "text.hpp"

namespace snes_color::palette {

// How much of the input the recognisers see.
inline constexpr std::size_t sniff_length = 4096;

// A format, or why none could be chosen: a usage error.
struct FormatChoice {
  const Format *format = nullptr;
  Message error;
};

// The input's format from --from, else from the path's extension. Null format and no error:
// the content must tell (no extension that names one, standard input, or a ".pal").
FormatChoice input_format_by_name(const Options &options) noexcept;

// The input's format from its first bytes, for an input whose name did not tell.
FormatChoice input_format_by_content(const Options &options, std::string_view first_bytes) noexcept;

// The output's format from --to, else from the path's extension. Null format and no error:
// take default_output_format().
FormatChoice output_format_by_name(const Options &options) noexcept;

// words for an RGB input, hex for a SNES one.
const Format &default_output_format(const Format &input) noexcept;

// The palette's name in the output: --name, else the input's file name without its directory
// and extension, else "palette". For asm and c it is made an identifier, a character at a time,
// that the format's readers take for a name (a trailing '_' where they would take it for a
// keyword or a register); for gpl it is kept to one line. Written into `storage`, at most
// `capacity` bytes.
std::string_view palette_name(const Options &options, const Format &output, char *storage,
                              std::size_t capacity) noexcept;

// The words to write: --skip, --count, then --pad, into `selected` (max_colours words). On
// failure, what to say about the input.
struct Selection {
  std::span<const SnesColor> words;
  // The colours of the input among them: `kept` from the input's colour `first` on.
  std::size_t first = 0;
  std::size_t kept = 0;
  bool ok = false;
  Message error;
};
Selection select_words(std::span<const SnesColor> read, const Options &options,
                       SnesColor *selected) noexcept;

// WHERE of a message: the file's name as given, then the place of the failure in it.
void append_where(Output &line, std::string_view file, const Failure &failure) noexcept;

// "snes-palette: WHERE: WHAT\n", WHERE being the file's name and the place of the failure.
void append_error(Output &line, std::string_view file, const Failure &failure) noexcept;

// The warnings that the list noted, a line each, unless there are none.
void append_warnings(Output &lines, std::string_view file, const ColourList &list) noexcept;

// The same about the `count` colours from the list's colour `first` on alone, the ones that
// are written, numbered as in the input; a warning about the file as a whole stays.
void append_warnings(Output &lines, std::string_view file, const ColourList &list,
                     std::size_t first, std::size_t count) noexcept;

// "snes-palette: WHAT\nTry 'snes-palette --help'.\n"
void append_usage_error(Output &lines, std::string_view what) noexcept;

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_CONVERSION_HPP
