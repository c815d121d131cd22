// The palette files of the picture converters (snes-tiles, snes-sprites): a palette written in
// any format of snes-palette's table, told by --palette-format or by the file's extension, and a
// palette file read in its format, told by the option, the extension or the content, as
// snes-palette tells them.
#ifndef SNES_COLOR_CONVERTER_RUN_PALETTE_FILES_HPP
#define SNES_COLOR_CONVERTER_RUN_PALETTE_FILES_HPP

#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "colour_list.hpp"
#include "ending.hpp"
#include "formats.hpp"
#include "named_file.hpp"
#include "text.hpp"

namespace snes_color::converter_run {

// A palette file that the command line names (-p, --use-palette), and the format that
// --palette-format names for it; null: told from its name, or when it is read, its content.
struct PaletteFile {
  command_line::NamedFile file;
  const palette::Format *format = nullptr;
};

// What the palette of -p may not be: under an extension that several formats have (.pal) with
// no format named, or binary data for a terminal; either is a usage error. Converted when it is
// neither, or when no palette is to be written.
Status check_palette_output(const Ending &ending, const PaletteFile &palette) noexcept;

// The format of a palette to write: the one named, else the extension's, else bin.
const palette::Format &palette_output_format(const PaletteFile &palette) noexcept;

// How a palette is written: named (gpl, asm, c) after the file at `named_after`, the picture
// it was made from, as snes-palette names a palette after its input; components 0..255 in the
// RGB formats with `full_range`.
struct PaletteWriting {
  std::string_view named_after;
  bool full_range = false;
};

// Writes the words in the palette's format into a buffer of the library's own (1 MiB), and
// `written` to its bytes: converted, or the error, at the palette's file, of more words than
// the format holds or of a palette larger than the buffer.
Status write_palette(const Ending &ending, const PaletteFile &palette,
                     std::span<const SnesColor> words, const PaletteWriting &how,
                     std::string_view &written) noexcept;

// Reads the palette file (or standard input) into `list`, in the format named, else the
// extension's, else the one its first bytes tell; a .pal that is neither a JASC-PAL nor a RIFF
// palette is a usage error, any other file that nothing tells is bin. The list packs RGB
// colours as it is set to.
Status read_palette_file(const Ending &ending, const PaletteFile &palette,
                         palette::ColourList &list) noexcept;

} // namespace snes_color::converter_run

#endif // SNES_COLOR_CONVERTER_RUN_PALETTE_FILES_HPP
