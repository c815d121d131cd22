// snes-palette's command line: what it asks for, or the usage error that it is.
#ifndef SNES_COLOR_PALETTE_OPTIONS_HPP
#define SNES_COLOR_PALETTE_OPTIONS_HPP

#include <cstdint>
#include <string_view>

#include "colour_list.hpp"
#include "format_choice.hpp"
#include "formats.hpp"
#include "output.hpp"
#include "selection.hpp"
#include "text.hpp"

namespace snes_color::palette {

enum class Action : std::uint8_t { convert, help, version };

// What a run asks for: the files, their formats and the palette's name; the selection; and
// how the colours are packed and unpacked.
struct Options : ConversionFiles, SelectionRequest {
  Action action = Action::convert;
  Packing packing = Packing::truncate;
  bool full_range = false;
  bool quiet = false;
  std::string_view directive = ".word";
};

struct ParsedCommandLine {
  bool ok = false;
  Options options;
  // With ok false: the usage error, without the program's name.
  Message error;
};

// Reads the arguments by the option table with getopt_long in the GNU manner (options and the
// input in any order, "--" ends the options). argv is reordered as getopt_long does. Can be
// called more than once.
ParsedCommandLine parse_command_line(int argc, char **argv) noexcept;

// The --help text, with the formats of the table.
void write_help(io::Output &output) noexcept;

// The --version text.
void write_version(io::Output &output) noexcept;

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_OPTIONS_HPP
