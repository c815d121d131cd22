/*
 * Starts a program on a pseudo-terminal with fork and exec and follows it from the other end.
 * TerminalRun works step by step: the constructor starts the child, type() and the screen and pipe
 * methods use the descriptors it leaves, and ending() reaps the child so that the destructor does
 * not kill it. run_on_terminal() does a whole run in one call. Waiting for the screen, for typing
 * or for the end gives up at a deadline; piped_until_end() blocks until the pipe closes.
 */
#include "support/terminal.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace snes_color::testing {

namespace {

constexpr auto patience = std::chrono::seconds(10);

void close_if_open(int &descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    // The destructor closes the descriptors again, and -1 keeps it from closing a number that the
    // system may have given out since.
    descriptor = -1;
  }
}

void append_available(int descriptor, std::string &into) {
  char chunk[4096];
  const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
  if (count > 0) {
    into.append(chunk, static_cast<std::size_t>(count));
  }
}

} // namespace

TerminalRun::TerminalRun(const std::string &program, TerminalSetup setup) {
  termios settings{};
  ::cfmakeraw(&settings);
  // cfmakeraw() turned these off. ICANON lets Ctrl-D end the input and hands typing over by lines;
  // ISIG turns Ctrl-C into a signal.
  settings.c_lflag |= ICANON | ISIG;
  settings.c_cc[VEOF] = terminal_end_of_input;
  settings.c_cc[VMIN] = 1;
  if (::openpty(&terminal_, &device_, nullptr, &settings, nullptr) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return;
  }
  int output[2] = {-1, -1};
  int error[2] = {-1, -1};
  // The copies that dup2() makes do not carry O_CLOEXEC, so the program keeps its standard streams
  // while these originals close at exec.
  if ((setup.output_to_pipe && ::pipe2(output, O_CLOEXEC) != 0) || ::pipe2(error, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::setsid();
    if (setup.controlling) {
      ::ioctl(device_, TIOCSCTTY, 0);
    }
    ::dup2(device_, STDIN_FILENO);
    ::dup2(setup.output_to_pipe ? output[1] : device_, STDOUT_FILENO);
    ::dup2(error[1], STDERR_FILENO);
    ::close(terminal_);
    ::close(device_);
    ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  // The parent gives up its write ends, or reading the pipes would not end with the program. It
  // keeps device_, which typed_input_taken() asks.
  if (setup.output_to_pipe) {
    ::close(output[1]);
    pipe_ = output[0];
  }
  ::close(error[1]);
  error_ = error[0];
}

TerminalRun::~TerminalRun() {
  // ending() leaves -1 here, and kill() on -1 would reach every process that the test may signal.
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  for (int *descriptor : {&terminal_, &device_, &pipe_, &error_}) {
    close_if_open(*descriptor);
  }
}

// ASSERT_EQ leaves this method but not the test that called it.
void TerminalRun::type(std::string_view keys) const {
  ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// screen_ carries over between calls, so an ending that already stands there returns at once,
// before anything new is read.
std::string TerminalRun::screen_ending_with(std::string_view ending) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!std::string_view(screen_).ends_with(ending)) {
    if (screen_.size() > 4096 || std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the terminal never showed the end wanted; it showed:\n" << screen_;
      break;
    }
    pollfd watched{terminal_, POLLIN, 0};
    if (::poll(&watched, 1, 100) == 1) {
      append_available(terminal_, screen_);
    }
  }
  return screen_;
}

void TerminalRun::wait_until_it_waits_for_typing() const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Both are needed: with the input taken the program may still be working on it, and a program
  // seen in read may be about to wake for what was just typed.
  while (!(typed_input_taken() && blocked_in_read())) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program never waited for typing";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string TerminalRun::piped_so_far() const {
  std::string piped;
  pollfd watched{pipe_, POLLIN, 0};
  while (::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0) {
    const std::size_t before = piped.size();
    append_available(pipe_, piped);
    if (piped.size() == before) {
      break;
    }
  }
  return piped;
}

std::string TerminalRun::piped_until_end() const {
  std::string piped;
  char chunk[4096];
  for (ssize_t count = 0; (count = ::read(pipe_, chunk, sizeof chunk)) > 0;) {
    piped.append(chunk, static_cast<std::size_t>(count));
  }
  return piped;
}

void TerminalRun::hang_up() { close_if_open(terminal_); }

ProcessResult TerminalRun::ending() {
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  while (::waitpid(child_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // child_ is kept, so that the destructor still kills the program.
      result.timed_out = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

bool TerminalRun::typed_input_taken() const {
  int pending = -1;
  return ::ioctl(device_, FIONREAD, &pending) == 0 && pending == 0;
}

// Linux tells what system call a process sits in: read (0) on descriptor 0.
bool TerminalRun::blocked_in_read() const {
  // For a process that is not blocked the file says "running", and if it cannot be read both words
  // stay empty; neither matches.
  std::ifstream syscall("/proc/" + std::to_string(child_) + "/syscall");
  std::string number;
  std::string descriptor;
  syscall >> number >> descriptor;
  return number == "0" && descriptor == "0x0";
}

ProcessResult run_on_terminal(const std::vector<std::string> &command,
                              const TerminalCommandSetup &setup) {
  ProcessResult result;
  termios settings{};
  ::cfmakeraw(&settings);
  winsize size{};
  // With rows 0 the size is not passed to openpty(), whatever columns says.
  size.ws_row = setup.rows;
  size.ws_col = setup.columns;
  int terminal = -1;
  int device = -1;
  int error[2] = {-1, -1};
  if (::openpty(&terminal, &device, nullptr, &settings, setup.rows != 0 ? &size : nullptr) != 0 ||
      ::pipe2(error, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pseudo-terminal or no pipe";
    return result;
  }
  // execv() wants writable characters, so argv points into this copy, which must stay unchanged
  // until then.
  std::vector<std::string> arguments = command;
  std::vector<char *> argv;
  std::transform(arguments.begin(), arguments.end(), std::back_inserter(argv),
                 [](std::string &argument) { return argument.data(); });
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot start " << command[0];
    return result;
  }
  if (child == 0) {
    ::setsid();
    ::ioctl(device, TIOCSCTTY, 0);
    if (!setup.working_directory.empty() && ::chdir(setup.working_directory.c_str()) != 0) {
      ::_exit(127);
    }
    ::dup2(device, STDIN_FILENO);
    ::dup2(device, STDOUT_FILENO);
    ::dup2(setup.error_to_terminal ? device : error[1], STDERR_FILENO);
    ::close(terminal);
    ::close(device);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(device);
  ::close(error[1]);
  int error_output = error[0];

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // poll() passes over a negative descriptor, so one stream can go on after the other has ended.
  while (terminal >= 0 || error_output >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // setsid() made the child the leader of a process group, and the negative id kills that
      // whole group.
      result.timed_out = true;
      ::kill(-child, SIGKILL);
      break;
    }
    pollfd watched[2] = {{terminal, POLLIN, 0}, {error_output, POLLIN, 0}};
    if (::poll(watched, 2, 100) <= 0) {
      continue;
    }
    if (watched[0].revents != 0) {
      drain_available(terminal, result.output);
    }
    if (watched[1].revents != 0) {
      drain_available(error_output, result.error_output);
    }
  }
  close_if_open(terminal);
  close_if_open(error_output);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exited = WIFEXITED(status);
  result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

} // namespace snes_color::testing
