// In-memory streams for driving the dialogue without a process: tests, fuzzing, benchmarks.
#ifndef SNES_COLOR_TESTS_MEMORY_STREAMS_HPP
#define SNES_COLOR_TESTS_MEMORY_STREAMS_HPP

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "stream_concepts.hpp"

namespace snes_color::dialogue {

// Input as from a file or a pipe: the end of the text is final, every later read meets it.
class MemoryReader {
public:
  explicit constexpr MemoryReader(std::string_view text) noexcept : text_(text) {}

  constexpr int peek() const noexcept {
    return next_ < text_.size() ? static_cast<unsigned char>(text_[next_]) : end_of_input;
  }
  constexpr void advance() noexcept { ++next_; }
  constexpr void begin_read() noexcept {}

  // What no read has consumed.
  constexpr std::string_view rest() const noexcept { return text_.substr(next_); }

private:
  std::string_view text_;
  std::size_t next_ = 0;
};

// Input as typed on a terminal: each piece is followed by an end of input (Ctrl-D) that ends
// only the read in progress; the next read goes on with the next piece. After the last piece
// the end is final, since nobody is left to type.
class TypedReader {
public:
  TypedReader(std::initializer_list<std::string_view> pieces) : pieces_(pieces) {}

  int peek() noexcept {
    if (piece_ < pieces_.size() && next_ < pieces_[piece_].size()) {
      return static_cast<unsigned char>(pieces_[piece_][next_]);
    }
    met_end_ = true;
    return end_of_input;
  }
  void advance() noexcept { ++next_; }
  void begin_read() noexcept {
    if (met_end_ && piece_ < pieces_.size()) {
      ++piece_;
      next_ = 0;
    }
    met_end_ = false;
  }

private:
  std::vector<std::string_view> pieces_;
  std::size_t piece_ = 0;
  std::size_t next_ = 0;
  bool met_end_ = false;
};

// Collects everything written, text by text.
class MemoryWriter {
public:
  void write(std::string_view text) noexcept { written_.append(text); }
  const std::string &written() const noexcept { return written_; }

private:
  std::string written_;
};

static_assert(Reader<MemoryReader>);
static_assert(Reader<TypedReader>);
static_assert(Writer<MemoryWriter>);

} // namespace snes_color::dialogue

#endif // SNES_COLOR_TESTS_MEMORY_STREAMS_HPP
