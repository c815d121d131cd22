/*
 * Repeats read and write calls that a signal interrupted, and sleeps in poll before retrying those
 * that would block; other failures go back to the caller through errno.
 */
#include "descriptors_posix.hpp"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace snes_color::platform::posix {

namespace {

// Returns false when even waiting fails, so that the caller gives up rather than loop.
bool wait_for(int descriptor, short events) noexcept {
  pollfd watched{descriptor, events, 0};
  for (;;) {
    // With no timeout, a return means some event, even POLLERR or POLLHUP, which the retried call
    // then meets.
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

std::ptrdiff_t read_some(int descriptor, char *into, std::size_t capacity) noexcept {
  for (;;) {
    const ssize_t count = ::read(descriptor, into, capacity);
    if (count >= 0) {
      return count;
    }
    if (errno == EINTR || (would_block() && wait_for(descriptor, POLLIN))) {
      continue;
    }
    return -1;
  }
}

bool write_all(int descriptor, const char *data, std::size_t size) noexcept {
  while (size != 0) {
    const ssize_t count = ::write(descriptor, data, size);
    if (count > 0) {
      // After a short write, say 4 of 10 bytes, the loop goes on with the remaining 6.
      data += count;
      size -= static_cast<std::size_t>(count);
    } else if (count < 0 && (errno == EINTR || (would_block() && wait_for(descriptor, POLLOUT)))) {
      continue;
    } else {
      if (count == 0) {
        // A write that returns 0 sets no errno, so callers would report a stale one.
        errno = EIO;
      }
      return false;
    }
  }
  return true;
}

} // namespace snes_color::platform::posix
