#include "process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace snes_color::testing {

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    std::abort();
  }
  return {ends[0], ends[1]};
}

void close_if_open(int &descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
}

void make_nonblocking(int descriptor) {
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

// In the child: puts `from` at `to`, or closes `to` when `from` is negative.
void place(int from, int to) {
  if (from < 0) {
    ::close(to);
  } else if (::dup2(from, to) < 0) {
    ::_exit(127);
  }
}

// The test itself may have been started with a standard stream closed; the pipes made here
// must not land on descriptors 0 to 2, where the child's streams are put.
void occupy_standard_descriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != descriptor) {
      std::abort();
    }
  }
}

// Writes '#' into a non-blocking pipe until it takes no more; returns how many it took.
std::size_t fill(int write_end) {
  const std::string filler(4096, '#');
  std::size_t filled = 0;
  for (;;) {
    const ssize_t count = ::write(write_end, filler.data(), filler.size());
    if (count <= 0) {
      return filled;
    }
    filled += static_cast<std::size_t>(count);
  }
}

// The null-terminated array of pointers into texts that execve takes.
std::vector<char *> pointers_to(std::vector<std::string> &texts) {
  std::vector<char *> pointers;
  pointers.reserve(texts.size() + 1);
  std::transform(texts.begin(), texts.end(), std::back_inserter(pointers),
                 [](std::string &text) { return text.data(); });
  pointers.push_back(nullptr);
  return pointers;
}

// The descriptors of one run: what the child gets as its standard streams, and the ends that
// the test keeps to feed and collect them.
struct Streams {
  int child_input = -1;
  int child_output = -1;
  Pipe input;
  Pipe output;
  Pipe error;
};

Streams open_streams(const ProcessSetup &setup, ProcessResult &result) {
  Streams streams;
  switch (setup.input_source) {
  case InputSource::pipe:
    streams.input = make_pipe();
    streams.child_input = streams.input.read_end;
    make_nonblocking(streams.input.write_end);
    if (setup.nonblocking_input) {
      make_nonblocking(streams.child_input);
    }
    break;
  case InputSource::closed:
    break;
  case InputSource::path:
    streams.child_input = ::open(setup.input_path.c_str(), O_RDONLY | O_CLOEXEC);
    break;
  }
  switch (setup.output_sink) {
  case OutputSink::pipe:
    streams.output = make_pipe();
    streams.child_output = streams.output.write_end;
    break;
  case OutputSink::closed:
    break;
  case OutputSink::path:
    streams.child_output = ::open(setup.output_path.c_str(), O_WRONLY | O_CLOEXEC);
    break;
  case OutputSink::broken_pipe:
    streams.output = make_pipe();
    close_if_open(streams.output.read_end);
    streams.child_output = streams.output.write_end;
    break;
  case OutputSink::full_pipe:
    streams.output = make_pipe();
    streams.child_output = streams.output.write_end;
    make_nonblocking(streams.child_output);
    result.prefilled = fill(streams.child_output);
    break;
  }
  streams.error = make_pipe();
  return streams;
}

// Closes the test's copies of what the child now holds.
void hand_over(Streams &streams) {
  if (streams.input.read_end >= 0) {
    close_if_open(streams.input.read_end);
  } else {
    close_if_open(streams.child_input);
  }
  if (streams.output.write_end >= 0) {
    close_if_open(streams.output.write_end);
  } else {
    close_if_open(streams.child_output);
  }
  close_if_open(streams.error.write_end);
}

pid_t start(const std::vector<std::string> &command, const ProcessSetup &setup,
            const Streams &streams) {
  std::vector<std::string> arguments = command;
  std::vector<std::string> environment;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
  const std::vector<char *> argv = pointers_to(arguments);
  const std::vector<char *> envp = pointers_to(environment);

  const pid_t child = ::fork();
  if (child < 0) {
    std::abort();
  }
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (setup.file_size_limit) {
      const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!setup.working_directory.empty() && ::chdir(setup.working_directory.c_str()) != 0) {
      ::_exit(127);
    }
    place(streams.child_input, STDIN_FILENO);
    place(streams.child_output, STDOUT_FILENO);
    place(streams.error.write_end, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return child;
}

// Sends the signals that the test asks for and, when there is no input, ends it at once.
void start_feeding(pid_t child, const ProcessSetup &setup, int &write_end) {
  for (const int signal : setup.signals) {
    ::kill(child, signal);
  }
  if (setup.input.empty()) {
    close_if_open(write_end);
  }
}

// Writes what the pipe takes of the input not yet written; closes the pipe once all of it is
// written, or once the program has stopped reading, as it may before the end of its input.
void feed(int &write_end, std::string_view input, std::size_t &written) {
  const ssize_t count = ::write(write_end, input.data() + written, input.size() - written);
  if (count > 0) {
    written += static_cast<std::size_t>(count);
  }
  if (written == input.size() || (count < 0 && errno == EPIPE)) {
    close_if_open(write_end);
  }
}

// Feeds the input and collects the output and the error output until the child closes both,
// or kills it when the timeout has passed.
void exchange(pid_t child, const ProcessSetup &setup, Streams &streams, ProcessResult &result) {
  const auto started = Clock::now();
  const auto deadline = started + setup.timeout;
  const auto feed_time = started + setup.input_delay;
  const auto collect_time = started + setup.output_delay;
  bool feeding = false;
  std::size_t written = 0;
  while (streams.output.read_end >= 0 || streams.error.read_end >= 0) {
    const auto now = Clock::now();
    if (now >= deadline) {
      result.timed_out = true;
      ::kill(child, SIGKILL);
      return;
    }
    if (!feeding && now >= feed_time) {
      feeding = true;
      start_feeding(child, setup, streams.input.write_end);
    }
    const bool collecting = now >= collect_time;
    const auto wake =
        std::min({deadline, feeding ? deadline : feed_time, collecting ? deadline : collect_time});
    pollfd watched[3] = {{collecting ? streams.output.read_end : -1, POLLIN, 0},
                         {streams.error.read_end, POLLIN, 0},
                         {feeding ? streams.input.write_end : -1, POLLOUT, 0}};
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
    if (::poll(watched, 3, static_cast<int>(wait.count())) <= 0) {
      continue;
    }
    if (watched[0].revents != 0) {
      drain_available(streams.output.read_end, result.output);
    }
    if (watched[1].revents != 0) {
      drain_available(streams.error.read_end, result.error_output);
    }
    if (watched[2].revents != 0) {
      feed(streams.input.write_end, setup.input, written);
    }
  }
}

void wait_for_end(pid_t child, ProcessResult &result) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

} // namespace

ProcessResult run_process(const std::vector<std::string> &command, const ProcessSetup &setup) {
  ProcessResult result;
  occupy_standard_descriptors();
  // A reader that has gone away must show up as an error in the test, not kill it.
  std::signal(SIGPIPE, SIG_IGN);

  Streams streams = open_streams(setup, result);
  const pid_t child = start(command, setup, streams);
  hand_over(streams);
  exchange(child, setup, streams, result);
  close_if_open(streams.input.write_end);
  close_if_open(streams.output.read_end);
  close_if_open(streams.error.read_end);
  wait_for_end(child, result);
  return result;
}

void drain_available(int &descriptor, std::string &into) {
  char chunk[4096];
  const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
  if (count > 0) {
    into.append(chunk, static_cast<std::size_t>(count));
  } else if (count == 0 || errno != EINTR) {
    close_if_open(descriptor);
  }
}

} // namespace snes_color::testing
