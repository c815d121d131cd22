// The built program as a script meets it: input from a pipe, output into a pipe.
//
//   program_pipe_test [--crlf] PROGRAM [ARGUMENTS...]
//
// runs PROGRAM (with any words before it, such as an emulator) for every transcript. With
// --crlf every line end it writes is expected as carriage return and line feed.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue/transcripts.hpp"
#include "support/expectations.hpp"
#include "support/process.hpp"

namespace {

using snes_color::testing::expect_clean_exit;
using snes_color::testing::ProcessResult;
using snes_color::testing::ProcessSetup;
using snes_color::testing::run_process;

std::vector<std::string> program;
bool crlf_line_ends = false;

std::string with_line_ends(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n' && crlf_line_ends) {
      result += '\r';
    }
    result += c;
  }
  return result;
}

TEST(program_through_pipes, writes_exactly_the_transcript_and_ends_with_status_0) {
  for (const auto &[input, output] : snes_color::testing::transcripts()) {
    SCOPED_TRACE(testing::Message() << '"' << input << '"');
    const ProcessResult result = run_process(program, ProcessSetup{.input = input});
    EXPECT_EQ(result.output, with_line_ends(output));
    expect_clean_exit(result);
  }
}

TEST(program_through_pipes, ignores_arguments_and_the_environment) {
  std::vector<std::string> command = program;
  command.insert(command.end(), {"--help", "2", "-v", "/dev/null"});
  const ProcessResult result = run_process(
      command,
      ProcessSetup{.input = "2\n1F00\n",
                   .environment = {"LC_ALL=de_DE.UTF-8", "LANG=tr_TR.UTF-8", "POSIXLY_CORRECT=1"}});
  EXPECT_EQ(result.output, with_line_ends(snes_color::testing::colour_result(248, 0, 0)));
  expect_clean_exit(result);
}

TEST(program_through_pipes, leaves_unread_input_unread) {
  const ProcessResult result =
      run_process(program, ProcessSetup{.input = "2\n1F00FF\n" + std::string(100000, 'z')});
  EXPECT_EQ(result.output, with_line_ends(snes_color::testing::colour_result(248, 0, 0)));
  expect_clean_exit(result);
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  int first = 1;
  if (first < argc && std::string_view(argv[first]) == "--crlf") {
    crlf_line_ends = true;
    ++first;
  }
  program.assign(argv + first, argv + argc);
  if (program.empty()) {
    std::fprintf(stderr, "usage: %s [--crlf] PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
