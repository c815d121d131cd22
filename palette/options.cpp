#include "options.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <getopt.h>

#include "command_line.hpp"

namespace snes_color::palette {

namespace {

// The values of the options that have no short form.
enum LongOnly : int {
  round_option = 256,
  full_range_option,
  skip_option,
  count_option,
  pad_option,
  name_option,
  directive_option,
};

constexpr option long_options[] = {
    {"output", required_argument, nullptr, 'o'},
    {"from", required_argument, nullptr, 'f'},
    {"to", required_argument, nullptr, 't'},
    {"round", no_argument, nullptr, round_option},
    {"full-range", no_argument, nullptr, full_range_option},
    {"skip", required_argument, nullptr, skip_option},
    {"count", required_argument, nullptr, count_option},
    {"pad", required_argument, nullptr, pad_option},
    {"name", required_argument, nullptr, name_option},
    {"directive", required_argument, nullptr, directive_option},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' so that a missing argument is told apart from an unknown option; leading '+' is
// not used, so options may follow the input, as GNU programs allow.
constexpr const char *short_options = ":o:f:t:qhV";

ParsedCommandLine usage_error(const Message &what) noexcept {
  ParsedCommandLine parsed;
  parsed.error = what;
  return parsed;
}

// A directive of asm output: one token that an assembler reads as the directive, printable
// characters without blanks, and no ';', which would begin a comment.
bool is_directive_token(std::string_view text) noexcept {
  return !text.empty() && std::ranges::all_of(text, [](char c) noexcept {
    return c > ' ' && c < '\x7F' && c != ';';
  });
}

// Takes the format that --from or --to names; or says that there is no such format.
std::optional<Message> take_format(int found, std::string_view argument,
                                   Options &options) noexcept {
  const Format *format = format_named(argument);
  if (format == nullptr) {
    Message text = quoting(message("unknown format "), argument);
    text.append(" for ");
    text.append(option_name(long_options, found).view());
    text.append("; the formats are ");
    text.append(format_names().view());
    return text;
  }
  (found == 'f' ? options.from : options.to) = format;
  return std::nullopt;
}

// Takes the number of --skip, --count or --pad; or says why it is none.
std::optional<Message> take_number(int found, std::string_view argument,
                                   Options &options) noexcept {
  std::uint64_t number = 0;
  if (!parse_number(argument, number)) {
    Message text = quoting(message("invalid number "), argument);
    text.append(" for ");
    text.append(option_name(long_options, found).view());
    text.append(": a whole number in decimal expected");
    return text;
  }
  if (found != skip_option && number == 0) {
    return message(option_name(long_options, found).view(), " must be at least 1");
  }
  (found == skip_option    ? options.skip
   : found == count_option ? options.count
                           : options.pad) = number;
  return std::nullopt;
}

// Takes what getopt_long found, with its argument, into the options; or says which usage
// error it is.
std::optional<Message> take_option(int found, std::string_view argument, int argc, char **argv,
                                   Options &options) noexcept {
  switch (found) {
  case 'o':
    if (argument.empty()) {
      Message text = quoting(message("invalid file name "), argument);
      text.append(" for --output: a file name, or - for standard output, expected");
      return text;
    }
    options.output = argument;
    return std::nullopt;
  case 'f':
  case 't':
    return take_format(found, argument, options);
  case round_option:
    options.packing = Packing::round;
    return std::nullopt;
  case full_range_option:
    options.full_range = true;
    return std::nullopt;
  case skip_option:
  case count_option:
  case pad_option:
    return take_number(found, argument, options);
  case name_option:
    options.has_name = true;
    options.name = argument;
    return std::nullopt;
  case directive_option:
    if (!is_directive_token(argument)) {
      Message text = quoting(message("invalid directive "), argument);
      text.append(" for --directive: one word of printable ASCII characters, without blanks or "
                  "';', expected");
      return text;
    }
    options.directive = argument;
    return std::nullopt;
  case 'q':
    options.quiet = true;
    return std::nullopt;
  case 'h':
    options.action = Action::help;
    return std::nullopt;
  case 'V':
    options.action = Action::version;
    return std::nullopt;
  case ':':
    return missing_argument_message(long_options, argc, argv);
  default:
    return unknown_option_message(long_options, argc, argv);
  }
}

// Where the text of an option's line begins, and where its continuation lines do.
constexpr std::size_t option_indent = 26;
// The help's lines stay within 80 columns.
constexpr std::size_t help_width = 79;

// The lead as it is, then the text broken at blanks into lines of at most help_width, the
// lines after the first indented by `indent`.
void append_wrapped(io::Output &output, std::string_view text, std::size_t indent,
                    std::string_view lead = {}) noexcept {
  output.append(lead);
  std::size_t column = lead.size();
  bool line_start = true;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = slice(text, 0, blank);
    if (!line_start && column + 1 + word.size() > help_width) {
      output.append("\n");
      for (column = 0; column != indent; ++column) {
        output.append(" ");
      }
    } else if (!line_start) {
      output.append(" ");
      ++column;
    }
    output.append(word);
    column += word.size();
    line_start = false;
    text = blank == std::string_view::npos ? std::string_view{} : slice(text, blank + 1);
  }
  output.append("\n");
}

// The formats whose output names the palette, as a sentence lists them: "gpl, asm and c".
Message naming_formats() noexcept {
  const auto names = [](const Format &format) noexcept { return format.naming != Naming::none; };
  auto left = static_cast<std::size_t>(std::ranges::count_if(formats(), names));
  Message text;
  for (const Format &format : formats()) {
    if (names(format)) {
      text.append(text.view().empty() ? "" : left == 1 ? " and " : ", ");
      text.append(format.name);
      --left;
    }
  }
  return text;
}

// A format's line of the help: its name, its side, its extensions and its summary.
void append_format_line(io::Output &output, const Format &format) noexcept {
  output.append("  ");
  output.append(format.name);
  for (std::size_t pad = format.name.size(); pad < 7; ++pad) {
    output.append(" ");
  }
  output.append(format.side == Side::rgb ? "RGB   " : "SNES  ");
  Message extensions;
  for (const std::string_view extension : format.extensions) {
    if (!extension.empty()) {
      extensions.append(extensions.view().empty() ? "" : " ");
      extensions.append(extension);
    }
  }
  if (extensions.view().empty()) {
    extensions.append("-");
  }
  output.append(extensions.view());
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
      const bool first_to_have_it =
          std::ranges::none_of(rows.first(row), [&](const Format *earlier) noexcept {
            return has_extension(*earlier, extension);
          });
      if (extension.empty() || !first_to_have_it || formats_with_extension(extension) < 2) {
        continue;
      }
      Message text = message("A ", extension, " file is told by its content (");
      append_sharers(text, extension, Sharers::own, &Format::signature, " or ");
      text.append(")");
      for (const Format &format : formats()) {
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
      output.append("\n");
      append_wrapped(output, text.view(), 0);
    }
  }
}

} // namespace

ParsedCommandLine parse_command_line(int argc, char **argv) noexcept {
  ParsedCommandLine parsed;
  Options &options = parsed.options;
  const auto take = [&](int found, std::string_view argument) noexcept {
    return take_option(found, argument, argc, argv, options);
  };
  if (const auto error = read_options(argc, argv, short_options, long_options, take)) {
    return usage_error(*error);
  }
  bool has_input = false;
  if (const auto error = take_single_operand(argc, argv, options.input, has_input)) {
    return usage_error(*error);
  }
  parsed.ok = true;
  return parsed;
}

void write_help(io::Output &output) noexcept {
  output.append("Usage: snes-palette [OPTION]... [INPUT]\n"
                "Convert a palette between its file formats, through SNES colour words (BGR555).\n"
                "With no INPUT, or when INPUT is -, read standard input.\n"
                "\n"
                "  -o, --output=FILE     write FILE (default: standard output); FILE is replaced\n"
                "                          only once the whole conversion has succeeded\n"
                "  -f, --from=FORMAT     the input's format (default: from INPUT's extension,\n"
                "                          else from its first bytes)\n"
                "  -t, --to=FORMAT       the output's format (default: from FILE's extension,\n"
                "                          else words for an RGB input, hex for a SNES one)\n"
                "      --round           pack RGB colours to the nearest level, not truncated\n"
                "      --full-range      unpack words to 0..255 instead of 0..248\n"
                "      --skip=N          drop the first N colours of the input\n"
                "      --count=N         keep at most N colours (after --skip)\n"
                "      --pad=N           add black until the count is a multiple of N\n");
  append_wrapped(output,
                 message("the palette's name in ", naming_formats().view(),
                         " output (default: INPUT's file name without extension, else palette)")
                     .view(),
                 option_indent, "      --name=NAME       ");
  output.append("      --directive=TEXT  the data directive of asm output (default: .word;\n"
                "                          asar and bass want dw)\n"
                "  -q, --quiet           print no warnings\n"
                "  -h, --help            print this help and exit\n"
                "  -V, --version         print the version and exit\n"
                "\n"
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
  output.append("snes-palette " SNES_COLOR_VERSION "\n");
}

} // namespace snes_color::palette
