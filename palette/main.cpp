// snes-palette: converts a whole palette between its file formats, through the list of SNES
// colour words: read the input into the list, select, write the output whole, and only then
// put it where it goes.
#include <cstddef>
#include <optional>
#include <string_view>

#include "colour_list.hpp"
#include "converter_files.hpp"
#include "ending.hpp"
#include "format_choice.hpp"
#include "formats.hpp"
#include "input.hpp"
#include "messages.hpp"
#include "options.hpp"
#include "output.hpp"
#include "palette_name.hpp"
#include "selection.hpp"

namespace {

using namespace snes_color::converter_run;
using namespace snes_color::palette;
using snes_color::SnesColor;
namespace io = snes_color::io;
namespace platform = snes_color::platform;

// The name that every line the program says starts with.
constexpr ProgramName program{"snes-palette"};

// The program's memory, all of it static: of each buffer only what a run reaches is touched.
// The input buffer holds the longest line a text format may have; the output buffer the
// largest file a palette of 65,536 colours can make, with room for long names.
char input_buffer[io::max_line_length + 65536];
char output_buffer[std::size_t{16} << 20];
char name_buffer[4096];
SnesColor selected_words[max_colours];
ColourList list;
constexpr Ending ending(program);

Status run(int argc, char **argv) noexcept {
  const ParsedCommandLine parsed = parse_command_line(argc, argv);
  if (const std::optional<Status> answered =
          answer_command_line(ending, parsed, write_help, write_version)) {
    return *answered;
  }
  const Options &options = parsed.options;

  const FormatChoice named_output = output_format_by_name(options);
  if (!named_output.error.view().empty()) {
    return ending.usage_error(named_output.error.view());
  }
  FormatChoice input_format = input_format_by_name(options);

  platform::InputFile file = platform::standard_input();
  const std::string_view input_name = options.input;
  if (!io::is_standard_stream(input_name)) {
    platform::Reason why;
    if (!platform::open_input(options.input.data(), file, why)) {
      return ending.error_with_reason(input_name, messages::cannot_be_opened(), why);
    }
  }
  io::Input input(platform::refill_from_file, &file, input_buffer, sizeof input_buffer);
  if (input_format.format == nullptr) {
    const std::string_view first_bytes = input.peek(sniff_length);
    if (input.failed()) {
      return ending.error_with_reason(input_name, messages::cannot_be_read(),
                                      platform::last_read_error());
    }
    input_format = input_format_by_content(options, first_bytes);
    if (input_format.format == nullptr) {
      return ending.usage_error(input_format.error.view());
    }
  }
  const Format &from = *input_format.format;
  const Format &to =
      named_output.format != nullptr ? *named_output.format : default_output_format(from);
  const bool to_standard_output = io::is_standard_stream(options.output);
  if (to_standard_output && to.binary && platform::standard_output_is_terminal()) {
    return ending.usage_error(messages::binary_to_terminal(to).view());
  }

  list.set_packing(options.packing);
  const io::ReadOutcome outcome = from.read(input, list);
  // Closed before the output is put in place: Windows renames nothing over a file that is open,
  // and the output may be the input itself.
  platform::close_input(file);
  if (input.failed()) {
    return ending.error_with_reason(input_name, messages::cannot_be_read(),
                                    platform::last_read_error());
  }
  if (outcome) {
    return ending.error(input_name, *outcome);
  }
  const Selection selection = select_words(list.words(), options, selected_words);
  if (!selection.ok) {
    return ending.error(input_name, io::failure_of_file(selection.error));
  }
  if (selection.words.size() > to.limit) {
    return ending.error(options.output, io::failure_of_file(messages::too_many_for_format(
                                            to, selection.words.size())));
  }

  WriteSettings settings;
  settings.name = palette_name(options, to, name_buffer, sizeof name_buffer);
  settings.directive = options.directive;
  settings.full_range = options.full_range;
  io::Output output(output_buffer, sizeof output_buffer);
  to.write(selection.words, settings, output);
  if (output.overflowed()) {
    return ending.error(options.output, io::failure_of_file(messages::output_too_large()));
  }

  platform::Reason why;
  if (!platform::write_output(to_standard_output, options.output.data(), output.view(), why)) {
    return ending.write_error(options.output, why);
  }
  if (!options.quiet) {
    io::Output lines = message_lines();
    append_warnings(lines, program, input_name, list, selection.first, selection.kept);
    tell(lines);
  }
  return converted;
}

} // namespace

int main(int argc, char **argv) { return run(argc, platform::utf8_arguments(argc, argv)); }
