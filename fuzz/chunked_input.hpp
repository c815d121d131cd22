// Bytes in memory handed to an Input a few at a time, as a pipe hands them over, so that a
// fuzz target can check that a reader says the same of them as of the whole.
#ifndef SNES_COLOR_FUZZ_CHUNKED_INPUT_HPP
#define SNES_COLOR_FUZZ_CHUNKED_INPUT_HPP

#include <cstddef>
#include <cstring>
#include <string_view>

namespace snes_color::fuzz {

// What is left to hand over, and at most how many bytes a read gets.
struct Chunks {
  std::string_view rest;
  std::size_t size;
};

// An Input's refill function over Chunks: at most chunks.size bytes a call, 0 at the end.
inline std::ptrdiff_t refill(void *opaque, char *into, std::size_t capacity) noexcept {
  auto &chunks = *static_cast<Chunks *>(opaque);
  std::size_t count = chunks.rest.size() < chunks.size ? chunks.rest.size() : chunks.size;
  count = count < capacity ? count : capacity;
  std::memcpy(into, chunks.rest.data(), count);
  chunks.rest.remove_prefix(count);
  return static_cast<std::ptrdiff_t>(count);
}

} // namespace snes_color::fuzz

#endif // SNES_COLOR_FUZZ_CHUNKED_INPUT_HPP
