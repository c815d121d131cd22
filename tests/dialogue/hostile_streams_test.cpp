// The built program on streams that a careless or hostile caller hands it: output that cannot
// be written, input that cannot be read, descriptors left non-blocking, signals and a terminal
// hang-up while it waits, replies far larger than any buffer, and every byte value in a reply.
// Whatever happens, it ends by itself with status 0 and writes nothing to standard error.
//
//   hostile_streams_test PROGRAM
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dialogue/transcripts.hpp"
#include "support/expectations.hpp"
#include "support/process.hpp"
#include "support/program_under_test.hpp"
#include "support/terminal.hpp"

namespace {

using snes_color::testing::colour_result;
using snes_color::testing::expect_clean_exit;
using snes_color::testing::InputSource;
using snes_color::testing::menu;
using snes_color::testing::OutputSink;
using snes_color::testing::ProcessResult;
using snes_color::testing::ProcessSetup;
using snes_color::testing::program_under_test;
using snes_color::testing::run_process;
using snes_color::testing::TerminalRun;
using snes_color::testing::transcripts;
using snes_color::testing::word_result;
using namespace std::chrono_literals;

ProcessResult run(const ProcessSetup &setup) { return run_process({program_under_test()}, setup); }

struct Sink {
  const char *name;
  OutputSink sink;
  const char *path;
};

const Sink unwritable_outputs[] = {
    {"closed", OutputSink::closed, ""},
    {"/dev/full", OutputSink::path, "/dev/full"},
    {"a pipe nobody reads", OutputSink::broken_pipe, ""},
};

TEST(program_on_hostile_streams, gives_up_output_that_cannot_be_written_silently) {
  for (const auto &[name, sink, path] : unwritable_outputs) {
    for (const auto &transcript : transcripts()) {
      SCOPED_TRACE(testing::Message() << name << ", input \"" << transcript.input << '"');
      expect_clean_exit(run({.input = transcript.input, .output_sink = sink, .output_path = path}));
    }
  }
}

// A file that may grow no further is as full as /dev/full, except that the system also raises
// SIGXFSZ, whose default is to end the program.
TEST(program_on_hostile_streams, stops_writing_at_the_file_size_limit_silently) {
  char path[] = "/tmp/snes-color-output-XXXXXX";
  ASSERT_EQ(::close(::mkstemp(path)), 0);
  const std::string transcript = word_result("1F00");
  for (const std::size_t limit : {std::size_t{0}, std::size_t{64}}) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    ASSERT_EQ(::truncate(path, 0), 0);
    expect_clean_exit(run({.input = "1\n255\n0\n0\n",
                           .output_sink = OutputSink::path,
                           .output_path = path,
                           .file_size_limit = limit}));
    std::string written(transcript.size() + 1, '\0');
    const int reading = ::open(path, O_RDONLY);
    ASSERT_GE(reading, 0);
    const ssize_t count = ::read(reading, written.data(), written.size());
    ::close(reading);
    ASSERT_GE(count, 0);
    written.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(written, transcript.substr(0, limit));
  }
  ::unlink(path);
}

TEST(program_on_hostile_streams, input_that_cannot_be_read_or_is_empty_ends_after_the_menu) {
  struct Source {
    const char *name;
    InputSource source;
    const char *path;
  };
  const Source sources[] = {
      {"closed", InputSource::closed, ""},
      {"a directory", InputSource::path, "/"},
      {"an empty pipe", InputSource::pipe, ""},
      {"/dev/null", InputSource::path, "/dev/null"},
      // Endless, but its first byte, NUL, stops the read of the menu reply.
      {"/dev/zero", InputSource::path, "/dev/zero"},
  };
  for (const auto &[name, source, path] : sources) {
    SCOPED_TRACE(name);
    const ProcessResult result = run({.input_source = source, .input_path = path});
    EXPECT_EQ(result.output, menu);
    expect_clean_exit(result);
    for (const auto &[sink_name, sink, sink_path] : unwritable_outputs) {
      SCOPED_TRACE(sink_name);
      expect_clean_exit(run({.input_source = source,
                             .input_path = path,
                             .output_sink = sink,
                             .output_path = sink_path}));
    }
  }
}

// Each case makes the program wait for its input first, and while it waits it is stopped and
// continued and sent signals whose default is to be ignored, as a shell's job control and a
// resized terminal do.
TEST(program_on_hostile_streams, waits_for_late_input_also_on_a_non_blocking_descriptor) {
  const std::vector<int> harmless_signals = {SIGSTOP, SIGCONT, SIGWINCH, SIGCHLD, SIGURG};
  for (const bool nonblocking : {false, true}) {
    for (const auto &signals : {std::vector<int>{}, harmless_signals}) {
      SCOPED_TRACE(testing::Message() << (nonblocking ? "non-blocking" : "blocking") << ", "
                                      << signals.size() << " signals");
      const ProcessResult result = run({.input = "1\n255\n0\n0\n",
                                        .nonblocking_input = nonblocking,
                                        .input_delay = 200ms,
                                        .signals = signals});
      EXPECT_EQ(result.output, word_result("1F00"));
      expect_clean_exit(result);
    }
  }
}

TEST(program_on_hostile_streams, waits_for_room_in_a_full_non_blocking_pipe) {
  const ProcessResult result =
      run({.input = "2\n1F00\n", .output_sink = OutputSink::full_pipe, .output_delay = 200ms});
  ASSERT_GT(result.prefilled, 0u);
  EXPECT_EQ(result.output, std::string(result.prefilled, '#') + colour_result(248, 0, 0));
  expect_clean_exit(result);
}

TEST(program_on_hostile_streams, reads_replies_larger_than_any_buffer_in_full) {
  const std::string blanks(std::size_t{1} << 20, ' ');
  const std::string zeros(std::size_t{1} << 20, '0');
  const std::string junk_line = std::string(std::size_t{1} << 20, 'z') + "\n";
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {blanks + "1\n" + zeros + "255\n0" + blanks + "0\n" + junk_line, word_result("1F00")},
      {"2" + blanks + "\n" + blanks + "1F00FF" + junk_line, colour_result(248, 0, 0)},
  };
  for (const auto &[input, output] : cases) {
    const ProcessResult result = run({.input = input});
    EXPECT_EQ(result.output, output);
    expect_clean_exit(result);
  }
}

// NUL, Ctrl-Z (0x1A) and the bytes 0x80 to 0xFF are neither white space nor digits, whatever
// the locale or platform might make of them.
TEST(program_on_hostile_streams, every_byte_that_cannot_continue_a_number_stops_the_read) {
  const std::string_view decimal_continues = "\t\n\v\f\r +-0123456789";
  const std::string_view hex_continues = "0123456789ABCDEFabcdef";
  for (int value = 0; value <= 0xFF; ++value) {
    const char byte = static_cast<char>(value);
    SCOPED_TRACE(testing::Message() << "byte " << value);
    if (decimal_continues.find(byte) == std::string_view::npos) {
      const ProcessResult result = run({.input = std::string("1\n255") + byte + "9\n9\n"});
      EXPECT_EQ(result.output, word_result("1F00"));
      expect_clean_exit(result);
    }
    if (hex_continues.find(byte) == std::string_view::npos) {
      const ProcessResult result = run({.input = std::string("2\n1F") + byte + "00\n"});
      EXPECT_EQ(result.output, colour_result(0, 192, 56));
      expect_clean_exit(result);
    }
  }
}

// The program's terminal goes away while it waits for a reply. The terminal is not its
// controlling terminal, so no SIGHUP comes: what is tested is the stream, whose reads then end
// and whose writes fail.
TEST(program_on_hostile_streams, ends_quietly_when_its_terminal_hangs_up) {
  const struct {
    std::string_view typed;
    std::string_view waiting_at;
  } cases[] = {
      {"", "2 - SNES to RGB\n\n"},
      {"1\n255\n", "Enter Green: "},
      {"2\n", "Enter Snes Color: "},
  };
  for (const auto &[typed, waiting_at] : cases) {
    SCOPED_TRACE(waiting_at);
    TerminalRun terminal(program_under_test(), {.controlling = false});
    terminal.type(typed);
    terminal.screen_ending_with(waiting_at);
    terminal.hang_up();
    expect_clean_exit(terminal.ending());
  }
}

} // namespace
