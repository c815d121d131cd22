#include "colour_list.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using snes_color::RgbColor;
using snes_color::SnesColor;
using snes_color::palette::Collision;
using snes_color::palette::ColourList;
using snes_color::palette::max_colours;
using snes_color::palette::Packing;

std::vector<std::uint16_t> words_of(const ColourList &list) {
  return {list.words().begin(), list.words().end()};
}

TEST(colour_list, packs_by_truncating_or_rounding) {
  const RgbColor colours[] = {{255, 255, 255}, {7, 8, 15}, {4, 5, 251}};
  const auto truncating = std::make_unique<ColourList>();
  const auto rounding = std::make_unique<ColourList>();
  rounding->set_packing(Packing::round);
  for (const RgbColor colour : colours) {
    ASSERT_TRUE(truncating->add_rgb(colour));
    ASSERT_TRUE(rounding->add_rgb(colour));
  }
  EXPECT_EQ(words_of(*truncating), (std::vector<std::uint16_t>{0x7FFF, 0x0420, 0x7C00}));
  EXPECT_EQ(words_of(*rounding), (std::vector<std::uint16_t>{0x7FFF, 0x0821, 0x7C20}));
}

TEST(colour_list, notes_the_first_of_different_colours_that_share_a_word) {
  const auto list = std::make_unique<ColourList>();
  // 0 and 2 are the same colour: a duplicate, no collision. 3 and 5 collide with 0; 4 is new.
  const RgbColor colours[] = {{8, 0, 0}, {0, 0, 0}, {8, 0, 0}, {15, 7, 0}, {16, 0, 0}, {9, 0, 0}};
  for (const RgbColor colour : colours) {
    ASSERT_TRUE(list->add_rgb(colour));
  }
  const auto collision = list->collision();
  ASSERT_TRUE(collision);
  EXPECT_EQ(collision->earlier, 0u);
  EXPECT_EQ(collision->later, 3u);
  EXPECT_EQ(collision->word, 0x0001u);
  EXPECT_EQ(collision->more, 1u);
}

// The collision among the entries first to first + count - 1 that were added as colours, found
// the plain way: the first colour of each word, in a map.
std::optional<Collision> collision_among(const std::vector<RgbColor> &colours,
                                         const std::vector<bool> &as_colour,
                                         const std::vector<std::uint16_t> &words, std::size_t first,
                                         std::size_t count) {
  std::map<std::uint16_t, std::size_t> first_of_word;
  std::optional<Collision> found;
  for (std::size_t at = first; at < first + count && at < words.size(); ++at) {
    if (!as_colour[at]) {
      continue;
    }
    const auto [earlier, added] = first_of_word.try_emplace(words[at], at);
    const RgbColor was = colours[earlier->second];
    const RgbColor is = colours[at];
    if (added || (was.red == is.red && was.green == is.green && was.blue == is.blue)) {
      continue;
    }
    if (found) {
      ++found->more;
    } else {
      found = Collision{earlier->second, at, words[at], 0};
    }
  }
  return found;
}

// Lists of every size that matters, of colours that often share a word and words among them:
// the collision of the whole and of a part is the first one, and what one call notes is gone
// by the next.
TEST(colour_list, finds_the_first_collision_in_lists_small_and_large) {
  const auto list = std::make_unique<ColourList>();
  for (const std::size_t size : {1u, 2u, 255u, 256u, 4095u, 4096u, 4097u, 8193u, 65536u}) {
    SCOPED_TRACE(size);
    list->clear();
    std::vector<RgbColor> colours(size);
    std::vector<bool> as_colour(size);
    auto state = static_cast<std::uint32_t>(size);
    for (std::size_t at = 0; at != size; ++at) {
      state = state * 1103515245u + 12345u;
      as_colour[at] = (state >> 28u) != 0;
      // One of a quarter as many words as colours, spread over them all, as a colour of its
      // level in each component, a little above the level's least: the colours of a word are
      // often different, sometimes the same.
      const auto word =
          static_cast<SnesColor>(((state >> 8u) % (size / 4u + 1u)) * 0x2F5Bu & 0x7FFFu);
      const RgbColor least = snes_color::snes_to_rgb(word);
      colours[at] = {static_cast<std::uint8_t>(least.red + (state & 3u)),
                     static_cast<std::uint8_t>(least.green + (state >> 2u & 3u)),
                     static_cast<std::uint8_t>(least.blue + (state >> 4u & 3u))};
      if (as_colour[at]) {
        ASSERT_TRUE(list->add_rgb(colours[at]));
      } else {
        ASSERT_TRUE(list->add_word(static_cast<std::uint16_t>(state >> 16u)));
      }
    }
    const std::vector<std::uint16_t> words = words_of(*list);
    for (const auto &[first, count] : {std::pair{std::size_t{0}, size}, {size / 3, size / 2}}) {
      const auto expected = collision_among(colours, as_colour, words, first, count);
      const auto found = list->collision(first, count);
      ASSERT_EQ(found.has_value(), expected.has_value()) << first;
      if (found) {
        EXPECT_EQ(found->earlier, expected->earlier) << first;
        EXPECT_EQ(found->later, expected->later) << first;
        EXPECT_EQ(found->word, expected->word) << first;
        EXPECT_EQ(found->more, expected->more) << first;
      }
    }
    // Every word once: no collision, unless a call left a note of a word behind.
    list->clear();
    for (unsigned word = 0; word != 0x8000u; ++word) {
      ASSERT_TRUE(list->add_rgb(snes_color::snes_to_rgb(static_cast<SnesColor>(word))));
    }
    EXPECT_FALSE(list->collision());
  }
}

TEST(colour_list, tells_the_same_collision_again_and_none_once_cleared) {
  const auto list = std::make_unique<ColourList>();
  ASSERT_TRUE(list->add_rgb({8, 0, 0}));
  ASSERT_TRUE(list->add_rgb({9, 0, 0}));
  const auto first = list->collision();
  const auto second = list->collision();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->earlier, first->earlier);
  EXPECT_EQ(second->later, first->later);
  EXPECT_EQ(second->more, first->more);
  // The new list holds only the second colour: the first one's note must not remain.
  list->clear();
  ASSERT_TRUE(list->add_rgb({9, 0, 0}));
  EXPECT_FALSE(list->collision());
}

TEST(colour_list, duplicates_of_one_colour_are_no_collision) {
  const auto list = std::make_unique<ColourList>();
  for (int copy = 0; copy != 3; ++copy) {
    ASSERT_TRUE(list->add_rgb({200, 100, 50}));
  }
  EXPECT_FALSE(list->collision());
  EXPECT_EQ(list->size(), 3u);
}

TEST(colour_list, clears_bit_15_and_notes_the_first) {
  const auto list = std::make_unique<ColourList>();
  for (const unsigned value : {0x7FFFu, 0x8000u, 0x1234u, 0xFFFFu}) {
    ASSERT_TRUE(list->add_word(static_cast<std::uint16_t>(value)));
  }
  EXPECT_EQ(words_of(*list), (std::vector<std::uint16_t>{0x7FFF, 0x0000, 0x1234, 0x7FFF}));
  ASSERT_TRUE(list->has_high_bit());
  EXPECT_EQ(list->high_bit().index, 1u);
  EXPECT_EQ(list->high_bit().value, 0x8000u);
  EXPECT_EQ(list->high_bit().more, 1u);
}

TEST(colour_list, takes_65536_colours_and_refuses_the_next) {
  const auto list = std::make_unique<ColourList>();
  for (std::size_t index = 0; index != max_colours; ++index) {
    ASSERT_TRUE(list->add_word(static_cast<std::uint16_t>(index & 0x7FFFu)));
  }
  EXPECT_FALSE(list->add_word(0));
  EXPECT_FALSE(list->add_rgb({0, 0, 0}));
  EXPECT_EQ(list->size(), max_colours);
}

// A block of words is added as each of them would be: after colours and words already in the
// list, across the list's 64-word marks, with and without bit 15, and up to a full list. A
// colour whose word comes again in a block is no collision.
TEST(colour_list, adds_a_block_of_words_as_one_word_after_another) {
  struct Case {
    std::size_t before;
    std::size_t count;
    std::uint16_t high; // or-ed into every seventh word
  };
  const Case cases[] = {
      {0, 0, 0},         {0, 1, 0x8000}, {3, 61, 0},          {3, 62, 0x8000},
      {63, 130, 0x8000}, {64, 64, 0},    {100, 1000, 0x8000}, {max_colours - 5, 9, 0x8000}};
  for (const Case &test : cases) {
    SCOPED_TRACE(testing::Message() << test.before << " then " << test.count);
    const auto by_word = std::make_unique<ColourList>();
    const auto by_block = std::make_unique<ColourList>();
    for (std::size_t index = 0; index != test.before; ++index) {
      // The first is a colour, so that its word coming again is seen not to collide.
      if (index == 0) {
        ASSERT_TRUE(by_word->add_rgb({8, 0, 0}));
        ASSERT_TRUE(by_block->add_rgb({8, 0, 0}));
      } else {
        ASSERT_TRUE(by_word->add_word(static_cast<std::uint16_t>(index)));
        ASSERT_TRUE(by_block->add_word(static_cast<std::uint16_t>(index)));
      }
    }
    std::vector<std::uint16_t> block;
    for (std::size_t index = 0; index != test.count; ++index) {
      block.push_back(
          static_cast<std::uint16_t>((index * 37u) | (index % 7u == 3u ? test.high : 0u)));
    }
    const std::size_t added = std::accumulate(block.begin(), block.end(), std::size_t{0},
                                              [&](std::size_t sum, std::uint16_t value) {
                                                return sum + (by_word->add_word(value) ? 1u : 0u);
                                              });
    EXPECT_EQ(by_block->add_words(block), added);
    EXPECT_EQ(words_of(*by_block), words_of(*by_word));
    ASSERT_EQ(by_block->has_high_bit(), by_word->has_high_bit());
    EXPECT_EQ(by_block->high_bit().index, by_word->high_bit().index);
    EXPECT_EQ(by_block->high_bit().value, by_word->high_bit().value);
    EXPECT_EQ(by_block->high_bit().more, by_word->high_bit().more);
    EXPECT_FALSE(by_block->collision());
    // A colour after the block collides with the first colour only, not with the words.
    if (test.before != 0 && !by_block->full()) {
      ASSERT_TRUE(by_block->add_rgb({9, 0, 0}));
      const auto collision = by_block->collision();
      ASSERT_TRUE(collision);
      EXPECT_EQ(collision->earlier, 0u);
      EXPECT_EQ(collision->more, 0u);
    }
  }
}

} // namespace

namespace {

// The warnings about part of the list see that part alone, numbered as in the whole.
TEST(colour_list, notes_within_a_range_only_what_is_in_it) {
  const auto list = std::make_unique<ColourList>();
  // 0 and 1 collide, as do 3 and 5; 4 is a new word.
  const RgbColor colours[] = {{8, 0, 0}, {15, 0, 0}, {0, 0, 0}, {16, 0, 0}, {40, 0, 0}, {23, 0, 0}};
  for (const RgbColor colour : colours) {
    ASSERT_TRUE(list->add_rgb(colour));
  }
  EXPECT_EQ(list->collision(0, 2)->later, 1u);
  EXPECT_FALSE(list->collision(1, 2));
  const auto later = list->collision(2, 4);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->earlier, 3u);
  EXPECT_EQ(later->later, 5u);
  EXPECT_EQ(later->more, 0u);
  EXPECT_EQ(list->collision(0, 100)->more, 1u);

  const std::uint16_t words[] = {0x8000, 0x0001, 0x8001, 0xFFFF};
  list->clear();
  EXPECT_EQ(list->add_words(words), 4u);
  EXPECT_FALSE(list->high_bit(1, 1));
  const auto high = list->high_bit(1, 3);
  ASSERT_TRUE(high);
  EXPECT_EQ(high->index, 2u);
  EXPECT_EQ(high->value, 0x8001u);
  EXPECT_EQ(high->more, 1u);
  // Emptied, the list keeps no bit of what it held.
  list->clear();
  ASSERT_TRUE(list->add_word(1));
  EXPECT_FALSE(list->high_bit(0, 1));
}

} // namespace
