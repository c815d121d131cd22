// The built program as a person meets it at a terminal, on a pseudo-terminal. Echo and output
// processing are turned off, so that what the test reads is exactly what the program wrote.
//
//   program_terminal_test PROGRAM
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "transcripts.hpp"

namespace {

using snes_color::testing::asks_rgb;
using snes_color::testing::colour_result;
using snes_color::testing::menu;
using snes_color::testing::word_result;

const char *program = nullptr;

constexpr auto patience = std::chrono::seconds(10);
constexpr char end_of_input = '\x04'; // Ctrl-D

// One run of the program with its standard input on a terminal, and its standard output on
// the same terminal or, when asked, on a pipe.
class TerminalRun {
public:
  explicit TerminalRun(bool output_to_pipe = false) {
    termios settings{};
    cfmakeraw(&settings);
    settings.c_lflag |= ICANON | ISIG;
    settings.c_cc[VEOF] = end_of_input;
    settings.c_cc[VMIN] = 1;
    if (::openpty(&terminal_, &device_, nullptr, &settings, nullptr) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    int output_pipe[2] = {-1, -1};
    if (output_to_pipe && ::pipe(output_pipe) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      ::ioctl(device_, TIOCSCTTY, 0);
      ::dup2(device_, STDIN_FILENO);
      ::dup2(output_to_pipe ? output_pipe[1] : device_, STDOUT_FILENO);
      ::dup2(device_, STDERR_FILENO);
      ::execl(program, program, static_cast<char *>(nullptr));
      ::_exit(127);
    }
    if (output_to_pipe) {
      ::close(output_pipe[1]);
      pipe_ = output_pipe[0];
    }
  }

  ~TerminalRun() {
    if (child_ > 0 && !ended_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    for (const int descriptor : {terminal_, device_, pipe_}) {
      if (descriptor >= 0) {
        ::close(descriptor);
      }
    }
  }

  TerminalRun(const TerminalRun &) = delete;
  TerminalRun &operator=(const TerminalRun &) = delete;

  void type(std::string_view keys) const {
    ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Everything the program has written to the terminal, once it ends with `ending`. Fails
  // if that does not come, since the program would then be waiting for a reply with its
  // prompt unseen.
  std::string screen_ending_with(std::string_view ending) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!std::string_view(screen_).ends_with(ending)) {
      if (screen_.size() > 4096 || std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the terminal never showed the end wanted; it showed:\n" << screen_;
        break;
      }
      pollfd watched{terminal_, POLLIN, 0};
      if (::poll(&watched, 1, 100) == 1) {
        char chunk[256];
        const ssize_t count = ::read(terminal_, chunk, sizeof chunk);
        if (count > 0) {
          screen_.append(chunk, static_cast<std::size_t>(count));
        }
      }
    }
    return screen_;
  }

  // The program's exit status, once it has ended by itself.
  int exit_status() {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (::waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the program did not end";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Waits until the program has taken everything typed and sits waiting for more.
  void wait_until_it_waits_for_typing() const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!(typed_input_taken() && blocked_in_read())) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the program never waited for typing";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // What has reached the output pipe so far, without waiting for more.
  std::string piped_so_far() const {
    std::string piped;
    pollfd watched{pipe_, POLLIN, 0};
    char chunk[4096];
    while (::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0) {
      const ssize_t count = ::read(pipe_, chunk, sizeof chunk);
      if (count <= 0) {
        break;
      }
      piped.append(chunk, static_cast<std::size_t>(count));
    }
    return piped;
  }

  // Everything that reaches the output pipe until the program closes it.
  std::string piped_until_end() const {
    std::string piped;
    char chunk[4096];
    for (ssize_t count = 0; (count = ::read(pipe_, chunk, sizeof chunk)) > 0;) {
      piped.append(chunk, static_cast<std::size_t>(count));
    }
    return piped;
  }

private:
  bool typed_input_taken() const {
    int pending = -1;
    return ::ioctl(device_, FIONREAD, &pending) == 0 && pending == 0;
  }

  bool blocked_in_read() const {
    std::ifstream syscall("/proc/" + std::to_string(child_) + "/syscall");
    std::string number;
    std::string descriptor;
    syscall >> number >> descriptor;
    return number == "0" && descriptor == "0x0";
  }

  int terminal_ = -1;
  int device_ = -1;
  int pipe_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  std::string screen_;
};

TEST(program_on_a_terminal, shows_each_prompt_before_waiting_for_its_reply) {
  TerminalRun run;
  EXPECT_EQ(run.screen_ending_with(menu), menu);
  run.type("1\n");
  EXPECT_EQ(run.screen_ending_with("Enter Red: "), menu + "\n\nEnter Red: ");
  run.type("255\n");
  EXPECT_EQ(run.screen_ending_with("Enter Green: "), menu + "\n\nEnter Red: \n\nEnter Green: ");
  run.type("0\n");
  EXPECT_EQ(run.screen_ending_with("Enter Blue: "), asks_rgb);
  run.type("0\n");
  EXPECT_EQ(run.screen_ending_with("= 1F00\n"), word_result("1F00"));
  EXPECT_EQ(run.exit_status(), 0);
}

TEST(program_on_a_terminal, takes_several_replies_from_one_line_without_waiting) {
  TerminalRun run;
  run.screen_ending_with(menu);
  run.type("1 255 255 255\n");
  EXPECT_EQ(run.screen_ending_with("= FF7F\n"), word_result("FF7F"));
  EXPECT_EQ(run.exit_status(), 0);
}

TEST(program_on_a_terminal, end_of_input_at_a_prompt_ends_only_that_read) {
  TerminalRun run;
  run.screen_ending_with(menu);
  run.type("1\n");
  run.screen_ending_with("Enter Red: ");
  run.type(std::string(1, end_of_input));
  run.screen_ending_with("Enter Green: ");
  run.type("8\n");
  run.screen_ending_with("Enter Blue: ");
  run.type("16\n");
  EXPECT_EQ(run.screen_ending_with("= 2008\n"), word_result("2008"));
  EXPECT_EQ(run.exit_status(), 0);
}

TEST(program_on_a_terminal, end_of_input_at_the_menu_or_colour_word_ends_the_run) {
  {
    TerminalRun run;
    run.screen_ending_with(menu);
    run.type(std::string(1, end_of_input));
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_EQ(run.screen_ending_with(menu), menu);
  }
  {
    TerminalRun run;
    run.screen_ending_with(menu);
    run.type("2\n");
    run.screen_ending_with("Enter Snes Color: ");
    run.type(std::string(1, end_of_input));
    EXPECT_EQ(run.screen_ending_with("Blue - 0\n"), colour_result(0, 0, 0));
    EXPECT_EQ(run.exit_status(), 0);
  }
}

TEST(program_on_a_terminal, colour_word_read_stops_after_four_characters_without_waiting) {
  TerminalRun run;
  run.screen_ending_with(menu);
  run.type("2\n");
  run.screen_ending_with("Enter Snes Color: ");
  // Ctrl-D hands over the four digits without a line end: a read that looked for a fifth
  // character would wait here.
  run.type(std::string("1F00") + end_of_input);
  EXPECT_EQ(run.screen_ending_with("Blue - 0\n"), colour_result(248, 0, 0));
  EXPECT_EQ(run.exit_status(), 0);
}

TEST(program_on_a_terminal, output_to_a_pipe_is_held_until_the_program_ends) {
  TerminalRun run(/*output_to_pipe=*/true);
  run.type("1\n255\n");
  run.wait_until_it_waits_for_typing();
  EXPECT_EQ(run.piped_so_far(), "");
  run.type("0\n0\n");
  EXPECT_EQ(run.piped_until_end(), word_result("1F00"));
  EXPECT_EQ(run.exit_status(), 0);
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
