// snes-palette's side of the operating system: its files, its standard streams and its
// arguments. Everything above it is the same code on every platform.
#ifndef SNES_COLOR_PLATFORM_FILES_HPP
#define SNES_COLOR_PLATFORM_FILES_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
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

private:
  char text_[480] = {};
  std::size_t size_ = 0;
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
std::ptrdiff_t read_input(InputFile file, char *into, std::size_t capacity) noexcept;

// Why the last read_input() failed.
const Reason &last_read_error() noexcept;

// Whether standard output is a terminal or console, to which binary data is not written.
bool standard_output_is_terminal() noexcept;

// Writes all of data to standard output as it is, byte for byte (text to a Windows console
// goes as the wide characters of its UTF-8). Returns false, with the reason, when standard
// output cannot take it; a reader that went away is such a case too.
bool write_standard_output(std::string_view data, Reason &why) noexcept;

// Writes a text to standard error; a failure there cannot be told to anyone and is ignored.
void write_standard_error(std::string_view text) noexcept;

// Puts data into the file at a UTF-8 path so that the file is either as it was or holds all of
// data: a regular file (or a new one) is replaced by a complete file written beside it and
// renamed over it; a file that cannot be replaced so, such as a device or a pipe, is written
// directly. On failure nothing is left beside it.
bool replace_file(const char *path, std::string_view data, Reason &why) noexcept;

} // namespace snes_color::platform

#endif // SNES_COLOR_PLATFORM_FILES_HPP
