// An Output that holds its own storage, for the tests that write into memory what the
// programs write into their fixed output buffer.
#ifndef SNES_COLOR_TESTS_SUPPORT_STORED_OUTPUT_HPP
#define SNES_COLOR_TESTS_SUPPORT_STORED_OUTPUT_HPP

#include <cstddef>
#include <vector>

#include "output.hpp"

namespace snes_color::testing {

namespace detail {

// A base of StoredOutput, so that its bytes are made before the Output that is handed them.
struct OutputStorage {
  std::vector<char> bytes;
};

} // namespace detail

// An Output of `capacity` bytes, which it holds itself; it goes wherever an Output does.
class StoredOutput : private detail::OutputStorage, public io::Output {
public:
  explicit StoredOutput(std::size_t capacity)
      : OutputStorage{std::vector<char>(capacity)}, Output(bytes.data(), capacity) {}
  // The Output points into the bytes: a copy would write into the original's.
  StoredOutput(const StoredOutput &) = delete;
  StoredOutput &operator=(const StoredOutput &) = delete;
  StoredOutput(StoredOutput &&) = delete;
  StoredOutput &operator=(StoredOutput &&) = delete;
  ~StoredOutput() = default;
};

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_SUPPORT_STORED_OUTPUT_HPP
