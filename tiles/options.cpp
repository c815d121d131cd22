#include "options.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <getopt.h>

#include "command_line.hpp"
#include "file_names.hpp"

namespace snes_color::tiles {

namespace {

using console::TileFormat;

// The values of the options that have no short form.
enum LongOnly : int {
  mode7_option = 256,
  palette_format_option,
  palettes_option,
  palette_base_option,
  tile_base_option,
  priority_option,
  no_flip_option,
  no_dedup_option,
  keep_indices_option,
  colour_zero_option,
  backdrop_option,
  round_option,
  full_range_option,
  columns_option,
  width_option,
  offset_option,
  count_option,
};

constexpr option long_options[] = {
    {"decode", no_argument, nullptr, 'd'},
    {"bpp", required_argument, nullptr, 'b'},
    {"mode7", no_argument, nullptr, mode7_option},
    {"tiles", required_argument, nullptr, 't'},
    {"map", required_argument, nullptr, 'm'},
    {"palette", required_argument, nullptr, 'p'},
    {"palette-format", required_argument, nullptr, palette_format_option},
    {"output", required_argument, nullptr, 'o'},
    {"palettes", required_argument, nullptr, palettes_option},
    {"palette-base", required_argument, nullptr, palette_base_option},
    {"tile-base", required_argument, nullptr, tile_base_option},
    {"priority", no_argument, nullptr, priority_option},
    {"no-flip", no_argument, nullptr, no_flip_option},
    {"no-dedup", no_argument, nullptr, no_dedup_option},
    {"keep-indices", no_argument, nullptr, keep_indices_option},
    {"colour-zero", required_argument, nullptr, colour_zero_option},
    {"backdrop", required_argument, nullptr, backdrop_option},
    {"round", no_argument, nullptr, round_option},
    {"full-range", no_argument, nullptr, full_range_option},
    {"columns", required_argument, nullptr, columns_option},
    {"width", required_argument, nullptr, width_option},
    {"offset", required_argument, nullptr, offset_option},
    {"count", required_argument, nullptr, count_option},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

constexpr std::size_t option_count = std::size(long_options) - 1;

// Leading ':' so that a missing argument is told apart from an unknown option; no leading '+',
// so that options may follow the operand, as GNU programs allow.
constexpr const char *short_options = ":db:t:m:p:o:qhV";

// Which way an option belongs to.
enum class Direction : std::uint8_t { both, encode, decode };

constexpr Direction direction_of(int value) noexcept {
  switch (value) {
  case palettes_option:
  case priority_option:
  case no_flip_option:
  case no_dedup_option:
  case keep_indices_option:
  case colour_zero_option:
  case backdrop_option:
  case round_option:
    return Direction::encode;
  case 'o':
  case columns_option:
  case width_option:
  case offset_option:
  case count_option:
    return Direction::decode;
  default:
    return Direction::both;
  }
}

Message option_name(int value) noexcept { return palette::option_name(long_options, value); }

// Decimal digits alone, or no number.
std::optional<std::uint64_t> decimal_number(std::string_view text) noexcept {
  std::uint64_t number = 0;
  if (!palette::parse_number(text, number)) {
    return std::nullopt;
  }
  return number;
}

std::optional<unsigned> hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<unsigned>(c - 'a' + 10);
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<unsigned>(c - 'A' + 10);
  }
  return std::nullopt;
}

// RRGGBB in hex digits of either case, with or without a leading '#'.
std::optional<RgbColor> colour_of(std::string_view text) noexcept {
  if (text.starts_with('#')) {
    text.remove_prefix(1);
  }
  if (text.size() != 6) {
    return std::nullopt;
  }
  std::uint8_t components[3] = {};
  for (std::size_t at = 0; at != 3; ++at) {
    const std::optional<unsigned> high = hex_digit(text[2 * at]);
    const std::optional<unsigned> low = hex_digit(text[2 * at + 1]);
    if (!high || !low) {
      return std::nullopt;
    }
    components[at] = static_cast<std::uint8_t>(*high << 4u | *low);
  }
  return RgbColor{components[0], components[1], components[2]};
}

// The bounds of each option that takes a number, and where it goes.
struct NumberRange {
  std::uint64_t least;
  std::uint64_t most;
};

constexpr NumberRange range_of(int value) noexcept {
  switch (value) {
  case palettes_option:
    return {1, 8};
  case palette_base_option:
    return {0, 7};
  case tile_base_option:
    return {0, 1023};
  case columns_option:
  case width_option:
    return {1, max_tiles_a_side};
  case count_option:
    return {1, UINT64_MAX};
  default:
    return {0, UINT64_MAX};
  }
}

void store_number(int value, Options &options, std::uint64_t number) noexcept {
  switch (value) {
  case palettes_option:
    options.max_palettes = static_cast<std::size_t>(number);
    break;
  case palette_base_option:
    options.palette_base = static_cast<unsigned>(number);
    break;
  case tile_base_option:
    options.tile_base = static_cast<unsigned>(number);
    break;
  case columns_option:
    options.columns = static_cast<std::uint32_t>(number);
    break;
  case width_option:
    options.width = static_cast<std::uint32_t>(number);
    break;
  case offset_option:
    options.offset = number;
    break;
  default:
    options.count = number;
    break;
  }
}

// Says that an option's argument is not what the option takes: `kind`, then the argument in
// quotes, " for " and the option, then ": " and what it expects.
Message invalid_argument(const char *kind, std::string_view argument, int value,
                         std::string_view expected) noexcept {
  Message text = palette::quoting(message(kind), argument);
  text.append(" for ");
  text.append(option_name(value).view());
  text.append(": ");
  text.append(expected);
  return text;
}

// Takes the number of an option that has one; or says why it is none.
std::optional<Message> take_number(int value, std::string_view argument,
                                   Options &options) noexcept {
  const std::optional<std::uint64_t> number = decimal_number(argument);
  if (!number) {
    return invalid_argument("invalid number ", argument, value,
                            "a whole number in decimal expected");
  }
  const NumberRange range = range_of(value);
  if (*number < range.least || *number > range.most) {
    Message text = option_name(value);
    if (range.most == UINT64_MAX) {
      text.append(" must be at least ");
      append_decimal(text, range.least);
    } else {
      text.append(" must be from ");
      append_decimal(text, range.least);
      text.append(" to ");
      append_decimal(text, range.most);
    }
    return text;
  }
  store_number(value, options, *number);
  return std::nullopt;
}

std::optional<Message> take_bpp(std::string_view argument, Options &options) noexcept {
  switch (decimal_number(argument).value_or(0)) {
  case 2:
    options.format = TileFormat::bpp2;
    return std::nullopt;
  case 4:
    options.format = TileFormat::bpp4;
    return std::nullopt;
  case 8:
    options.format = TileFormat::bpp8;
    return std::nullopt;
  default:
    return palette::quoting(message("invalid bpp "), argument).append(": 2, 4 or 8 expected");
  }
}

std::optional<Message> take_colour(int value, std::string_view argument,
                                   Options &options) noexcept {
  const std::optional<RgbColor> colour = colour_of(argument);
  if (!colour) {
    return invalid_argument("invalid colour ", argument, value, "RRGGBB expected, 6 hex digits");
  }
  if (value == colour_zero_option) {
    options.has_colour_zero = true;
    options.colour_zero = *colour;
  } else {
    options.has_backdrop = true;
    options.backdrop = *colour;
  }
  return std::nullopt;
}

std::optional<Message> take_palette_format(std::string_view argument, Options &options) noexcept {
  options.palette_format = palette::format_named(argument);
  if (options.palette_format == nullptr) {
    Message text = palette::quoting(message("unknown format "), argument);
    text.append(" for --palette-format; the formats are ");
    text.append(palette::format_names().view());
    return text;
  }
  return std::nullopt;
}

// Takes a file option's name; the same option given again names the file anew, as the last
// of a repeated option counts in GNU programs.
std::optional<Message> take_file(int value, std::string_view argument, Options &options) noexcept {
  NamedFile &file = value == 't' ? options.tiles : value == 'm' ? options.map : options.palette;
  file = NamedFile{true, argument};
  return std::nullopt;
}

// Takes an option that needs no argument.
void take_switch(int value, Options &options) noexcept {
  switch (value) {
  case 'd':
    options.action = Action::decode;
    break;
  case mode7_option:
    options.format = TileFormat::mode7;
    break;
  case priority_option:
    options.priority = true;
    break;
  case no_flip_option:
    options.flips = false;
    break;
  case no_dedup_option:
    options.dedup = false;
    break;
  case keep_indices_option:
    options.keep_indices = true;
    break;
  case round_option:
    options.packing = palette::Packing::round;
    break;
  case full_range_option:
    options.full_range = true;
    break;
  default:
    options.quiet = true;
    break;
  }
}

// Takes what getopt_long found, with its argument, into the options; or says which usage
// error it is.
std::optional<Message> take_option(int found, std::string_view argument, int argc, char **argv,
                                   Options &options) noexcept {
  switch (found) {
  case 'b':
    return take_bpp(argument, options);
  case 't':
  case 'm':
  case 'p':
    return take_file(found, argument, options);
  case 'o':
    options.output = argument;
    return std::nullopt;
  case palette_format_option:
    return take_palette_format(argument, options);
  case palettes_option:
  case palette_base_option:
  case tile_base_option:
  case columns_option:
  case width_option:
  case offset_option:
  case count_option:
    return take_number(found, argument, options);
  case colour_zero_option:
  case backdrop_option:
    return take_colour(found, argument, options);
  case 'd':
  case mode7_option:
  case priority_option:
  case no_flip_option:
  case no_dedup_option:
  case keep_indices_option:
  case round_option:
  case full_range_option:
  case 'q':
    take_switch(found, options);
    return std::nullopt;
  case 'h':
  case 'V':
    return std::nullopt;
  case ':':
    return palette::missing_argument_message(long_options, argc, argv);
  default:
    return palette::unknown_option_message(long_options, argc, argv);
  }
}

// The options given, each once, in the order of their first appearance: for telling which
// ones do not go together, as the user wrote them.
class GivenOptions {
public:
  void note(int value) noexcept {
    if (!has(value) && size_ != option_count) {
      order_[size_++] = value;
    }
  }
  bool has(int value) const noexcept {
    return std::find(order_, order_ + size_, value) != order_ + size_;
  }
  const int *begin() const noexcept { return order_; }
  const int *end() const noexcept { return order_ + size_; }

private:
  int order_[option_count] = {};
  std::size_t size_ = 0;
};

// "8 bpp" or "--mode7", for the options that do not go with it.
std::string_view one_palette_format_name(TileFormat format) noexcept {
  return format == TileFormat::mode7 ? "--mode7" : "8 bpp";
}

// An option that belongs to the other direction.
std::optional<Message> direction_error(const GivenOptions &given, Action action) noexcept {
  const Direction wanted = action == Action::decode ? Direction::decode : Direction::encode;
  for (const int value : given) {
    const Direction direction = direction_of(value);
    if (direction != Direction::both && direction != wanted) {
      Message text = option_name(value);
      text.append(direction == Direction::encode
                      ? " is an option of encoding and does not go with --decode"
                      : " is an option of --decode and does not go with encoding");
      return text;
    }
  }
  return std::nullopt;
}

// An option that does not suit the tiles' bpp or mode 7.
std::optional<Message> format_error(const GivenOptions &given, const Options &options,
                                    std::uint64_t bpp_given) noexcept {
  const TileFormat format = options.format;
  const bool one_palette = format == TileFormat::bpp8 || format == TileFormat::mode7;
  if (format == TileFormat::mode7 && given.has('b') && bpp_given != 8u) {
    return message("--bpp ", bpp_given, " does not go with --mode7: mode 7 tiles are 8 bpp");
  }
  if (one_palette && given.has(palettes_option) && options.max_palettes > 1) {
    return message("--palettes ", options.max_palettes, " does not go with ",
                   one_palette_format_name(format), ": its tiles have one sub-palette of 256");
  }
  if (one_palette && options.palette_base != 0) {
    return message("--palette-base ", options.palette_base, " does not go with ",
                   one_palette_format_name(format), ": its tiles have one sub-palette of 256");
  }
  if (format == TileFormat::mode7 && options.priority) {
    return message("--priority does not go with --mode7: its map has no priority bit");
  }
  if (format == TileFormat::mode7 && given.has(width_option)) {
    return message("--width does not go with --mode7: its map is 128 entries wide");
  }
  if (format == TileFormat::mode7 && options.tile_base > 255) {
    return message("--tile-base ", options.tile_base,
                   " does not go with --mode7: its map numbers tiles 0 to 255");
  }
  return std::nullopt;
}

// Options that exclude each other whatever the tiles.
std::optional<Message> combination_error(const Options &options) noexcept {
  if (options.keep_indices && options.has_colour_zero) {
    return message("--colour-zero does not go with --keep-indices: the indices say which "
                   "pixels are transparent");
  }
  if (options.keep_indices && options.has_backdrop) {
    return message("--backdrop does not go with --keep-indices: the palette written is the "
                   "picture's own");
  }
  return std::nullopt;
}

// The files named on the command line, with the option that names each, for the checks that
// two of them do not clash.
struct FileRole {
  const char *option;
  const NamedFile *file;
};

// Encoding writes each of -t, -m and -p: at least one, to distinct files, at most one to
// standard output.
std::optional<Message> encode_outputs_error(const Options &options) noexcept {
  const FileRole outputs[] = {
      {"-t", &options.tiles}, {"-m", &options.map}, {"-p", &options.palette}};
  if (std::ranges::none_of(outputs, [](const FileRole &role) { return role.file->given; })) {
    return message("nothing to write: name at least one of -t, -m and -p");
  }
  for (std::size_t first = 0; first != std::size(outputs); ++first) {
    for (std::size_t second = first + 1; second != std::size(outputs); ++second) {
      const NamedFile &one = *outputs[first].file;
      const NamedFile &other = *outputs[second].file;
      if (!one.given || !other.given || one.path != other.path) {
        continue;
      }
      if (io::is_standard_stream(one.path)) {
        return message(outputs[first].option, " and ", outputs[second].option,
                       " both write to standard output; only one of them may");
      }
      Message text = message(outputs[first].option, " and ", outputs[second].option, " both name ");
      append_quoted_name(text, one.path);
      return text;
    }
  }
  return std::nullopt;
}

// Decoding reads the tile data, -m and -p: at most one of them from standard input. Without
// -p the palette is a grey ramp, a single sub-palette.
std::optional<Message> decode_inputs_error(const Options &options) noexcept {
  if (!options.palette.given && !options.map.given && options.palette_base != 0) {
    return message("--palette-base ", options.palette_base,
                   " needs -p: without a palette the tiles are shown in one ramp of greys");
  }
  const NamedFile tiles{true, options.input};
  const FileRole inputs[] = {
      {"the tile data", &tiles}, {"-m", &options.map}, {"-p", &options.palette}};
  for (std::size_t first = 0; first != std::size(inputs); ++first) {
    for (std::size_t second = first + 1; second != std::size(inputs); ++second) {
      const NamedFile &one = *inputs[first].file;
      const NamedFile &other = *inputs[second].file;
      if (one.given && other.given && io::is_standard_stream(one.path) &&
          io::is_standard_stream(other.path)) {
        return message(inputs[first].option, " and ", inputs[second].option,
                       " both read standard input; only one of them may");
      }
    }
  }
  return std::nullopt;
}

// The operands: IMAGE or TILES, at most one; when decoding, -t names TILES instead.
std::optional<Message> take_operands(int argc, char **argv, Options &options) noexcept {
  bool has_input = false;
  if (auto error = palette::take_single_operand(argc, argv, options.input, has_input)) {
    return error;
  }
  if (options.action == Action::decode && options.tiles.given) {
    if (has_input) {
      Message text =
          palette::quoting(message("the tile data named twice: -t "), options.tiles.path);
      text.append(" and ");
      append_quoted_name(text, options.input);
      return text;
    }
    options.input = options.tiles.path;
  }
  return std::nullopt;
}

// Every check of options that go together, in the order a reader of the command line would
// make them.
std::optional<Message> check_options(const GivenOptions &given, const Options &options,
                                     std::uint64_t bpp_given) noexcept {
  if (auto error = direction_error(given, options.action)) {
    return error;
  }
  if (auto error = format_error(given, options, bpp_given)) {
    return error;
  }
  if (auto error = combination_error(options)) {
    return error;
  }
  if (options.action == Action::encode) {
    return encode_outputs_error(options);
  }
  return decode_inputs_error(options);
}

ParsedCommandLine usage_error(const Message &what) noexcept {
  ParsedCommandLine parsed;
  parsed.error = what;
  return parsed;
}

} // namespace

ParsedCommandLine parse_command_line(int argc, char **argv) noexcept {
  ParsedCommandLine parsed;
  Options &options = parsed.options;
  GivenOptions given;
  std::uint64_t bpp_given = 0;
  const auto take = [&](int found, std::string_view argument) noexcept {
    std::optional<Message> error = take_option(found, argument, argc, argv, options);
    given.note(found);
    if (found == 'b') {
      bpp_given = decimal_number(argument).value_or(0);
    }
    return error;
  };
  if (auto error = palette::read_options(argc, argv, short_options, long_options, take)) {
    return usage_error(*error);
  }
  // Mode 7 tiles are 8 bpp too, whichever of the two options came last.
  if (given.has(mode7_option)) {
    options.format = TileFormat::mode7;
  }
  // As in GNU programs, --help and --version answer whatever else the command line says.
  if (given.has('h') || given.has('V')) {
    options.action = given.has('h') ? Action::help : Action::version;
    parsed.ok = true;
    return parsed;
  }
  if (auto error = take_operands(argc, argv, options)) {
    return usage_error(*error);
  }
  if (auto error = check_options(given, options, bpp_given)) {
    return usage_error(*error);
  }
  parsed.ok = true;
  return parsed;
}

void write_help(io::Output &output) noexcept {
  output.append("Usage: snes-tiles [OPTION]... IMAGE\n"
                "  or:  snes-tiles --decode [OPTION]... TILES\n"
                "Encode a PNG picture to SNES tile data, a tile map and a palette; or decode\n"
                "tile data (and a map) to an indexed PNG picture. With no IMAGE or TILES, or\n"
                "when it is -, read standard input. Every file named is written only once the\n"
                "whole run has succeeded, and then all of them.\n"
                "\n"
                "  -d, --decode            decode TILES to a picture (default: encode IMAGE)\n"
                "  -b, --bpp=2|4|8         bits a pixel of the tiles (default: 4)\n"
                "      --mode7             mode 7 tiles and map (8 bpp linear, no flips)\n"
                "  -t, --tiles=FILE        the tile data (encode: written; decode: read)\n"
                "  -m, --map=FILE          the map (encode: written; decode: read)\n"
                "  -p, --palette=FILE      the palette (encode: written; decode: read), in any\n"
                "                            format of snes-palette, told by FILE's extension,\n"
                "                            else bin\n"
                "      --palette-format=FORMAT\n"
                "                          the palette file's format, as snes-palette names it\n"
                "  -o, --output=FILE       decode: the PNG (default: standard output)\n"
                "      --palettes=N        encode: at most N sub-palettes, 1 to 8 (default: 8)\n"
                "      --palette-base=N    sub-palette of the first in map entries, 0 to 7\n"
                "      --tile-base=N       tile number of the first in map entries, 0 to 1023\n"
                "      --priority          encode: set the priority bit of every map entry\n"
                "      --no-flip           encode: store apart tiles that match only flipped\n"
                "      --no-dedup          encode: store every tile of the picture, in order\n"
                "      --keep-indices      encode an indexed PNG by its indices, without packing\n"
                "      --colour-zero=RRGGBB  encode: pixels of this colour are transparent too\n"
                "      --backdrop=RRGGBB   encode: colour 0 of each sub-palette (default 000000)\n"
                "      --round             encode: pack colours to the nearest level\n"
                "      --full-range        unpack palette colours to 0..255 instead of 0..248\n"
                "      --columns=N         decode without a map: tiles a row (default: 16)\n"
                "      --width=N           decode with a map: entries a row (default: 32)\n"
                "      --offset=N          decode: skip the first N bytes of TILES\n"
                "      --count=N           decode: read at most N tiles\n"
                "  -q, --quiet             print no warnings\n"
                "  -h, --help              print this help and exit\n"
                "  -V, --version           print the version and exit\n"
                "\n"
                "Encode needs at least one of -t, -m and -p; one of them may be -, standard\n"
                "output. Binary data is not written to a terminal.\n"
                "\n"
                "Exit status: 0 converted (warnings allowed), 1 the data could not be read or\n"
                "converted or an output not written, 2 a usage error.\n");
}

void write_version(io::Output &output) noexcept {
  output.append("snes-tiles " SNES_COLOR_VERSION "\n");
}

} // namespace snes_color::tiles
