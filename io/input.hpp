// The bytes of the input, as lines of text or as binary data, read a block at a time. Over a
// text in memory (the tests) or over a function that fills a buffer (the program's files and
// standard input), with the same reads either way.
#ifndef SNES_COLOR_IO_INPUT_HPP
#define SNES_COLOR_IO_INPUT_HPP

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace snes_color::io {

// The longest line that a text format may hold. Longer ones are refused, so that no input can
// make the program hold more than its buffer.
inline constexpr std::size_t max_line_length = std::size_t{1} << 20;

enum class LineStatus : std::uint8_t {
  line,       // a line: its text without the line end
  end,        // no line is left
  too_long,   // the next line is longer than max_line_length
  read_error, // the input could not be read
};

// Where the first LF in `text` is, or text.size() when there is none. Sixteen bytes at a time
// where the processor compares as many at once (every x86-64 does), else eight: lines are
// short, and for them a call of memchr costs more than the search.
inline std::size_t find_line_feed(std::string_view text) noexcept {
  const char *const bytes = text.data();
  const std::size_t size = text.size();
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i line_feeds = _mm_set1_epi8('\n');
  for (; size - at >= 16u; at += 16u) {
    __m128i sixteen;
    std::memcpy(&sixteen, bytes + at, sizeof sixteen);
    const auto found =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, line_feeds)));
    if (found != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
#endif
  constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7Fu;
  constexpr std::uint64_t line_feeds_8 = 0x0A0A0A0A0A0A0A0Au;
  for (; size - at >= 8u; at += 8u) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes + at, sizeof eight);
    const std::uint64_t differences = eight ^ line_feeds_8;
    // The top bit of each byte that was an LF, and of no other: exact, so that it holds for
    // either byte order.
    const std::uint64_t found = ~(((differences & low_bits) + low_bits) | differences | low_bits);
    if (found != 0) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(found)
                                                                 : std::countl_zero(found);
      return at + static_cast<std::size_t>(bit) / 8u;
    }
  }
  for (; at != size; ++at) {
    if (bytes[at] == '\n') {
      return at;
    }
  }
  return size;
}

struct LineRead {
  LineStatus status;
  std::string_view text;
};

class Input {
public:
  // Fills at most `capacity` bytes at `into`; returns how many, 0 at the end of the input, or a
  // negative number when the input cannot be read.
  using Refill = std::ptrdiff_t (*)(void *source, char *into, std::size_t capacity) noexcept;

  // The whole input, in memory.
  explicit Input(std::string_view whole) noexcept;
  // An input read through `refill` into `buffer`, which must hold more than max_line_length
  // bytes for the text formats.
  Input(Refill refill, void *source, char *buffer, std::size_t capacity) noexcept;

  // The next line, without its LF or CR LF. A last line without a line end counts; a UTF-8
  // byte order mark before the first line is dropped.
  LineRead next_line() noexcept {
    // Most lines lie whole in the buffer: those are taken here, without a call.
    if (started_ && next_ != filled_) {
      const std::size_t end = next_ + find_line_feed(buffered());
      if (end != filled_) {
        return take_line(end, end + 1);
      }
    }
    return seek_line();
  }
  // The bytes that have been read beyond the current position and not yet taken, once the
  // first line has been: for a reader that takes the lines in them itself, the commonest ones
  // at the cost of their bytes alone.
  std::string_view buffered() const noexcept {
    return started_ ? std::string_view(data_ + next_, filled_ - next_) : std::string_view();
  }
  // Passes over `taken`, the front of buffered(), which holds `lines` whole lines with their
  // line ends, none longer than max_line_length.
  void take_lines(std::string_view taken, std::uint64_t lines) noexcept {
    next_ += taken.size();
    line_number_ += lines;
  }
  // The number of the line that next_line() returned last, from 1.
  std::uint64_t line_number() const noexcept { return line_number_; }

  // Copies up to `count` bytes to `into`; fewer only at the end of the input or on a read
  // error. Returns how many.
  std::size_t read(unsigned char *into, std::size_t count) noexcept;
  // Passes over up to `count` bytes; returns how many.
  std::uint64_t skip(std::uint64_t count) noexcept;
  // Bytes consumed so far by read() and skip(): the offset of the next byte.
  std::uint64_t offset() const noexcept { return consumed_ + next_; }

  // Up to `count` bytes from the current position, without consuming them: fewer only at the
  // end of the input. At most the buffer's capacity.
  std::string_view peek(std::size_t count) noexcept;

  // True once a read of the underlying input has failed; then every read ends there.
  bool failed() const noexcept { return failed_; }

private:
  // Moves what is left to the front of the buffer and reads more after it. Returns false when
  // nothing more could be read.
  bool fill() noexcept;
  // How many bytes, at most `wanted`, lie in the buffer from the current position on, reading
  // more when none are left; 0 only at the end of the input or on a read error.
  std::size_t available(std::uint64_t wanted) noexcept;
  // The line from the current position up to `end`, where its line end or the input's end
  // is, as next_line() gives it; the reading goes on at `resume`.
  LineRead take_line(std::size_t end, std::size_t resume) noexcept {
    std::string_view text(data_ + next_, end - next_);
    next_ = resume;
    ++line_number_;
    if (!text.empty() && text.back() == '\r') {
      text.remove_suffix(1);
    }
    if (text.size() > max_line_length) {
      return {LineStatus::too_long, {}};
    }
    return {LineStatus::line, text};
  }
  // next_line() for a line that the buffer does not hold whole, or the first.
  LineRead seek_line() noexcept;
  // What next_line() gives when no line end is left and no more can be read.
  LineRead last_line() noexcept;

  Refill refill_ = nullptr;
  void *source_ = nullptr;
  char *buffer_ = nullptr;
  const char *data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t consumed_ = 0; // bytes that were in the buffer before its start
  std::uint64_t line_number_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool started_ = false;
};

} // namespace snes_color::io

#endif // SNES_COLOR_IO_INPUT_HPP
