// snes-palette: converts a whole palette between its file formats, through the list of SNES
// colour words: read the input into the list, select, write the output whole, and only then
// put it where it goes.
#include <cstddef>
#include <string_view>

#include "colour_list.hpp"
#include "converter_files.hpp"
#include "format_choice.hpp"
#include "formats.hpp"
#include "input.hpp"
#include "messages.hpp"
#include "options.hpp"
#include "output.hpp"
#include "palette_name.hpp"
#include "selection.hpp"

namespace {

using namespace snes_color::palette;
using snes_color::Message;
using snes_color::SnesColor;
namespace io = snes_color::io;
namespace platform = snes_color::platform;

enum Status : int { converted = 0, failed = 1, usage = 2 };

// The name that every line the program says starts with.
constexpr ProgramName program{"snes-palette"};

// The program's memory, all of it static: of each buffer only what a run reaches is touched.
// The input buffer holds the longest line a text format may have; the output buffer the
// largest file a palette of 65,536 colours can make, with room for long names.
char input_buffer[io::max_line_length + 65536];
char output_buffer[std::size_t{16} << 20];
// A message holds a file's name as given, and an argument may be as long as 128 KiB.
char message_buffer[std::size_t{256} << 10];
char name_buffer[4096];
SnesColor selected_words[max_colours];
ColourList list;

void tell(const io::Output &lines) noexcept { platform::write_standard_error(lines.view()); }

Status usage_error(std::string_view what) noexcept {
  io::Output lines(message_buffer, sizeof message_buffer);
  append_usage_error(lines, program, what);
  tell(lines);
  return usage;
}

Status error(std::string_view file, const io::Failure &failure) noexcept {
  io::Output line(message_buffer, sizeof message_buffer);
  append_error(line, program, file, failure);
  tell(line);
  return failed;
}

// The error of a file that the system refused, with the system's reason: "cannot be read: WHY".
Status error_with_reason(std::string_view file, const Message &what,
                         const platform::Reason &why) noexcept {
  io::Failure failure = io::failure_of_file(what);
  failure.what.append(": ");
  failure.what.append(why.view());
  return error(file, failure);
}

std::ptrdiff_t refill(void *source, char *into, std::size_t capacity) noexcept {
  return platform::read_file(*static_cast<platform::InputFile *>(source), into, capacity);
}

// The error of an output that could not be written; a pipe whose reader stopped reading is no
// news, and the run ends quietly, as a tool that is not ended by SIGPIPE then does.
Status write_error(std::string_view file, const platform::Reason &why) noexcept {
  if (why.reader_gone()) {
    return failed;
  }
  return error_with_reason(file, messages::cannot_be_written(), why);
}

Status write_text_to_standard_output(const io::Output &text) noexcept {
  platform::Reason why;
  if (text.overflowed() || !platform::write_standard_output(text.view(), why)) {
    return write_error("-", why);
  }
  return converted;
}

Status run(int argc, char **argv) noexcept {
  const ParsedCommandLine parsed = parse_command_line(argc, argv);
  if (!parsed.ok) {
    return usage_error(parsed.error.view());
  }
  const Options &options = parsed.options;
  if (options.action != Action::convert) {
    io::Output text(output_buffer, sizeof output_buffer);
    (options.action == Action::help ? write_help : write_version)(text);
    return write_text_to_standard_output(text);
  }

  const FormatChoice named_output = output_format_by_name(options);
  if (!named_output.error.view().empty()) {
    return usage_error(named_output.error.view());
  }
  FormatChoice input_format = input_format_by_name(options);

  platform::InputFile file = platform::standard_input();
  const std::string_view input_name = options.input;
  if (!io::is_standard_stream(input_name)) {
    platform::Reason why;
    if (!platform::open_input(options.input.data(), file, why)) {
      return error_with_reason(input_name, messages::cannot_be_opened(), why);
    }
  }
  io::Input input(refill, &file, input_buffer, sizeof input_buffer);
  if (input_format.format == nullptr) {
    const std::string_view first_bytes = input.peek(sniff_length);
    if (input.failed()) {
      return error_with_reason(input_name, messages::cannot_be_read(), platform::last_read_error());
    }
    input_format = input_format_by_content(options, first_bytes);
    if (input_format.format == nullptr) {
      return usage_error(input_format.error.view());
    }
  }
  const Format &from = *input_format.format;
  const Format &to =
      named_output.format != nullptr ? *named_output.format : default_output_format(from);
  const bool to_standard_output = io::is_standard_stream(options.output);
  if (to_standard_output && to.binary && platform::standard_output_is_terminal()) {
    return usage_error(messages::binary_to_terminal(to).view());
  }

  list.set_packing(options.packing);
  const io::ReadOutcome outcome = from.read(input, list);
  // Closed before the output is put in place: Windows renames nothing over a file that is open,
  // and the output may be the input itself.
  platform::close_input(file);
  if (input.failed()) {
    return error_with_reason(input_name, messages::cannot_be_read(), platform::last_read_error());
  }
  if (outcome) {
    return error(input_name, *outcome);
  }
  const Selection selection = select_words(list.words(), options, selected_words);
  if (!selection.ok) {
    return error(input_name, io::failure_of_file(selection.error));
  }
  if (selection.words.size() > to.limit) {
    return error(options.output,
                 io::failure_of_file(messages::too_many_for_format(to, selection.words.size())));
  }

  WriteSettings settings;
  settings.name = palette_name(options, to, name_buffer, sizeof name_buffer);
  settings.directive = options.directive;
  settings.full_range = options.full_range;
  io::Output output(output_buffer, sizeof output_buffer);
  to.write(selection.words, settings, output);
  if (output.overflowed()) {
    return error(options.output, io::failure_of_file(messages::output_too_large()));
  }

  platform::Reason why;
  if (!platform::write_output(to_standard_output, options.output.data(), output.view(), why)) {
    return write_error(options.output, why);
  }
  if (!options.quiet) {
    io::Output lines(message_buffer, sizeof message_buffer);
    append_warnings(lines, program, input_name, list, selection.first, selection.kept);
    tell(lines);
  }
  return converted;
}

} // namespace

int main(int argc, char **argv) { return run(argc, platform::utf8_arguments(argc, argv)); }
