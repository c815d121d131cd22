// Where a writer puts the converted file: a buffer of fixed capacity, since nothing is written
// out before the whole conversion has succeeded.
#ifndef SNES_COLOR_IO_OUTPUT_HPP
#define SNES_COLOR_IO_OUTPUT_HPP

#include <cstddef>
#include <cstring>
#include <string_view>

#include "text.hpp"

namespace snes_color::io {

class Output {
public:
  constexpr Output(char *storage, std::size_t capacity) noexcept
      : storage_(storage), capacity_(capacity) {}

  // Appends the text whole, or, when it does not fit, nothing, and the output counts as
  // overflowed from then on.
  void append(std::string_view text) noexcept {
    if (overflowed_ || text.size() > capacity_ - size_) {
      overflowed_ = true;
      return;
    }
    if (text.empty()) {
      return;
    }
    // Most appends are a few bytes; memcpy is what a copy of them costs least as.
    std::memcpy(storage_ + size_, text.data(), text.size());
    size_ += text.size();
  }

  constexpr void set_overflowed() noexcept { overflowed_ = true; }

  // Overwrites bytes already appended, such as a length that is known only at the end.
  constexpr void patch(std::size_t at, std::string_view bytes) noexcept {
    for (const char c : bytes) {
      if (at < size_) {
        storage_[at++] = c;
      }
    }
  }

  constexpr std::size_t size() const noexcept { return size_; }
  constexpr bool overflowed() const noexcept { return overflowed_; }
  constexpr std::string_view view() const noexcept { return {storage_, size_}; }

private:
  char *storage_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

static_assert(TextSink<Output>);

} // namespace snes_color::io

#endif // SNES_COLOR_IO_OUTPUT_HPP
