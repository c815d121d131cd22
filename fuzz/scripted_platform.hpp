// A stand-in for the operating system beneath the program's standard streams, so that the fuzz
// target drives the program's own StandardInput and StandardOutput, with reads cut at every
// size, ended by an end of file or by a read error, from a terminal or not.
#ifndef SNES_COLOR_FUZZ_SCRIPTED_PLATFORM_HPP
#define SNES_COLOR_FUZZ_SCRIPTED_PLATFORM_HPP

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace snes_color::fuzz {

struct Script {
  // What standard input holds.
  std::string_view input;
  // The most that one read delivers.
  std::size_t read_size = 1;
  // On a terminal each byte 0x04 is a Ctrl-D at the start of a line: the read that meets it
  // reports an end of input, and the reads after it go on with what follows.
  bool input_is_terminal = false;
  // Once the input is used up, reads fail instead of reporting an end of input.
  bool input_fails_at_end = false;
  bool output_is_terminal = false;
};

// Makes the platform play the script from its start, with nothing written yet.
void start(const Script &script) noexcept;

// Everything written to standard output so far.
const std::string &written() noexcept;

// How much had been written each time the program asked for input, each size once.
const std::vector<std::size_t> &written_at_reads() noexcept;

} // namespace snes_color::fuzz

#endif // SNES_COLOR_FUZZ_SCRIPTED_PLATFORM_HPP
