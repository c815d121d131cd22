// The built program as a person meets it at a terminal, on a pseudo-terminal.
//
//   program_terminal_test PROGRAM
#include <string>

#include <gtest/gtest.h>

#include "dialogue/transcripts.hpp"
#include "support/expectations.hpp"
#include "support/program_under_test.hpp"
#include "support/terminal.hpp"

namespace {

using snes_color::testing::asks_rgb;
using snes_color::testing::colour_result;
using snes_color::testing::expect_clean_exit;
using snes_color::testing::menu;
using snes_color::testing::program_under_test;
using snes_color::testing::terminal_end_of_input;
using snes_color::testing::TerminalRun;
using snes_color::testing::word_result;

// One character long and a string, so that it can be typed alone or joined on after other text.
const std::string end_of_input(1, terminal_end_of_input);

// The expected screens start at the menu and hold none of the typed replies. Each prompt has to
// appear before the next reply is typed, so output held back until the end would fail at the first
// step.
TEST(program_on_a_terminal, shows_each_prompt_before_waiting_for_its_reply) {
  TerminalRun run(program_under_test());
  EXPECT_EQ(run.screen_ending_with(menu), menu);
  run.type("1\n");
  EXPECT_EQ(run.screen_ending_with("Enter Red: "), menu + "\n\nEnter Red: ");
  run.type("255\n");
  EXPECT_EQ(run.screen_ending_with("Enter Green: "), menu + "\n\nEnter Red: \n\nEnter Green: ");
  run.type("0\n");
  EXPECT_EQ(run.screen_ending_with("Enter Blue: "), asks_rgb);
  run.type("0\n");
  EXPECT_EQ(run.screen_ending_with("= 1F00\n"), word_result("1F00"));
  expect_clean_exit(run.ending());
}

TEST(program_on_a_terminal, takes_several_replies_from_one_line_without_waiting) {
  TerminalRun run(program_under_test());
  run.screen_ending_with(menu);
  run.type("1 255 255 255\n");
  EXPECT_EQ(run.screen_ending_with("= FF7F\n"), word_result("FF7F"));
  expect_clean_exit(run.ending());
}

// Red's read fails and counts as 0, yet green and blue are still read: 8 gives level 1 and 16
// gives level 2, so the word is 1 * 32 + 2 * 1024 = 0x0820, shown low byte first as 2008.
TEST(program_on_a_terminal, end_of_input_at_a_prompt_ends_only_that_read) {
  TerminalRun run(program_under_test());
  run.screen_ending_with(menu);
  run.type("1\n");
  run.screen_ending_with("Enter Red: ");
  run.type(end_of_input);
  run.screen_ending_with("Enter Green: ");
  run.type("8\n");
  run.screen_ending_with("Enter Blue: ");
  run.type("16\n");
  EXPECT_EQ(run.screen_ending_with("= 2008\n"), word_result("2008"));
  expect_clean_exit(run.ending());
}

TEST(program_on_a_terminal, end_of_input_at_the_menu_or_colour_word_ends_the_run) {
  {
    TerminalRun run(program_under_test());
    run.screen_ending_with(menu);
    run.type(end_of_input);
    expect_clean_exit(run.ending());
    // Compared after the run has ended, because the menu was already there before the end of
    // input; only now does a match show that nothing followed it.
    EXPECT_EQ(run.screen_ending_with(menu), menu);
  }
  {
    TerminalRun run(program_under_test());
    run.screen_ending_with(menu);
    run.type("2\n");
    run.screen_ending_with("Enter Snes Color: ");
    run.type(end_of_input);
    // The failed read counts as word 0, so the result is still written, as black.
    EXPECT_EQ(run.screen_ending_with("Blue - 0\n"), colour_result(0, 0, 0));
    expect_clean_exit(run.ending());
  }
}

TEST(program_on_a_terminal, colour_word_read_stops_after_four_characters_without_waiting) {
  TerminalRun run(program_under_test());
  run.screen_ending_with(menu);
  run.type("2\n");
  run.screen_ending_with("Enter Snes Color: ");
  // Ctrl-D hands over the four digits without a line end: a read that looked for a fifth
  // character would wait here.
  run.type("1F00" + end_of_input);
  EXPECT_EQ(run.screen_ending_with("Blue - 0\n"), colour_result(248, 0, 0));
  expect_clean_exit(run.ending());
}

TEST(program_on_a_terminal, output_to_a_pipe_is_held_until_the_program_ends) {
  TerminalRun run(program_under_test(), {.output_to_pipe = true});
  run.type("1\n255\n");
  // Without this wait the pipe could be empty merely because the program had not yet got as far as
  // writing. Once it waits for blue, the menu and three prompts are due and must still be held
  // back.
  run.wait_until_it_waits_for_typing();
  EXPECT_EQ(run.piped_so_far(), "");
  run.type("0\n0\n");
  EXPECT_EQ(run.piped_until_end(), word_result("1F00"));
  expect_clean_exit(run.ending());
}

} // namespace
