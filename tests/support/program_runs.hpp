// Runs of the program under test as a user makes them, in a scratch directory, and what each
// run of a tool of this project must show: its status, its one line of error, or its usage
// error with the pointer to --help.
#ifndef SNES_COLOR_TESTS_PROGRAM_RUNS_HPP
#define SNES_COLOR_TESTS_PROGRAM_RUNS_HPP

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/program_under_test.hpp"
#include "support/scratch.hpp"
#include "support/terminal.hpp"

namespace snes_color::testing {

using Arguments = std::vector<std::string>;

// The program's path, whichever directory a run starts in.
inline const std::string &program() {
  static const std::string absolute = std::filesystem::absolute(program_under_test()).string();
  return absolute;
}

// Runs the program in the directory with these arguments, the input on a pipe as its standard
// input and its standard output on another.
inline ProcessResult run_in(const Scratch &scratch, const Arguments &arguments,
                            const std::string &input = {}) {
  Arguments command{program()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ProcessSetup setup;
  setup.input = input;
  setup.working_directory = scratch.path();
  return run_process(command, setup);
}

// The program in the directory with its standard input and output on a pseudo-terminal;
// ProcessResult::output is what the terminal shows.
inline ProcessResult run_on_terminal_in(const Scratch &scratch, const Arguments &arguments) {
  Arguments command{program()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_on_terminal(command, {.working_directory = scratch.path()});
}

inline void expect_status(const ProcessResult &result, int status) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_status, status);
}

// Status 2, "NAME: WHAT" and the pointer to NAME's --help, nothing on standard output.
inline void expect_usage_error_of(std::string_view name, const ProcessResult &result,
                                  const std::string &what) {
  expect_status(result, 2);
  EXPECT_EQ(result.output, "");
  const std::string program_name(name);
  EXPECT_EQ(result.error_output,
            program_name + ": " + what + "\nTry '" + program_name + " --help'.\n");
}

// Status 1, the one line "NAME: LINE", nothing on standard output.
inline void expect_failure_of(std::string_view name, const ProcessResult &result,
                              const std::string &line) {
  expect_status(result, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error_output, std::string(name) + ": " + line + "\n");
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_PROGRAM_RUNS_HPP
