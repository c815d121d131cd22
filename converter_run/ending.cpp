/*
 * Builds a run's closing lines in one static buffer, writes them out and returns the exit status.
 * File errors pass through error(), with any system reason first joined to the failure's text.
 * Because the buffer is shared, lines must be written before message_lines() is called again.
 */
#include "ending.hpp"

#include "messages.hpp"

#include <cstddef>

namespace snes_color::converter_run {

namespace {

// Of which only what a run says is touched: a message holds a file's name as given, and an
// argument may be as long as 128 KiB.
char room[std::size_t{256} << 10];

} // namespace

io::Output message_lines() noexcept { return {room, sizeof room}; }

void tell(const io::Output &lines) noexcept { platform::write_standard_error(lines.view()); }

Status Ending::usage_error(std::string_view what) const noexcept {
  io::Output text = message_lines();
  palette::append_usage_error(text, program_, what);
  tell(text);
  return usage;
}

Status Ending::error(std::string_view file, const io::Failure &failure) const noexcept {
  io::Output line = message_lines();
  palette::append_error(line, program_, file, failure);
  tell(line);
  return failed;
}

Status Ending::error_with_reason(std::string_view file, const Message &what,
                                 const platform::Reason &why) const noexcept {
  io::Failure failure = io::failure_of_file(what);
  failure.what.append(": ");
  failure.what.append(why.view());
  return error(file, failure);
}

Status Ending::write_error(std::string_view file, const platform::Reason &why) const noexcept {
  // Tested before a line is built, so a closed pipe yields status 1 silently.
  if (why.reader_gone()) {
    return failed;
  }
  return error_with_reason(file, palette::messages::cannot_be_written(), why);
}

Status Ending::write_text_to_standard_output(const io::Output &text) const noexcept {
  platform::Reason why;
  // Overflowed text is not written even in part. The error line may overwrite text's buffer, which
  // is no longer needed by then.
  if (text.overflowed() || !platform::write_standard_output(text.view(), why)) {
    return write_error("-", why);
  }
  return converted;
}

} // namespace snes_color::converter_run
