/*
 * Turns failures, list findings and choices that could not be made into the text a user reads. The
 * line builders append complete lines, newline included, to an output the caller owns, and share
 * append_where or append_name so that file names come out alike. The functions in messages only
 * compose and return a Message without writing it anywhere; the test that makes one apt is the
 * caller's. Wording that depends on formats is drawn from the Format table, so it follows changes
 * there.
 */
#include "messages.hpp"

#include <optional>

#include "format_choice.hpp"

namespace snes_color::palette {

namespace {

Message named(std::string_view text) noexcept {
  Message result;
  append_name(result, text);
  return result;
}

// "1 colour", "65,536 colours".
void append_colours(Message &text, std::uint64_t count) noexcept {
  // Only exactly 1 takes the singular, so an empty input reads "0 colours".
  append_count(text, count);
  text.append(count == 1 ? " colour" : " colours");
}

// "PROGRAM: WHERE", then `between`, then WHAT and the line end.
void append_line(io::Output &line, const ProgramName &program, std::string_view file,
                 const io::Failure &failure, std::string_view between) noexcept {
  line.append(program.text);
  line.append(": ");
  append_where(line, file, failure);
  line.append(between);
  line.append(failure.what.view());
  line.append("\n");
}

} // namespace

void append_where(io::Output &line, std::string_view file, const io::Failure &failure) noexcept {
  append_name(line, file);
  // A failure of the file as a whole has no position, so `at` and `y` are left unread and the name
  // stands alone.
  if (failure.place == io::Place::file) {
    return;
  }
  line.append(failure.place == io::Place::line   ? ":"
              : failure.place == io::Place::byte ? ": byte "
                                                 : ": ");
  append_decimal(line, failure.at);
  if (failure.place == io::Place::pixel) {
    line.append(",");
    append_decimal(line, failure.y);
  }
}

void append_error(io::Output &line, const ProgramName &program, std::string_view file,
                  const io::Failure &failure) noexcept {
  append_line(line, program, file, failure, ": ");
}

void append_warning(io::Output &lines, const ProgramName &program, std::string_view file,
                    const Message &what, std::size_t more) noexcept {
  lines.append(program.text);
  lines.append(": ");
  append_name(lines, file);
  lines.append(": warning: ");
  lines.append(what.view());
  // `more` leaves out the colour or pair that `what` already names: 1 adds "(and 1 more such
  // colour)", 2 adds "(and 2 more such colours)".
  if (more != 0) {
    lines.append(" (and ");
    append_count(lines, more);
    lines.append(more == 1 ? " more such colour)" : " more such colours)");
  }
  lines.append("\n");
}

void append_warning_at(io::Output &lines, const ProgramName &program, std::string_view file,
                       const io::Failure &warning) noexcept {
  append_line(lines, program, file, warning, ": warning: ");
}

void append_warnings(io::Output &lines, const ProgramName &program, std::string_view file,
                     const ColourList &list) noexcept {
  append_warnings(lines, program, file, list, 0, list.size());
}

void append_warnings(io::Output &lines, const ProgramName &program, std::string_view file,
                     const ColourList &list, std::size_t first, std::size_t count) noexcept {
  // Each kind of finding gets at most one line, which names one case and passes the number of
  // others as `more`, so a list full of collisions still gives a single line.
  if (const std::optional<Collision> found = list.collision(first, count)) {
    Message what = message("colours ", found->earlier, " and ", found->later, " both become $");
    append_hex(what, found->word, 4);
    append_warning(lines, program, file, what, found->more);
  }
  if (const std::optional<HighBit> found = list.high_bit(first, count)) {
    Message what = message("colour ", found->index, " is $");
    append_hex(what, found->value, 4);
    what.append(", with bit 15 set; it is cleared");
    append_warning(lines, program, file, what, found->more);
  }
  // The note is not tied to `first` and `count`, so it is repeated whatever range is asked for,
  // and with 0 further cases it gets no suffix.
  if (!list.note().empty()) {
    append_warning(lines, program, file, message(list.note()), 0);
  }
}

void append_usage_error(io::Output &lines, const ProgramName &program,
                        std::string_view what) noexcept {
  lines.append(program.text);
  lines.append(": ");
  lines.append(what);
  lines.append("\nTry '");
  lines.append(program.text);
  lines.append(" --help'.\n");
}

namespace messages {

Message cannot_be_opened() noexcept { return message("cannot be opened"); }
Message cannot_be_read() noexcept { return message("cannot be read"); }
Message cannot_be_written() noexcept { return message("cannot be written"); }

Message unknown_input_format(std::string_view path) noexcept {
  const std::string_view extension = io::extension_of(path);
  Message text = named(path);
  // With several formats behind the extension, the text says what the content failed to be.
  // Formats that list the extension in also_in follow, each with the --from name that selects it.
  // Otherwise the message falls through to the list of every format name.
  if (formats_with_extension(extension) > 1) {
    text.append(": neither ");
    append_sharers(text, extension, Sharers::own, &Format::content, " nor ");
    for (const Format &format : formats()) {
      if (same_ignoring_case(extension, format.also_in)) {
        text.append("; for ");
        text.append(format.content);
        text.append(" use --from ");
        text.append(format.name);
      }
    }
    return text;
  }
  text.append(": cannot tell the format from the name or the content; name it with --from (");
  text.append(format_names().view());
  text.append(")");
  return text;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a path, then an option's name.
Message shared_output_extension(std::string_view path, std::string_view option) noexcept {
  const std::string_view extension = io::extension_of(path);
  Message text = named(path);
  text.append(": a ");
  text.append(known_extension(extension));
  text.append(" file may be ");
  // Lists names where unknown_input_format lists contents, because the user has to give one of
  // them to `option`.
  append_sharers(text, extension, Sharers::all, &Format::name, " or ");
  text.append("; name the format with ");
  text.append(option);
  return text;
}

// Uses just the format's name; neither `binary` nor the terminal is tested here.
Message binary_to_terminal(const Format &format) noexcept {
  return message(format.name,
                 " is binary data and is not written to a terminal; use -o FILE or a pipe");
}

Message no_colour_found() noexcept { return message("no colour found"); }

// `read` is everything read before skipping: --skip 20 on 16 colours ends in "the input holds 16
// colours".
Message nothing_left_after_skip(std::uint64_t skip, std::span<const SnesColor> read) noexcept {
  Message text = message("no colour left after --skip ", skip, ": the input holds ");
  append_colours(text, read.size());
  return text;
}

// `kept` is counted before padding. For example, 65,536 colours padded to a multiple of 3 would
// need 65,538, which is over the maximum named in the text.
Message padding_too_far(std::span<const SnesColor> kept, std::uint64_t pad) noexcept {
  Message text = message("padding ");
  append_colours(text, kept.size());
  text.append(" to a multiple of ");
  append_count(text, pad);
  text.append(" makes more than 65,536");
  return text;
}

// The maximum comes from the format's own `limit`, so 300 colours for png read "png holds at most
// 256 colours, found 300".
Message too_many_for_format(const Format &format, std::size_t found) noexcept {
  Message text = message(format.name, " holds at most ");
  append_count(text, format.limit);
  text.append(" colours, found ");
  append_count(text, found);
  return text;
}

// The size is written out in the text, so it must be changed together with the output buffer's
// capacity.
Message output_too_large() noexcept { return message("the output would be larger than 16 MiB"); }

} // namespace messages

} // namespace snes_color::palette
