#include <word_descent.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace snes_color::reduction;
using snes_color::SnesColor;
using snes_color::search::Budget;

int component(unsigned word, unsigned which) {
  return static_cast<int>((word >> (5u * which)) & 31u);
}

// Every word: the words around it are those one step away or none in each component, within
// the 32 levels, not the word itself; bit 15 changes nothing.
TEST(words_around, holds_the_words_one_step_away_in_every_component) {
  for (unsigned word = 0; word < word_count; ++word) {
    SnesColor around[most_words_around];
    const std::size_t count = words_around(static_cast<SnesColor>(word), around);
    std::size_t expected = 1;
    for (unsigned which = 0; which < 3; ++which) {
      const int c = component(word, which);
      expected *= static_cast<std::size_t>(1 + (c > 0 ? 1 : 0) + (c < 31 ? 1 : 0));
    }
    ASSERT_EQ(count, expected - 1) << word;
    for (std::size_t n = 0; n < count; ++n) {
      ASSERT_NE(around[n], word);
      ASSERT_LT(around[n], word_count);
      for (unsigned which = 0; which < 3; ++which) {
        ASSERT_LE(std::abs(component(around[n], which) - component(word, which)), 1);
      }
    }
    SnesColor sorted[most_words_around];
    std::copy(around, around + count, sorted);
    std::sort(sorted, sorted + count);
    ASSERT_TRUE(std::adjacent_find(sorted, sorted + count) == sorted + count) << word;
    SnesColor high[most_words_around];
    ASSERT_EQ(words_around(static_cast<SnesColor>(word | 0x8000u), high), count);
    ASSERT_TRUE(std::equal(around, around + count, high));
  }
}

struct Points {
  // NOLINTBEGIN(misc-non-private-member-variables-in-classes): a plain list of points.
  std::vector<std::int16_t> l, a, b;
  std::vector<std::uint32_t> weight;
  // NOLINTEND(misc-non-private-member-variables-in-classes)

  void add(const Point &at, std::uint32_t w) {
    l.push_back(static_cast<std::int16_t>(at.l));
    a.push_back(static_cast<std::int16_t>(at.a));
    b.push_back(static_cast<std::int16_t>(at.b));
    weight.push_back(w);
  }
  EntryLine line() const {
    return EntryLine{l.data(), a.data(), b.data(), weight.data(), l.size()};
  }
};

SubPalette palette_of(const WordPoints &words, const std::vector<SnesColor> &chosen) {
  SubPalette palette;
  palette.size = static_cast<std::uint32_t>(chosen.size());
  for (std::size_t c = 0; c < chosen.size(); ++c) {
    palette.set(c, chosen[c], words[chosen[c]]);
  }
  return palette;
}

// A lone colour three steps of red from the word its points lie on walks there, a step at a
// time, and stops.
TEST(descend_words, walks_a_lone_colour_to_the_word_its_points_lie_on) {
  WordPoints words;
  ASSERT_TRUE(words.make());
  const SnesColor target = 12 | 20u << 5 | 9u << 10;
  Points points;
  for (std::uint32_t w = 1; w <= 40; ++w) {
    points.add(words[target], w);
  }
  SubPalette palette = palette_of(words, {static_cast<SnesColor>(target + 3)});
  Budget budget(UINT64_MAX / 2);
  std::uint64_t cost = line_cost(points.line(), palette, budget);
  unsigned steps = 0;
  while (descend_words(points.line(), words, palette, cost, budget)) {
    ASSERT_LT(++steps, 10u);
  }
  EXPECT_EQ(palette.words[0], target);
  EXPECT_EQ(cost, 0u);
  EXPECT_GE(steps, 3u);
}

// Scattered points of every weight and sub-palettes of 3 and 15 colours among their words: each
// step lowers the sum and says it exactly; the step that moves nothing leaves palette and sum as
// they were.
TEST(descend_words, lowers_the_sum_it_keeps_exact_until_it_stops) {
  WordPoints words;
  ASSERT_TRUE(words.make());
  std::mt19937 random{7}; // NOLINT(cert-msc32-c,cert-msc51-cpp): the same points every run
  Points points;
  std::vector<SnesColor> near;
  for (unsigned e = 0; e < 1500; ++e) {
    near.push_back(static_cast<SnesColor>(random() % word_count));
    const Point at = words[near.back()];
    const auto jitter = [&] { return static_cast<std::int32_t>(random() % 301) - 150; };
    points.add(Point{at.l + jitter(), at.a + jitter(), at.b + jitter()},
               static_cast<std::uint32_t>(1 + random() % 900));
  }
  for (const std::size_t colours : {3u, 15u}) {
    std::vector<SnesColor> chosen;
    for (std::size_t c = 0; c < colours; ++c) {
      chosen.push_back(near[random() % near.size()]);
    }
    SubPalette palette = palette_of(words, chosen);
    Budget budget(UINT64_MAX / 2);
    std::uint64_t cost = line_cost(points.line(), palette, budget);
    const std::uint64_t first = cost;
    unsigned steps = 0;
    for (;; ++steps) {
      ASSERT_LT(steps, 2000u);
      const std::uint64_t before = cost;
      const SubPalette was = palette;
      const std::uint64_t spent = budget.spent();
      if (!descend_words(points.line(), words, palette, cost, budget)) {
        EXPECT_EQ(cost, before);
        EXPECT_TRUE(std::equal(was.words, was.words + colours, palette.words));
        break;
      }
      EXPECT_GT(budget.spent(), spent);
      ASSERT_LT(cost, before) << colours << " colours, step " << steps;
      Budget unused(UINT64_MAX / 2);
      ASSERT_EQ(cost, line_cost(points.line(), palette, unused));
    }
    EXPECT_GT(steps, 1u);
    EXPECT_LT(cost, first);
  }
}

// More colours than 4 bpp's are not descended.
TEST(descend_words, leaves_larger_sub_palettes_as_they_are) {
  WordPoints words;
  ASSERT_TRUE(words.make());
  Points points;
  points.add(words[0x7FFF], 5);
  std::vector<SnesColor> chosen(most_descended_colours + 1, SnesColor{0});
  SubPalette palette = palette_of(words, chosen);
  Budget budget(UINT64_MAX / 2);
  std::uint64_t cost = line_cost(points.line(), palette, budget);
  EXPECT_FALSE(descend_words(points.line(), words, palette, cost, budget));
  EXPECT_EQ(palette.words[0], 0u);
}

} // namespace
