#include "dialogue_streams.hpp"

#include "descriptors_posix.hpp"

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace snes_color::platform {

bool prepare_standard_output() noexcept {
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

bool standard_input_is_interactive() noexcept { return ::isatty(STDIN_FILENO) == 1; }

std::ptrdiff_t read_standard_input(char *buffer, std::size_t capacity) noexcept {
  return posix::read_some(STDIN_FILENO, buffer, capacity);
}

// Output that cannot be taken is given up silently: the dialogue has nobody to tell.
void write_standard_text(const char *data, std::size_t size) noexcept {
  posix::write_all(STDOUT_FILENO, data, size);
}

} // namespace snes_color::platform
