// The built program on streams that a careless or hostile caller hands it: output that cannot
// be written, input that cannot be read, descriptors left non-blocking, signals and a terminal
// hang-up while it waits, replies far larger than any buffer, and every byte value in a reply.
// Whatever happens, it ends by itself with status 0 and writes nothing to standard error.
//
//   hostile_streams_test PROGRAM
#include <chrono>
#include <csignal>
#include <cstdio>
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

#include "support/process.hpp"
#include "transcripts.hpp"

namespace {

using snes_color::testing::colour_result;
using snes_color::testing::InputSource;
using snes_color::testing::menu;
using snes_color::testing::OutputSink;
using snes_color::testing::ProcessResult;
using snes_color::testing::ProcessSetup;
using snes_color::testing::run_process;
using snes_color::testing::transcripts;
using snes_color::testing::word_result;
using namespace std::chrono_literals;

std::string program;

ProcessResult run(const ProcessSetup &setup) { return run_process({program}, setup); }

void expect_clean_exit(const ProcessResult &result) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.error_output, "");
}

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

// The program on a pseudo-terminal, as its standard input and output, that goes away while the
// program waits for a reply. The terminal is not the program's controlling terminal, so no
// SIGHUP comes: what is tested is the stream, whose reads then end and whose writes fail.
class HangingUpTerminal {
  static constexpr std::chrono::seconds patience{10};

public:
  HangingUpTerminal() : terminal_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    char device_name[64] = {};
    if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0 ||
        ::ptsname_r(terminal_, device_name, sizeof device_name) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    const int device = ::open(device_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    int error[2] = {-1, -1};
    if (device < 0 || ::pipe2(error, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no terminal device or pipe";
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(device, STDIN_FILENO);
      ::dup2(device, STDOUT_FILENO);
      ::dup2(error[1], STDERR_FILENO);
      ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
      ::_exit(127);
    }
    ::close(device);
    ::close(error[1]);
    error_ = error[0];
  }

  ~HangingUpTerminal() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    for (const int descriptor : {terminal_, error_}) {
      if (descriptor >= 0) {
        ::close(descriptor);
      }
    }
  }

  HangingUpTerminal(const HangingUpTerminal &) = delete;
  HangingUpTerminal &operator=(const HangingUpTerminal &) = delete;

  void type(std::string_view keys) const {
    ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the screen until it shows `text`, then hangs up.
  void hang_up_once_shown(std::string_view text) {
    std::string screen;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (screen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the terminal never showed \"" << text << "\"; it showed:\n" << screen;
        break;
      }
      pollfd watched{terminal_, POLLIN, 0};
      if (::poll(&watched, 1, 100) == 1) {
        char chunk[256];
        const ssize_t count = ::read(terminal_, chunk, sizeof chunk);
        if (count > 0) {
          screen.append(chunk, static_cast<std::size_t>(count));
        }
      }
    }
    ::close(terminal_);
    terminal_ = -1;
  }

  // Waits for the program to end by itself, collecting what it wrote to standard error.
  ProcessResult ending() {
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (::waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        result.timed_out = true;
        return result;
      }
      std::this_thread::sleep_for(10ms);
    }
    child_ = -1;
    char chunk[256];
    for (ssize_t count = 0; (count = ::read(error_, chunk, sizeof chunk)) > 0;) {
      result.error_output.append(chunk, static_cast<std::size_t>(count));
    }
    result.exited = WIFEXITED(status);
    result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
  }

private:
  int terminal_ = -1;
  int error_ = -1;
  pid_t child_ = -1;
};

TEST(program_on_hostile_streams, ends_quietly_when_its_terminal_hangs_up) {
  const struct {
    std::string_view typed;
    std::string_view waiting_at;
  } cases[] = {
      {"", "SNES to RGB"},
      {"1\n255\n", "Enter Green: "},
      {"2\n", "Enter Snes Color: "},
  };
  for (const auto &[typed, waiting_at] : cases) {
    SCOPED_TRACE(waiting_at);
    HangingUpTerminal terminal;
    terminal.type(typed);
    terminal.hang_up_once_shown(waiting_at);
    expect_clean_exit(terminal.ending());
  }
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  program = argv[1];
  return RUN_ALL_TESTS();
}
