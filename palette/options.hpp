// snes-palette's command line: what it asks for, or the usage error that it is.
#ifndef SNES_COLOR_PALETTE_OPTIONS_HPP
#define SNES_COLOR_PALETTE_OPTIONS_HPP

#include <cstdint>
#include <string_view>

#include "colour_list.hpp"
#include "formats.hpp"
#include "output.hpp"
#include "text.hpp"

namespace snes_color::palette {

enum class Action : std::uint8_t { convert, help, version };

// Whether a file name given is "-", standard input or output: one byte looked at, where a
// compare of texts would call the C library.
constexpr bool is_standard_stream(std::string_view name) noexcept {
  return name.size() == 1 && name.front() == '-';
}

struct Options {
  Action action = Action::convert;
  // "-" for standard input and output.
  std::string_view input = "-";
  std::string_view output = "-";
  // Null: told from the file's extension or its content.
  const Format *from = nullptr;
  const Format *to = nullptr;
  Packing packing = Packing::truncate;
  bool full_range = false;
  bool quiet = false;
  std::uint64_t skip = 0;
  // 0 for none: both must be at least 1 when given.
  std::uint64_t count = 0;
  std::uint64_t pad = 0;
  bool has_name = false;
  std::string_view name;
  std::string_view directive = ".word";
};

struct ParsedCommandLine {
  bool ok = false;
  Options options;
  // With ok false: the usage error, without the program's name.
  Message error;
};

// Reads the arguments with getopt_long in the GNU manner (options and the input in any order,
// "--" ends the options). argv is reordered as getopt_long does. Can be called more than once.
ParsedCommandLine parse_command_line(int argc, char **argv) noexcept;

// The --help text, with the formats of the table.
void write_help(Output &output) noexcept;

// The --version text.
void write_version(Output &output) noexcept;

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_OPTIONS_HPP
