// Runs a program as a person meets it at a terminal: its standard input, and unless asked
// otherwise its standard output, on a pseudo-terminal. Echo and output processing are off, so
// that what the test reads is exactly what the program wrote. Standard error goes to a pipe of
// its own, so that a test sees anything written there.
#ifndef SNES_COLOR_TESTS_TERMINAL_HPP
#define SNES_COLOR_TESTS_TERMINAL_HPP

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "support/process.hpp"

namespace snes_color::testing {

// Ctrl-D, the terminal's end of input.
inline constexpr char terminal_end_of_input = '\x04';

struct TerminalSetup {
  // Standard output on a pipe instead of the terminal.
  bool output_to_pipe = false;
  // The terminal is the program's controlling terminal, as a login's is. One that is not
  // sends no SIGHUP when it hangs up, so that only the stream's behaviour is seen.
  bool controlling = true;
};

struct TerminalCommandSetup {
  // Standard error to the terminal too, instead of into ProcessResult::error_output.
  bool error_to_terminal = false;
  // When not empty: the directory that the program starts in.
  std::string working_directory = {};
  // The terminal's size, as a window would give it; 0 leaves it unset.
  unsigned short rows = 0;
  unsigned short columns = 0;
};

// Runs command[0] with the arguments that follow, with standard input and output on a
// pseudo-terminal (the program's controlling terminal, in raw mode, so that what is read is
// what was written), until it has ended and every program started on the terminal has let go
// of it, or kills it after 30 seconds. ProcessResult::output is everything that reached the
// terminal.
ProcessResult run_on_terminal(const std::vector<std::string> &command,
                              const TerminalCommandSetup &setup = {});

class TerminalRun {
public:
  TerminalRun(const std::string &program, TerminalSetup setup);
  explicit TerminalRun(const std::string &program) : TerminalRun(program, TerminalSetup{}) {}
  ~TerminalRun();
  TerminalRun(const TerminalRun &) = delete;
  TerminalRun &operator=(const TerminalRun &) = delete;

  void type(std::string_view keys) const;

  // Everything the program has written to the terminal, once it ends with `ending`. Fails the
  // test if that does not come, since the program would then be waiting with its prompt unseen.
  std::string screen_ending_with(std::string_view ending);

  // Waits until the program has taken everything typed and sits waiting for more.
  void wait_until_it_waits_for_typing() const;

  // What has reached the output pipe so far, without waiting for more.
  std::string piped_so_far() const;

  // Everything that reaches the output pipe until the program closes it.
  std::string piped_until_end() const;

  // Closes the terminal, as a closed window or a dropped line does.
  void hang_up();

  // Waits for the program to end by itself, with what it wrote to standard error.
  ProcessResult ending();

private:
  bool typed_input_taken() const;
  bool blocked_in_read() const;

  int terminal_ = -1;
  int device_ = -1;
  int pipe_ = -1;
  int error_ = -1;
  pid_t child_ = -1;
  std::string screen_;
};

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_TERMINAL_HPP
