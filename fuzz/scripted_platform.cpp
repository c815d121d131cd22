/*
 * Plays a Script as the platform: reads advance through its input and writes append to a string,
 * all in one shared state that start() resets. Call start() before constructing StandardOutput,
 * whose constructor asks the script whether output is a terminal. The script's input is a view, so
 * its bytes must outlive the run.
 */
#include "scripted_platform.hpp"

#include <algorithm>
#include <cstring>

#include "dialogue_streams.hpp"

namespace snes_color::fuzz {

namespace {

constexpr char terminal_end_of_input = '\x04';

struct Played {
  Script script;
  std::size_t next = 0;
  std::string output;
  std::vector<std::size_t> output_at_reads;
};

Played played;

} // namespace

void start(const Script &script) noexcept {
  played.script = script;
  played.next = 0;
  played.output.clear();
  played.output_at_reads.clear();
}

const std::string &written() noexcept { return played.output; }

const std::vector<std::size_t> &written_at_reads() noexcept { return played.output_at_reads; }

} // namespace snes_color::fuzz

namespace snes_color::platform {

bool prepare_standard_output() noexcept { return fuzz::played.script.output_is_terminal; }

bool standard_input_is_interactive() noexcept { return fuzz::played.script.input_is_terminal; }

std::ptrdiff_t read_standard_input(char *buffer, std::size_t capacity) noexcept {
  auto &[script, next, output, output_at_reads] = fuzz::played;
  // Output only grows during a run, so comparing with the last entry finds every repeat.
  if (output_at_reads.empty() || output_at_reads.back() != output.size()) {
    output_at_reads.push_back(output.size());
  }
  const std::string_view rest = script.input.substr(next);
  if (rest.empty()) {
    return script.input_fails_at_end ? -1 : 0;
  }
  std::size_t count = std::min({capacity, script.read_size, rest.size()});
  if (script.input_is_terminal) {
    if (rest.front() == fuzz::terminal_end_of_input) {
      // Stepping past the byte lets later reads go on; otherwise each would report the end again.
      ++next;
      return 0;
    }
    // With "ab", 0x04, "c" and a read_size of 3, this delivers "ab" and leaves 0x04 for the next
    // read.
    count = std::min(count, rest.find(fuzz::terminal_end_of_input));
  }
  std::memcpy(buffer, rest.data(), count);
  next += count;
  return static_cast<std::ptrdiff_t>(count);
}

void write_standard_text(const char *data, std::size_t size) noexcept {
  fuzz::played.output.append(data, size);
}

} // namespace snes_color::platform
