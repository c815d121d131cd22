#include "files.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptors_posix.hpp"

namespace snes_color::platform {

namespace {

Reason read_error; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// strerror_r() is either the XSI function, which fills the buffer and returns 0, or GNU's,
// which returns the text, in the buffer or not; each of these takes what its kind returns.
[[maybe_unused]] const char *error_text(int result, const char *buffer) noexcept {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char *error_text(const char *text, const char * /*buffer*/) noexcept {
  return text;
}

void set_from_error(Reason &why, int error) noexcept {
  char text[160] = {};
  why.set(error_text(strerror_r(error, text, sizeof text), text));
}

void set_from_errno(Reason &why) noexcept { set_from_error(why, errno); }

int descriptor_of(InputFile file) noexcept { return static_cast<int>(file.handle); }

// A failed write must become an error to report, not a signal that ends the program: for a
// reader that has gone away, and for a file that may grow no further.
void ignore_output_signals() noexcept {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// The permissions a new file gets from open(2) with 0666, which mkstemp's 0600 is not.
mode_t new_file_mode() noexcept {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool close_checked(int descriptor, Reason &why) noexcept {
  if (::close(descriptor) != 0 && errno != EINTR) {
    set_from_errno(why);
    return false;
  }
  return true;
}

// Writes to what is at the path without replacing it, for the files that a rename must not
// replace: a device, a pipe, a socket.
bool write_in_place(const char *path, std::string_view data, Reason &why) noexcept {
  const int descriptor = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    set_from_errno(why);
    return false;
  }
  if (!posix::write_all(descriptor, data.data(), data.size())) {
    set_from_errno(why);
    ::close(descriptor);
    return false;
  }
  return close_checked(descriptor, why);
}

// Replaces the file at path, which is no symbolic link, as replace_file() says.
bool replace_at(const char *path, std::string_view data, Reason &why) noexcept {
  struct stat existing {};
  const bool exists = ::stat(path, &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return write_in_place(path, data, why);
  }
  // The new file is made in the same directory, so that the rename stays on one file system
  // and so is atomic. A path of PATH_MAX bytes or more is one that the system refuses anyway.
  const std::size_t length = std::strlen(path);
  constexpr std::string_view suffix = ".XXXXXX";
  char temporary[PATH_MAX + suffix.size()] = {};
  if (length >= PATH_MAX) {
    set_from_error(why, ENAMETOOLONG);
    return false;
  }
  std::memcpy(temporary, path, length);
  std::memcpy(temporary + length, suffix.data(), suffix.size() + 1);
  const int descriptor = ::mkstemp(temporary);
  if (descriptor < 0) {
    set_from_errno(why);
    return false;
  }
  const mode_t mode = exists ? static_cast<mode_t>(existing.st_mode & 07777) : new_file_mode();
  // A file system without permissions refuses this; the file is then as it makes it.
  ::fchmod(descriptor, mode);
  bool written = true;
  if (!posix::write_all(descriptor, data.data(), data.size())) {
    set_from_errno(why);
    written = false;
  }
  if (written && ::fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS) {
    set_from_errno(why);
    written = false;
  }
  if (!close_checked(descriptor, why)) {
    written = false;
  }
  if (written && ::rename(temporary, path) != 0) {
    set_from_errno(why);
    written = false;
  }
  if (!written) {
    ::unlink(temporary);
  }
  return written;
}

} // namespace

char **utf8_arguments(int /*argc*/, char **argv) noexcept { return argv; }

InputFile standard_input() noexcept { return InputFile{STDIN_FILENO}; }

bool open_input(const char *path, InputFile &file, Reason &why) noexcept {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    set_from_errno(why);
    return false;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    set_from_error(why, EISDIR);
    return false;
  }
  file.handle = descriptor;
  return true;
}

void close_input(InputFile file) noexcept {
  if (descriptor_of(file) != STDIN_FILENO) {
    ::close(descriptor_of(file));
  }
}

std::ptrdiff_t read_input(InputFile file, char *into, std::size_t capacity) noexcept {
  const std::ptrdiff_t count = posix::read_some(descriptor_of(file), into, capacity);
  if (count < 0) {
    set_from_errno(read_error);
  }
  return count;
}

const Reason &last_read_error() noexcept { return read_error; }

bool standard_output_is_terminal() noexcept { return ::isatty(STDOUT_FILENO) == 1; }

bool write_standard_output(std::string_view data, Reason &why) noexcept {
  ignore_output_signals();
  if (!posix::write_all(STDOUT_FILENO, data.data(), data.size())) {
    set_from_errno(why);
    return false;
  }
  return true;
}

void write_standard_error(std::string_view text) noexcept {
  posix::write_all(STDERR_FILENO, text.data(), text.size());
}

bool replace_file(const char *path, std::string_view data, Reason &why) noexcept {
  ignore_output_signals();
  // Through a symbolic link the file it names is replaced, as a shell's redirection writes to
  // it, and the link stays; a link to nothing is replaced itself.
  struct stat link {};
  char resolved[PATH_MAX] = {};
  const bool through_link =
      ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(path, resolved) != nullptr;
  return replace_at(through_link ? resolved : path, data, why);
}

} // namespace snes_color::platform
