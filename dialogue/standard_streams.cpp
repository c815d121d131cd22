/*
 * Refills the input block once peek() has used it up, and holds output until the buffer lacks room
 * or flush() is called. Both directions reach the system through platform calls. The owner must
 * call flush() after the last write, because the destructor writes nothing.
 */
#include "standard_streams.hpp"

#include "dialogue_streams.hpp"

namespace snes_color::dialogue {

int StandardInput::refill() noexcept {
  if (at_end_) {
    // Without this, another peek() at the end would read, and perhaps wait, again.
    return end_of_input;
  }
  const std::ptrdiff_t count = platform::read_standard_input(buffer_, capacity);
  if (count > 0) {
    next_ = 0;
    filled_ = static_cast<std::size_t>(count);
    return static_cast<unsigned char>(buffer_[0]);
  }
  at_end_ = true;
  // Input that has failed stays failed; only a terminal's end of input is temporary.
  end_is_final_ = count < 0 || !platform::standard_input_is_interactive();
  return end_of_input;
}

// cppcheck-suppress uninitMemberVar
StandardOutput::StandardOutput() noexcept // NOLINT(cppcoreguidelines-pro-type-member-init)
    : immediate_(platform::prepare_standard_output()) {}

void StandardOutput::write(std::string_view text) noexcept {
  if (immediate_) {
    platform::write_standard_text(text.data(), text.size());
    return;
  }
  // With 4090 characters held, a text of 10 exceeds the 6 left, so flushing first keeps the order.
  if (text.size() > capacity - used_) {
    flush();
    if (text.size() > capacity) {
      platform::write_standard_text(text.data(), text.size());
      return;
    }
  }
  for (const char c : text) {
    buffer_[used_++] = c;
  }
}

void StandardOutput::flush() noexcept {
  platform::write_standard_text(buffer_, used_);
  used_ = 0;
}

} // namespace snes_color::dialogue
