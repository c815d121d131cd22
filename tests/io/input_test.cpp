/*
 * Checks a reader that takes its bytes from a text in memory or, through a refill function, from a
 * source that hands them over in small pieces. Lines, peeks, reads and skips work from one
 * position, and the tests follow it across refills, where a line end or a peeked text may be
 * split. They also tell apart the ways reading stops: the end, a line too long and a read error.
 * The search for a line feed is tested by itself.
 */
#include "input.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace {

using snes_color::io::Input;
using snes_color::io::LineStatus;
using snes_color::io::max_line_length;
using snes_color::testing::ChunkedSource;
using snes_color::testing::refill_from;

// Stops at any status but a line, so the end, an error and a line too long look alike here; tests
// that care read the status themselves.
std::vector<std::string> lines_of(Input &input) {
  std::vector<std::string> lines;
  for (auto line = input.next_line(); line.status == LineStatus::line; line = input.next_line()) {
    lines.emplace_back(line.text);
  }
  return lines;
}

struct LinesCase {
  std::string_view text;
  std::vector<std::string> lines;
};

// Where the first LF is, at every place in texts of every length up to past two blocks of
// sixteen; around it bytes that differ from an LF in one bit, or lie next to it in value.
TEST(find_line_feed, finds_the_first_lf_at_every_place_or_says_none) {
  // The length 7 is needed because the literal holds a NUL, where the string would otherwise end
  // after three bytes.
  const std::string others = std::string("\x0B\x08\x8A\x00\x1A\x0D\x2A", 7) + "\xFF\x09";
  for (std::size_t size = 0; size != 41; ++size) {
    std::string text(size, ' ');
    for (std::size_t at = 0; at != size; ++at) {
      text[at] = others[at % others.size()];
    }
    EXPECT_EQ(snes_color::io::find_line_feed(text), size) << "none in " << size;
    for (std::size_t feed = 0; feed != size; ++feed) {
      std::string with = text;
      with[feed] = '\n';
      // A second LF at the end catches a search that returns a later one: in 20 bytes with LFs at
      // 3 and 19, the answer is 3.
      if (feed + 1 != size) {
        with[size - 1] = '\n';
      }
      EXPECT_EQ(snes_color::io::find_line_feed(with), feed) << feed << " in " << size;
    }
  }
}

TEST(input_lines, split_at_lf_and_crlf_without_the_line_ends) {
  const LinesCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\xEF\xBB\xBF"
       "first\nsecond",
       {"first", "second"}},
      {"a\rb\n", {"a\rb"}},
      {"\n\n", {"", ""}},
  };
  for (const auto &[text, lines] : cases) {
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    Input memory(text);
    EXPECT_EQ(lines_of(memory), lines);
    // Pieces of one byte part a CR from its LF and cut the byte order mark in three.
    for (const std::size_t chunk : {1u, 2u, 5u}) {
      ChunkedSource source{text, chunk};
      std::vector<char> buffer(64);
      Input piped(refill_from, &source, buffer.data(), buffer.size());
      EXPECT_EQ(lines_of(piped), lines) << "chunk " << chunk;
    }
  }
}

TEST(input_lines, count_from_one) {
  Input input("a\nb\nc");
  input.next_line();
  input.next_line();
  EXPECT_EQ(input.line_number(), 2u);
}

TEST(input_lines, refuse_a_line_longer_than_the_limit) {
  const std::string longest(max_line_length, 'x');
  // The third line is one byte over the limit, and still counts in line_number.
  const std::string text = "a\n" + longest + "\n" + longest + "x\nb\n";
  ChunkedSource source{text, 4096};
  std::vector<char> buffer(max_line_length + 4096);
  Input input(refill_from, &source, buffer.data(), buffer.size());
  EXPECT_EQ(input.next_line().text, "a");
  EXPECT_EQ(input.next_line().text.size(), max_line_length);
  EXPECT_EQ(input.next_line().status, LineStatus::too_long);
  EXPECT_EQ(input.line_number(), 3u);
}

TEST(input_lines, tell_a_read_error_from_the_end) {
  // The error comes after "b" with no LF, so "b" may be incomplete and is not given as a line.
  ChunkedSource source{"a\nb", 1, true};
  std::vector<char> buffer(64);
  Input input(refill_from, &source, buffer.data(), buffer.size());
  EXPECT_EQ(input.next_line().text, "a");
  EXPECT_EQ(input.next_line().status, LineStatus::read_error);
  EXPECT_TRUE(input.failed());
}

TEST(input_bytes, read_skip_and_peek_across_refills) {
  const std::string text = "0123456789abcdef";
  ChunkedSource source{text, 3};
  std::vector<char> buffer(8);
  Input input(refill_from, &source, buffer.data(), buffer.size());
  EXPECT_EQ(input.peek(4), "0123");
  unsigned char bytes[5] = {};
  ASSERT_EQ(input.read(bytes, 5), 5u);
  EXPECT_EQ(std::string(bytes, bytes + 5), "01234");
  EXPECT_EQ(input.skip(6), 6u);
  EXPECT_EQ(input.offset(), 11u);
  // Asks for the whole buffer of 8, but from offset 11 only 5 of the 16 bytes remain. Peeking does
  // not move the position, so the skip then passes those same 5.
  EXPECT_EQ(input.peek(8), "bcdef");
  EXPECT_EQ(input.skip(100), 5u);
  EXPECT_EQ(input.read(bytes, 1), 0u);
  EXPECT_FALSE(input.failed());
}

} // namespace
