// The palette's name in an output that has one.
#ifndef SNES_COLOR_PALETTE_PALETTE_NAME_HPP
#define SNES_COLOR_PALETTE_PALETTE_NAME_HPP

#include <cstddef>
#include <string_view>

#include "format_choice.hpp"
#include "formats.hpp"

namespace snes_color::palette {

// The palette's name in the output: --name, else the input's file name without its directory
// and extension, else "palette". For asm and c it is made an identifier, a character at a time,
// that the format's readers take for a name (a trailing '_' where they would take it for a
// keyword or a register); for gpl it is kept to one line. Written into `storage`, at most
// `capacity` bytes.
std::string_view palette_name(const ConversionFiles &files, const Format &output, char *storage,
                              std::size_t capacity) noexcept;

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_PALETTE_NAME_HPP
