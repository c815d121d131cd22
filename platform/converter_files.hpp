// The converters' side of the operating system, snes-palette's and snes-tiles': their files,
// their standard streams and their arguments. Everything above it is the same code everywhere.
#ifndef SNES_COLOR_PLATFORM_CONVERTER_FILES_HPP
#define SNES_COLOR_PLATFORM_CONVERTER_FILES_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace snes_color::platform {

// Why a call failed, in the system's own words ("No such file or directory").
class Reason {
public:
  void set(std::string_view text) noexcept {
    size_ = text.size() < sizeof text_ ? text.size() : sizeof text_;
    std::memcpy(text_, text.data(), size_);
  }
  std::string_view view() const noexcept { return {text_, size_}; }

  // The write failed because the pipe's reader had stopped reading, which is no fault to tell.
  void set_reader_gone(bool gone) noexcept { reader_gone_ = gone; }
  bool reader_gone() const noexcept { return reader_gone_; }

private:
  char text_[480] = {};
  std::size_t size_ = 0;
  bool reader_gone_ = false;
};

// A file open for reading, or standard input.
struct InputFile {
  std::intptr_t handle = -1;
};

// The program's arguments, in UTF-8 whatever the system passes them as. Null-terminated
// array, argv[argc] == nullptr, alive until the program ends.
char **utf8_arguments(int argc, char **argv) noexcept;

InputFile standard_input() noexcept;

// Opens the file at a UTF-8 path for reading. A directory cannot be opened.
bool open_input(const char *path, InputFile &file, Reason &why) noexcept;

// Closes a file that open_input() opened; standard input is left open.
void close_input(InputFile file) noexcept;

// Reads at most capacity bytes, waiting for at least one: how many, 0 at the end, or a
// negative number when the file cannot be read, with the reason kept for last_read_error().
std::ptrdiff_t read_file(InputFile file, char *into, std::size_t capacity) noexcept;

// read_file() of the InputFile that `file` points to, in the form that io::Input takes for its
// refill.
std::ptrdiff_t refill_from_file(void *file, char *into, std::size_t capacity) noexcept;

// Why the last read_file() failed.
const Reason &last_read_error() noexcept;

// Whether standard output is a terminal or console, to which binary data is not written.
bool standard_output_is_terminal() noexcept;

// Writes all of data to standard output as it is, byte for byte (text to a Windows console
// goes as the wide characters of its UTF-8). Returns false, with the reason, when standard
// output cannot take it. A pipe whose reader went away ends the program by SIGPIPE, as it ends
// any other tool, unless that signal is ignored: then the write fails with reader_gone().
bool write_standard_output(std::string_view data, Reason &why) noexcept;

// Writes a text to standard error; a failure there cannot be told to anyone and is ignored.
void write_standard_error(std::string_view text) noexcept;

// Puts data into the file at a UTF-8 path so that the file is either as it was or holds all of
// data: a regular file (or a new one) is replaced by a complete file written beside it under a
// short name of its own and renamed over it, keeping its permissions and, where the system
// allows, its owner and group; through a symbolic link the file it names is replaced, or
// created. What cannot be replaced so, a device, a pipe or the name of a descriptor that is open
// (/dev/stdout, /dev/fd/N), is written in place, as a shell's redirection writes to it. On
// failure nothing is left beside it.
bool replace_file(const char *path, std::string_view data, Reason &why) noexcept;

// The output of a run: written to standard output when `to_standard_output`, else put in place
// at `path` as replace_file() puts it.
bool write_output(bool to_standard_output, const char *path, std::string_view data,
                  Reason &why) noexcept;

struct FileToWrite {
  const char *path;
  std::string_view data;
};

// Puts every file in place as replace_file() puts one: all are written complete beside their
// targets first; only when every one is written are they renamed over their targets (devices,
// pipes and names of open descriptors written in place then). On failure `failed` is the index
// of the file at fault and nothing is left beside any target. Two files of one target are the
// caller's concern.
bool replace_files(std::span<const FileToWrite> files, std::size_t &failed, Reason &why) noexcept;

} // namespace snes_color::platform

#endif // SNES_COLOR_PLATFORM_CONVERTER_FILES_HPP
