/*
 * Runs the whole dialogue over in-memory streams and compares what it writes with stored
 * transcripts. Two further tests look at the input side: how much is left unread, and what happens
 * when typed input ends in the middle of the conversation.
 */
#include "dialogue.hpp"

#include <gtest/gtest.h>

#include "dialogue/transcripts.hpp"
#include "support/memory_streams.hpp"

namespace {

using snes_color::dialogue::MemoryReader;
using snes_color::dialogue::MemoryWriter;
using snes_color::dialogue::run_dialogue;
using snes_color::dialogue::TypedReader;

using snes_color::testing::colour_result;
using snes_color::testing::menu;
using snes_color::testing::word_result;

TEST(dialogue, writes_exactly_the_transcript_for_each_input) {
  for (const auto &[input, output] : snes_color::testing::transcripts()) {
    SCOPED_TRACE(testing::Message() << '"' << input << '"');
    MemoryReader in(input);
    MemoryWriter out;
    run_dialogue(in, out);
    EXPECT_EQ(out.written(), output);
  }
}

TEST(dialogue, reads_no_further_than_the_conversion_needs) {
  // The colour is complete after four hex digits, so the two further F characters stay unread
  // although they are hex digits too.
  MemoryReader in("2\n1F00FF\nmore\n");
  MemoryWriter out;
  run_dialogue(in, out);
  EXPECT_EQ(in.rest(), "FF\nmore\n");
}

TEST(dialogue, end_of_typed_input_ends_only_the_read_in_progress) {
  struct TypedTranscript {
    TypedReader in;
    std::string output;
  };
  // A piece running out ends one read, which yields 0, and the next read goes on with the
  // following piece. In the first case red finds only the line break after the 1 and becomes 0,
  // then green is 8 and blue 16: word 0x0820, shown as 2008.
  TypedTranscript cases[] = {
      {{"1\n", "8\n16\n"}, word_result("2008")},   {{"1\n8\n", "16\n"}, word_result("0108")},
      {{"1\n", "", "16\n"}, word_result("0008")},  {{"", "1\n"}, menu},
      {{"2\n", "1F00\n"}, colour_result(0, 0, 0)},
  };
  for (auto &[in, output] : cases) {
    SCOPED_TRACE(output);
    MemoryWriter out;
    run_dialogue(in, out);
    EXPECT_EQ(out.written(), output);
  }
}

} // namespace
