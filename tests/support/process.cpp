#include "process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace snes_color::testing {

namespace {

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

// In the child: puts `from` at `to`, or closes `to` when `from` is negative.
void place(int from, int to) {
  if (from < 0) {
    ::close(to);
  } else if (::dup2(from, to) < 0) {
    ::_exit(127);
  }
}

void append_available(int &descriptor, std::string &into) {
  char chunk[4096];
  const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
  if (count > 0) {
    into.append(chunk, static_cast<std::size_t>(count));
  } else if (count == 0 || errno != EINTR) {
    close_if_open(descriptor);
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

} // namespace

ProcessResult run_process(const std::vector<std::string> &command, const ProcessSetup &setup) {
  ProcessResult result;
  occupy_standard_descriptors();
  // A reader that has gone away must show up as an error in the test, not kill it.
  std::signal(SIGPIPE, SIG_IGN);

  Pipe input;
  int child_input = -1;
  switch (setup.input_source) {
  case InputSource::pipe:
    input = make_pipe();
    child_input = input.read_end;
    break;
  case InputSource::closed:
    break;
  case InputSource::path:
    child_input = ::open(setup.input_path.c_str(), O_RDONLY | O_CLOEXEC);
    break;
  }

  Pipe output;
  int child_output = -1;
  switch (setup.output_sink) {
  case OutputSink::pipe:
    output = make_pipe();
    child_output = output.write_end;
    break;
  case OutputSink::closed:
    break;
  case OutputSink::path:
    child_output = ::open(setup.output_path.c_str(), O_WRONLY | O_CLOEXEC);
    break;
  case OutputSink::broken_pipe:
    output = make_pipe();
    close_if_open(output.read_end);
    child_output = output.write_end;
    break;
  }
  Pipe error = make_pipe();

  std::vector<char *> argv;
  for (const std::string &word : command) {
    argv.push_back(const_cast<char *>(word.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<std::string> environment_text;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    environment_text.emplace_back(*entry);
  }
  environment_text.insert(environment_text.end(), setup.environment.begin(),
                          setup.environment.end());
  std::vector<char *> envp;
  for (std::string &entry : environment_text) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) {
    std::abort();
  }
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    place(child_input, STDIN_FILENO);
    place(child_output, STDOUT_FILENO);
    place(error.write_end, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  if (setup.input_source == InputSource::pipe) {
    close_if_open(input.read_end);
    ::fcntl(input.write_end, F_SETFL, O_NONBLOCK);
  } else if (child_input >= 0) {
    ::close(child_input);
  }
  if (setup.output_sink == OutputSink::pipe || setup.output_sink == OutputSink::broken_pipe) {
    close_if_open(output.write_end);
  } else if (child_output >= 0) {
    ::close(child_output);
  }
  close_if_open(error.write_end);

  std::size_t written = 0;
  if (setup.input_source == InputSource::pipe && setup.input.empty()) {
    close_if_open(input.write_end);
  }
  const auto deadline = std::chrono::steady_clock::now() + setup.timeout;
  while (output.read_end >= 0 || error.read_end >= 0) {
    pollfd watched[3] = {
        {output.read_end, POLLIN, 0}, {error.read_end, POLLIN, 0}, {input.write_end, POLLOUT, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(child, SIGKILL);
      break;
    }
    if (::poll(watched, 3, static_cast<int>(left.count())) < 0) {
      continue;
    }
    if (watched[0].revents != 0) {
      append_available(output.read_end, result.output);
    }
    if (watched[1].revents != 0) {
      append_available(error.read_end, result.error_output);
    }
    if (watched[2].revents != 0) {
      const ssize_t count =
          ::write(input.write_end, setup.input.data() + written, setup.input.size() - written);
      if (count > 0) {
        written += static_cast<std::size_t>(count);
      }
      // A program may end without reading all of its input.
      if (written == setup.input.size() || (count < 0 && errno == EPIPE)) {
        close_if_open(input.write_end);
      }
    }
  }
  close_if_open(input.write_end);
  close_if_open(output.read_end);
  close_if_open(error.read_end);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

} // namespace snes_color::testing
