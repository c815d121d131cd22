#include "platform.hpp"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snes_color::platform {

namespace {

// A descriptor that someone made non-blocking is waited for instead of spun on. Returns false
// when even waiting fails, so that the caller gives up rather than loop.
bool wait_for(int descriptor, short events) noexcept {
  pollfd watched{descriptor, events, 0};
  for (;;) {
    if (::poll(&watched, 1, -1) >= 0) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

bool would_block() noexcept { return errno == EAGAIN || errno == EWOULDBLOCK; }

} // namespace

bool prepare_output() noexcept {
  // A reader that has gone away, and a file that may grow no further, must not end the program:
  // with the signal for its kind of output ignored, each is a write error like any other.
  struct stat status {};
  const bool known = ::fstat(STDOUT_FILENO, &status) == 0;
  if (!known || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    std::signal(SIGPIPE, SIG_IGN);
  }
  if (!known || S_ISREG(status.st_mode)) {
    std::signal(SIGXFSZ, SIG_IGN);
  }
  return known && S_ISCHR(status.st_mode);
}

bool input_is_interactive() noexcept { return ::isatty(STDIN_FILENO) == 1; }

std::ptrdiff_t read_input(char *buffer, std::size_t capacity) noexcept {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, capacity);
    if (count >= 0) {
      return count;
    }
    if (errno == EINTR || (would_block() && wait_for(STDIN_FILENO, POLLIN))) {
      continue;
    }
    return -1;
  }
}

void write_output(const char *data, std::size_t size) noexcept {
  while (size != 0) {
    const ssize_t count = ::write(STDOUT_FILENO, data, size);
    if (count > 0) {
      data += count;
      size -= static_cast<std::size_t>(count);
    } else if (count < 0 &&
               (errno == EINTR || (would_block() && wait_for(STDOUT_FILENO, POLLOUT)))) {
      continue;
    } else {
      return;
    }
  }
}

} // namespace snes_color::platform
