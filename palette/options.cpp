/*
 * Turns the arguments into a ParsedCommandLine and writes the help and version texts. One table of
 * rows drives both parsing and help: each row pairs an option with the function that checks its
 * argument and stores it in Options. A take function returns an empty optional when it accepts and
 * a Message when it refuses, and parse_command_line passes the first such message on as the usage
 * error. The help also draws on the format table, so its format lines and its advice on shared
 * extensions follow that table.
 */
#include "options.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "command_line.hpp"

namespace snes_color::palette {

namespace {

using command_line::takes;
using Row = command_line::OptionRow<Options>;
using store = command_line::Store<Options>;

// A directive of asm output: one token that an assembler reads as the directive, printable
// characters without blanks, and no ';', which would begin a comment.
bool is_directive_token(std::string_view text) noexcept {
  // The test for empty is needed because all_of holds for no characters at all. Bytes above 0x7F
  // fail whether char is signed or not: as negative values they miss the lower bound, as positive
  // ones the upper. So ".word" and "dw" pass, while "dc.b 1" fails at its blank.
  return !text.empty() && std::ranges::all_of(text, [](char c) noexcept {
    return c > ' ' && c < '\x7F' && c != ';';
  });
}

// -o: a file's name, or - for standard output; an empty one names neither.
std::optional<Message> take_output(const Row &row, std::string_view argument,
                                   Options &options) noexcept {
  if (argument.empty()) {
    return command_line::invalid_argument("invalid file name ", argument, {row.name},
                                          "a file name, or - for standard output, expected");
  }
  options.output = argument;
  return std::nullopt;
}

// --name, which then names the palette whatever the input's name.
std::optional<Message> take_name(const Row & /*row*/, std::string_view argument,
                                 Options &options) noexcept {
  // The flag is kept apart from the text because an empty argument is accepted here: --name ""
  // still counts as a name given, which the text alone could not show.
  options.has_name = true;
  options.name = argument;
  return std::nullopt;
}

// The check comes before the store, so a refused argument leaves the directive as it was.
std::optional<Message> take_directive(const Row &row, std::string_view argument,
                                      Options &options) noexcept {
  if (!is_directive_token(argument)) {
    return command_line::invalid_argument(
        "invalid directive ", argument, {row.name},
        "one word of printable ASCII characters, without blanks or ';', expected");
  }
  // Options::directive is a view, so the argument's characters must outlive the Options that point
  // to them.
  options.directive = argument;
  return std::nullopt;
}

// The formats whose output names the palette, as a sentence lists them: "gpl, asm and c".
Message naming_formats() noexcept {
  // Used for both the count and the loop, so that the total and the places listed agree.
  const auto names = [](const Format &format) noexcept { return format.naming != Naming::none; };
  const auto count = static_cast<std::size_t>(std::ranges::count_if(formats(), names));
  Message text;
  std::size_t index = 0;
  for (const Format &format : formats()) {
    if (names(format)) {
      // The index moves on only for a format that is listed. With three naming formats among more,
      // the places are 0, 1 and 2 of 3, whatever lies between them in the table.
      command_line::append_listed(text, format.name, index++, count, " and ");
    }
  }
  return text;
}

// --name's help, which lists the formats that it names.
Message name_help() noexcept {
  // Built when asked for, through the row's made_help instead of a fixed help text, because the
  // list of formats comes from the format table.
  return message("the palette's name in ", naming_formats().view(),
                 " output (default: INPUT's file name without extension, else palette)");
}

// Every option, in the order of --help.
constexpr Row option_rows[] = {
    {.name = "output",
     .letter = 'o',
     .argument = takes("FILE"),
     .take = take_output,
     .help = "write FILE (default: standard output); FILE is replaced only once the whole "
             "conversion has succeeded"},
    {.name = "from",
     .letter = 'f',
     .argument = takes("FORMAT"),
     .take = store::format<&Options::from>,
     .help = "the input's format (default: from INPUT's extension, else from its first bytes)"},
    {.name = "to",
     .letter = 't',
     .argument = takes("FORMAT"),
     .take = store::format<&Options::to>,
     .help = "the output's format (default: from FILE's extension, else words for an RGB "
             "input, hex for a SNES one)"},
    {.name = "round",
     .take = store::value<&Options::packing, Packing::round>,
     .help = "pack RGB colours to the nearest level, not truncated"},
    {.name = "full-range",
     .take = store::value<&Options::full_range, true>,
     .help = "unpack words to 0..255 instead of 0..248"},
    {.name = "skip",
     .argument = takes("N"),
     .take = store::number<&Options::skip, 0>,
     .help = "drop the first N colours of the input"},
    {.name = "count",
     .argument = takes("N"),
     .take = store::number<&Options::count, 1>,
     .help = "keep at most N colours (after --skip)"},
    {.name = "pad",
     .argument = takes("N"),
     .take = store::number<&Options::pad, 1>,
     .help = "add black until the count is a multiple of N"},
    {.name = "name", .argument = takes("NAME"), .take = take_name, .made_help = name_help},
    {.name = "directive",
     .argument = takes("TEXT"),
     .take = take_directive,
     .help = "the data directive of asm output (default: .word;\nasar and bass want dw)"},
    {.name = "quiet",
     .letter = 'q',
     .take = store::value<&Options::quiet, true>,
     .help = "print no warnings"},
    {.name = "help",
     .letter = 'h',
     .take = store::value<&Options::action, Action::help>,
     .help = "print this help and exit"},
    {.name = "version",
     .letter = 'V',
     .take = store::value<&Options::action, Action::version>,
     .help = "print the version and exit"},
};

constexpr auto table = command_line::option_table(option_rows);
// A table that breaks the rules of well_formed stops the build, not a run.
static_assert(command_line::well_formed(table));

// Where the text of an option's line of --help begins.
constexpr std::size_t option_column = 24;

// Starts from a fresh result, so ok keeps its default of false and the caller gets default
// options, not those half filled in before the error.
ParsedCommandLine usage_error(const Message &what) noexcept {
  ParsedCommandLine parsed;
  parsed.error = what;
  return parsed;
}

// A format's line of the help: its name, its side, its extensions and its summary.
void append_format_line(io::Output &output, const Format &format) noexcept {
  output.append("  ");
  output.append(format.name);
  // Pads the name to seven columns: "gpl" gets four blanks. A name has to be shorter than seven
  // characters to keep a gap before the side.
  for (std::size_t pad = format.name.size(); pad < 7; ++pad) {
    output.append(" ");
  }
  // Both texts are six characters wide, so the extensions begin in the same column for either
  // side.
  output.append(format.side == Side::rgb ? "RGB   " : "SNES  ");
  Message extensions;
  for (const std::string_view extension : format.extensions) {
    // A format's unused extension slots are empty and must not add a separator.
    if (!extension.empty()) {
      extensions.append(extensions.view().empty() ? "" : " ");
      extensions.append(extension);
    }
  }
  // A format without extensions still shows a mark in its column.
  if (extensions.view().empty()) {
    extensions.append("-");
  }
  output.append(extensions.view());
  // Sixteen columns for the extensions put the summary at column 31, after 2 + 7 + 6 + 16
  // characters, as long as the name and the extensions fit their widths.
  for (std::size_t pad = extensions.view().size(); pad < 16; ++pad) {
    output.append(" ");
  }
  output.append(format.summary);
  output.append("\n");
}

// For each extension that several formats have, the paragraph that says how the content tells
// them apart and how the formats that it cannot tell are chosen.
void append_shared_extensions(io::Output &output) noexcept {
  const std::span<const Format *const> rows = format_rows();
  for (std::size_t row = 0; row != rows.size(); ++row) {
    for (const std::string_view extension : rows[row]->extensions) {
      // An extension is dealt with at the first row that has it, so several formats sharing it
      // give one paragraph, not one each.
      const bool first_to_have_it =
          std::ranges::none_of(rows.first(row), [&](const Format *earlier) noexcept {
            return has_extension(*earlier, extension);
          });
      // Skips empty slots, extensions already handled, and those of a single format, which the
      // name alone settles.
      if (extension.empty() || !first_to_have_it || formats_with_extension(extension) < 2) {
        continue;
      }
      Message text = message("A ", extension, " file is told by its content (");
      // Only formats that have the extension themselves are listed here by signature; those that
      // merely name it in also_in follow in the loop below.
      append_sharers(text, extension, Sharers::own, &Format::signature, " or ");
      text.append(")");
      for (const Format &format : formats()) {
        // The extension is not empty at this point, so a format with an empty also_in never
        // matches.
        if (format.also_in == extension) {
          text.append("; for ");
          text.append(format.content);
          text.append(" in a ");
          text.append(extension);
          text.append(" file use --from ");
          text.append(format.name);
        }
      }
      text.append(".");
      // Ends with a blank line between this paragraph and the lines before it.
      output.append("\n");
      command_line::append_wrapped(output, text.view(), 0, 0);
    }
  }
}

} // namespace

ParsedCommandLine parse_command_line(int argc, char **argv) noexcept {
  ParsedCommandLine parsed;
  // A reference into the result, so what the rows store needs no copying at the end.
  Options &options = parsed.options;
  command_line::GivenOptions given;
  if (const auto error = command_line::read_options(argc, argv, table, options, given)) {
    return usage_error(*error);
  }
  bool has_input = false;
  // Comes after the options are read, since getopt_long has by then moved the operands behind them
  // and optind tells where they start.
  if (const auto error = command_line::take_single_operand(argc, argv, options.input, has_input)) {
    return usage_error(*error);
  }
  // Set last, so that each earlier return reports failure.
  parsed.ok = true;
  return parsed;
}

void write_help(io::Output &output) noexcept {
  output.append("Usage: snes-palette [OPTION]... [INPUT]\n"
                "Convert a palette between its file formats, through SNES colour words (BGR555).\n"
                "With no INPUT, or when INPUT is -, read standard input.\n"
                "\n");
  // Takes the same table as the parser, so an option added there shows up here too.
  command_line::append_options_help(output, table, option_column);
  output.append("\n"
                "Formats:\n");
  for (const Format &format : formats()) {
    append_format_line(output, format);
  }
  append_shared_extensions(output);
  output.append("\n"
                "Exit status: 0 converted (warnings allowed), 1 the input could not be read or\n"
                "converted or the output not written, 2 a usage error.\n");
}

void write_version(io::Output &output) noexcept {
  // The macro must expand to a string literal, because it is joined to its neighbours when
  // compiled.
  output.append("snes-palette " SNES_COLOR_VERSION "\n");
}

} // namespace snes_color::palette
