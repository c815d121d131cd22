// The table of metasprites, one a frame, in the formats a game's build takes: bin (each frame a
// byte of its object count, then its objects, 5 bytes each), asm (ca65) and c, the last two as
// labelled bytes and a table of the frames' addresses.
#ifndef SNES_COLOR_SPRITES_METASPRITE_TABLE_HPP
#define SNES_COLOR_SPRITES_METASPRITE_TABLE_HPP

#include <cstddef>
#include <string_view>

#include "output.hpp"
#include "sprite_sheet.hpp"

namespace snes_color::sprites {

// The table's formats, in the order --help names them.
enum class TableFormat : std::uint8_t { bin, asm_source, c_source };

struct TableFormatRow {
  TableFormat format;
  std::string_view name;
  std::string_view extensions[3];
};

// The formats' names and file name extensions (lower case, with the dot).
inline constexpr TableFormatRow table_formats[] = {
    {TableFormat::bin, "bin", {".bin", {}, {}}},
    {TableFormat::asm_source, "asm", {".s", ".asm", ".inc"}},
    {TableFormat::c_source, "c", {".c", ".h", {}}},
};

// Writes the table of the sheet's frames in the format. `name` (asm and c) is an identifier
// that the format's readers take for one, as palette_name() makes it; the labels are
// NAME_frame_N and NAME_frames. An output too small is left overflowed.
void write_metasprite_table(const Sheet &sheet, TableFormat format, std::string_view name,
                            io::Output &output) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_METASPRITE_TABLE_HPP
