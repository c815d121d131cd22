// Runs a program as a user's shell would, with its standard streams wired as a test asks, and
// collects what it wrote and how it ended.
#ifndef SNES_COLOR_TESTS_PROCESS_HPP
#define SNES_COLOR_TESTS_PROCESS_HPP

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace snes_color::testing {

enum class InputSource {
  pipe,   // the bytes of `input`, then the end of the pipe
  closed, // descriptor 0 not open at all
  path,   // the file (or directory) at `input_path`
};

enum class OutputSink {
  pipe,        // collected into `ProcessResult::output`
  closed,      // descriptor 1 not open at all
  path,        // the file or device at `output_path`, such as /dev/full
  broken_pipe, // a pipe whose reading end is already closed
  full_pipe,   // a non-blocking pipe, already full when the program starts
};

struct ProcessSetup {
  InputSource input_source = InputSource::pipe;
  std::string input = {};
  std::string input_path = {};
  OutputSink output_sink = OutputSink::pipe;
  std::string output_path = {};
  // With InputSource::pipe: the program's end of the pipe is non-blocking, as a parent process
  // may leave it.
  bool nonblocking_input = false;
  // How long after the start the input is first written and the output first read, so that
  // the program is waiting for them by then.
  std::chrono::milliseconds input_delay{0};
  std::chrono::milliseconds output_delay{0};
  // Sent to the program one after another once the input delay has passed, before the input.
  std::vector<int> signals = {};
  // With a value: the most bytes the program may write to a file (RLIMIT_FSIZE, as `ulimit -f`
  // sets it); beyond it a write fails and the system raises SIGXFSZ.
  std::optional<std::size_t> file_size_limit = {};
  // Extra NAME=value entries added to the inherited environment.
  std::vector<std::string> environment = {};
  std::chrono::milliseconds timeout{20000};
  // When not empty: the directory the program starts in, instead of the test's own.
  std::string working_directory = {};
};

struct ProcessResult {
  // With OutputSink::full_pipe, the bytes that filled the pipe come first: `prefilled` of '#'.
  std::string output;
  std::size_t prefilled = 0;
  std::string error_output;
  bool exited = false; // ended by itself, with exit_status
  int exit_status = -1;
  int signal = 0; // the signal that ended it, if one did
  bool timed_out = false;
};

// Starts command[0] with the arguments that follow, and waits for it to end, killing it once
// the timeout has passed.
ProcessResult run_process(const std::vector<std::string> &command, const ProcessSetup &setup);

// Appends what can be read from the descriptor; at its end, or when it fails (as a terminal
// that no program holds any more does), closes it and sets it to -1.
void drain_available(int &descriptor, std::string &into);

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_PROCESS_HPP
