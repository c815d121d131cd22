// snes-tiles' command line: what it asks for, or the usage error that it is.
#ifndef SNES_COLOR_TILES_OPTIONS_HPP
#define SNES_COLOR_TILES_OPTIONS_HPP

#include <cstdint>
#include <optional>
#include <string_view>

#include <snes_color.hpp>

#include "colour_list.hpp"
#include "drawing.hpp"
#include "formats.hpp"
#include "named_file.hpp"
#include "output.hpp"
#include "parsed.hpp"
#include "picture_size.hpp"
#include "text.hpp"
#include "tile_format.hpp"

namespace snes_color::tiles {

enum class Action : std::uint8_t { encode, decode, help, version };

using command_line::NamedFile;

struct Options {
  Action action = Action::encode;
  // From --bpp, and mode 7's once the command line is read with --mode7.
  console::TileFormat format = console::TileFormat::bpp4;
  bool mode7 = false;
  // --tile-size: 16 for map entries of 16x16 cells.
  unsigned tile_size = 8;
  // IMAGE when encoding, TILES when decoding; "-" for standard input.
  std::string_view input = "-";
  NamedFile tiles;
  NamedFile map;
  NamedFile palette;
  // Decode's picture; "-" for standard output.
  std::string_view output = "-";
  // Null: told from the palette file's name (or, when reading it, its content).
  const palette::Format *palette_format = nullptr;
  std::size_t max_palettes = 8;
  unsigned palette_base = 0;
  unsigned tile_base = 0;
  bool priority = false;
  bool flips = true;
  bool dedup = true;
  bool keep_indices = false;
  std::optional<RgbColor> colour_zero;
  RgbColor backdrop{};
  palette::Packing packing = palette::Packing::truncate;
  bool reduce = false;
  reduction::Dithering dithering = reduction::Dithering::none;
  // 0 for no limit: --max-tiles is at least 1 when given.
  std::size_t max_tiles = 0;
  NamedFile use_palette;
  NamedFile preview;
  bool full_range = false;
  std::uint32_t columns = 16;
  std::uint32_t width = 32;
  std::uint64_t offset = 0;
  // 0 for no limit: --count is at least 1 when given.
  std::uint64_t count = 0;
  bool quiet = false;
};

using ParsedCommandLine = command_line::Parsed<Options>;

// Reads the arguments by the option table with getopt_long in the GNU manner (options and the
// operand in any order, "--" ends the options), then checks that the options go together:
// each belongs to the direction asked for, suits the bpp or mode 7, and has what its row
// needs and nothing that it excludes. argv is reordered as getopt_long does. Can be called
// more than once.
ParsedCommandLine parse_command_line(int argc, char **argv) noexcept;

// The --help text.
void write_help(io::Output &output) noexcept;

// The --version text.
void write_version(io::Output &output) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_OPTIONS_HPP
