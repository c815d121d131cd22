#include "converter_files.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "descriptors_posix.hpp"
#include "files_in_two_steps.hpp"
#include "text.hpp"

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

// Keeps the system's words for the error as the reason, and returns false, which a call that
// fails with them then returns.
bool fail_with(Reason &why, int error) noexcept {
  char text[160] = {};
  why.set(error_text(strerror_r(error, text, sizeof text), text));
  why.set_reader_gone(error == EPIPE);
  return false;
}

bool fail_with_errno(Reason &why) noexcept { return fail_with(why, errno); }

void out_of_memory(Reason &why) noexcept { fail_with(why, ENOMEM); }

int descriptor_of(InputFile file) noexcept { return static_cast<int>(file.handle); }

// A file that may grow no further must fail a write, to be reported, not end the program. A
// reader that has gone away ends it by SIGPIPE, as it ends any other tool: no news.
void ignore_file_size_signal() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

// The permissions a new file gets from open(2) with 0666, which mkstemp's 0600 is not.
mode_t new_file_mode() noexcept {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// An interrupted close() has closed the descriptor all the same.
bool close_checked(int descriptor, Reason &why) noexcept {
  return ::close(descriptor) == 0 || errno == EINTR || fail_with_errno(why);
}

bool write_descriptor(int descriptor, std::string_view data, Reason &why) noexcept {
  return posix::write_all(descriptor, data.data(), data.size()) || fail_with_errno(why);
}

// The decimal number that is all of text, if it is one that a descriptor can be.
bool descriptor_number(std::string_view text, int &number) noexcept {
  if (text.empty() || text.size() > 9) {
    return false;
  }
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  number = value;
  return true;
}

// Whether the path is the system's name of one of the program's descriptors, and which: such a
// name opened afresh would reach what the descriptor reaches, the file that standard output
// is redirected to, say, from its start, and renaming over it would put a new file in its place.
bool names_descriptor(std::string_view path, int &descriptor) noexcept {
  constexpr std::string_view standard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int at = 0; at != 3; ++at) {
    if (path == standard[at]) {
      descriptor = at;
      return true;
    }
  }
  const auto in = [&](std::string_view directory) noexcept {
    return path.starts_with(directory) &&
           descriptor_number(path.substr(directory.size()), descriptor);
  };
  if (in("/dev/fd/") || in("/proc/self/fd/") || in("/proc/thread-self/fd/")) {
    return true;
  }
  // The process's own directory by its number, asked for only where a path may be in it.
  if (!path.starts_with("/proc/")) {
    return false;
  }
  Text<32> own;
  own.append("/proc/");
  append_decimal(own, static_cast<std::uint64_t>(::getpid()));
  own.append("/fd/");
  return in(own.view());
}

// Where one file goes, as replace_files() works it out before writing anything. Its paths are
// as large as the system allows and written before they are read, so they are left as they
// come: of each only the bytes of its path are touched.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the paths, filled before any use.
struct Placement {
  enum class Kind : unsigned char { descriptor, in_place, renamed };
  Kind kind = Kind::renamed;
  int descriptor = -1;
  char target[PATH_MAX];
  char temporary[PATH_MAX];
  bool temporary_made = false;
};

// Copies text and its terminating zero into a path buffer, if it fits.
bool copy_path(char (&into)[PATH_MAX], std::string_view first, std::string_view second,
               Reason &why) noexcept {
  if (first.size() + second.size() >= PATH_MAX) {
    return fail_with(why, ENAMETOOLONG);
  }
  // An empty part may have no storage at all, and memcpy() is not to be handed a null pointer.
  if (!first.empty()) {
    std::memcpy(into, first.data(), first.size());
  }
  if (!second.empty()) {
    std::memcpy(into + first.size(), second.data(), second.size());
  }
  into[first.size() + second.size()] = '\0';
  return true;
}

// The file at path, written complete under a short name of its own in the target's directory:
// a name a few bytes longer than a valid one might be too long, and the rename stays on one file
// system, so is atomic. A file that is there keeps its owner, group and permissions.
bool write_beside(Placement &placement, const struct stat *existing, std::string_view data,
                  Reason &why) noexcept {
  const std::string_view target = placement.target;
  const std::size_t slash = target.find_last_of('/');
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view{} : target.substr(0, slash + 1);
  if (!copy_path(placement.temporary, directory, ".snes-color.XXXXXX", why)) {
    return false;
  }
  const int descriptor = ::mkstemp(placement.temporary);
  if (descriptor < 0) {
    return fail_with_errno(why);
  }
  placement.temporary_made = true;
  if (existing != nullptr) {
    // Only root may give a file away; anyone else keeps what the system allows, or nothing.
    if (::fchown(descriptor, existing->st_uid, existing->st_gid) != 0) {
      ::fchown(descriptor, static_cast<uid_t>(-1), existing->st_gid);
    }
  }
  const mode_t mode =
      existing != nullptr ? static_cast<mode_t>(existing->st_mode & 07777) : new_file_mode();
  // A file system without permissions refuses this; the file is then as it makes it.
  ::fchmod(descriptor, mode);
  bool written = write_descriptor(descriptor, data, why);
  if (written && ::fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS) {
    written = fail_with_errno(why);
  }
  if (!close_checked(descriptor, why)) {
    written = false;
  }
  return written;
}

// Puts in place of the path of a symbolic link the path that it names.
bool follow_link(char (&path)[PATH_MAX], Reason &why) noexcept {
  char link[PATH_MAX] = {};
  const ssize_t length = ::readlink(path, link, sizeof link - 1);
  if (length < 0) {
    return fail_with_errno(why);
  }
  const std::string_view linked(link, static_cast<std::size_t>(length));
  // A relative link is relative to the directory the link is in.
  const std::string_view from = path;
  const std::size_t slash = from.find_last_of('/');
  const std::string_view directory = linked.starts_with('/') || slash == std::string_view::npos
                                         ? std::string_view{}
                                         : from.substr(0, slash + 1);
  char next[PATH_MAX] = {};
  if (!copy_path(next, directory, linked, why)) {
    return false;
  }
  std::memcpy(path, next, sizeof next);
  return true;
}

// Works out where the file at path goes, following symbolic links as the system does on
// opening it, and writes it beside its target where it is to be renamed over it.
bool place(const FileToWrite &file, Placement &placement, Reason &why) noexcept {
  if (!copy_path(placement.target, file.path, {}, why)) {
    return false;
  }
  // As many links as Linux follows before it says ELOOP.
  for (int links = 0; links != 41; ++links) {
    if (names_descriptor(placement.target, placement.descriptor)) {
      placement.kind = Placement::Kind::descriptor;
      if (::fcntl(placement.descriptor, F_GETFL) < 0) {
        return fail_with_errno(why);
      }
      return true;
    }
    struct stat status {};
    if (::lstat(placement.target, &status) != 0) {
      if (errno != ENOENT) {
        return fail_with_errno(why);
      }
      // A new file, or the one that a dangling link names: made as a redirection makes it.
      placement.kind = Placement::Kind::renamed;
      return write_beside(placement, nullptr, file.data, why);
    }
    if (!S_ISLNK(status.st_mode)) {
      if (S_ISDIR(status.st_mode)) {
        return fail_with(why, EISDIR);
      }
      if (!S_ISREG(status.st_mode)) {
        placement.kind = Placement::Kind::in_place;
        return true;
      }
      placement.kind = Placement::Kind::renamed;
      return write_beside(placement, &status, file.data, why);
    }
    if (!follow_link(placement.target, why)) {
      return false;
    }
  }
  return fail_with(why, ELOOP);
}

// Writes to what is at the path without replacing it: a device, a pipe, a socket.
bool write_in_place(const char *path, std::string_view data, Reason &why) noexcept {
  const int descriptor = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    return fail_with_errno(why);
  }
  if (!write_descriptor(descriptor, data, why)) {
    ::close(descriptor);
    return false;
  }
  return close_checked(descriptor, why);
}

// Removes the temporary file of a placement that was not renamed over its target.
void undo(const Placement &placement) noexcept {
  if (placement.temporary_made) {
    ::unlink(placement.temporary);
  }
}

// Puts a file whose placement is worked out, and written where it is to be renamed, in place.
bool put(Placement &placement, const FileToWrite &file, Reason &why) noexcept {
  switch (placement.kind) {
  case Placement::Kind::descriptor:
    return write_descriptor(placement.descriptor, file.data, why);
  case Placement::Kind::in_place:
    return write_in_place(placement.target, file.data, why);
  case Placement::Kind::renamed:
    if (::rename(placement.temporary, placement.target) != 0) {
      return fail_with_errno(why);
    }
    placement.temporary_made = false;
    return true;
  }
  return false;
}

} // namespace

char **utf8_arguments(int /*argc*/, char **argv) noexcept { return argv; }

InputFile standard_input() noexcept { return InputFile{STDIN_FILENO}; }

bool open_input(const char *path, InputFile &file, Reason &why) noexcept {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    return fail_with_errno(why);
  }
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return fail_with(why, EISDIR);
  }
  file.handle = descriptor;
  return true;
}

void close_input(InputFile file) noexcept {
  if (descriptor_of(file) != STDIN_FILENO) {
    ::close(descriptor_of(file));
  }
}

std::ptrdiff_t read_file(InputFile file, char *into, std::size_t capacity) noexcept {
  const std::ptrdiff_t count = posix::read_some(descriptor_of(file), into, capacity);
  if (count < 0) {
    fail_with_errno(read_error);
  }
  return count;
}

const Reason &last_read_error() noexcept { return read_error; }

bool standard_output_is_terminal() noexcept { return ::isatty(STDOUT_FILENO) == 1; }

bool write_standard_output(std::string_view data, Reason &why) noexcept {
  return write_descriptor(STDOUT_FILENO, data, why);
}

void write_standard_error(std::string_view text) noexcept {
  posix::write_all(STDERR_FILENO, text.data(), text.size());
}

bool replace_files(std::span<const FileToWrite> files, std::size_t &failed, Reason &why) noexcept {
  ignore_file_size_signal();
  constexpr TwoSteps<Placement> steps{
      .place = place, .put = put, .undo = undo, .out_of_memory = out_of_memory};
  return put_in_two_steps(files, failed, why, steps);
}

} // namespace snes_color::platform
