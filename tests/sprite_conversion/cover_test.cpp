#include <cover.hpp>
#include <line_limits.hpp>
#include <placements.hpp>

#include <colour_cells.hpp>

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using snes_color::sprites::cover_frame;
using snes_color::sprites::CoverRules;
using snes_color::sprites::FrameCells;
using snes_color::sprites::FrameCover;
using snes_color::sprites::FrameObject;
using snes_color::sprites::ObjectSizes;
using snes_color::tiles::transparent_cell;

constexpr std::uint16_t clear = transparent_cell;

struct Frame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint16_t> cells;

  Frame(std::uint32_t w, std::uint32_t h) : width(w), height(h), cells(std::size_t{w} * h, clear) {}
  void set(std::uint32_t x, std::uint32_t y, std::uint16_t word = 1) {
    cells[y * width + x] = word;
  }
  void fill(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
            std::uint16_t word = 1) {
    for (std::uint32_t row = y; row < y + h; ++row) {
      for (std::uint32_t column = x; column < x + w; ++column) {
        set(column, row, word);
      }
    }
  }
  FrameCells view() const { return FrameCells{cells.data(), width, height}; }
};

FrameCover covered(const Frame &frame, ObjectSizes sizes = {8, 16}) {
  FrameCover cover;
  CoverRules rules;
  rules.sizes = sizes;
  EXPECT_TRUE(cover_frame(frame.view(), rules, cover));
  return cover;
}

// Every opaque pixel inside an object's box, and no box of more than 15 colours.
void expect_valid(const Frame &frame, const FrameCover &cover, ObjectSizes sizes) {
  std::vector<int> shown(frame.cells.size(), 0);
  for (std::size_t at = 0; at < cover.count; ++at) {
    const FrameObject object = cover.objects[at];
    const int side = static_cast<int>(object.large ? sizes.large : sizes.small);
    std::set<std::uint16_t> colours;
    for (int y = object.y; y < object.y + side; ++y) {
      for (int x = object.x; x < object.x + side; ++x) {
        if (x >= 0 && y >= 0 && x < static_cast<int>(frame.width) &&
            y < static_cast<int>(frame.height)) {
          const std::size_t place =
              static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x);
          ++shown[place];
          if (frame.cells[place] != clear) {
            colours.insert(frame.cells[place]);
          }
        }
      }
    }
    EXPECT_LE(colours.size(), 15u);
  }
  for (std::size_t place = 0; place < frame.cells.size(); ++place) {
    if (frame.cells[place] != clear) {
      EXPECT_GT(shown[place], 0) << "pixel " << place % frame.width << "," << place / frame.width;
    }
  }
  // Record order: top to bottom, then left to right.
  for (std::size_t at = 1; at < cover.count; ++at) {
    const FrameObject a = cover.objects[at - 1];
    const FrameObject b = cover.objects[at];
    EXPECT_TRUE(a.y < b.y || (a.y == b.y && a.x <= b.x));
  }
}

// The fewest objects, then tiles, of every cover by boxes at every place: each place's opaque
// pixels as a set, every combination of up to four tried.
struct Optimum {
  std::size_t objects = 0;
  std::size_t tiles = 0;
};

Optimum brute_force(const Frame &frame, ObjectSizes sizes) {
  using Pixels = std::bitset<144>;
  std::vector<std::pair<Pixels, std::size_t>> sets;
  Pixels all;
  for (std::size_t place = 0; place < frame.cells.size(); ++place) {
    all[place] = frame.cells[place] != clear;
  }
  for (const unsigned side : {sizes.small, sizes.large}) {
    const int s = static_cast<int>(side);
    for (int y = 1 - s; y < static_cast<int>(frame.height); ++y) {
      for (int x = 1 - s; x < static_cast<int>(frame.width); ++x) {
        Pixels shown;
        std::set<std::uint16_t> colours;
        for (int py = std::max(y, 0); py < std::min(y + s, static_cast<int>(frame.height)); ++py) {
          for (int px = std::max(x, 0); px < std::min(x + s, static_cast<int>(frame.width)); ++px) {
            const std::size_t place =
                static_cast<std::size_t>(py) * frame.width + static_cast<std::size_t>(px);
            if (frame.cells[place] != clear) {
              shown[place] = true;
              colours.insert(frame.cells[place]);
            }
          }
        }
        if (shown.any() && colours.size() <= 15) {
          sets.emplace_back(shown, (side / 8) * (side / 8));
        }
      }
    }
  }
  std::sort(sets.begin(), sets.end(), [](const auto &a, const auto &b) {
    return a.first.to_string() != b.first.to_string() ? a.first.to_string() < b.first.to_string()
                                                      : a.second < b.second;
  });
  sets.erase(std::unique(sets.begin(), sets.end(),
                         [](const auto &a, const auto &b) { return a.first == b.first; }),
             sets.end());
  for (std::size_t k = 1; k <= 4; ++k) {
    std::size_t best = ~std::size_t{0};
    std::vector<std::size_t> pick(k, 0);
    const auto visit = [&](auto &&self, std::size_t depth, std::size_t from, Pixels union_so_far,
                           std::size_t tiles) -> void {
      if (depth == k) {
        if ((union_so_far & all) == all) {
          best = std::min(best, tiles);
        }
        return;
      }
      for (std::size_t at = from; at < sets.size(); ++at) {
        self(self, depth + 1, at + 1, union_so_far | sets[at].first, tiles + sets[at].second);
      }
    };
    visit(visit, 0, 0, Pixels{}, 0);
    if (best != ~std::size_t{0}) {
      return {k, best};
    }
  }
  return {};
}

// The same numbers on every standard library: minstd_rand is defined to the bit.
class Dice {
public:
  explicit Dice(unsigned seed) : engine_(seed) {}
  std::uint32_t operator()() { return static_cast<std::uint32_t>(engine_()); }

private:
  std::minstd_rand engine_;
};

TEST(sprite_cover, matches_the_brute_force_minimum_on_small_frames) {
  Dice dice(7);
  for (int round = 0; round < 40; ++round) {
    Frame frame(12, 12);
    const unsigned dots = 2 + dice() % 7;
    for (unsigned dot = 0; dot < dots; ++dot) {
      frame.set(dice() % 12, dice() % 12, static_cast<std::uint16_t>(1 + dice() % 3));
    }
    if (round % 3 == 0) {
      frame.fill(dice() % 6, dice() % 6, 3 + dice() % 5, 3 + dice() % 5);
    }
    const FrameCover cover = covered(frame);
    const Optimum optimum = brute_force(frame, {8, 16});
    ASSERT_NE(optimum.objects, 0u);
    EXPECT_TRUE(cover.proven);
    EXPECT_EQ(cover.count, optimum.objects) << "round " << round;
    EXPECT_EQ(cover.cost.tiles, optimum.tiles) << "round " << round;
    expect_valid(frame, cover, {8, 16});
  }
}

TEST(sprite_cover, free_placement_beats_every_grid) {
  struct Case {
    const char *name;
    Frame frame;
    std::size_t objects;
    std::size_t tiles;
  };
  std::vector<Case> cases;
  {
    Frame blob(48, 48); // a 16x16 blob at an offset no grid of 16 reaches
    blob.fill(11, 13, 16, 16);
    cases.push_back({"blob at an odd offset", blob, 1, 4});
  }
  {
    Frame dots(40, 40); // four dots at the corners of one 16x16 box
    dots.set(13, 11);
    dots.set(28, 11);
    dots.set(13, 26);
    dots.set(28, 26);
    cases.push_back({"sparse dots", dots, 1, 4});
  }
  {
    Frame bar(48, 40); // 24x16: two 16x16 that overlap
    bar.fill(11, 13, 24, 16);
    cases.push_back({"overlapping objects", bar, 2, 8});
  }
  {
    Frame l_shape(40, 40); // a 16x16 square and an 8x8 foot, off the grid
    l_shape.fill(13, 11, 16, 16);
    l_shape.fill(29, 19, 8, 8);
    cases.push_back({"an L-shape", l_shape, 2, 5});
  }
  for (const Case &c : cases) {
    const FrameCover cover = covered(c.frame);
    EXPECT_TRUE(cover.proven) << c.name;
    EXPECT_EQ(cover.count, c.objects) << c.name;
    EXPECT_EQ(cover.cost.tiles, c.tiles) << c.name;
    EXPECT_TRUE(cover.grid_cut_valid);
    EXPECT_GT(cover.grid_cut.objects, c.objects) << c.name;
    expect_valid(c.frame, cover, {8, 16});
  }
}

TEST(sprite_cover, takes_the_fewest_tiles_among_the_fewest_objects) {
  Frame frame(64, 32);
  frame.fill(2, 2, 8, 8); // one small object, not a large one
  frame.fill(30, 4, 13, 13);
  frame.set(60, 30);
  const FrameCover cover = covered(frame);
  ASSERT_EQ(cover.count, 3u);
  EXPECT_EQ(cover.cost.tiles, 1u + 4u + 1u);
  EXPECT_EQ(cover.objects[0], (FrameObject{2, 2, false}));
  EXPECT_TRUE(cover.objects[1].large);
}

TEST(sprite_cover, keeps_an_object_within_15_colours) {
  Frame frame(16, 1);
  for (std::uint16_t x = 0; x < 16; ++x) {
    frame.set(x, 0, static_cast<std::uint16_t>(x + 1));
  }
  const FrameCover cover = covered(frame);
  EXPECT_EQ(cover.count, 2u);
  expect_valid(frame, cover, {8, 16});
}

TEST(sprite_cover, finds_the_first_pixel_no_object_can_show) {
  Frame frame(16, 16);
  for (std::uint16_t y = 0; y < 16; ++y) {
    for (std::uint16_t x = 0; x < 16; ++x) {
      frame.set(x, y, static_cast<std::uint16_t>(y * 16 + x));
    }
  }
  const FrameCover cover = covered(frame);
  ASSERT_TRUE(cover.unshowable.has_value());
  // At 7,1 every 8x8 box holds at least two rows of 8 different colours; 6,1 has one holding 7x2.
  EXPECT_EQ(cover.unshowable->x, 7u);
  EXPECT_EQ(cover.unshowable->y, 1u);
  EXPECT_EQ(cover.count, 0u);
}

TEST(sprite_cover, an_empty_frame_has_no_objects) {
  const FrameCover cover = covered(Frame(24, 8));
  EXPECT_EQ(cover.count, 0u);
  EXPECT_TRUE(cover.proven);
}

TEST(sprite_cover, every_size_pair_covers_a_ring) {
  for (const ObjectSizes sizes : {ObjectSizes{8, 16}, ObjectSizes{8, 32}, ObjectSizes{8, 64},
                                  ObjectSizes{16, 32}, ObjectSizes{16, 64}, ObjectSizes{32, 64}}) {
    Frame frame(70, 50);
    frame.fill(3, 4, 60, 40);
    frame.fill(13, 14, 40, 20, clear);
    const FrameCover cover = covered(frame, sizes);
    EXPECT_TRUE(cover.proven) << sizes.small << "," << sizes.large;
    EXPECT_LE(cover.count, cover.grid_cut.objects);
    expect_valid(frame, cover, sizes);
  }
}

TEST(sprite_cover, reaching_the_bound_of_work_keeps_the_grid_cut_at_most) {
  Frame frame(64, 64);
  Dice dice(3);
  for (int dot = 0; dot < 300; ++dot) {
    frame.set(dice() % 64, dice() % 64);
  }
  FrameCover cover;
  CoverRules rules;
  rules.work = 1000;
  ASSERT_TRUE(cover_frame(frame.view(), rules, cover));
  EXPECT_FALSE(cover.proven);
  EXPECT_LE(cover.count, cover.grid_cut.objects);
  expect_valid(frame, cover, {8, 16});
  FrameCover again;
  ASSERT_TRUE(cover_frame(frame.view(), rules, again));
  ASSERT_EQ(again.count, cover.count);
  EXPECT_TRUE(
      std::equal(cover.objects.data(), cover.objects.data() + cover.count, again.objects.data()));
}

TEST(line_limits, finds_the_first_line_over_32_objects_or_34_slivers) {
  std::vector<FrameObject> objects;
  for (int at = 0; at < 33; ++at) {
    objects.push_back(FrameObject{static_cast<std::int16_t>(at),
                                  static_cast<std::int16_t>(at % 2 == 0 ? 4 : 6), false});
  }
  auto load = snes_color::sprites::first_crowded_line(objects, {8, 16});
  ASSERT_TRUE(load.has_value());
  EXPECT_EQ(load->line, 6);
  EXPECT_EQ(load->objects, 33u);
  EXPECT_EQ(load->slivers, 33u);
  objects.resize(18);
  for (FrameObject &object : objects) {
    object.large = true;
    object.y = -3;
  }
  load = snes_color::sprites::first_crowded_line(objects, {8, 16});
  ASSERT_TRUE(load.has_value());
  EXPECT_EQ(load->line, -3);
  EXPECT_EQ(load->objects, 18u);
  EXPECT_EQ(load->slivers, 36u);
  objects.resize(17); // 34 slivers: as many as the console shows
  EXPECT_FALSE(snes_color::sprites::first_crowded_line(objects, {8, 16}).has_value());
}

} // namespace
