// A program under wine as the Windows tests run it: the command that starts it, taken from the
// test's own command line by wine_program_main.cpp, and the checks of how it ends that every
// program's test makes.
#ifndef SNES_COLOR_TESTS_WINDOWS_WINE_PROGRAM_HPP
#define SNES_COLOR_TESTS_WINDOWS_WINE_PROGRAM_HPP

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/expectations.hpp"
#include "support/process.hpp"

namespace snes_color::testing {

// WINE and the executable under test, from the test's command line (wine_program_main.cpp).
const std::vector<std::string> &wine_program();

// The same program built for this system, to compare with, when the command line gives it;
// empty otherwise.
const std::string &native_program();

// A run of the program under test with these arguments.
inline ProcessResult run_under_wine(const std::vector<std::string> &arguments,
                                    const ProcessSetup &setup = {}) {
  std::vector<std::string> command = wine_program();
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_process(command, setup);
}

// Ended with the status, nothing on standard output, and one line on standard error that
// begins as given.
inline void expect_failure(const ProcessResult &result, int status, std::string_view begins) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, status);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(result.error_output.starts_with(begins)) << result.error_output;
  EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1)
      << result.error_output;
  EXPECT_TRUE(result.error_output.ends_with("\n")) << result.error_output;
  EXPECT_EQ(result.error_output.find('\r'), std::string::npos) << result.error_output;
}

// Each command line is a usage error of the program `name`: status 2, nothing on standard
// output, the message and "Try 'NAME --help'." on standard error, with LF line ends.
inline void expect_usage_errors(const std::string &name,
                                const std::vector<std::vector<std::string>> &cases) {
  for (const std::vector<std::string> &arguments : cases) {
    SCOPED_TRACE(arguments.front());
    const ProcessResult result =
        run_under_wine(arguments, ProcessSetup{.input_source = InputSource::closed});
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, "");
    const std::string &error = result.error_output;
    EXPECT_TRUE(error.starts_with(name + ": ")) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 2) << error;
    EXPECT_TRUE(error.ends_with("\nTry '" + name + " --help'.\n")) << error;
    EXPECT_EQ(error.find('\r'), std::string::npos) << error;
  }
}

// --version says "NAME VERSION"; --help names `option`; both with LF line ends.
inline void expect_version_and_help(const std::string &name, std::string_view option) {
  const ProcessResult version = run_under_wine({"--version"});
  EXPECT_EQ(version.output, name + " " SNES_COLOR_VERSION "\n");
  expect_clean_exit(version);

  const ProcessResult help = run_under_wine({"--help"});
  EXPECT_NE(help.output.find(option), std::string::npos) << help.output;
  EXPECT_TRUE(help.output.ends_with("\n"));
  EXPECT_EQ(help.output.find('\r'), std::string::npos);
  expect_clean_exit(help);
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_WINDOWS_WINE_PROGRAM_HPP
