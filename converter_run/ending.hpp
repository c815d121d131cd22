// How a run of a converter (snes-palette, snes-tiles, snes-sprites) ends, as its main ends it:
// the status, and the lines it says on standard error, each starting with the program's name.
#ifndef SNES_COLOR_CONVERTER_RUN_ENDING_HPP
#define SNES_COLOR_CONVERTER_RUN_ENDING_HPP

#include <optional>
#include <string_view>

#include "converter_files.hpp"
#include "failure.hpp"
#include "messages.hpp"
#include "output.hpp"
#include "text.hpp"

namespace snes_color::converter_run {

enum Status : int { converted = 0, failed = 1, usage = 2 };

// An empty output in static storage for lines to tell(), large enough for any message. What
// was in it before is gone.
io::Output message_lines() noexcept;

// Writes the lines to standard error as they are: the warnings of a run that converted.
void tell(const io::Output &lines) noexcept;

// Says what ends a run, a line at a time, and gives the status that the run ends with. Cannot
// fail: a line that standard error does not take is lost.
class Ending {
public:
  explicit constexpr Ending(const palette::ProgramName &program) noexcept : program_(program) {}

  // "PROGRAM: WHAT" and "Try 'PROGRAM --help'.": usage.
  Status usage_error(std::string_view what) const noexcept;

  // "PROGRAM: WHERE: WHAT", WHERE being the file's name and the place of the failure: failed.
  Status error(std::string_view file, const io::Failure &failure) const noexcept;

  // The error of a file that the system refused, with the system's reason: "cannot be read:
  // WHY".
  Status error_with_reason(std::string_view file, const Message &what,
                           const platform::Reason &why) const noexcept;

  // The error of an output that could not be written, "cannot be written: WHY"; a pipe whose
  // reader stopped reading is no news, and the run ends quietly, as a tool that is not ended
  // by SIGPIPE then does.
  Status write_error(std::string_view file, const platform::Reason &why) const noexcept;

  // The text (--help, --version) to standard output: converted, or the error of writing it.
  Status write_text_to_standard_output(const io::Output &text) const noexcept;

private:
  palette::ProgramName program_;
};

// What every converter makes of its command line before it converts: the usage error that it
// is, or --help or --version answered; nothing when the run goes on. `parsed` is what the
// program's command line came to (ok, error, and options.action, whose Action has help and
// version).
template <class Parsed>
std::optional<Status> answer_command_line(const Ending &ending, const Parsed &parsed,
                                          void (*help)(io::Output &),
                                          void (*version)(io::Output &)) noexcept {
  if (!parsed.ok) {
    return ending.usage_error(parsed.error.view());
  }
  using Action = decltype(parsed.options.action);
  const Action action = parsed.options.action;
  if (action != Action::help && action != Action::version) {
    return std::nullopt;
  }
  io::Output text = message_lines();
  (action == Action::help ? help : version)(text);
  return ending.write_text_to_standard_output(text);
}

} // namespace snes_color::converter_run

#endif // SNES_COLOR_CONVERTER_RUN_ENDING_HPP
