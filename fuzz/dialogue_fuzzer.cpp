// Runs the whole dialogue on any input and checks what holds of every run: the output is one
// that the dialogue can produce, the same input gives the same bytes, and the program's own
// standard streams, fed the input in reads of any size, write exactly what the in-memory run
// writes. Any breach aborts, which libFuzzer reports as a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue.hpp"
#include "dialogue/transcripts.hpp"
#include "scripted_platform.hpp"
#include "standard_streams.hpp"
#include "support/memory_streams.hpp"

namespace {

using snes_color::testing::asks_rgb;
using snes_color::testing::asks_word;
using snes_color::testing::menu;

bool is_upper_hex_digit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Four upper-case hexadecimal digits of a shown form. Its third digit is the top of the word's
// high byte, and bit 15 of a word made from RGB is always 0, so that digit is 0 to 7.
bool is_shown_word(std::string_view text) noexcept {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), is_upper_hex_digit) &&
         text[2] <= '7';
}

// Takes one component written in plain decimal from the front of text, if there is one: a
// multiple of 8 from 0 to 248 with no leading zero.
bool take_component(std::string_view &text) noexcept {
  unsigned value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 4) {
    value = value * 10u + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || (digits > 1 && text[0] == '0') || value % 8u != 0 || value > 248u) {
    return false;
  }
  text.remove_prefix(digits);
  return true;
}

bool take(std::string_view &text, std::string_view part) noexcept {
  if (!text.starts_with(part)) {
    return false;
  }
  text.remove_prefix(part.size());
  return true;
}

// The three shapes a run can have: the menu alone; the three prompts and one word; the one
// prompt and three components.
bool is_possible_output(std::string_view text) noexcept {
  if (text == menu) {
    return true;
  }
  if (take(text, asks_rgb)) {
    return take(text, "\n\nSnes Color = ") && text.size() == 5 &&
           is_shown_word(text.substr(0, 4)) && text[4] == '\n';
  }
  return take(text, asks_word) && take(text, "Red - ") && take_component(text) &&
         take(text, "\nGreen - ") && take_component(text) && take(text, "\nBlue - ") &&
         take_component(text) && text == "\n";
}

// What had been written when the program waited for input: nothing while output is held;
// otherwise the menu or a whole prompt, so that the person sees what is asked.
bool shows_what_it_asks(std::string_view shown, bool output_is_terminal) noexcept {
  if (!output_is_terminal) {
    return shown.empty();
  }
  return (asks_rgb.starts_with(shown) || asks_word.starts_with(shown)) &&
         (shown == menu || shown.ends_with(": "));
}

[[noreturn]] void fail(const char *what, std::string_view output) {
  std::fprintf(stderr, "%s; the output was:\n%.*s\n", what, static_cast<int>(output.size()),
               output.data());
  std::abort();
}

std::string through_memory(std::string_view input) {
  snes_color::dialogue::MemoryReader in(input);
  snes_color::dialogue::MemoryWriter out;
  snes_color::dialogue::run_dialogue(in, out);
  return out.written();
}

std::string through_standard_streams(const snes_color::fuzz::Script &script) {
  // As in the program, the reader's large buffer is given static storage; each run starts a
  // fresh one.
  static std::optional<snes_color::dialogue::StandardInput> in;
  snes_color::fuzz::start(script);
  in.emplace();
  snes_color::dialogue::StandardOutput out;
  snes_color::dialogue::run_dialogue(*in, out);
  if (!script.output_is_terminal && !snes_color::fuzz::written().empty()) {
    fail("held output was written before the end", snes_color::fuzz::written());
  }
  out.flush();
  const std::string &written = snes_color::fuzz::written();
  for (const std::size_t shown : snes_color::fuzz::written_at_reads()) {
    if (!shows_what_it_asks(std::string_view(written).substr(0, shown),
                            script.output_is_terminal)) {
      fail("waited for input with the wrong text shown", written);
    }
  }
  return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): libFuzzer hands over bytes.
  const std::string_view input(reinterpret_cast<const char *>(data), size);

  const std::string first = through_memory(input);
  if (!is_possible_output(first)) {
    fail("an output the dialogue cannot produce", first);
  }
  if (through_memory(input) != first) {
    fail("a second run on the same input wrote otherwise", first);
  }

  using snes_color::fuzz::Script;
  const Script from_a_file_or_pipe[] = {
      {.input = input, .read_size = 1, .output_is_terminal = true},
      {.input = input, .read_size = 3, .input_fails_at_end = true},
      {.input = input, .read_size = size + 1},
  };
  for (const Script &script : from_a_file_or_pipe) {
    if (through_standard_streams(script) != first) {
      fail("the standard streams wrote otherwise than the dialogue in memory", first);
    }
  }

  // Typed on a terminal, with a Ctrl-D wherever the input has the byte 0x04. Without one, the
  // run is the same as from a file.
  const std::string typed = through_standard_streams(
      {.input = input, .read_size = 2, .input_is_terminal = true, .output_is_terminal = true});
  if (!is_possible_output(typed)) {
    fail("an output the dialogue cannot produce from a terminal", typed);
  }
  if (input.find('\x04') == std::string_view::npos && typed != first) {
    fail("input typed without a Ctrl-D gave another output than from a file", typed);
  }
  return 0;
}
