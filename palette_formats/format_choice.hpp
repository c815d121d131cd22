// Choosing the formats of a conversion: by the name the command line gives, by the file's
// extension, or by the first bytes of the input, all from the table's rows.
#ifndef SNES_COLOR_PALETTE_FORMAT_CHOICE_HPP
#define SNES_COLOR_PALETTE_FORMAT_CHOICE_HPP

#include <cstddef>
#include <string_view>

#include "file_names.hpp"
#include "formats.hpp"
#include "text.hpp"

namespace snes_color::palette {

// How much of the input the recognisers see.
inline constexpr std::size_t sniff_length = 4096;

// What a command line says of a conversion's files: their names ("-" for the standard
// streams), the formats it names for them (null: told from the name or the content), and the
// palette's name, if it gives one.
struct ConversionFiles {
  std::string_view input = "-";
  std::string_view output = "-";
  const Format *from = nullptr;
  const Format *to = nullptr;
  bool has_name = false;
  std::string_view name;
};

// A format, or why none could be chosen: a usage error.
struct FormatChoice {
  const Format *format = nullptr;
  Message error;
};

// The input's format from --from, else from the path's extension. Null format and no error:
// the content must tell (no extension that names one, standard input, or a ".pal").
FormatChoice input_format_by_name(const ConversionFiles &files) noexcept;

// The input's format from its first bytes, for an input whose name did not tell.
FormatChoice input_format_by_content(const ConversionFiles &files,
                                     std::string_view first_bytes) noexcept;

// The output's format from --to, else from the path's extension. Null format and no error:
// take default_output_format().
FormatChoice output_format_by_name(const ConversionFiles &files) noexcept;

// The format that an output gets when nothing names one: the default of the other side.
const Format &default_output_format(const Format &input) noexcept;

// Whether the extension as written is one of the format's own, in any case.
bool has_extension(const Format &format, std::string_view extension) noexcept;

// How many formats have the extension as written as one of their own: more than one for
// ".pal", which their content tells apart.
std::size_t formats_with_extension(std::string_view extension) noexcept;

// The one format that has the extension as written, or null when none or several have it.
const Format *format_with_extension(std::string_view extension) noexcept;

// The extension as written, as the table spells it, lower case; empty when no format has it
// as one of its own.
std::string_view known_extension(std::string_view extension) noexcept;

// Which of the formats whose files may have an extension.
enum class Sharers : std::uint8_t {
  own, // those that have it as one of their own, which their content tells apart
  all, // those too that only naming chooses in such a file (Format::also_in)
};

// Appends a field of each such format of the extension as written, in the table's order,
// joined as a sentence lists them: ", " between them and `last` before the last one.
void append_sharers(Message &text, std::string_view extension, Sharers which,
                    std::string_view Format::*field, std::string_view last) noexcept;

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_FORMAT_CHOICE_HPP
