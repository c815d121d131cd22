/*
 * Turns the command line of snes-sprites into an Options value or a single usage error, and writes
 * the program's help and version texts. One constexpr table of option rows serves both: it tells
 * how each argument is read and stored, and it supplies the option lines of the help.
 * parse_command_line reads the options first, because the operand, the rules and the checks of
 * outputs and inputs all depend on what that step stored and noted as given. The first check to
 * fail ends the parse with its message. metasprite_format is asked later, with the finished
 * Options.
 */
#include "options.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "command_line.hpp"
#include "file_names.hpp"
#include "sprite_sheet.hpp"

namespace snes_color::sprites {

namespace {

using command_line::Choices;
using command_line::FileRole;
using command_line::GivenOptions;
using command_line::needs;
using command_line::takes;
using store = command_line::Store<Options>;

// Each name is the text to be typed and stands beside the sizes it stores, so a change to one
// needs the same change to the other and to the help of --sizes. The order within a pair counts:
// 16,8 is not in the list.
constexpr Choices<ObjectSizes, 6> size_pairs{"size pair",
                                             {{{"8,16", {8, 16}},
                                               {"8,32", {8, 32}},
                                               {"8,64", {8, 64}},
                                               {"16,32", {16, 32}},
                                               {"16,64", {16, 64}},
                                               {"32,64", {32, 64}}}}};

// The table's format of that name, as metasprite_table.hpp names the formats.
consteval command_line::Choice<TableFormat> table_format_named(std::string_view name) {
  // An unknown name makes find return the end, and reading through that is no constant expression.
  // As the function is consteval, a misspelt name stops the build instead of giving a wrong
  // format.
  const auto *row = std::ranges::find(table_formats, name, &TableFormatRow::name);
  return {row->name, row->format};
}

// In the order of the help's "asm|c|bin".
constexpr Choices<TableFormat, 3> metasprite_formats{
    "metasprite format",
    {{table_format_named("asm"), table_format_named("c"), table_format_named("bin")}}};

// Every option, in the order of --help.
constexpr command_line::OptionRow<Options> option_rows[] = {
    {.name = "frame",
     .argument = takes("WxH"),
     .take = store::pair<&Options::frame, 'x', 1, max_frame_side>,
     .help = "the size of a frame, 1 to 256 each; the sheet is cut into frames row by row "
             "(default: the whole sheet is one frame)"},
    {.name = "origin",
     .argument = takes("X,Y"),
     .take = store::pair<&Options::origin, ',', min_origin, max_origin>,
     .help = "every frame's origin from its top-left, -256 to 511 each (default: 0,0)"},
    {.name = "sizes",
     .argument = takes("S,L"),
     .take = store::choice<&Options::sizes, size_pairs>,
     .help = "the object sizes of the screen: 8,16 (default), 8,32, 8,64, 16,32, 16,64 or "
             "32,64"},
    {.name = "tiles",
     .letter = 't',
     .argument = takes("FILE"),
     .take = store::file<&Options::tiles>,
     .help = "write the objects' tile data"},
    {.name = "palette",
     .letter = 'p',
     .argument = takes("FILE"),
     .take = store::file<&Options::palette>,
     .help = "write the objects' palette, in any format of snes-palette, told by FILE's "
             "extension, else bin"},
    {.name = "palette-format",
     .argument = takes("FORMAT"),
     .take = store::format<&Options::palette_format>,
     .help = "the palette files' format, as snes-palette names it"},
    {.name = "metasprites",
     .letter = 's',
     .argument = takes("FILE"),
     .take = store::file<&Options::metasprites>,
     .help = "write the table of metasprites, a frame each, in the format that FILE's extension "
             "tells (.s, .asm, .inc: asm; .c, .h: c), else bin"},
    {.name = "metasprite-format",
     .argument = takes("asm|c|bin"),
     .take = store::choice<&Options::metasprite_format, metasprite_formats>,
     .rules = {needs("metasprites", "it names the format of the table that -s writes")},
     .help = "the table's format"},
    {.name = "palettes",
     .argument = takes("N"),
     .take = store::number<&Options::max_palettes, 1, 8>,
     .help = "at most N sub-palettes, 1 to 8 (default: 8)"},
    {.name = "palette-base",
     .argument = takes("N"),
     .take = store::number<&Options::palette_base, 0, 7>,
     .help = "sub-palette number of the first sub-palette, 0 to 7"},
    {.name = "tile-base",
     .argument = takes("N"),
     .take = store::number<&Options::tile_base, 0, object_table_tiles - 1>,
     .help = "tile number of the first tile of the data, 0 to 511"},
    {.name = "priority",
     .argument = takes("N"),
     .take = store::number<&Options::priority, 0, 3>,
     .help = "the priority bits of every object, 0 to 3 (default: 2)"},
    {.name = "no-flip",
     .take = store::value<&Options::flips, false>,
     .help = "store apart objects that match only flipped"},
    {.name = "colour-zero",
     .argument = takes("RRGGBB"),
     .take = store::colour<&Options::colour_zero>,
     .help = "pixels of this colour are transparent too"},
    {.name = "round",
     .take = store::value<&Options::packing, palette::Packing::round>,
     .help = "pack colours to the nearest level"},
    {.name = "full-range",
     .take = store::value<&Options::full_range, true>,
     .help = "unpack palette colours to 0..255 instead of 0..248"},
    {.name = "use-palette",
     .argument = takes("FILE"),
     .take = store::file<&Options::use_palette>,
     .help = "take the sub-palettes from FILE (any format of snes-palette) instead of packing "
             "them"},
    {.name = "preview",
     .argument = takes("FILE"),
     .take = store::file<&Options::preview>,
     .help = "also write the sheet as the objects show it, an RGBA PNG"},
    {.name = "quiet",
     .letter = 'q',
     .take = store::value<&Options::quiet, true>,
     .help = "print no warnings"},
    {.name = "help", .letter = 'h', .help = "print this help and exit"},
    {.name = "version", .letter = 'V', .help = "print the version and exit"},
};

// Built at compile time, so that row_of can look names up in it as constants and the assertion
// below can check it.
constexpr auto table = command_line::option_table(option_rows);
// A mistake in a row stops the build here, for example a name or letter used twice, an argument
// that nothing takes, a missing help text or a rule about an option that does not exist.
static_assert(command_line::well_formed(table));

// The row of the option of that long name, for asking whether it was given.
consteval std::size_t row_of(std::string_view name) { return command_line::row_named(table, name); }

// The outputs: at least one, to distinct files, at most one to standard output.
std::optional<Message> outputs_error(const Options &options) noexcept {
  // Each role pairs a file in options with the name that an error calls it by. An output option
  // missing from this list would neither count as something to write nor be compared with the
  // others.
  const FileRole outputs[] = {{"-t", &options.tiles},
                              {"-p", &options.palette},
                              {"-s", &options.metasprites},
                              {"--preview", &options.preview}};
  // This asks whether the option was written, not what its path is, so a lone --preview is enough.
  if (std::ranges::none_of(outputs, [](const FileRole &role) { return role.file->given; })) {
    return message("nothing to write: name at least one of -t, -p, -s and --preview");
  }
  return command_line::clashing_outputs(outputs);
}

// The sheet and --use-palette: at most one of them from standard input.
std::optional<Message> inputs_error(const Options &options) noexcept {
  // The sheet is an operand and has no NamedFile in Options, so one is made for it here, marked as
  // given because every conversion reads a sheet. With no SHEET its path is "-", so "--use-palette
  // -" alone already asks for standard input twice and is refused.
  const NamedFile sheet{true, options.input};
  const FileRole inputs[] = {{"the sheet", &sheet}, {"--use-palette", &options.use_palette}};
  return command_line::clashing_inputs(inputs);
}

// Where the text of an option's line of --help begins.
constexpr std::size_t option_column = 26;

// ok stays false by default, and the options are fresh defaults: whatever was read before the
// error is dropped.
ParsedCommandLine usage_error(const Message &what) noexcept {
  ParsedCommandLine parsed;
  parsed.error = what;
  return parsed;
}

} // namespace

// A result with ok true is either a help or version request, returned before the later checks, or
// a conversion that passed all of them.
ParsedCommandLine parse_command_line(int argc, char **argv) noexcept {
  ParsedCommandLine parsed;
  Options &options = parsed.options;
  GivenOptions given;
  // This has to come before the operand is taken, since getopt_long moves operands behind the
  // options: in "sheet.png -t out.bin" the sheet comes last only afterwards. An error found here
  // also comes before --help, so "--bogus --help" is a usage error.
  if (auto error = command_line::read_options(argc, argv, table, options, given)) {
    return usage_error(*error);
  }
  // As in GNU programs, --help and --version answer whatever else the command line says.
  if (given.has(row_of("help")) || given.has(row_of("version"))) {
    // With both given, help wins. Returning here skips the checks below, without which a plain
    // --help would be refused for naming no output.
    options.action = given.has(row_of("help")) ? Action::help : Action::version;
    parsed.ok = true;
    return parsed;
  }
  bool has_input = false;
  // A missing operand is no error: options.input then keeps its default "-", standard input.
  if (auto error = command_line::take_single_operand(argc, argv, options.input, has_input)) {
    return usage_error(*error);
  }
  // The rules come before the outputs, so that "--metasprite-format c" alone is told that it needs
  // -s, and not merely that there is nothing to write.
  if (auto error = command_line::rule_error(table, given)) {
    return usage_error(*error);
  }
  if (auto error = outputs_error(options)) {
    return usage_error(*error);
  }
  if (auto error = inputs_error(options)) {
    return usage_error(*error);
  }
  // options.action still has its default here, convert.
  parsed.ok = true;
  return parsed;
}

TableFormat metasprite_format(const Options &options) noexcept {
  if (options.metasprite_format) {
    return *options.metasprite_format;
  }
  const std::string_view extension = io::extension_of(options.metasprites.path);
  // For standard output the extensions are not looked at, and the answer is the bin at the end.
  if (!io::is_standard_stream(options.metasprites.path)) {
    for (const TableFormatRow &row : table_formats) {
      // Empty entries in a row's list are passed over, since an empty extension would otherwise
      // equal one and choose that row. Case does not count, so .ASM is found as .asm is.
      if (std::ranges::any_of(row.extensions, [extension](std::string_view known) {
            return !known.empty() && same_ignoring_case(extension, known);
          })) {
        return row.format;
      }
    }
  }
  return TableFormat::bin;
}

void write_help(io::Output &output) noexcept {
  output.append("Usage: snes-sprites [OPTION]... SHEET\n"
                "Convert a PNG sprite sheet to the SNES objects' tile data, their palette and a\n"
                "table of metasprites, one a frame, each frame with the fewest objects it can\n"
                "have. With no SHEET, or when it is -, read standard input. Every file named is\n"
                "written only once the whole run has succeeded, and then all of them.\n"
                "\n");
  // The option lines come from the table, so a new row shows up by itself. The text before and
  // after is written by hand and has to be kept in step with outputs_error.
  command_line::append_options_help(output, table, option_column);
  output.append("\n"
                "It needs at least one of -t, -p, -s and --preview; one of them may be -,\n"
                "standard output. Binary data is not written to a terminal.\n"
                "\n"
                "Exit status: 0 converted (warnings allowed), 1 the data could not be read or\n"
                "converted or an output not written, 2 a usage error.\n");
}

void write_version(io::Output &output) noexcept {
  // SNES_COLOR_VERSION has to be a string literal, as it is joined to its neighbours at compile
  // time.
  output.append("snes-sprites " SNES_COLOR_VERSION "\n");
}

} // namespace snes_color::sprites
