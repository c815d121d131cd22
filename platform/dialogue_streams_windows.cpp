#include "dialogue_streams.hpp"

#include "descriptors_windows.hpp"

namespace snes_color::platform {

namespace {

// A console delivers Ctrl-Z as the byte 0x1A; there it means the end of input.
constexpr char console_end_of_input = '\x1A';

// Consoles have been known to refuse large reads and writes; their texts are short anyway.
constexpr DWORD console_chunk = 4096;

// Set when a console line held characters before a Ctrl-Z: they are delivered first, and the
// end of input follows them.
bool console_end_pending = false;

} // namespace

bool prepare_standard_output() noexcept {
  return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

bool standard_input_is_interactive() noexcept {
  return windows::is_console(GetStdHandle(STD_INPUT_HANDLE));
}

// Input is passed on as it comes, with no text-mode translation: a carriage return is white space
// to every read, and a Ctrl-Z in a file or a pipe stops every later read just as the end of
// input that text mode would make of it.
std::ptrdiff_t read_standard_input(char *buffer, std::size_t capacity) noexcept {
  if (console_end_pending) {
    console_end_pending = false;
    return 0;
  }
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const bool console = windows::is_console(input);
  DWORD limit = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
  if (console && limit > console_chunk) {
    limit = console_chunk;
  }
  DWORD count = 0;
  if (ReadFile(input, buffer, limit, &count, nullptr) == 0) {
    const DWORD error = GetLastError();
    // A pipe whose writer has closed it reports its end as an error.
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
  }
  if (console) {
    // Whatever follows a Ctrl-Z on its line is dropped, as the console's own programs do.
    for (DWORD at = 0; at != count; ++at) {
      if (buffer[at] == console_end_of_input) {
        console_end_pending = at != 0;
        return static_cast<std::ptrdiff_t>(at);
      }
    }
  }
  return static_cast<std::ptrdiff_t>(count);
}

// Standard output is in text mode: every line feed goes out as carriage return and line feed,
// to a console, a file or a pipe alike.
void write_standard_text(const char *data, std::size_t size) noexcept {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  char translated[2 * console_chunk];
  while (size != 0) {
    DWORD used = 0;
    while (size != 0 && used + 2 <= sizeof translated) {
      if (*data == '\n') {
        translated[used++] = '\r';
      }
      translated[used++] = *data++;
      --size;
    }
    if (!windows::write_all(output, translated, used)) {
      return;
    }
  }
}

} // namespace snes_color::platform
