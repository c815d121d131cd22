// snes-sprites' command line: what it asks for, or the usage error that it is.
#ifndef SNES_COLOR_SPRITES_OPTIONS_HPP
#define SNES_COLOR_SPRITES_OPTIONS_HPP

#include <cstdint>
#include <optional>
#include <string_view>

#include <snes_color.hpp>

#include "arguments.hpp"
#include "colour_list.hpp"
#include "formats.hpp"
#include "metasprite_table.hpp"
#include "named_file.hpp"
#include "object_sizes.hpp"
#include "output.hpp"
#include "text.hpp"

namespace snes_color::sprites {

enum class Action : std::uint8_t { convert, help, version };

using command_line::NamedFile;

struct Options {
  Action action = Action::convert;
  // SHEET; "-" for standard input.
  std::string_view input = "-";
  // --frame; 0 by 0 for the whole sheet as one frame.
  command_line::Pair<std::uint32_t> frame{};
  command_line::Pair<int> origin{};
  ObjectSizes sizes{};
  NamedFile tiles;
  NamedFile palette;
  NamedFile metasprites;
  NamedFile preview;
  NamedFile use_palette;
  // Null: told from the palette file's name (or, when reading it, its content).
  const palette::Format *palette_format = nullptr;
  // None: told from -s's extension, else bin.
  std::optional<TableFormat> metasprite_format;
  std::size_t max_palettes = 8;
  unsigned palette_base = 0;
  unsigned tile_base = 0;
  unsigned priority = 2;
  bool flips = true;
  std::optional<RgbColor> colour_zero;
  palette::Packing packing = palette::Packing::truncate;
  bool full_range = false;
  bool quiet = false;
};

struct ParsedCommandLine {
  bool ok = false;
  Options options;
  // With ok false: the usage error, without the program's name.
  Message error;
};

// Reads the arguments by the option table with getopt_long in the GNU manner (options and the
// operand in any order, "--" ends the options), then checks that the options go together: the
// rows' rules, at least one output, the outputs to distinct files and at most one of them to
// standard output, at most one input from standard input. argv is reordered as getopt_long
// does. Can be called more than once.
ParsedCommandLine parse_command_line(int argc, char **argv) noexcept;

// The table's format: --metasprite-format, else -s's extension, else bin; for standard output
// bin unless the option names another.
TableFormat metasprite_format(const Options &options) noexcept;

// The --help text.
void write_help(io::Output &output) noexcept;

// The --version text.
void write_version(io::Output &output) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_OPTIONS_HPP
