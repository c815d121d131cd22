// The dialogue's reader and writer bound to the process's standard input and output.
#ifndef SNES_COLOR_DIALOGUE_STANDARD_STREAMS_HPP
#define SNES_COLOR_DIALOGUE_STANDARD_STREAMS_HPP

#include <cstddef>
#include <string_view>

#include "stream_concepts.hpp"

namespace snes_color::dialogue {

// Standard input, read in blocks. What is left in the block when the program ends is simply
// not read. Best given static storage: of its buffer only the pages that input reaches become
// resident.
class StandardInput {
public:
  int peek() noexcept {
    return next_ != filled_ ? static_cast<unsigned char>(buffer_[next_]) : refill();
  }
  void advance() noexcept { ++next_; }
  // What the block holds past the position; see BufferedReader. A peek() that has to fill the
  // block is a call that keeps the position in memory, so a long run of white space is skipped
  // over this view instead.
  std::string_view buffered() const noexcept { return {buffer_ + next_, filled_ - next_}; }
  void advance(std::size_t count) noexcept { next_ += count; }
  void begin_read() noexcept {
    if (!end_is_final_) {
      at_end_ = false;
    }
  }

private:
  int refill() noexcept;

  static constexpr std::size_t capacity = std::size_t{64} * 1024;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  // From a file or a pipe, and once input has failed, the end stays; on a terminal it lasts
  // until the next read begins.
  bool at_end_ = false;
  bool end_is_final_ = false;
  char buffer_[capacity] = {};
};

// Standard output. Every text goes out whole: at once to a character device, so that a prompt
// is seen before the program waits for its reply; otherwise into a buffer written out when it
// fills and by flush(). Reading never writes it out.
class StandardOutput {
public:
  StandardOutput() noexcept;
  StandardOutput(const StandardOutput &) = delete;
  StandardOutput &operator=(const StandardOutput &) = delete;
  ~StandardOutput() = default;

  void write(std::string_view text) noexcept;
  void flush() noexcept;

private:
  static constexpr std::size_t capacity = 4096;
  bool immediate_;
  std::size_t used_ = 0;
  // Only what write() has put in is ever written out, so it is not cleared first.
  char buffer_[capacity];
};

static_assert(Reader<StandardInput>);
static_assert(Writer<StandardOutput>);

} // namespace snes_color::dialogue

#endif // SNES_COLOR_DIALOGUE_STANDARD_STREAMS_HPP
