// Starts programs as a script does, standard input and output on pipes, and reports for each
// the median wall time of one whole run and its peak resident memory.
//
//   run_timer [--runs N] [--blanks BYTES] INPUT PROGRAM...
//
// Each of N rounds runs every PROGRAM once, in turn, so that a change in the machine's load
// falls on all of them alike; one round before them warms the caches and is not counted. A
// run's standard input gets BYTES blanks, then INPUT, then its end; what it writes is read
// and dropped. A run is timed from just before it is started until it has been waited for.
// Prints one line for each program, in the order given:
//
//   PROGRAM MEDIAN_NANOSECONDS PEAK_RESIDENT_KIB
//
// where the peak is the largest of all its runs. Exits with status 1 when a program cannot be
// started or ends other than with status 0, and 2 on a wrong command line.
//
// A process that is started counts this one's memory until exec replaces it; this program is
// built like the ones it measures and keeps its own data small, so that it stays below theirs.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int max_programs = 8;
constexpr long max_runs = 20000;

// In read-only data, so that it is not counted in a started process's memory.
constexpr std::size_t blank_block_size = std::size_t{64} * 1024;
constexpr auto blank_block = [] {
  std::array<char, blank_block_size> block{};
  block.fill(' ');
  return block;
}();

std::int64_t run_times[max_programs][max_runs];
long peak_kib[max_programs];

struct Run {
  std::int64_t nanoseconds = 0;
  long peak_kib = 0;
  bool succeeded = false;
};

std::int64_t now_nanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// What is still to be written to a run's standard input: blanks first, then the input text.
class Feed {
public:
  Feed(std::size_t blanks, std::string_view text) : blanks_(blanks), text_(text) {}

  bool done() const { return blanks_ == 0 && text_.empty(); }

  // Writes as much as the pipe takes now. Returns false when the reader has gone.
  bool write_some(int descriptor) {
    const char *data = blank_block.data();
    std::size_t size = std::min(blanks_, blank_block_size);
    if (blanks_ == 0) {
      data = text_.data();
      size = text_.size();
    }
    const ssize_t count = ::write(descriptor, data, size);
    if (count < 0) {
      return errno == EAGAIN || errno == EINTR;
    }
    const auto written = static_cast<std::size_t>(count);
    if (blanks_ != 0) {
      blanks_ -= written;
    } else {
      text_.remove_prefix(written);
    }
    return true;
  }

private:
  std::size_t blanks_;
  std::string_view text_;
};

// Ends this process as exit would here, once stdio's buffers are written out: nothing here
// registers an exit handler, and unlike exit, _Exit is safe from any thread.
[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

[[noreturn]] void fail(const char *what) {
  std::perror(what);
  end_process(EXIT_FAILURE);
}

void close_descriptor(int &descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
}

// Writes the feed and drains the output together, so that neither side can wait on the other.
void converse(int &to_child, int &from_child, Feed feed) {
  while (from_child >= 0) {
    if (to_child >= 0 && feed.done()) {
      close_descriptor(to_child);
    }
    pollfd watched[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
    if (::poll(watched, to_child >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("poll");
    }
    if (to_child >= 0 && watched[1].revents != 0 && !feed.write_some(to_child)) {
      close_descriptor(to_child);
    }
    if (watched[0].revents != 0) {
      char dropped[4096];
      const ssize_t count = ::read(from_child, dropped, sizeof dropped);
      if (count == 0 || (count < 0 && errno != EINTR)) {
        close_descriptor(from_child);
      }
    }
  }
  close_descriptor(to_child);
}

Run run_once(char *program, const Feed &feed) {
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  Run run;
  const std::int64_t start = now_nanoseconds();
  const pid_t child = ::fork();
  if (child < 0) {
    fail("fork");
  }
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    if (::dup2(input[0], STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0) {
      ::_exit(127);
    }
    char *const arguments[] = {program, nullptr};
    ::execv(program, arguments);
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  ::fcntl(input[1], F_SETFL, O_NONBLOCK);
  converse(input[1], output[0], feed);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      fail("wait4");
    }
  }
  run.nanoseconds = now_nanoseconds() - start;
  // The peak is what is measured; glibc declares this POSIX field inside a union.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
  run.peak_kib = usage.ru_maxrss;
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

[[noreturn]] void usage_error() {
  std::fputs("usage: run_timer [--runs N] [--blanks BYTES] INPUT PROGRAM...\n", stderr);
  end_process(2);
}

long parse_count(const char *text, long least, long most) {
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < least || value > most) {
    usage_error();
  }
  return value;
}

} // namespace

int main(int argc, char **argv) {
  long runs = 200;
  long blanks = 0;
  int next = 1;
  for (; next + 1 < argc; next += 2) {
    const std::string_view option = argv[next];
    if (option == "--runs") {
      runs = parse_count(argv[next + 1], 1, max_runs);
    } else if (option == "--blanks") {
      blanks = parse_count(argv[next + 1], 0, 1L << 40);
    } else {
      break;
    }
  }
  if (argc - next < 2 || argc - next - 1 > max_programs) {
    usage_error();
  }
  const Feed feed{static_cast<std::size_t>(blanks), argv[next]};
  char **const programs = argv + next + 1;
  const int program_count = argc - next - 1;
  std::signal(SIGPIPE, SIG_IGN);

  for (long round = -1; round != runs; ++round) {
    for (int index = 0; index != program_count; ++index) {
      const Run run = run_once(programs[index], feed);
      if (!run.succeeded) {
        std::fprintf(stderr, "run_timer: %s did not run to a status of 0\n", programs[index]);
        return EXIT_FAILURE;
      }
      if (round >= 0) {
        run_times[index][round] = run.nanoseconds;
        peak_kib[index] = std::max(peak_kib[index], run.peak_kib);
      }
    }
  }

  for (int index = 0; index != program_count; ++index) {
    std::int64_t *const times = run_times[index];
    std::int64_t *const middle = times + runs / 2;
    std::nth_element(times, middle, times + runs);
    std::printf("%s %lld %ld\n", programs[index], static_cast<long long>(*middle), peak_kib[index]);
  }
  return EXIT_SUCCESS;
}
