/*
 * Checks the exact text of error lines, grouped numbers and warnings. The error and warning tests
 * write into a StoredOutput buffer and compare its whole view, so a changed space, comma or
 * newline fails them. Warning text is driven by the state of a ColourList, which has to be filled
 * before append_warnings reads it.
 */
#include "messages.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/stored_output.hpp"

namespace {

using snes_color::io::Failure;
using snes_color::io::Place;
using snes_color::palette::append_error;
using snes_color::palette::ColourList;
using snes_color::testing::StoredOutput;

std::string error_line(std::string_view file, const Failure &failure) {
  // The buffer dies with this call, so the text is copied into a string before returning.
  StoredOutput line(1024);
  append_error(line, {"snes-palette"}, file, failure);
  return std::string(line.view());
}

TEST(append_error, names_the_file_and_the_place) {
  const auto what = snes_color::message("3 values expected (R G B), found 2");
  EXPECT_EQ(error_line("palette.gpl", {Place::line, 7, what}),
            "snes-palette: palette.gpl:7: 3 values expected (R G B), found 2\n");
  EXPECT_EQ(error_line("-", {Place::byte, 511, what}),
            "snes-palette: -: byte 511: 3 values expected (R G B), found 2\n");
  // The fourth value is the second coordinate, printed after the first as 3,5; the other kinds of
  // place leave it out.
  EXPECT_EQ(error_line("a.png", {Place::pixel, 3, what, 5}),
            "snes-palette: a.png: 3,5: 3 values expected (R G B), found 2\n");
  EXPECT_EQ(error_line("a.gpl", {Place::file, 0, what}),
            "snes-palette: a.gpl: 3 values expected (R G B), found 2\n");
}

TEST(append_count, separates_the_thousands_with_commas) {
  // 1002003 shows that inner groups keep their leading zeros, and UINT64_MAX covers the widest
  // value, 20 digits with six commas.
  const struct {
    std::uint64_t value;
    std::string_view text;
  } cases[] = {
      {0, "0"},          {999, "999"},           {1000, "1,000"},
      {65536, "65,536"}, {1002003, "1,002,003"}, {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto &[value, text] : cases) {
    snes_color::Message written;
    snes_color::append_count(written, value);
    EXPECT_EQ(written.view(), text);
  }
}

TEST(append_warnings, says_each_kind_once_with_how_many_more) {
  const auto list = std::make_unique<ColourList>();
  // Red 248, 255 and 250 all truncate to 31, word $001F, so entries 3 and 4 both collide with 0.
  // The repeated black is only a duplicate.
  for (const snes_color::RgbColor colour :
       {snes_color::RgbColor{248, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {250, 1, 1}}) {
    ASSERT_TRUE(list->add_rgb(colour));
  }
  // These become entries 5 and 6. The warning quotes the first value as given, before bit 15 is
  // cleared.
  for (const unsigned value : {0x8000u, 0xFFFFu}) {
    ASSERT_TRUE(list->add_word(static_cast<std::uint16_t>(value)));
  }
  list->note("no count after the 256 colours (768 bytes, not 772); 256 colours assumed");
  StoredOutput lines(4096);
  // No using-declaration names this function; it is found through the namespaces of its arguments.
  append_warnings(lines, {"snes-palette"}, "in.act", *list);
  EXPECT_EQ(lines.view(),
            "snes-palette: in.act: warning: colours 0 and 3 both become $001F (and 1 more such "
            "colour)\n"
            "snes-palette: in.act: warning: colour 5 is $8000, with bit 15 set; it is cleared "
            "(and 1 more such colour)\n"
            "snes-palette: in.act: warning: no count after the 256 colours (768 bytes, not "
            "772); 256 colours assumed\n");
}

TEST(append_warnings, says_nothing_without_warnings) {
  const auto list = std::make_unique<ColourList>();
  ASSERT_TRUE(list->add_rgb({1, 2, 3}));
  StoredOutput lines(256);
  append_warnings(lines, {"snes-palette"}, "in.gpl", *list);
  EXPECT_EQ(lines.view(), "");
}

} // namespace
