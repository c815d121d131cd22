#include "converter_files.hpp"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "descriptors_windows.hpp"
#include "files_in_two_steps.hpp"

// The wide-character arguments as the C runtime parsed them, from msvcrt.dll, which every
// Windows has; the alternatives, CommandLineToArgvW or wmain, would bring in shell32.dll or a
// second entry point.
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***environment, int expand,
                              int *startup_info);

namespace snes_color::platform {

namespace {

Reason read_error; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// Keeps the system's words for the code as the reason, and returns false, which a call that
// fails with them then returns. In UTF-8 like every other text of the program: from the wide
// form, since the narrow one comes in the ANSI code page of a Windows in any language.
bool fail_with(Reason &why, DWORD code) noexcept {
  wchar_t wide[160] = {};
  constexpr DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD size = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                              wide, sizeof wide / sizeof wide[0], nullptr);
  if (size == 0) {
    size = FormatMessageW(flags, nullptr, code, 0, wide, sizeof wide / sizeof wide[0], nullptr);
  }
  // The system's texts end in a full stop and a line end, which a message line has no room for.
  while (size != 0 && (wide[size - 1] == L'\n' || wide[size - 1] == L'\r' ||
                       wide[size - 1] == L'.' || wide[size - 1] == L' ')) {
    --size;
  }
  char text[480] = {};
  const int length = size == 0 ? 0
                               : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), text,
                                                     sizeof text, nullptr, nullptr);
  if (length <= 0) {
    why.set("system error");
    why.set_reader_gone(false);
    return false;
  }
  why.set({text, static_cast<std::size_t>(length)});
  why.set_reader_gone(code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE);
  return false;
}

bool fail_with_last_error(Reason &why) noexcept { return fail_with(why, GetLastError()); }

void out_of_memory(Reason &why) noexcept { fail_with(why, ERROR_NOT_ENOUGH_MEMORY); }

HANDLE handle_of(InputFile file) noexcept {
  return reinterpret_cast<HANDLE>(file.handle); // NOLINT(performance-no-int-to-ptr)
}

// Wide characters in memory from malloc, freed when their owner goes: the platform layer lies
// below the program's heap array.
class WideText {
public:
  WideText() noexcept = default;
  // Room for `count` characters; none when memory is short.
  explicit WideText(std::size_t count) noexcept
      : text_(static_cast<wchar_t *>(std::malloc(count * sizeof(wchar_t)))) {}
  ~WideText() { std::free(text_); }
  WideText(const WideText &) = delete;
  WideText &operator=(const WideText &) = delete;
  WideText(WideText &&other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  WideText &operator=(WideText &&other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }

  // The characters, or null when there are none.
  wchar_t *get() const noexcept { return text_; }

private:
  wchar_t *text_ = nullptr;
};

// A UTF-8 path as the wide-character API takes it; none when it is not valid UTF-8 or memory is
// short.
WideText wide_path(const char *path) noexcept {
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (needed <= 0) {
    return {};
  }
  WideText wide(static_cast<std::size_t>(needed));
  if (wide.get() == nullptr ||
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.get(), needed) != needed) {
    return {};
  }
  return wide;
}

bool write_all(HANDLE handle, std::string_view data, Reason &why) noexcept {
  return windows::write_all(handle, data.data(), data.size()) || fail_with_last_error(why);
}

// A console shows bytes in its own code page, which is rarely UTF-8, so the text goes to it in
// UTF-16: names in any language then show as they are. Taken a part at a time, each ending
// before the first byte of a character.
bool write_console(HANDLE console, std::string_view text, Reason &why) noexcept {
  constexpr std::size_t part_limit = 4096;
  wchar_t wide[part_limit]; // each byte of UTF-8 gives at most one UTF-16 unit
  while (!text.empty()) {
    std::size_t part = text.size() < part_limit ? text.size() : part_limit;
    while (part != text.size() && part != 0 &&
           (static_cast<unsigned char>(text[part]) & 0xC0u) == 0x80u) {
      --part;
    }
    if (part == 0) {
      part = text.size() < part_limit ? text.size() : part_limit;
    }
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(part), wide,
                                          static_cast<int>(part_limit));
    if (count <= 0) {
      return fail_with_last_error(why);
    }
    for (DWORD at = 0; at != static_cast<DWORD>(count);) {
      DWORD written = 0;
      if (WriteConsoleW(console, wide + at, static_cast<DWORD>(count) - at, &written, nullptr) ==
              0 ||
          written == 0) {
        return fail_with_last_error(why);
      }
      at += written;
    }
    text.remove_prefix(part);
  }
  return true;
}

// Text to a console is shown as text; anything else gets the bytes as they are.
bool write_standard(DWORD which, std::string_view data, Reason &why) noexcept {
  HANDLE handle = GetStdHandle(which);
  return windows::is_console(handle) ? write_console(handle, data, why)
                                     : write_all(handle, data, why);
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Where one file goes, as replace_files() works it out before writing anything: a device or a
// pipe, held open until it is written, or a file on disk, written beside it to be renamed over
// it.
struct Placement {
  WideText target;
  WideText temporary;
  HANDLE device = nullptr;
  bool temporary_made = false;
};

// The file written complete under a short name of its own in the target's directory: a name a
// few characters longer than a valid one might be too long, and the rename stays on one volume.
bool write_beside(Placement &placement, std::string_view data, Reason &why) noexcept {
  constexpr wchar_t prefix[] = L".snes-color.";
  constexpr std::size_t prefix_length = sizeof prefix / sizeof prefix[0] - 1;
  constexpr std::size_t random_length = 6;
  const wchar_t *const target = placement.target.get();
  std::size_t directory = std::wcslen(target);
  while (directory != 0 && target[directory - 1] != L'\\' && target[directory - 1] != L'/' &&
         !(directory == 2 && target[1] == L':')) {
    --directory;
  }
  placement.temporary = WideText(directory + prefix_length + random_length + 1);
  wchar_t *const name = placement.temporary.get();
  if (name == nullptr) {
    out_of_memory(why);
    return false;
  }
  std::memcpy(name, target, directory * sizeof(wchar_t));
  std::memcpy(name + directory, prefix, prefix_length * sizeof(wchar_t));
  wchar_t *const random = name + directory + prefix_length;
  random[random_length] = L'\0';
  HANDLE handle = INVALID_HANDLE_VALUE;
  unsigned seed = GetTickCount() ^ GetCurrentProcessId();
  for (int attempt = 0; attempt != 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    for (std::size_t at = 0; at != random_length; ++at) {
      seed = seed * 1103515245u + 12345u;
      random[at] = static_cast<wchar_t>(L'a' + (seed >> 16u) % 26u);
    }
    handle =
        CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    return fail_with_last_error(why);
  }
  placement.temporary_made = true;
  bool written = write_all(handle, data, why);
  if (written && FlushFileBuffers(handle) == 0) {
    written = fail_with_last_error(why);
  }
  CloseHandle(handle);
  return written;
}

bool place(const FileToWrite &file, Placement &placement, Reason &why) noexcept {
  placement.target = wide_path(file.path);
  if (placement.target.get() == nullptr) {
    return fail_with(why, ERROR_NO_UNICODE_TRANSLATION);
  }
  // A device or a pipe is written as it is; only a file on disk is replaced.
  const HANDLE existing = CreateFileW(placement.target.get(), GENERIC_WRITE, share_all, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    if (GetFileType(existing) != FILE_TYPE_DISK) {
      placement.device = existing;
      return true;
    }
    CloseHandle(existing);
  }
  const DWORD attributes = GetFileAttributesW(placement.target.get());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fail_with(why, ERROR_ACCESS_DENIED);
  }
  return write_beside(placement, file.data, why);
}

// Closes the device of a placement that was not written, and removes its temporary file that was
// not renamed over its target.
void undo(const Placement &placement) noexcept {
  if (placement.device != nullptr) {
    CloseHandle(placement.device);
  }
  if (placement.temporary_made) {
    DeleteFileW(placement.temporary.get());
  }
}

// Puts a file whose placement is worked out, and written where it is to be renamed, in place.
bool put(Placement &placement, const FileToWrite &file, Reason &why) noexcept {
  if (placement.device != nullptr) {
    const bool written = write_all(placement.device, file.data, why);
    CloseHandle(placement.device);
    placement.device = nullptr;
    return written;
  }
  if (MoveFileExW(placement.temporary.get(), placement.target.get(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return fail_with_last_error(why);
  }
  placement.temporary_made = false;
  return true;
}

} // namespace

char **utf8_arguments(int argc, char **argv) noexcept {
  int count = 0;
  wchar_t **wide = nullptr;
  wchar_t **environment = nullptr;
  int startup_info = 0;
  if (__wgetmainargs(&count, &wide, &environment, 0, &startup_info) != 0 || count != argc) {
    return argv;
  }
  auto *converted =
      static_cast<char **>(std::malloc((static_cast<std::size_t>(count) + 1) * sizeof(char *)));
  if (converted == nullptr) {
    return argv;
  }
  for (int at = 0; at != count; ++at) {
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide[at], -1, nullptr, 0, nullptr, nullptr);
    char *text =
        needed > 0 ? static_cast<char *>(std::malloc(static_cast<std::size_t>(needed))) : nullptr;
    if (text == nullptr ||
        WideCharToMultiByte(CP_UTF8, 0, wide[at], -1, text, needed, nullptr, nullptr) != needed) {
      return argv;
    }
    converted[at] = text;
  }
  converted[count] = nullptr;
  return converted;
}

InputFile standard_input() noexcept {
  return InputFile{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE))};
}

bool open_input(const char *path, InputFile &file, Reason &why) noexcept {
  const WideText wide = wide_path(path);
  if (wide.get() == nullptr) {
    return fail_with(why, ERROR_NO_UNICODE_TRANSLATION);
  }
  const HANDLE handle = CreateFileW(wide.get(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return fail_with_last_error(why);
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

void close_input(InputFile file) noexcept {
  if (handle_of(file) != GetStdHandle(STD_INPUT_HANDLE)) {
    CloseHandle(handle_of(file));
  }
}

std::ptrdiff_t read_file(InputFile file, char *into, std::size_t capacity) noexcept {
  const DWORD limit = capacity > 0x10000000u ? 0x10000000u : static_cast<DWORD>(capacity);
  DWORD count = 0;
  if (ReadFile(handle_of(file), into, limit, &count, nullptr) == 0) {
    const DWORD code = GetLastError();
    // A pipe whose writer has closed it reports its end as an error.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
      return 0;
    }
    fail_with(read_error, code);
    return -1;
  }
  return static_cast<std::ptrdiff_t>(count);
}

const Reason &last_read_error() noexcept { return read_error; }

bool standard_output_is_terminal() noexcept {
  return windows::is_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

// A file or a pipe gets the bytes as they are, since binary data must reach it unchanged; only
// text is ever written to a console, and it is shown there as text.
bool write_standard_output(std::string_view data, Reason &why) noexcept {
  return write_standard(STD_OUTPUT_HANDLE, data, why);
}

void write_standard_error(std::string_view text) noexcept {
  Reason ignored;
  write_standard(STD_ERROR_HANDLE, text, ignored);
}

bool replace_files(std::span<const FileToWrite> files, std::size_t &failed, Reason &why) noexcept {
  constexpr TwoSteps<Placement> steps{
      .place = place, .put = put, .undo = undo, .out_of_memory = out_of_memory};
  return put_in_two_steps(files, failed, why, steps);
}

} // namespace snes_color::platform
