#include "descriptors_windows.hpp"

namespace snes_color::platform::windows {

bool is_console(HANDLE handle) noexcept {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

bool write_all(HANDLE handle, const char *data, std::size_t size) noexcept {
  // WriteFile takes a DWORD's worth at the most; parts of 256 MiB stay well within it.
  constexpr std::size_t part_limit = 0x10000000u;
  while (size != 0) {
    const DWORD part =
        size > part_limit ? static_cast<DWORD>(part_limit) : static_cast<DWORD>(size);
    DWORD count = 0;
    if (WriteFile(handle, data, part, &count, nullptr) == 0 || count == 0) {
      return false;
    }
    data += count;
    size -= count;
  }
  return true;
}

} // namespace snes_color::platform::windows
