// Reading and writing a POSIX descriptor whole, as both programs need it: interrupted calls
// are retried, and a descriptor that someone made non-blocking is waited for, not spun on.
#ifndef SNES_COLOR_PLATFORM_DESCRIPTORS_POSIX_HPP
#define SNES_COLOR_PLATFORM_DESCRIPTORS_POSIX_HPP

#include <cstddef>

namespace snes_color::platform::posix {

// Reads at most capacity bytes, waiting for at least one: how many, 0 at the end, or -1 with
// errno set.
std::ptrdiff_t read_some(int descriptor, char *into, std::size_t capacity) noexcept;

// Writes all of data; false, with errno set, when the descriptor takes no more.
bool write_all(int descriptor, const char *data, std::size_t size) noexcept;

} // namespace snes_color::platform::posix

#endif // SNES_COLOR_PLATFORM_DESCRIPTORS_POSIX_HPP
