/*
 * Picks a run of colours out of a palette: `skip` words are dropped from the front, at most
 * `count` are kept, and zeros are added up to a multiple of `pad`. One table sends accepted and
 * refused requests through select_words, which gets a buffer of max_colours entries from the
 * caller; a second test fixes the error text for an input without colours.
 */
#include "selection.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "colour_list.hpp"

namespace {

using snes_color::SnesColor;
using snes_color::palette::max_colours;
using snes_color::palette::SelectionRequest;

struct SelectionCase {
  std::uint64_t skip;
  std::uint64_t count;
  std::uint64_t pad;
  std::vector<SnesColor> words; // empty: refused
};

// A count or a pad of 0 turns that step off. For {1, 2, 4}, the 1 is skipped, 2 and 3 are kept,
// and two zeros bring the length to 4. Skipping all six words is refused, as nothing would be left
// to pad.
TEST(select_words, skips_counts_then_pads) {
  const std::vector<SnesColor> read = {1, 2, 3, 4, 5, 6};
  const SelectionCase cases[] = {
      {0, 0, 0, {1, 2, 3, 4, 5, 6}},
      {2, 0, 0, {3, 4, 5, 6}},
      {2, 3, 0, {3, 4, 5}},
      {0, 100, 0, {1, 2, 3, 4, 5, 6}},
      {1, 2, 4, {2, 3, 0, 0}},
      {0, 0, 4, {1, 2, 3, 4, 5, 6, 0, 0}},
      {0, 0, 3, {1, 2, 3, 4, 5, 6}},
      {5, 0, 16, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {6, 0, 0, {}},
      {UINT64_MAX, 0, 0, {}},
      {0, 0, 65537, {}},
  };
  for (const auto &[skip, count, pad, words] : cases) {
    SCOPED_TRACE(testing::Message() << skip << " " << count << " " << pad);
    SelectionRequest options;
    options.skip = skip;
    options.count = count;
    options.pad = pad;
    std::vector<SnesColor> selected(max_colours);
    const auto selection = select_words(read, options, selected.data());
    EXPECT_EQ(selection.ok, !words.empty()) << selection.error.view();
    EXPECT_EQ(std::vector<SnesColor>(selection.words.begin(), selection.words.end()), words);
  }
}

TEST(select_words, refuses_an_empty_input) {
  std::vector<SnesColor> selected(max_colours);
  const auto selection = select_words({}, SelectionRequest{}, selected.data());
  EXPECT_FALSE(selection.ok);
  EXPECT_EQ(selection.error.view(), "no colour found");
}

} // namespace
