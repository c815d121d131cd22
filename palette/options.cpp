#include "options.hpp"

#include <getopt.h>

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

// The option's name as the user wrote it, for messages: "--count" or "-o".
Message option_name(int value) noexcept {
  for (const option &known : long_options) {
    if (known.name != nullptr && known.val == value) {
      return message("--", known.name);
    }
  }
  const char letter[2] = {'-', static_cast<char>(value)};
  return message(std::string_view(letter, 2));
}

Message short_name(int letter) noexcept {
  const char written[2] = {'-', static_cast<char>(letter)};
  return message(std::string_view(written, 2));
}

ParsedCommandLine usage_error(const Message &what) noexcept {
  ParsedCommandLine parsed;
  parsed.error = what;
  return parsed;
}

// How many long options begin with the text before any '=': 0 for an unknown option, more
// than 1 for an ambiguous one.
std::size_t long_options_starting_with(std::string_view written) noexcept {
  written = slice(written, 0, written.find('='));
  std::size_t matches = 0;
  for (const option &known : long_options) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(written)) {
      if (std::string_view(known.name) == written) {
        return 1;
      }
      ++matches;
    }
  }
  return matches;
}

// Decimal digits alone, at most what a 64-bit count holds; anything else is no number.
bool parse_number(std::string_view text, std::uint64_t &value) noexcept {
  if (text.empty()) {
    return false;
  }
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (result > (UINT64_MAX - digit) / 10u) {
      return false;
    }
    result = result * 10u + digit;
  }
  value = result;
  return true;
}

Message quoted_argument_message(std::string_view before, std::string_view argument,
                                std::string_view after = {}) noexcept {
  Message text = message(before);
  append_quoted_name(text, argument);
  text.append(after);
  return text;
}

Message format_list() noexcept {
  Message text;
  bool first = true;
  for (const Format &format : formats()) {
    text.append(first ? "" : ", ");
    text.append(format.name);
    first = false;
  }
  return text;
}

bool is_option_value(int value) noexcept {
  for (const option &known : long_options) {
    if (known.name != nullptr && known.val == value) {
      return true;
    }
  }
  return false;
}

// What getopt_long could not take: a known long option given an argument it does not take, an
// unknown letter, or an unknown or ambiguous long option, which it has just passed over.
Message unknown_option_message(int argc, char **argv) noexcept {
  if (optopt != 0 && is_option_value(optopt)) {
    return message("option ", option_name(optopt).view(), " does not take an argument");
  }
  if (optopt != 0) {
    const char option_word[2] = {'-', static_cast<char>(optopt)};
    return quoted_argument_message("unknown option ", {option_word, 2});
  }
  const std::string_view word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
  const std::size_t matches =
      long_options_starting_with(slice(word, word.starts_with("--") ? 2 : 0));
  return quoted_argument_message(matches > 1 ? "ambiguous option " : "unknown option ", word);
}

} // namespace

ParsedCommandLine parse_command_line(int argc, char **argv) noexcept {
  ParsedCommandLine parsed;
  Options &options = parsed.options;
  bool has_input = false;
  opterr = 0;
  // 0 makes getopt_long start afresh, for every call.
  optind = 0;
  for (;;) {
    const int found = getopt_long(argc, argv, short_options, long_options, nullptr);
    if (found == -1) {
      break;
    }
    const std::string_view argument = optarg != nullptr ? optarg : "";
    std::uint64_t number = 0;
    switch (found) {
    case 'o':
      options.output = argument;
      break;
    case 'f':
    case 't': {
      const Format *format = format_named(argument);
      if (format == nullptr) {
        Message text = quoted_argument_message("unknown format ", argument, " for ");
        text.append(option_name(found).view());
        text.append("; the formats are ");
        text.append(format_list().view());
        return usage_error(text);
      }
      (found == 'f' ? options.from : options.to) = format;
      break;
    }
    case round_option:
      options.packing = Packing::round;
      break;
    case full_range_option:
      options.full_range = true;
      break;
    case skip_option:
    case count_option:
    case pad_option:
      if (!parse_number(argument, number)) {
        Message text = quoted_argument_message("invalid number ", argument, " for ");
        text.append(option_name(found).view());
        text.append(": a whole number in decimal expected");
        return usage_error(text);
      }
      if (found != skip_option && number == 0) {
        return usage_error(message(option_name(found).view(), " must be at least 1"));
      }
      (found == skip_option    ? options.skip
       : found == count_option ? options.count
                               : options.pad) = number;
      break;
    case name_option:
      options.has_name = true;
      options.name = argument;
      break;
    case directive_option:
      options.directive = argument;
      break;
    case 'q':
      options.quiet = true;
      break;
    case 'h':
      options.action = Action::help;
      break;
    case 'V':
      options.action = Action::version;
      break;
    case ':': {
      // The option as it was written: "-o" or "--output" (or an abbreviation of it).
      const std::string_view word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
      const Message name = word.starts_with("--") ? option_name(optopt) : short_name(optopt);
      return usage_error(message("option ", name.view(), " requires an argument"));
    }
    default:
      return usage_error(unknown_option_message(argc, argv));
    }
  }
  for (int at = optind; at < argc; ++at) {
    if (has_input) {
      Message text = quoted_argument_message("more than one input file: ", options.input, " and ");
      append_quoted_name(text, argv[at]);
      return usage_error(text);
    }
    options.input = argv[at];
    has_input = true;
  }
  parsed.ok = true;
  return parsed;
}

} // namespace snes_color::palette

namespace snes_color::palette {

void write_help(Output &output) noexcept {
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
                "      --pad=N           add black until the count is a multiple of N\n"
                "      --name=NAME       the palette's name in gpl, asm and c output (default:\n"
                "                          INPUT's file name without extension, else palette)\n"
                "      --directive=TEXT  the data directive of asm output (default: .word;\n"
                "                          asar and bass want dw)\n"
                "  -q, --quiet           print no warnings\n"
                "  -h, --help            print this help and exit\n"
                "  -V, --version         print the version and exit\n"
                "\n"
                "Formats:\n");
  for (const Format &format : formats()) {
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
  output.append("\n"
                "A .pal file is told by its content (JASC-PAL or RIFF); for raw CGRAM data in a\n"
                ".pal file use --from bin.\n"
                "\n"
                "Exit status: 0 converted (warnings allowed), 1 the input could not be read or\n"
                "converted or the output not written, 2 a usage error.\n");
}

void write_version(Output &output) noexcept {
  output.append("snes-palette " SNES_COLOR_VERSION "\n");
}

} // namespace snes_color::palette
