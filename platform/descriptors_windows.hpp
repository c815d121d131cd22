// Writing a Windows handle whole and telling a console, as both programs need it.
#ifndef SNES_COLOR_PLATFORM_DESCRIPTORS_WINDOWS_HPP
#define SNES_COLOR_PLATFORM_DESCRIPTORS_WINDOWS_HPP

#include <cstddef>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace snes_color::platform::windows {

// Whether the handle is a console, which takes text, not bytes, and ends input with Ctrl-Z.
bool is_console(HANDLE handle) noexcept;

// Writes all of data; false, with the reason for GetLastError(), when the handle takes no more.
bool write_all(HANDLE handle, const char *data, std::size_t size) noexcept;

} // namespace snes_color::platform::windows

#endif // SNES_COLOR_PLATFORM_DESCRIPTORS_WINDOWS_HPP
