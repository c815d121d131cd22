// The reads over a reader that lets them skip white space a block at a time, as the program's
// standard input does, must take and leave exactly what they take and leave a character at a
// time: over every input, whatever the size of the blocks.
#include "scanner.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include <gtest/gtest.h>

#include "support/memory_streams.hpp"

namespace {

using snes_color::dialogue::BufferedReader;
using snes_color::dialogue::end_of_input;
using snes_color::dialogue::MemoryReader;
using snes_color::dialogue::read_decimal;
using snes_color::dialogue::read_hex;

// Text handed out in blocks of block_size characters, each one made available only when a
// peek() finds the previous one used up, so that runs of white space cross from block to block.
class BlockReader {
public:
  BlockReader(std::string_view text, std::size_t block_size) noexcept
      : text_(text), block_size_(block_size) {}
  int peek() noexcept {
    if (next_ == end_) {
      if (end_ == text_.size()) {
        return end_of_input;
      }
      end_ = std::min(text_.size(), next_ + block_size_);
    }
    return static_cast<unsigned char>(text_[next_]);
  }
  void advance() noexcept { ++next_; }
  void advance(std::size_t count) noexcept { next_ += count; }
  void begin_read() noexcept {}
  std::string_view buffered() const noexcept { return text_.substr(next_, end_ - next_); }
  std::string_view rest() const noexcept { return text_.substr(next_); }

private:
  std::string_view text_;
  std::size_t block_size_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

static_assert(BufferedReader<BlockReader>);

TEST(block_reads, take_and_leave_what_reads_a_character_at_a_time_do) {
  const std::string_view inputs[] = {
      "",
      "        ",
      "1 255 255 255\n",
      "  \t\n\v\f\r  42 \r\n\r\n 7",
      "\n\n\n\n\n\n\n\n\n\n-\n\n\n\n\n12",
      "     +0x1F00     0x     FF7F",
      "    \xA0    5",
      "    \x85    5",
      "     \x1A    5",
      "          abc    1",
      "   -   3   ",
      "   12-5  0",
      "     4294967297       -0x1F00",
  };
  for (const std::string_view input : inputs) {
    for (const std::size_t block_size : {1u, 2u, 3u, 5u, 64u}) {
      SCOPED_TRACE(testing::Message() << '"' << input << "\" in blocks of " << block_size);
      MemoryReader reference(input);
      BlockReader blocks(input, block_size);
      for (int round = 0; round != 3; ++round) {
        EXPECT_EQ(read_decimal(blocks), read_decimal(reference));
        EXPECT_EQ(blocks.rest(), reference.rest());
        EXPECT_EQ(read_hex(blocks), read_hex(reference));
        EXPECT_EQ(blocks.rest(), reference.rest());
      }
    }
  }
}

} // namespace
