// Runs every palette reader on any input and checks what must hold whatever the bytes:
//  - a refusal is one message of one line, with a place;
//  - the same input read through a refill function, a few bytes at a time as from a pipe,
//    gives the same words or the same refusal;
//  - whatever is accepted, written in every format that can hold it and read back, gives the
//    same words.
// The input's first line names the reader ("gpl\n..."); an input that names none is tried with
// every reader. Any breach aborts, which libFuzzer reports as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "chunked_input.hpp"
#include "colour_list.hpp"
#include "formats.hpp"
#include "input.hpp"
#include "output.hpp"

namespace {

using snes_color::SnesColor;
using namespace snes_color::io;
using namespace snes_color::palette;

// Large, so static: a list of 65,536 words, an output of any format of them, and an input
// buffer that holds the longest line.
ColourList first_list;
ColourList chunked_list;
ColourList back_list;
char output_storage[std::size_t{16} << 20];
char input_buffer[max_line_length + 4096];

[[noreturn]] void breach(const char *what, std::string_view format) noexcept {
  std::fprintf(stderr, "%s (format %.*s)\n", what, static_cast<int>(format.size()), format.data());
  std::abort();
}

using snes_color::fuzz::Chunks;
using snes_color::fuzz::refill;

bool same_words(const ColourList &a, const ColourList &b) noexcept {
  return a.size() == b.size() &&
         std::memcmp(a.words().data(), b.words().data(), a.size() * sizeof(SnesColor)) == 0;
}

void check_refusal(const Failure &failure, std::string_view format) noexcept {
  const std::string_view what = failure.what.view();
  if (what.empty() || what.find('\n') != std::string_view::npos ||
      what.find('\r') != std::string_view::npos) {
    breach("a refusal must be one line that says something", format);
  }
  if (failure.place == Place::line && failure.at == 0) {
    breach("lines count from 1", format);
  }
}

void check_reader(const Format &format, std::string_view bytes) noexcept {
  first_list.clear();
  Input memory(bytes);
  const ReadOutcome first = format.read(memory, first_list);

  chunked_list.clear();
  Chunks chunks{bytes, 1 + bytes.size() % 7};
  Input piped(refill, &chunks, input_buffer, sizeof input_buffer);
  const ReadOutcome chunked = format.read(piped, chunked_list);
  if (first.has_value() != chunked.has_value() || !same_words(first_list, chunked_list)) {
    breach("read in pieces, the input gives another result", format.name);
  }
  if (first) {
    check_refusal(*first, format.name);
    if (first->place != chunked->place || first->at != chunked->at ||
        first->what.view() != chunked->what.view()) {
      breach("read in pieces, the input is refused otherwise", format.name);
    }
    return;
  }
  if (first_list.size() == 0) {
    return;
  }
  for (const Format &to : formats()) {
    if (first_list.size() > to.limit) {
      continue;
    }
    Output output(output_storage, sizeof output_storage);
    to.write(first_list.words(), WriteSettings{}, output);
    if (output.overflowed()) {
      breach("the output overflowed", to.name);
    }
    back_list.clear();
    Input written(output.view());
    const ReadOutcome back = to.read(written, back_list);
    if (back.has_value() || !same_words(first_list, back_list)) {
      breach("written and read back, the words differ", to.name);
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // libFuzzer hands over bytes; the readers take them as the text they may be.
  const std::string_view whole(static_cast<const char *>(static_cast<const void *>(data)), size);
  const std::size_t line_end = whole.find('\n');
  if (line_end != std::string_view::npos) {
    const Format *named = format_named(std::string_view(whole.data(), line_end));
    if (named != nullptr) {
      check_reader(*named, std::string_view(whole.data() + line_end + 1, size - line_end - 1));
      return 0;
    }
  }
  for (const Format &format : formats()) {
    check_reader(format, whole);
  }
  return 0;
}
