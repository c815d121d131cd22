/*
 * Text and binary reads share one window of unread bytes, from next_ up to filled_ in data_. When
 * it runs short, fill() moves what is left to the front of the buffer and calls refill_ for more,
 * so a view handed out before that call no longer holds its text. Lines go through seek_line(),
 * which leaves the end of the input to last_line(); read() and skip() take their bytes by way of
 * available().
 */
#include "input.hpp"

#include <cstring>

#include "byte_order_mark.hpp"

namespace snes_color::io {

// With at_end_ set from the start, fill() returns before it touches buffer_, which stays null
// here.
Input::Input(std::string_view whole) noexcept
    : data_(whole.data()), capacity_(whole.size()), filled_(whole.size()), at_end_(true) {}

Input::Input(Refill refill, void *source, char *buffer, std::size_t capacity) noexcept
    : refill_(refill), source_(source), buffer_(buffer), data_(buffer), capacity_(capacity) {}

bool Input::fill() noexcept {
  if (at_end_ || refill_ == nullptr) {
    return false;
  }
  if (next_ != 0) {
    // Most often every byte has been taken, and nothing is left to move.
    if (next_ != filled_) {
      std::memmove(buffer_, buffer_ + next_, filled_ - next_);
    }
    consumed_ += next_;
    filled_ -= next_;
    next_ = 0;
  }
  // A full buffer is no end of input: at_end_ stays false, by which last_line() knows a line that
  // is too long.
  if (filled_ == capacity_) {
    return false;
  }
  const std::ptrdiff_t count = refill_(source_, buffer_ + filled_, capacity_ - filled_);
  if (count <= 0) {
    at_end_ = true;
    failed_ = count < 0;
    return false;
  }
  filled_ += static_cast<std::size_t>(count);
  return true;
}

std::size_t Input::available(std::uint64_t wanted) noexcept {
  if (next_ == filled_ && !fill()) {
    return 0;
  }
  const std::size_t left = filled_ - next_;
  return wanted < left ? static_cast<std::size_t>(wanted) : left;
}

LineRead Input::last_line() noexcept {
  // Asked first, because a failed read sets at_end_ too, and the piece of a line before it would
  // pass for a last line.
  if (failed_) {
    return {LineStatus::read_error, {}};
  }
  // Not at the end, yet nothing more fits: the line is longer than the buffer.
  if (!at_end_) {
    ++line_number_;
    return {LineStatus::too_long, {}};
  }
  if (next_ == filled_) {
    return {LineStatus::end, {}};
  }
  return take_line(filled_, filled_);
}

LineRead Input::seek_line() noexcept {
  if (!started_) {
    started_ = true;
    // Passed over as every reader of text drops it.
    const std::string_view start = peek(byte_order_mark.size());
    next_ += start.size() - without_byte_order_mark(start).size();
  }
  std::size_t searched = next_;
  for (;;) {
    const std::size_t end =
        searched + find_line_feed(std::string_view(data_ + searched, filled_ - searched));
    if (end != filled_) {
      return take_line(end, end + 1);
    }
    if (filled_ - next_ > max_line_length) {
      ++line_number_;
      return {LineStatus::too_long, {}};
    }
    // Kept as a length, since fill() moves the window: with next_ 100 and filled_ 130, the search
    // goes on at 30, not at 130.
    const std::size_t pending = filled_ - next_;
    if (!fill()) {
      return last_line();
    }
    searched = next_ + pending;
  }
}

std::size_t Input::read(unsigned char *into, std::size_t count) noexcept {
  std::size_t copied = 0;
  while (copied != count) {
    const std::size_t part = available(count - copied);
    if (part == 0) {
      break;
    }
    std::memcpy(into + copied, data_ + next_, part);
    next_ += part;
    copied += part;
  }
  return copied;
}

std::uint64_t Input::skip(std::uint64_t count) noexcept {
  std::uint64_t skipped = 0;
  while (skipped != count) {
    const std::size_t part = available(count - skipped);
    if (part == 0) {
      break;
    }
    next_ += part;
    skipped += part;
  }
  return skipped;
}

std::string_view Input::peek(std::size_t count) noexcept {
  if (count > capacity_) {
    count = capacity_;
  }
  // One refill may bring fewer bytes than are wanted, so it is repeated until they suffice or no
  // more come.
  while (filled_ - next_ < count && fill()) {
  }
  const std::size_t left = filled_ - next_;
  return {data_ + next_, left < count ? left : count};
}

} // namespace snes_color::io
