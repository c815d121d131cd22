/*
 * Turns the arguments of snes-tiles into an Options value or a usage error, and prints the help
 * and version texts. One compile-time table describes the options; reading, the checks of
 * direction and of pairs, and the help listing all work from it. Parsing first fills Options and
 * records which options were given, then settles the format, answers --help or --version, takes
 * the operand and runs the checks. The first check that fails ends the parse with its message, so
 * later checks may rely on what earlier ones have ruled out.
 */
#include "options.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "command_line.hpp"
#include "file_names.hpp"
#include "mode7_map.hpp"

namespace snes_color::tiles {

namespace {

using command_line::Choices;
using command_line::excludes;
using command_line::FileRole;
using command_line::GivenOptions;
using command_line::may_take;
using command_line::ModeSet;
using command_line::needs;
using command_line::takes;
using console::TileFormat;
using store = command_line::Store<Options>;

// The two directions, which each option belongs to one or both of.
constexpr ModeSet encoding = 1u << 0u;
// Each direction has a bit of its own, so a row's modes can be tested against one direction or
// compared with it, as direction_error does.
constexpr ModeSet decoding = 1u << 1u;

// Dithering::none has no word here: it is what Options starts with, and stays in force when
// --dither is not given. The words are spelled again in the argument text of the --dither row, so
// the two lists must change together.
constexpr Choices<reduction::Dithering, 2> ditherings{
    "dithering",
    {{{"ordered", reduction::Dithering::ordered}, {"diffusion", reduction::Dithering::diffusion}}}};

// Mode 7 is left out because it is asked for by --mode7 alone; parse_command_line puts
// TileFormat::mode7 into the format afterwards.
constexpr Choices<TileFormat, 3> bpps{
    "bpp", {{{"2", TileFormat::bpp2}, {"4", TileFormat::bpp4}, {"8", TileFormat::bpp8}}}};

// The checks compare with this constant, but their messages spell out "--tile-size 16", so a new
// value needs new texts too.
constexpr unsigned large_tile_size = 16;
// The values are pixels a side. The 8 is also what Options::tile_size starts with, so --tile-size
// 8 changes nothing.
constexpr Choices<unsigned, 2> tile_sizes{"tile size", {{{"8", 8}, {"16", large_tile_size}}}};

// Every option, in the order of --help.
constexpr command_line::OptionRow<Options> option_rows[] = {
    {.name = "decode",
     .letter = 'd',
     .take = store::value<&Options::action, Action::decode>,
     .help = "decode TILES to a picture (default: encode IMAGE)"},
    {.name = "bpp",
     .letter = 'b',
     .argument = takes("2|4|8"),
     .take = store::choice<&Options::format, bpps>,
     .help = "bits a pixel of the tiles (default: 4)"},
    {.name = "mode7",
     .take = store::value<&Options::mode7, true>,
     .help = "mode 7 tiles and map (8 bpp linear, no flips)"},
    {.name = "tile-size",
     .argument = takes("8|16"),
     .take = store::choice<&Options::tile_size, tile_sizes>,
     .help = "backgrounds: 16 makes each map entry a 16x16 cell of four tiles (default: 8)"},
    {.name = "tiles",
     .letter = 't',
     .argument = takes("FILE"),
     .take = store::file<&Options::tiles>,
     .help = "the tile data (encode: written; decode: read)"},
    {.name = "map",
     .letter = 'm',
     .argument = takes("FILE"),
     .take = store::file<&Options::map>,
     .help = "the map (encode: written; decode: read)"},
    {.name = "palette",
     .letter = 'p',
     .argument = takes("FILE"),
     .take = store::file<&Options::palette>,
     .help = "the palette (encode: written; decode: read), in any format of snes-palette, told "
             "by FILE's extension, else bin"},
    {.name = "palette-format",
     .argument = takes("FORMAT"),
     .take = store::format<&Options::palette_format>,
     .help = "the palette file's format, as snes-palette names it"},
    {.name = "output",
     .letter = 'o',
     .modes = decoding,
     .argument = takes("FILE"),
     .take = store::text<&Options::output>,
     .help = "decode: the PNG (default: standard output)"},
    {.name = "palettes",
     .modes = encoding,
     .argument = takes("N"),
     .take = store::number<&Options::max_palettes, 1, 8>,
     .help = "encode: at most N sub-palettes, 1 to 8 (default: 8)"},
    {.name = "palette-base",
     .argument = takes("N"),
     .take = store::number<&Options::palette_base, 0, 7>,
     .help = "sub-palette of the first in map entries, 0 to 7"},
    {.name = "tile-base",
     .argument = takes("N"),
     .take = store::number<&Options::tile_base, 0, 1023>,
     .help = "tile number of the first in map entries, 0 to 1023"},
    {.name = "priority",
     .modes = encoding,
     .take = store::value<&Options::priority, true>,
     .help = "encode: set the priority bit of every map entry"},
    {.name = "no-flip",
     .modes = encoding,
     .take = store::value<&Options::flips, false>,
     .help = "encode: store apart tiles that match only flipped"},
    {.name = "no-dedup",
     .modes = encoding,
     .take = store::value<&Options::dedup, false>,
     .help = "encode: store every tile of the picture, in order"},
    {.name = "keep-indices",
     .modes = encoding,
     .take = store::value<&Options::keep_indices, true>,
     .help = "encode an indexed PNG by its indices, without packing"},
    {.name = "colour-zero",
     .modes = encoding,
     .argument = takes("RRGGBB"),
     .take = store::colour<&Options::colour_zero>,
     .rules = {excludes("keep-indices", "the indices say which pixels are transparent")},
     .help = "encode: pixels of this colour are transparent too"},
    {.name = "backdrop",
     .modes = encoding,
     .argument = takes("RRGGBB"),
     .take = store::colour<&Options::backdrop>,
     .rules = {excludes("keep-indices", "the palette written is the picture's own")},
     .help = "encode: colour 0 of each sub-palette (default 000000)"},
    {.name = "round",
     .modes = encoding,
     .take = store::value<&Options::packing, palette::Packing::round>,
     .help = "encode: pack colours to the nearest level"},
    {.name = "reduce",
     .modes = encoding,
     .take = store::value<&Options::reduce, true>,
     .rules = {excludes("keep-indices", "the indices are kept as they are")},
     .help = "encode: make a picture that does not fit the console fit it, losing as little as "
             "it can"},
    {.name = "dither",
     .modes = encoding,
     .argument = may_take("ordered|diffusion", "ordered"),
     .take = store::choice<&Options::dithering, ditherings>,
     .rules = {needs("reduce", "only the colours that it reduces are dithered"),
               excludes("keep-indices", "the indices are kept as they are")},
     .help = "with --reduce: dither the colours it reduces (alone: ordered)"},
    {.name = "max-tiles",
     .modes = encoding,
     .argument = takes("N"),
     .take = store::number<&Options::max_tiles, 1, 1024>,
     .help = "encode: at most N stored tiles, 1 to 1024 (256 in mode 7); with --reduce the most "
             "alike are merged"},
    {.name = "use-palette",
     .modes = encoding,
     .argument = takes("FILE"),
     .take = store::file<&Options::use_palette>,
     .rules = {excludes("keep-indices", "the palette written is the picture's own"),
               excludes("backdrop", "colour 0 of each sub-palette is FILE's")},
     .help = "encode: the sub-palettes are FILE's, in any format of snes-palette, not chosen "
             "from the picture"},
    {.name = "preview",
     .modes = encoding,
     .argument = takes("FILE"),
     .take = store::file<&Options::preview>,
     .help = "encode: also write the picture as the console shows it, an RGBA PNG"},
    {.name = "full-range",
     .take = store::value<&Options::full_range, true>,
     .help = "unpack palette colours to 0..255 instead of 0..248"},
    {.name = "columns",
     .modes = decoding,
     .argument = takes("N"),
     .take = store::number<&Options::columns, 1, max_tiles_a_side>,
     .rules = {excludes("map", "with a map the picture is --width entries wide")},
     .help = "decode without a map: tiles a row (default: 16)"},
    {.name = "width",
     .modes = decoding,
     .argument = takes("N"),
     .take = store::number<&Options::width, 1, max_tiles_a_side>,
     .rules = {needs("map", "without a map the tiles are laid out --columns a row")},
     .help = "decode with a map: entries a row (default: 32)"},
    {.name = "offset",
     .modes = decoding,
     .argument = takes("N"),
     .take = store::number<&Options::offset, 0>,
     .help = "decode: skip the first N bytes of TILES"},
    {.name = "count",
     .modes = decoding,
     .argument = takes("N"),
     .take = store::number<&Options::count, 1>,
     .help = "decode: read at most N tiles"},
    {.name = "quiet",
     .letter = 'q',
     .take = store::value<&Options::quiet, true>,
     .help = "print no warnings"},
    {.name = "help", .letter = 'h', .help = "print this help and exit"},
    {.name = "version", .letter = 'V', .help = "print the version and exit"},
};

// Being constexpr, the table can be searched by row_of during compilation, so a misspelt option
// name in a check need not wait for a run to be noticed.
constexpr auto table = command_line::option_table(option_rows);
// A table that well_formed rejects stops the build, so a mistake it knows of in a new row cannot
// reach a user.
static_assert(command_line::well_formed(table));

// The row of the option of that long name, for asking whether it was given.
consteval std::size_t row_of(std::string_view name) { return command_line::row_named(table, name); }

// "8 bpp" or "--mode7", for the options that do not go with it.
std::string_view one_palette_format_name(TileFormat format) noexcept {
  // Callers ask only when the format is one of the two with a single palette, so whatever is not
  // mode 7 is 8 bpp here.
  return format == TileFormat::mode7 ? "--mode7" : "8 bpp";
}

// An option that belongs to the other direction.
std::optional<Message> direction_error(const GivenOptions &given, Action action) noexcept {
  // Only encode and decode get this far, as --help and --version return before the checks;
  // anything but decode therefore means encoding.
  const ModeSet asked = action == Action::decode ? decoding : encoding;
  // Null means that no option given lies outside the direction asked for.
  const command_line::OptionRow<Options> *row =
      command_line::first_outside_mode(table, given, asked);
  if (row == nullptr) {
    return std::nullopt;
  }
  // A row found here belongs to the other direction alone, so its modes settle the wording. With
  // --decode --reduce the row's modes equal encoding, and the message reads "--reduce is an option
  // of encoding and does not go with --decode".
  return message("--", row->name,
                 row->modes == encoding
                     ? " is an option of encoding and does not go with --decode"
                     : " is an option of --decode and does not go with encoding");
}

// An option that does not suit the tiles' bpp or mode 7; `bpp` is the format that --bpp gave.
std::optional<Message> format_error(const GivenOptions &given, const Options &options,
                                    TileFormat bpp) noexcept {
  // This is the format in force, already mode 7 if --mode7 was given, while the bpp parameter
  // keeps what was there before.
  const TileFormat format = options.format;
  const bool one_palette = format == TileFormat::bpp8 || format == TileFormat::mode7;
  // Asking whether --bpp was given matters: its default is 4, so --mode7 alone would otherwise be
  // refused. --mode7 --bpp 8 passes, and --mode7 --bpp 4 does not.
  if (format == TileFormat::mode7 && given.has(row_of("bpp")) && bpp != TileFormat::bpp8) {
    return message("--bpp ", console::bits_per_pixel(bpp),
                   " does not go with --mode7: mode 7 tiles are 8 bpp");
  }
  // The default of 8 sub-palettes is also above 1, so only a number the user typed counts.
  // --palettes 1 agrees with a single palette and passes.
  if (one_palette && given.has(row_of("palettes")) && options.max_palettes > 1) {
    return message("--palettes ", options.max_palettes, " does not go with ",
                   one_palette_format_name(format), ": its tiles have one sub-palette of 256");
  }
  // No need to ask whether it was given: the default is 0, and an explicit 0 asks for nothing
  // different.
  if (one_palette && options.palette_base != 0) {
    return message("--palette-base ", options.palette_base, " does not go with ",
                   one_palette_format_name(format), ": its tiles have one sub-palette of 256");
  }
  if (format == TileFormat::mode7 && options.priority) {
    return message("--priority does not go with --mode7: its map has no priority bit");
  }
  // The test is on the option, not its value, so even --width 128 is refused.
  if (format == TileFormat::mode7 && given.has(row_of("width"))) {
    return message("--width does not go with --mode7: its map is 128 entries wide");
  }
  // The default 0, which stands for no limit, passes this comparison.
  if (format == TileFormat::mode7 && options.max_tiles > console::mode7_max_tiles) {
    return message("--max-tiles ", options.max_tiles,
                   " does not go with --mode7: it has at most 256 tiles");
  }
  // The option's row accepts up to 1023 because the format is not yet settled while options are
  // read. The narrower bound is applied here: 255 passes, 256 is refused.
  if (format == TileFormat::mode7 && options.tile_base > 255) {
    return message("--tile-base ", options.tile_base,
                   " does not go with --mode7: its map numbers tiles 0 to 255");
  }
  // Since this runs before tile_size_error, that function never meets mode 7 together with 16x16
  // cells.
  if (format == TileFormat::mode7 && options.tile_size == large_tile_size) {
    return message("--tile-size 16 does not go with --mode7: mode 7 tiles are 8x8");
  }
  return std::nullopt;
}

// 16x16 cells are shown by a map alone, and make a picture twice as wide as its entries' tiles;
// a picture is reduced tile by tile, and a cell's four tiles could not keep to one sub-palette.
std::optional<Message> tile_size_error(const Options &options) noexcept {
  if (options.tile_size != large_tile_size) {
    return std::nullopt;
  }
  // When encoding, --reduce is the one option that conflicts with large cells; the rest of this
  // function concerns decoding.
  if (options.action != Action::decode) {
    if (options.reduce) {
      return message("--reduce does not go with --tile-size 16: a picture is reduced a tile of "
                     "8x8 at a time");
    }
    return std::nullopt;
  }
  // This comes before the width test, which has a meaning only when there is a map.
  if (!options.map.given) {
    return message("--tile-size 16 needs -m: without a map the tiles are laid out --columns a row");
  }
  // The limit in pixels becomes one in cells: 4,096 / 16 = 256, so --width 256 passes and 257 is
  // refused. The default width of 32 is well within it.
  const std::uint32_t most_cells = max_picture_side / large_tile_size;
  if (options.width > most_cells) {
    return message("--width ", options.width,
                   " does not go with --tile-size 16: a picture is at most 4,096 pixels (",
                   most_cells, " cells) wide");
  }
  return std::nullopt;
}

// Encoding writes each of -t, -m, -p and --preview: at least one, to distinct files, at most
// one to standard output; it reads IMAGE and the palette given, at most one of them from
// standard input.
std::optional<Message> encode_outputs_error(const Options &options) noexcept {
  const FileRole outputs[] = {{"-t", &options.tiles},
                              {"-m", &options.map},
                              {"-p", &options.palette},
                              {"--preview", &options.preview}};
  // Without this test a run that names only IMAGE would have no output at all, since encoding has
  // no default one.
  if (std::ranges::none_of(outputs, [](const FileRole &role) { return role.file->given; })) {
    return message("nothing to write: name at least one of -t, -m, -p and --preview");
  }
  // The input is "-" unless IMAGE is named, so --use-palette - without an IMAGE is refused too.
  // One stream cannot supply both files.
  if (options.use_palette.given && io::is_standard_stream(options.use_palette.path) &&
      io::is_standard_stream(options.input)) {
    return message("the picture and --use-palette both read standard input; only one of them may");
  }
  return command_line::clashing_outputs(outputs);
}

// Decoding reads the tile data, -m and -p: at most one of them from standard input. Without
// -p the palette is a grey ramp, a single sub-palette.
std::optional<Message> decode_inputs_error(const Options &options) noexcept {
  // The base is refused only when neither a palette nor a map is given. The default 0 passes.
  if (!options.palette.given && !options.map.given && options.palette_base != 0) {
    return message("--palette-base ", options.palette_base,
                   " needs -p: without a palette the tiles are shown in one ramp of greys");
  }
  // The tile data counts as given even when nobody named it, because decoding then reads standard
  // input. Hence --decode -m - without TILES is a clash. The path comes from options.input, where
  // take_operands has already put the name from -t. This local must outlive the call below, as the
  // role holds its address.
  const NamedFile tiles{true, options.input};
  const FileRole inputs[] = {
      {"the tile data", &tiles}, {"-m", &options.map}, {"-p", &options.palette}};
  return command_line::clashing_inputs(inputs);
}

// The operands: IMAGE or TILES, at most one; when decoding, -t names TILES instead.
std::optional<Message> take_operands(int argc, char **argv, Options &options) noexcept {
  // The path alone cannot tell whether an operand was named, because options.input starts as "-";
  // this flag can.
  bool has_input = false;
  if (auto error = command_line::take_single_operand(argc, argv, options.input, has_input)) {
    return error;
  }
  // When encoding, -t names an output, so it must leave the input alone.
  if (options.action == Action::decode && options.tiles.given) {
    if (has_input) {
      Message text =
          command_line::quoting(message("the tile data named twice: -t "), options.tiles.path);
      text.append(" and ");
      append_quoted_name(text, options.input);
      return text;
    }
    // From here on options.input names the tile data whichever way the user gave it, and
    // decode_inputs_error depends on that.
    options.input = options.tiles.path;
  }
  return std::nullopt;
}

// Every check of options that go together, in the order a reader of the command line would
// make them.
std::optional<Message> check_options(const GivenOptions &given, const Options &options,
                                     TileFormat bpp) noexcept {
  // The direction comes first so that the most basic mistake is the one reported. Encoding with
  // --width 64 and no map is told that --width belongs to --decode, not that it needs a map.
  if (auto error = direction_error(given, options.action)) {
    return error;
  }
  // This precedes the table's rules for a like reason: --decode --mode7 --width 64 without -m
  // learns that mode 7 fixes the width, rather than being sent to add a map that would not help.
  if (auto error = format_error(given, options, bpp)) {
    return error;
  }
  // Conflicts that depend only on which options were given live in the rows' rules; those that
  // depend on a value, a default or the format need the functions around this call.
  if (auto error = command_line::rule_error(table, given)) {
    return error;
  }
  if (auto error = tile_size_error(options)) {
    return error;
  }
  if (options.action == Action::encode) {
    return encode_outputs_error(options);
  }
  return decode_inputs_error(options);
}

// Where the text of an option's line of --help begins.
constexpr std::size_t option_column = 26;

// Starts from a fresh result, so options read before the error was found do not reach the caller.
ParsedCommandLine usage_error(const Message &what) noexcept {
  ParsedCommandLine parsed;
  parsed.error = what;
  return parsed;
}

} // namespace

ParsedCommandLine parse_command_line(int argc, char **argv) noexcept {
  ParsedCommandLine parsed;
  // A reference into the result: whatever the steps below store is already in what is returned.
  Options &options = parsed.options;
  GivenOptions given;
  if (auto error = command_line::read_options(argc, argv, table, options, given)) {
    return usage_error(*error);
  }
  // Mode 7 tiles are 8 bpp too, whichever of the two options came last.
  const TileFormat bpp = options.format;
  // Done after all options are read, so the order of --bpp and --mode7 does not matter. The
  // earlier format has to be saved first, or format_error could not tell --bpp 4 from --bpp 8.
  if (options.mode7) {
    options.format = TileFormat::mode7;
  }
  // As in GNU programs, --help and --version answer whatever else the command line says.
  if (given.has(row_of("help")) || given.has(row_of("version"))) {
    // With both given, --help wins. Returning here skips the operands and the checks of pairs, so
    // --help --dither succeeds although --dither needs --reduce.
    options.action = given.has(row_of("help")) ? Action::help : Action::version;
    parsed.ok = true;
    return parsed;
  }
  // Must run before check_options, which compares options.input with the other files to find two
  // uses of standard input.
  if (auto error = take_operands(argc, argv, options)) {
    return usage_error(*error);
  }
  if (auto error = check_options(given, options, bpp)) {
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
                "\n");
  // Rows added to the table appear here by themselves. The defaults and ranges quoted in their
  // help are plain text, though: changing Options::width from 32, say, means editing the --width
  // row as well.
  command_line::append_options_help(output, table, option_column);
  output.append("\n"
                "Encode needs at least one of -t, -m, -p and --preview; one of them may be -,\n"
                "standard output. Binary data is not written to a terminal.\n"
                "\n"
                "Exit status: 0 converted (warnings allowed), 1 the data could not be read or\n"
                "converted or an output not written, 2 a usage error.\n");
}

void write_version(io::Output &output) noexcept {
  // SNES_COLOR_VERSION has to be a string literal, as it is joined to its neighbours at compile
  // time.
  output.append("snes-tiles " SNES_COLOR_VERSION "\n");
}

} // namespace snes_color::tiles
