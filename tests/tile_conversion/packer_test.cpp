/*
 * Checks that colour sets are packed into as few sub-palettes of a given capacity as possible,
 * with the same grouping whatever the input order. An instance goes through pack(), and
 * expect_valid() judges the grouping from the sets alone before a test looks at the count and the
 * proven flag. The right count comes from exhaustive search on small instances and from the way
 * the generators build the large ones. Three greedy packers serve as a yardstick, and partition()
 * compares groupings whose numbering or order differs.
 */
#include "packer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

using snes_color::tiles::ColourSet;
using snes_color::tiles::pack_sub_palettes;
using snes_color::tiles::PackResult;

using Set = std::vector<std::uint16_t>;
using Instance = std::vector<Set>;

// One call's outcome: the packer's own result and the group number of each input set, at the same
// index as the set.
struct Packed {
  PackResult result;
  std::vector<std::uint16_t> group;
};

Packed pack(const Instance &sets, std::size_t capacity,
            std::uint64_t work = snes_color::tiles::default_pack_work) {
  std::vector<ColourSet> spans(sets.begin(), sets.end());
  Packed packed;
  // No test comes near 0xFFFF groups, so a set the packer left without a number fails in
  // expect_valid instead of passing as group 0.
  packed.group.assign(sets.size(), 0xFFFF);
  packed.result = pack_sub_palettes(spans, capacity, packed.group.data(), work);
  return packed;
}

// A colour met in several sets counts once, so this is the number of entries the sets need when
// they share one sub-palette.
std::size_t union_size(const std::vector<Set> &sets) {
  std::set<std::uint16_t> all;
  for (const Set &set : sets) {
    all.insert(set.begin(), set.end());
  }
  return all.size();
}

// Every set has a group below the count, every group is used and holds at most `capacity` colours.
void expect_valid(const Instance &sets, std::size_t capacity, const Packed &packed) {
  // A failed ASSERT in a helper returns from the helper only; the calling test goes on with its
  // own checks.
  ASSERT_TRUE(packed.result.ok);
  std::vector<std::vector<Set>> groups(packed.result.palettes);
  for (std::size_t s = 0; s < sets.size(); ++s) {
    // Empty sets are expected in group 0 and do not make a group count as used. They are handled
    // before the range check because 0 is not below the count when there are no groups at all.
    if (sets[s].empty()) {
      EXPECT_EQ(packed.group[s], 0u);
      continue;
    }
    // Has to be fatal, since the number is used as an index right after.
    ASSERT_LT(packed.group[s], packed.result.palettes) << "set " << s;
    groups[packed.group[s]].push_back(sets[s]);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    EXPECT_FALSE(groups[g].empty()) << "group " << g;
    EXPECT_LE(union_size(groups[g]), capacity) << "group " << g;
  }
}

// The grouping as a set of groups, each the set of its sets' contents: what order cannot change.
std::set<std::set<Set>> partition(const Instance &sets, const Packed &packed) {
  // The extra entry gives group 0 of an empty set a place when there are no sub-palettes.
  // Otherwise it stays an empty group, on both sides of a comparison alike.
  std::vector<std::set<Set>> groups(packed.result.palettes + 1);
  for (std::size_t s = 0; s < sets.size(); ++s) {
    groups[packed.group[s]].insert(sets[s]);
  }
  return {groups.begin(), groups.end()};
}

// The fewest groups, by trying every partition (small instances only).
std::size_t exhaustive_fewest(const Instance &sets, std::size_t capacity) {
  // One group per set is the starting answer, so a branch goes on only while it has fewer groups.
  // Each set must fit the capacity by itself, because a new group is opened without a check.
  std::size_t best = sets.size();
  std::vector<std::set<std::uint16_t>> groups;
  // Places the sets one after another, each in every group with room and then in a new one at the
  // end. As new groups only go last, a partition is met once and not again under another
  // numbering. Nine sets already have 21147 partitions.
  std::function<void(std::size_t)> place = [&](std::size_t at) {
    if (groups.size() >= best) {
      return;
    }
    if (at == sets.size()) {
      best = groups.size();
      return;
    }
    // By index: the deeper calls add groups, which may move them, so a range-based loop's
    // iterators would be left dangling.
    for (std::size_t g = 0; g < groups.size(); ++g) { // NOLINT(modernize-loop-convert)
      auto joined = groups[g];
      joined.insert(sets[at].begin(), sets[at].end());
      if (joined.size() <= capacity) {
        // After the swap joined holds the old group. The deeper calls leave groups as they found
        // it, so swapping back restores the state for the next candidate.
        std::swap(groups[g], joined);
        place(at + 1);
        std::swap(groups[g], joined);
      }
    }
    groups.emplace_back(sets[at].begin(), sets[at].end());
    place(at + 1);
    groups.pop_back();
  };
  place(0);
  return best;
}

// Sets in decreasing size, input order on a tie.
std::vector<std::size_t> decreasing(const Instance &sets) {
  std::vector<std::size_t> order(sets.size());
  std::iota(order.begin(), order.end(), 0);
  // The order of equal sizes has to be fixed because the greedy counts depend on it: with {2, 5}
  // before {1, 4}, first fit would pack six_sets into three groups, not four.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sets[a].size() > sets[b].size(); });
  return order;
}

std::size_t joined_size(const std::set<std::uint16_t> &group, const Set &set) {
  auto joined = group;
  joined.insert(set.begin(), set.end());
  return joined.size();
}

// Each set in the first group it fits.
std::size_t first_fit_decreasing(const Instance &sets, std::size_t capacity) {
  std::vector<std::set<std::uint16_t>> groups;
  for (const std::size_t s : decreasing(sets)) {
    // With six_sets and capacity 3, {2, 3, 4} fills the first group. {1, 5} opens a second, which
    // {1, 4} fills to {1, 4, 5}; {0, 1} opens a third and {2, 5} a fourth, where three would do.
    auto fits = std::find_if(groups.begin(), groups.end(), [&](const auto &group) {
      return joined_size(group, sets[s]) <= capacity;
    });
    if (fits == groups.end()) {
      groups.emplace_back();
      fits = groups.end() - 1;
    }
    fits->insert(sets[s].begin(), sets[s].end());
  }
  return groups.size();
}

// Each set in the group it leaves fullest.
std::size_t best_fit_decreasing(const Instance &sets, std::size_t capacity) {
  std::vector<std::set<std::uint16_t>> groups;
  for (const std::size_t s : decreasing(sets)) {
    // An index past the end stands for no group with room. The strict comparison below keeps the
    // earliest group on a tie.
    std::size_t chosen = groups.size();
    std::size_t fullest = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::size_t size = joined_size(groups[g], sets[s]);
      if (size <= capacity && size > fullest) {
        fullest = size;
        chosen = g;
      }
    }
    if (chosen == groups.size()) {
      groups.emplace_back();
    }
    groups[chosen].insert(sets[s].begin(), sets[s].end());
  }
  return groups.size();
}

// Every set a group, then the two groups sharing the most colours merged while any two fit.
std::size_t greedy_merging(const Instance &sets, std::size_t capacity) {
  std::vector<std::set<std::uint16_t>> groups;
  std::transform(sets.begin(), sets.end(), std::back_inserter(groups),
                 [](const Set &set) { return std::set<std::uint16_t>(set.begin(), set.end()); });
  while (true) {
    // An index past the end means no pair found yet. Testing for it lets a fitting pair that
    // shares nothing be merged too, which shared > most alone would refuse while most is 0.
    std::size_t first = groups.size();
    std::size_t second = 0;
    std::size_t most = 0;
    for (std::size_t a = 0; a < groups.size(); ++a) {
      for (std::size_t b = a + 1; b < groups.size(); ++b) {
        auto joined = groups[a];
        joined.insert(groups[b].begin(), groups[b].end());
        // Common colours are counted twice in the sizes and once in the union: {1, 5} and {1, 4}
        // give 2 + 2 - 3 = 1.
        const std::size_t shared = groups[a].size() + groups[b].size() - joined.size();
        if (joined.size() <= capacity && (first == groups.size() || shared > most)) {
          first = a;
          second = b;
          most = shared;
        }
      }
    }
    if (first == groups.size()) {
      return groups.size();
    }
    groups[first].insert(groups[second].begin(), groups[second].end());
    // second is above first, so erasing it does not move the merged group. Each round leaves one
    // group fewer, so the loop ends.
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(second));
  }
}

// Each colour c of a capacity-3 instance made colours 5c..5c+4, for capacity 15: the same packings.
Instance widened(const Instance &sets) {
  // Different colours get ranges that do not overlap, so a union of n colours becomes one of 5n
  // and fits 15 exactly when the original fits 3. {1, 5} becomes 5 to 9 and 25 to 29.
  Instance wide;
  for (const Set &set : sets) {
    Set colours;
    for (const std::uint16_t c : set) {
      for (std::uint16_t k = 0; k < 5; ++k) {
        colours.push_back(static_cast<std::uint16_t>(c * 5 + k));
      }
    }
    wide.push_back(colours);
  }
  return wide;
}

// Three groups suffice: {2, 3, 4} alone, {1, 4}, {0, 1} and {0} within {0, 1, 4}, and {1, 5} and
// {2, 5} within {1, 2, 5}.
const Instance six_sets = {{1, 5}, {1, 4}, {2, 3, 4}, {0, 1}, {2, 5}, {0}};
// Three groups suffice: {1, 2}, {0, 1}, {0, 2} and {2} within {0, 1, 2}, {1, 5} and {1, 3} within
// {1, 3, 5}, and {2, 4} alone.
const Instance seven_sets = {{2, 4}, {1, 5}, {1, 2}, {0, 1}, {2}, {1, 3}, {0, 2}};

// fewest is written by hand, and the tests confirm it with exhaustive_fewest before they judge the
// packer by it.
struct KnownCase {
  const char *name;
  Instance sets;
  std::size_t capacity;
  std::size_t fewest;
};

TEST(pack_sub_palettes, finds_the_fewest_where_greedy_packers_need_one_more) {
  const KnownCase cases[] = {
      {"six sets of three", six_sets, 3, 3},
      {"seven sets of three", seven_sets, 3, 3},
      {"six sets of fifteen", widened(six_sets), 15, 3},
      {"seven sets of fifteen", widened(seven_sets), 15, 3},
  };
  for (const KnownCase &known : cases) {
    SCOPED_TRACE(known.name);
    ASSERT_EQ(exhaustive_fewest(known.sets, known.capacity), known.fewest);
    // These keep the cases hard: they fail as soon as an instance is one that a greedy packer
    // solves with the fewest groups.
    EXPECT_EQ(first_fit_decreasing(known.sets, known.capacity), known.fewest + 1);
    EXPECT_EQ(best_fit_decreasing(known.sets, known.capacity), known.fewest + 1);
    EXPECT_EQ(greedy_merging(known.sets, known.capacity), known.fewest + 1);
    const Packed packed = pack(known.sets, known.capacity);
    expect_valid(known.sets, known.capacity, packed);
    EXPECT_EQ(packed.result.palettes, known.fewest);
    EXPECT_TRUE(packed.result.proven);
  }
}

TEST(pack_sub_palettes, groups_the_same_sets_alike_in_every_order) {
  for (const Instance &sets : {six_sets, seven_sets}) {
    const std::set<std::set<Set>> expected = partition(sets, pack(sets, 3));
    std::vector<std::size_t> order(sets.size());
    std::iota(order.begin(), order.end(), 0);
    // next_permutation reaches all orders only when it starts from the sorted one, which iota
    // provides: 720 orders for six_sets and 5040 for seven_sets.
    do {
      Instance shuffled;
      std::transform(order.begin(), order.end(), std::back_inserter(shuffled),
                     [&sets](std::size_t s) { return sets[s]; });
      const Packed packed = pack(shuffled, 3);
      ASSERT_EQ(partition(shuffled, packed), expected);
      ASSERT_TRUE(packed.result.proven);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// The instances are the same on every run: each generator starts from a fixed seed, on purpose.
std::mt19937 seeded(std::uint32_t seed) { return std::mt19937{seed}; }

// Callers fill this by position and groups_of_fifteen unpacks it by position, so the field order
// matters: {9, 6, 4, 8, 9} is nine groups of six tiles with 4 to 8 colours, seed 9.
struct Spread {
  std::size_t groups;
  std::size_t tiles_each;
  std::size_t low;
  std::size_t high;
  std::uint32_t seed;
};

// `groups` groups of 15 colours (words spread over the 15-bit range), each over tiles of
// `low`..`high` of its colours that together hold all 15; the tiles in shuffled order.
Instance groups_of_fifteen(const Spread &spread) {
  const auto [groups, tiles_each, low, high, seed] = spread;
  std::mt19937 random = seeded(seed);
  // Each of the 32768 words occurs once, so slices of the shuffled list share no colour. That
  // settles the expected counts: nine groups have 135 colours, which cannot fit in fewer than nine
  // sub-palettes of 15.
  std::vector<std::uint16_t> words(0x8000);
  std::iota(words.begin(), words.end(), 0);
  std::shuffle(words.begin(), words.end(), random);
  Instance sets;
  for (std::size_t g = 0; g < groups; ++g) {
    std::vector<std::uint16_t> colours(words.begin() + static_cast<std::ptrdiff_t>(g * 15),
                                       words.begin() + static_cast<std::ptrdiff_t>(g * 15 + 15));
    for (std::size_t t = 0; t < tiles_each; ++t) {
      std::shuffle(colours.begin(), colours.end(), random);
      const std::size_t size = low + random() % (high - low + 1);
      Set set(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(size));
      if (t == 0) {
        // The first tiles between them hold every colour of the group.
        set.assign(colours.begin(), colours.begin() + 8);
      } else if (t == 1) {
        // Positions 0 to 7 and 7 to 14 meet in one colour and make up all 15. These two tiles have
        // eight colours whatever the range asked for, and a group needs both to be sure of full
        // coverage.
        set.assign(colours.begin() + 7, colours.end());
      }
      std::sort(set.begin(), set.end());
      sets.push_back(set);
    }
  }
  std::shuffle(sets.begin(), sets.end(), random);
  return sets;
}

TEST(pack_sub_palettes, proves_nine_sub_palettes) {
  struct Case {
    const char *name;
    Instance sets;
  };
  // Nine tiles of eight colours, no two sharing one, and tiles of two colours of two of them.
  Instance apart;
  // Two tiles of eight need 16 colours, one too many, so nine groups are needed although the 72
  // colours by themselves would fill only five.
  for (std::uint16_t t = 0; t < 9; ++t) {
    Set set;
    for (std::uint16_t c = 0; c < 8; ++c) {
      set.push_back(static_cast<std::uint16_t>(t * 8 + c));
    }
    apart.push_back(set);
    // The second colour belongs to the next tile, as t * 8 + 9 = (t + 1) * 8 + 1, and the
    // remainder takes tile 8 round to tile 0. Beside tile t the pair adds one colour, 9 in all, so
    // nine groups still suffice.
    apart.push_back(
        {static_cast<std::uint16_t>(t * 8), static_cast<std::uint16_t>((t * 8 + 9) % 72)});
  }
  const Case cases[] = {
      {"groups of fifteen over tiles of 4 to 8", groups_of_fifteen({9, 6, 4, 8, 9})},
      {"groups of fifteen over tiles of 2 to 5", groups_of_fifteen({9, 10, 2, 5, 99})},
      {"pairwise apart tiles and tiles across them", apart},
  };
  for (const Case &known : cases) {
    SCOPED_TRACE(known.name);
    const Packed packed = pack(known.sets, 15);
    expect_valid(known.sets, 15, packed);
    EXPECT_EQ(packed.result.palettes, 9u);
    EXPECT_TRUE(packed.result.proven);
  }
}

TEST(pack_sub_palettes, proves_many_groups_of_fifteen) {
  // The colour count alone gives the bound, 300 / 15 = 20 and 600 / 15 = 40, so neither seed nor
  // tile sizes change the expected number.
  for (const std::size_t groups : {20u, 40u}) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << groups << " groups, seed " << seed);
      const Instance sets = groups_of_fifteen({groups, 8, 3, 7, seed});
      const Packed packed = pack(sets, 15);
      expect_valid(sets, 15, packed);
      EXPECT_EQ(packed.result.palettes, groups);
      EXPECT_TRUE(packed.result.proven);
    }
  }
}

TEST(pack_sub_palettes, packs_sub_palettes_of_three_and_of_two_hundred_fifty_five) {
  // 64 colours from `first` on, `step.by` apart.
  struct Step {
    std::size_t by;
  };
  const auto run = [](std::size_t first, Step step) {
    Set set(64);
    for (std::size_t c = 0; c < set.size(); ++c) {
      set[c] = static_cast<std::uint16_t>(first + c * step.by);
    }
    return set;
  };
  // With 255 colours, three separate tiles of 64 fit (192) but four do not (256), so five need two
  // groups. The tiles within 255 colours end at colour 253. In the last case each overlapping pair
  // has 96 colours: two pairs make 192, three make 288.
  const KnownCase cases[] = {
      {"four pairs of three colours", {{0, 1}, {1, 2}, {2, 0}, {3, 4}}, 3, 2},
      {"a triangle of pairs and a single", {{0, 1}, {1, 2}, {0, 2}, {5}}, 3, 2},
      {"three pairs over four colours", {{0, 1}, {2, 3}, {0, 2}}, 3, 2},
      {"five tiles of 64 colours apart",
       {run(0, {1}), run(64, {1}), run(128, {1}), run(192, {1}), run(256, {1})},
       255,
       2},
      {"tiles of 64 within 255 colours",
       {run(0, {1}), run(60, {1}), run(120, {2}), run(190, {1})},
       255,
       1},
      {"tiles of 64 overlapping in pairs",
       {run(0, {1}), run(32, {1}), run(200, {1}), run(232, {1}), run(400, {1}), run(432, {1})},
       255,
       2},
  };
  for (const KnownCase &known : cases) {
    SCOPED_TRACE(known.name);
    ASSERT_EQ(exhaustive_fewest(known.sets, known.capacity), known.fewest);
    const Packed packed = pack(known.sets, known.capacity);
    expect_valid(known.sets, known.capacity, packed);
    EXPECT_EQ(packed.result.palettes, known.fewest);
    EXPECT_TRUE(packed.result.proven);
  }
}

TEST(pack_sub_palettes, handles_no_sets_empty_sets_and_repeats) {
  EXPECT_EQ(pack({}, 15).result.palettes, 0u);
  const Instance only_empty = {{}, {}};
  const Packed none = pack(only_empty, 15);
  expect_valid(only_empty, 15, none);
  EXPECT_EQ(none.result.palettes, 0u);

  // {1, 2, 4} and {5, 6, 7} each fill a group and {3, 9} can join neither, which makes three. {3}
  // then has room only with {3, 9}, so the equal group numbers checked below are forced.
  const Instance sets = {{3, 9}, {}, {3, 9}, {3}, {1, 2, 4}, {1, 2, 4}, {5, 6, 7}};
  const Packed packed = pack(sets, 3);
  expect_valid(sets, 3, packed);
  EXPECT_EQ(packed.result.palettes, 3u);
  EXPECT_EQ(packed.group[0], packed.group[2]);
  EXPECT_EQ(packed.group[0], packed.group[3]);
  EXPECT_EQ(packed.group[4], packed.group[5]);
}

struct RandomSets {
  std::size_t count;
  std::size_t colours;
  std::size_t low;
  std::size_t high;
};

// `count` random sets of `low`..`high` colours out of `colours`.
Instance random_sets(std::mt19937 &random, const RandomSets &shape) {
  const auto [count, colours, low, high] = shape;
  std::vector<std::uint16_t> pool(colours);
  std::iota(pool.begin(), pool.end(), std::uint16_t{100});
  Instance sets;
  for (std::size_t s = 0; s < count; ++s) {
    // A prefix of the shuffled pool has no repeated colour. high must not exceed colours, or the
    // prefix would run past the end of the pool.
    std::shuffle(pool.begin(), pool.end(), random);
    Set set(pool.begin(),
            pool.begin() + static_cast<std::ptrdiff_t>(low + random() % (high - low + 1)));
    std::sort(set.begin(), set.end());
    sets.push_back(set);
  }
  return sets;
}

TEST(pack_sub_palettes, agrees_with_exhaustive_search_on_small_instances) {
  std::mt19937 random = seeded(20240611);
  for (int round = 0; round < 3000; ++round) {
    // Both shapes keep the largest set within the capacity and the smallest pool: 3 colours of at
    // least 4, or 12 of at least 16.
    const std::size_t capacity = round % 3 == 0 ? 15 : 3;
    const std::size_t count = 1 + random() % 9;
    const Instance sets = capacity == 3 ? random_sets(random, {count, 4 + random() % 6, 1, 3})
                                        : random_sets(random, {count, 16 + random() % 30, 3, 12});
    const Packed packed = pack(sets, capacity);
    SCOPED_TRACE(testing::Message() << "round " << round);
    expect_valid(sets, capacity, packed);
    ASSERT_EQ(packed.result.palettes, exhaustive_fewest(sets, capacity));
    ASSERT_TRUE(packed.result.proven);
  }
}

TEST(pack_sub_palettes, groups_larger_instances_alike_in_any_order) {
  std::mt19937 random = seeded(77);
  const Instance sets = random_sets(random, {200, 90, 2, 9});
  const Packed first = pack(sets, 15);
  expect_valid(sets, 15, first);
  // No count is expected at this size, only the same grouping and the same proven flag from each
  // order.
  const std::set<std::set<Set>> expected = partition(sets, first);
  for (int round = 0; round < 20; ++round) {
    Instance shuffled = sets;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const Packed packed = pack(shuffled, 15);
    ASSERT_EQ(partition(shuffled, packed), expected) << "round " << round;
    EXPECT_EQ(packed.result.proven, first.result.proven);
  }
}

// How the planted sub-palettes share colours: the same `shared` colours in every one, or
// `shared` colours in a window that moves by half of it along a ring of shared colours, so that
// each sub-palette shares colours with the ones beside it.
enum class Sharing : std::uint8_t { all, neighbours };

// shared must be between 1 and capacity: planted() takes remainders by it and subtracts it from
// capacity in unsigned arithmetic.
struct Planting {
  std::size_t palettes;
  std::size_t capacity;
  std::size_t shared;
  Sharing sharing;
  bool whole_tiles; // each sub-palette has a tile of all its colours
  std::uint32_t seed;
};

// `palettes` sub-palettes of `capacity` colours each (words spread over the 15-bit range), and
// tiles that are random subsets of one of them, most of them small, that between them use every
// colour; in shuffled order. Packed as planted, the tiles need `palettes` sub-palettes.
Instance planted(const Planting &planting) {
  std::mt19937 random = seeded(planting.seed);
  std::vector<std::uint16_t> words(0x8000);
  std::iota(words.begin(), words.end(), 0);
  std::shuffle(words.begin(), words.end(), random);
  const std::size_t capacity = planting.capacity;
  const std::size_t own = capacity - planting.shared;
  // Half of shared, rounded up. With 8 sub-palettes and shared 5 the step is 3 and the ring has 24
  // words: window 0 covers positions 0 to 4, window 1 covers 3 to 7, and window 7 covers 21 to 23
  // and then 0 and 1.
  const std::size_t step = planting.shared - planting.shared / 2;
  const std::size_t ring =
      planting.sharing == Sharing::all ? planting.shared : planting.palettes * step;
  const auto shared_word = [&](std::size_t at) { return words[at % ring]; };
  Instance sets;
  for (std::size_t p = 0; p < planting.palettes; ++p) {
    std::vector<std::uint16_t> colours;
    const std::size_t window = planting.sharing == Sharing::all ? 0 : p * step;
    for (std::size_t c = 0; c < planting.shared; ++c) {
      colours.push_back(shared_word(window + c));
    }
    for (std::size_t c = 0; c < own; ++c) {
      // Own colours lie after the ring, in a separate block for each sub-palette, so none is a
      // shared colour or another's.
      colours.push_back(words[ring + p * own + c]);
    }
    std::set<std::uint16_t> unused(colours.begin(), colours.end());
    // first has to be a copy: callers pass an element of colours, which is shuffled here, or of
    // unused, which is erased from here.
    const auto add_tile = [&](std::size_t size, std::uint16_t first) {
      std::shuffle(colours.begin(), colours.end(), random);
      std::set<std::uint16_t> tile{first};
      // Inserting first again adds nothing, so the loop counts distinct colours. It stays inside
      // colours as long as size is at most the capacity.
      for (std::size_t c = 0; tile.size() < size; ++c) {
        tile.insert(colours[c]);
      }
      for (const std::uint16_t c : tile) {
        unused.erase(c);
      }
      sets.emplace_back(tile.begin(), tile.end());
    };
    // Three tiles in four of a few colours (2 to 5 of 15, 1 of 3), the rest of any size up to
    // the capacity; each of the first ones outlined in one of the shared colours.
    const std::size_t fewest = 1 + capacity / 8;
    const std::size_t most = capacity / 3;
    const auto tile_size = [&] {
      // For 15 colours the spans are 4 and 14, giving sizes 2 to 5 or 2 to 15; for 3 colours the
      // size is 1, or 1 to 3. The minimum of 1 below avoids a remainder by zero.
      const std::size_t span = random() % 4 != 0 ? most + 1 - fewest : capacity + 1 - fewest;
      return fewest + random() % std::max<std::size_t>(span, 1);
    };
    for (std::size_t t = 0; t < capacity; ++t) {
      add_tile(tile_size(), colours[random() % planting.shared]);
    }
    // Each of these tiles contains the smallest unused colour, so the loop ends with every colour
    // in some tile.
    while (!unused.empty()) {
      add_tile(tile_size(), *unused.begin());
    }
    if (planting.whole_tiles) {
      add_tile(capacity, colours[0]);
    }
  }
  std::shuffle(sets.begin(), sets.end(), random);
  return sets;
}

// Every planting of 8, 20 and 40 sub-palettes of 15 and of 3 colours, sharing colours each way.
std::vector<Planting> every_planting() {
  // This makes 54 plantings: for each of the three numbers of sub-palettes, 12 with 15 colours and
  // 6 with 3.
  std::vector<Planting> plantings;
  for (const std::size_t palettes : {8u, 20u, 40u}) {
    for (const Sharing sharing : {Sharing::all, Sharing::neighbours}) {
      for (const std::size_t shared : {3u, 5u, 8u}) {
        for (const bool whole_tiles : {false, true}) {
          // cppcheck-suppress useStlAlgorithm ; a transform of two booleans reads worse
          plantings.push_back({palettes, 15, shared, sharing, whole_tiles, 7});
        }
      }
      for (const std::size_t shared : {1u, 2u}) {
        // One colour in a moving window is no colour shared.
        for (const bool whole_tiles : {false, true}) {
          if (sharing == Sharing::neighbours && shared == 1) {
            continue;
          }
          plantings.push_back({palettes, 3, shared, sharing, whole_tiles, 11});
        }
      }
    }
  }
  return plantings;
}

TEST(pack_sub_palettes, needs_no_more_sub_palettes_than_planted_ones_sharing_colours) {
  for (const Planting &planting : every_planting()) {
    SCOPED_TRACE(testing::Message()
                 << planting.palettes << " sub-palettes of " << planting.capacity << ", "
                 << planting.shared
                 << (planting.sharing == Sharing::all ? " shared by all" : " shared by neighbours")
                 << (planting.whole_tiles ? ", a tile of each whole" : ""));
    const Instance sets = planted(planting);
    const Packed packed = pack(sets, planting.capacity);
    expect_valid(sets, planting.capacity, packed);
    // The planting itself is a valid packing, so it is an upper bound; without whole tiles the
    // random ones may fit in fewer.
    EXPECT_LE(packed.result.palettes, planting.palettes);
    if (planting.whole_tiles) {
      // The whole tiles are pairwise apart, and every other tile fits beside one of them.
      EXPECT_EQ(packed.result.palettes, planting.palettes);
      EXPECT_TRUE(packed.result.proven);
    }
  }
}

TEST(pack_sub_palettes, groups_planted_tiles_alike_in_any_order) {
  std::mt19937 random = seeded(31);
  for (const Planting &planting : {Planting{20, 15, 3, Sharing::all, false, 5},
                                   Planting{8, 15, 8, Sharing::neighbours, false, 6},
                                   Planting{20, 3, 1, Sharing::all, false, 8}}) {
    SCOPED_TRACE(testing::Message() << planting.palettes << " of " << planting.capacity);
    const Instance sets = planted(planting);
    const Packed first = pack(sets, planting.capacity);
    const std::set<std::set<Set>> expected = partition(sets, first);
    for (int round = 0; round < 3; ++round) {
      Instance shuffled = sets;
      std::shuffle(shuffled.begin(), shuffled.end(), random);
      const Packed packed = pack(shuffled, planting.capacity);
      ASSERT_EQ(partition(shuffled, packed), expected) << "round " << round;
      EXPECT_EQ(packed.result.proven, first.result.proven);
    }
  }
}

TEST(pack_sub_palettes, meets_the_work_bound_with_a_valid_packing_not_proven) {
  std::mt19937 random = seeded(5);
  const Instance sets = random_sets(random, {300, 120, 3, 8});
  // The flag is expected to be false even with the default work, so this instance has to stay
  // beyond what that bound can settle.
  for (const std::uint64_t work : {std::uint64_t{1000}, snes_color::tiles::default_pack_work}) {
    SCOPED_TRACE(testing::Message() << "work " << work);
    const Packed packed = pack(sets, 15, work);
    expect_valid(sets, 15, packed);
    EXPECT_FALSE(packed.result.proven);
    // The division rounds up: 120 colours give 134 / 15 = 8, and no packing can have fewer.
    EXPECT_GE(packed.result.palettes, (union_size(sets) + 14) / 15);
  }
}

} // namespace
