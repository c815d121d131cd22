// The one place where snes-color meets the operating system's standard input and output.
// Everything above it is the same code on every platform.
#ifndef SNES_COLOR_PLATFORM_DIALOGUE_STREAMS_HPP
#define SNES_COLOR_PLATFORM_DIALOGUE_STREAMS_HPP

#include <cstddef>

namespace snes_color::platform {

// Gets standard output ready for writing and tells whether it is a character device (a
// terminal or console), to which every text must go out at once. A reader that has gone away
// must not end the program, so on POSIX a broken pipe is made an ordinary write error.
bool prepare_standard_output() noexcept;

// Tells whether standard input is an interactive terminal or console, where an end of input
// ends only the read in progress.
bool standard_input_is_interactive() noexcept;

// Reads at most capacity bytes of standard input, waiting for at least one. Returns how many
// were read; 0 at an end of input; a negative number when standard input cannot be read.
std::ptrdiff_t read_standard_input(char *buffer, std::size_t capacity) noexcept;

// Writes all of data to standard output with the platform's line ends, or gives up silently
// when standard output cannot take it (closed, full, or a pipe nobody reads).
void write_standard_text(const char *data, std::size_t size) noexcept;

} // namespace snes_color::platform

#endif // SNES_COLOR_PLATFORM_DIALOGUE_STREAMS_HPP
