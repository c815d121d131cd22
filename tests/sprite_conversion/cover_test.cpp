/*
 * Checks the cover of a frame's opaque pixels by square objects of two sizes, against an
 * exhaustive search on small frames and against hand-counted cases on larger ones. A test draws a
 * frame with blank, set and fill, hands it to cover_frame through view, and passes the result to
 * expect_valid, which judges a cover without knowing the minimum. The later tests stop the search
 * early by a bound of work, share one memo between a frame and its mirror images, and count
 * objects and slivers on a line from a plain list of objects.
 */
#include <cover.hpp>
#include <line_limits.hpp>
#include <placements.hpp>

#include <colour_cells.hpp>

#include <algorithm>
#include <array>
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

// The cell that shows nothing. It takes no colour and needs no object, so a test must not use it
// as a colour word.
constexpr std::uint16_t clear = transparent_cell;

// Owns the cells that view merely points into.
struct Frame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // One word a pixel, row by row: pixel x,y is at y * width + x.
  std::vector<std::uint16_t> cells;
};

// The width is widened first, so the product is taken in size_t and does not wrap at 32 bits.
Frame blank(std::uint32_t width, std::uint32_t height) {
  return Frame{width, height, std::vector<std::uint16_t>(std::size_t{width} * height, clear)};
}

struct Spot {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// Not checked against the frame: an x of width or more lands in a later row, and a y of height or
// more is outside the vector.
void set(Frame &frame, Spot spot, std::uint16_t word = 1) {
  const std::size_t at = static_cast<std::size_t>(spot.y) * frame.width + spot.x;
  frame.cells[at] = word;
}

// A rectangle of pixels: its top-left and its size.
struct Box {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A later fill overwrites an earlier one, so filling with clear cuts a hole, as the ring test
// does. The box must lie wholly within the frame.
void fill(Frame &frame, Box box, std::uint16_t word = 1) {
  for (std::uint32_t row = box.y; row < box.y + box.height; ++row) {
    for (std::uint32_t column = box.x; column < box.x + box.width; ++column) {
      set(frame, {column, row}, word);
    }
  }
}

// The result borrows the frame's cells: the frame must outlive it and keep its vector unchanged
// meanwhile.
FrameCells view(const Frame &frame) {
  return FrameCells{frame.cells.data(), frame.width, frame.height};
}

// Runs under the default rules but for the sizes. A failing call is recorded and the cover still
// returned, because a function that returns a value cannot use ASSERT.
FrameCover covered(const Frame &frame, ObjectSizes sizes = {8, 16}) {
  FrameCover cover;
  CoverRules rules;
  rules.sizes = sizes;
  EXPECT_TRUE(cover_frame(view(frame), rules, cover));
  return cover;
}

// Every opaque pixel inside an object's box, and no box of more than 15 colours.
void expect_valid(const Frame &frame, const FrameCover &cover, ObjectSizes sizes) {
  // How many boxes lie over each pixel. Objects may overlap, so any count above 0 will do for an
  // opaque pixel.
  std::vector<int> shown(frame.cells.size(), 0);
  for (std::size_t at = 0; at < cover.count; ++at) {
    const FrameObject object = cover.objects[at];
    // Signed, because an object may start left of or above the frame and its loops then run from
    // negative places.
    const int side = static_cast<int>(object.large ? sizes.large : sizes.small);
    std::set<std::uint16_t> colours;
    for (int y = object.y; y < object.y + side; ++y) {
      for (int x = object.x; x < object.x + side; ++x) {
        if (x >= 0 && y >= 0 && x < static_cast<int>(frame.width) &&
            y < static_cast<int>(frame.height)) {
          const std::size_t place =
              static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x);
          ++shown[place];
          // Clear pixels are left out, so a box with 15 colours and clear pixels besides is still
          // within the limit.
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
    // Two objects at the same place pass in either order, since they may differ in size.
    const FrameObject a = cover.objects[at - 1];
    const FrameObject b = cover.objects[at];
    EXPECT_TRUE(a.y < b.y || (a.y == b.y && a.x <= b.x));
  }
}

// The fewest objects, then tiles, of every cover by boxes at every place: each place's opaque
// pixels as a set, every combination of up to four tried.
struct Optimum {
  // 0 stands for no cover found, as brute_force returns it.
  std::size_t objects = 0;
  std::size_t tiles = 0;
};

using Pixels = std::bitset<144>;

// One candidate box, reduced to what it shows. The bitset has 144 places, so a frame given to the
// search may have at most 144 pixels, such as 12x12.
struct PixelSet {
  Pixels pixels;
  std::size_t tiles = 0;
};

// What a box of `side` at x,y shows: nothing when it holds more than 15 colours.
Pixels shown_by(const Frame &frame, int x, int y, int side) {
  // The loops are clipped to the frame: a box of 8 at x -3 in a frame 12 wide goes over columns 0
  // to 4.
  Pixels shown;
  std::set<std::uint16_t> colours;
  for (int py = std::max(y, 0); py < std::min(y + side, static_cast<int>(frame.height)); ++py) {
    for (int px = std::max(x, 0); px < std::min(x + side, static_cast<int>(frame.width)); ++px) {
      const std::size_t place =
          static_cast<std::size_t>(py) * frame.width + static_cast<std::size_t>(px);
      if (frame.cells[place] != clear) {
        shown[place] = true;
        colours.insert(frame.cells[place]);
      }
    }
  }
  // A box with too many colours comes back empty, and pixel_sets drops empty sets, so no
  // combination can use it.
  return colours.size() <= 15 ? shown : Pixels{};
}

// The distinct sets of pixels the places of both sizes show, each with its fewest tiles.
std::vector<PixelSet> pixel_sets(const Frame &frame, ObjectSizes sizes) {
  std::vector<PixelSet> sets;
  for (const unsigned side : {sizes.small, sizes.large}) {
    const int s = static_cast<int>(side);
    // From the last place where the box still touches the frame at its top to the last at its
    // bottom: side 8 on 12 rows gives -7 to 11, 19 places. Columns go the same way.
    for (int y = 1 - s; y < static_cast<int>(frame.height); ++y) {
      for (int x = 1 - s; x < static_cast<int>(frame.width); ++x) {
        const Pixels shown = shown_by(frame, x, y, s);
        if (shown.any()) {
          // An object's cost in 8x8 tiles: 1 for side 8, 4 for side 16.
          sets.push_back({shown, std::size_t{side / 8} * (side / 8)});
        }
      }
    }
  }
  // A bitset has no order of its own, so its text gives one. Any order would do that brings equal
  // sets together; within them the fewest tiles must come first.
  std::sort(sets.begin(), sets.end(), [](const PixelSet &a, const PixelSet &b) {
    return a.pixels.to_string() != b.pixels.to_string()
               ? a.pixels.to_string() < b.pixels.to_string()
               : a.tiles < b.tiles;
  });
  // unique keeps the first of each run of equal sets, which the sort made the cheapest. Dropping
  // the others shortens the search without losing a minimum.
  sets.erase(std::unique(sets.begin(), sets.end(),
                         [](const PixelSet &a, const PixelSet &b) { return a.pixels == b.pixels; }),
             sets.end());
  return sets;
}

// The fewest tiles of `count` sets that together hold `all`, each combination taken in order
// by a stack of the sets chosen; none when no such sets exist.
std::size_t fewest_tiles_of(const std::vector<PixelSet> &sets, const Pixels &all,
                            std::size_t count) {
  // The largest size_t means that no combination has worked yet; brute_force tests for the same
  // value.
  std::size_t best = ~std::size_t{0};
  // Indices into sets, strictly rising from bottom to top, so a combination is tried once and not
  // in each of its orders.
  std::vector<std::size_t> chosen{0};
  while (!chosen.empty()) {
    // The top index has run out: drop it and move the one below on. With 3 sets taken 2 at a time
    // the full stacks are 0,1 then 0,2 then 1,2, after which the stack empties and the loop ends.
    if (chosen.back() == sets.size()) {
      chosen.pop_back();
      if (!chosen.empty()) {
        ++chosen.back();
      }
      continue;
    }
    if (chosen.size() < count) {
      // This may push an index equal to sets.size(); the check at the head of the loop catches it
      // before it is used.
      chosen.push_back(chosen.back() + 1);
      continue;
    }
    Pixels shown;
    std::size_t tiles = 0;
    for (const std::size_t at : chosen) {
      shown |= sets[at].pixels;
      tiles += sets[at].tiles;
    }
    if ((shown & all) == all) {
      best = std::min(best, tiles);
    }
    // Moves on whether or not the combination held everything, since a later one of the same count
    // may need fewer tiles.
    ++chosen.back();
  }
  return best;
}

// Counts are tried upwards, so the first that works is the fewest objects, and fewest_tiles_of has
// already taken the fewest tiles among the combinations of that count.
Optimum brute_force(const Frame &frame, ObjectSizes sizes) {
  Pixels all;
  for (std::size_t place = 0; place < frame.cells.size(); ++place) {
    all[place] = frame.cells[place] != clear;
  }
  const std::vector<PixelSet> sets = pixel_sets(frame, sizes);
  for (std::size_t count = 1; count <= 4; ++count) {
    const std::size_t best = fewest_tiles_of(sets, all, count);
    if (best != ~std::size_t{0}) {
      return {count, best};
    }
  }
  // Reached when no four sets hold every opaque pixel; the test asserts that this did not happen.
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
    Frame frame = blank(12, 12);
    // 2 to 8 dots. Two may fall on the same pixel, and the later colour then stays.
    const unsigned dots = 2 + dice() % 7;
    for (unsigned dot = 0; dot < dots; ++dot) {
      // Drawn in statements of their own, x before y, so that the sequence of numbers is used in a
      // fixed order.
      const std::uint32_t x = dice() % 12;
      const std::uint32_t y = dice() % 12;
      set(frame, {x, y}, static_cast<std::uint16_t>(1 + dice() % 3));
    }
    if (round % 3 == 0) {
      // The top-left is at most 5 and the size at most 7, so the box ends by column and row 11,
      // within the frame. A braced list is evaluated from left to right, which fixes the order of
      // the draws.
      const Box box{dice() % 6, dice() % 6, 3 + dice() % 5, 3 + dice() % 5};
      fill(frame, box);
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
    // Of all the objects together, counted in 8x8 tiles.
    std::size_t tiles;
  };
  std::vector<Case> cases;
  {
    Frame blob = blank(48, 48); // a 16x16 blob at an offset no grid of 16 reaches
    fill(blob, {11, 13, 16, 16});
    cases.push_back({"blob at an odd offset", blob, 1, 4});
  }
  {
    // Columns 13 to 28 and rows 11 to 26 are 16 each, so a single box at 13,11 has the dots in its
    // corners.
    Frame dots = blank(40, 40); // four dots at the corners of one 16x16 box
    set(dots, {13, 11});
    set(dots, {28, 11});
    set(dots, {13, 26});
    set(dots, {28, 26});
    cases.push_back({"sparse dots", dots, 1, 4});
  }
  {
    // A width of 24 is more than one object has, and a small one beside a large one leaves half of
    // the last 8 columns bare. So two large ones of 4 tiles are needed, at x 11 and 19 for
    // example.
    Frame bar = blank(48, 40); // 24x16: two 16x16 that overlap
    fill(bar, {11, 13, 24, 16});
    cases.push_back({"overlapping objects", bar, 2, 8});
  }
  {
    // 4 tiles for the square and 1 for the foot, which lies just right of it in rows 19 to 26.
    Frame l_shape = blank(40, 40); // a 16x16 square and an 8x8 foot, off the grid
    fill(l_shape, {13, 11, 16, 16});
    fill(l_shape, {29, 19, 8, 8});
    cases.push_back({"an L-shape", l_shape, 2, 5});
  }
  for (const Case &c : cases) {
    const FrameCover cover = covered(c.frame);
    EXPECT_TRUE(cover.proven) << c.name;
    EXPECT_EQ(cover.count, c.objects) << c.name;
    EXPECT_EQ(cover.cost.tiles, c.tiles) << c.name;
    EXPECT_TRUE(cover.grid_cut_valid);
    // Strictly more: a grid that did as well would mean that the case shows nothing about free
    // placement.
    EXPECT_GT(cover.grid_cut.objects, c.objects) << c.name;
    expect_valid(c.frame, cover, {8, 16});
  }
}

TEST(sprite_cover, takes_the_fewest_tiles_among_the_fewest_objects) {
  Frame frame = blank(64, 32);
  fill(frame, {2, 2, 8, 8}); // one small object, not a large one
  // 13x13 is too wide for a small object and fits a large one. No 16x16 box reaches two of the
  // three shapes, hence three objects of 1, 4 and 1 tiles.
  fill(frame, {30, 4, 13, 13});
  set(frame, {60, 30});
  const FrameCover cover = covered(frame);
  ASSERT_EQ(cover.count, 3u);
  EXPECT_EQ(cover.cost.tiles, 1u + 4u + 1u);
  const FrameObject *end = cover.objects.data() + cover.count;
  // The 8x8 square fills a small object exactly, so 2,2 is its one possible place. The other two
  // shapes leave room to shift, so their places are not asked for.
  EXPECT_NE(std::find(cover.objects.data(), end, FrameObject{2, 2, false}), end);
  EXPECT_EQ(std::count_if(cover.objects.data(), end, [](const FrameObject &o) { return o.large; }),
            1);
  expect_valid(frame, cover, {8, 16});
}

TEST(sprite_cover, keeps_an_object_within_15_colours) {
  // One row of 16 pixels in 16 colours. A large object over all of them would hold one colour too
  // many; two small ones hold 8 each.
  Frame frame = blank(16, 1);
  for (std::uint16_t x = 0; x < 16; ++x) {
    set(frame, {x, 0}, static_cast<std::uint16_t>(x + 1));
  }
  const FrameCover cover = covered(frame);
  EXPECT_EQ(cover.count, 2u);
  expect_valid(frame, cover, {8, 16});
}

TEST(sprite_cover, finds_the_first_pixel_no_object_can_show) {
  // No two pixels share a colour, so a box has as many colours as it has pixels within the frame.
  // Row 0 can still be shown by boxes that hang over the top edge and hold 8 pixels of it.
  Frame frame = blank(16, 16);
  for (std::uint16_t y = 0; y < 16; ++y) {
    for (std::uint16_t x = 0; x < 16; ++x) {
      set(frame, {x, y}, static_cast<std::uint16_t>(y * 16 + x));
    }
  }
  const FrameCover cover = covered(frame);
  // cover_frame returns true here all the same: the pixel is reported in the cover, which then has
  // no objects.
  ASSERT_TRUE(cover.unshowable.has_value());
  // At 7,1 every 8x8 box holds at least two rows of 8 different colours; 6,1 has one holding 7x2.
  EXPECT_EQ(cover.unshowable->x, 7u);
  EXPECT_EQ(cover.unshowable->y, 1u);
  EXPECT_EQ(cover.count, 0u);
}

TEST(sprite_cover, an_empty_frame_has_no_objects) {
  const FrameCover cover = covered(blank(24, 8));
  EXPECT_EQ(cover.count, 0u);
  EXPECT_TRUE(cover.proven);
}

TEST(sprite_cover, every_size_pair_covers_a_ring) {
  for (const ObjectSizes sizes : {ObjectSizes{8, 16}, ObjectSizes{8, 32}, ObjectSizes{8, 64},
                                  ObjectSizes{16, 32}, ObjectSizes{16, 64}, ObjectSizes{32, 64}}) {
    Frame frame = blank(70, 50);
    fill(frame, {3, 4, 60, 40});
    // Cuts the hole and leaves walls 10 thick on each side, so small objects can go round it while
    // one of 64 holds the whole ring.
    fill(frame, {13, 14, 40, 20}, clear);
    const FrameCover cover = covered(frame, sizes);
    EXPECT_TRUE(cover.proven) << sizes.small << "," << sizes.large;
    // Equality is allowed: with objects of 64, a grid from 0,0 needs a single one too.
    EXPECT_LE(cover.count, cover.grid_cut.objects);
    expect_valid(frame, cover, sizes);
  }
}

TEST(sprite_cover, reaching_the_bound_of_work_keeps_the_grid_cut_at_most) {
  Frame frame = blank(64, 64);
  Dice dice(3);
  for (int dot = 0; dot < 300; ++dot) {
    const Spot spot{dice() % 64, dice() % 64};
    set(frame, spot);
  }
  FrameCover cover;
  CoverRules rules;
  // Far too little for a search over up to 300 scattered dots to finish, so the cover is valid but
  // not proven.
  rules.work = 1000;
  ASSERT_TRUE(cover_frame(view(frame), rules, cover));
  EXPECT_FALSE(cover.proven);
  EXPECT_LE(cover.count, cover.grid_cut.objects);
  expect_valid(frame, cover, {8, 16});
  // The same frame under the same bound has to give the same objects, so the second cover is
  // compared object by object.
  FrameCover again;
  ASSERT_TRUE(cover_frame(view(frame), rules, again));
  ASSERT_EQ(again.count, cover.count);
  EXPECT_TRUE(
      std::equal(cover.objects.data(), cover.objects.data() + cover.count, again.objects.data()));
}

TEST(sprite_cover, a_frame_of_parts_stopped_by_the_bound_of_work_is_no_dearer_than_the_grid) {
  // Two fields of dots, far enough apart that no object shows both: two parts or more, each
  // of which the search leaves early, and in each of which the greedy cover is dearer than the
  // grid cut's objects there.
  Frame frame = blank(160, 64);
  Dice dice(3);
  // The fields take columns 0 to 63 and 96 to 159; the gap of 32 is twice the side of a large
  // object.
  for (const std::uint32_t left : {0u, 96u}) {
    for (int dot = 0; dot < 300; ++dot) {
      const Spot spot{left + dice() % 64, dice() % 64};
      set(frame, spot);
    }
  }
  // A bound of 0 leaves no work for the search at all; the other two stop it on its way.
  for (const std::uint64_t work : {std::uint64_t{0}, std::uint64_t{500}, std::uint64_t{3000}}) {
    FrameCover cover;
    CoverRules rules;
    rules.work = work;
    ASSERT_TRUE(cover_frame(view(frame), rules, cover));
    EXPECT_FALSE(cover.proven) << work;
    ASSERT_TRUE(cover.grid_cut_valid);
    // Asks that the grid cut is not cheaper, so a tie passes.
    EXPECT_FALSE(cover.grid_cut < cover.cost)
        << work << ": " << cover.cost.objects << " objects, " << cover.cost.tiles
        << " tiles; the grid cut " << cover.grid_cut.objects << ", " << cover.grid_cut.tiles;
    expect_valid(frame, cover, {8, 16});
  }
}

// The frame flipped (bit 0 horizontally, bit 1 vertically).
Frame flipped_frame(const Frame &frame, unsigned flip) {
  // Each pixel is fetched from its mirrored place, so flip 3 turns the frame by half a turn and
  // flip 0 copies it.
  Frame flipped = blank(frame.width, frame.height);
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::uint32_t from_x = (flip & 1u) != 0 ? frame.width - 1 - x : x;
      const std::uint32_t from_y = (flip & 2u) != 0 ? frame.height - 1 - y : y;
      set(flipped, {x, y}, frame.cells[std::size_t{from_y} * frame.width + from_x]);
    }
  }
  return flipped;
}

// A cover's objects as they lie in the frame flipped, in record order.
std::vector<FrameObject> flipped_objects(const Frame &frame, const FrameCover &cover,
                                         unsigned flip) {
  std::vector<FrameObject> objects(cover.objects.data(), cover.objects.data() + cover.count);
  for (FrameObject &object : objects) {
    // Fixed to the sizes 8 and 16, so this holds for covers made with that pair alone.
    const int side = object.large ? 16 : 8;
    if ((flip & 1u) != 0) {
      // The box's far edge becomes its near one. In a frame 40 wide a large object at 3 covers 3
      // to 18 and goes to 40 - 3 - 16 = 21, covering 21 to 36.
      object.x = static_cast<std::int16_t>(static_cast<int>(frame.width) - object.x - side);
    }
    if ((flip & 2u) != 0) {
      object.y = static_cast<std::int16_t>(static_cast<int>(frame.height) - object.y - side);
    }
  }
  // Flipping upsets the record order, so it is made again. The size is part of the key so that two
  // objects at one place compare alike from either cover. With flip 0 this sort is all that
  // happens.
  std::sort(objects.begin(), objects.end(), [](const FrameObject &a, const FrameObject &b) {
    return std::array<int, 3>{a.y, a.x, a.large ? 1 : 0} <
           std::array<int, 3>{b.y, b.x, b.large ? 1 : 0};
  });
  return objects;
}

TEST(sprite_cover, a_memo_gives_a_frame_and_its_mirror_images_the_covers_they_have_alone) {
  // No flip maps this figure onto itself: the lone pixel at 38,1 lands in another corner each
  // time.
  Frame frame = blank(40, 36);
  fill(frame, {3, 4, 21, 13});
  fill(frame, {9, 15, 9, 18}, 2);
  fill(frame, {24, 20, 11, 5}, 3);
  set(frame, {38, 1});
  const FrameCover alone = covered(frame);
  ASSERT_TRUE(alone.proven);
  // Starts empty. The first call can fill it, and the flipped frames below are given the same one.
  snes_color::sprites::CoverMemo memo;
  CoverRules rules;
  FrameCover first;
  ASSERT_TRUE(cover_frame(view(frame), rules, memo, first));
  EXPECT_EQ(flipped_objects(frame, first, 0), flipped_objects(frame, alone, 0));
  // The frame's flips are one problem: they take the memo's cover, flipped.
  for (const unsigned flip : {1u, 2u, 3u}) {
    const Frame flipped = flipped_frame(frame, flip);
    FrameCover again;
    ASSERT_TRUE(cover_frame(view(flipped), rules, memo, again));
    EXPECT_TRUE(again.proven) << flip;
    EXPECT_EQ(again.cost, alone.cost) << flip;
    // The expected objects come from the cover made without a memo, mirrored here, so a wrong flip
    // on the way out of the memo shows up.
    EXPECT_EQ(flipped_objects(frame, again, 0), flipped_objects(frame, alone, flip)) << flip;
    expect_valid(flipped, again, {8, 16});
  }
  // Where the bound of work would stop the search, the memo's cover is not taken either: the
  // frame gets what it gets without the memo.
  rules.work = 600;
  FrameCover stopped;
  FrameCover stopped_alone;
  ASSERT_TRUE(cover_frame(view(frame), rules, memo, stopped));
  ASSERT_TRUE(cover_frame(view(frame), rules, stopped_alone));
  EXPECT_FALSE(stopped.proven);
  EXPECT_EQ(flipped_objects(frame, stopped, 0), flipped_objects(frame, stopped_alone, 0));
}

TEST(line_limits, finds_the_first_line_over_32_objects_or_34_slivers) {
  std::vector<FrameObject> objects;
  objects.reserve(33);
  for (int at = 0; at < 33; ++at) {
    objects.push_back(FrameObject{static_cast<std::int16_t>(at),
                                  static_cast<std::int16_t>(at % 2 == 0 ? 4 : 6), false});
  }
  auto load = snes_color::sprites::first_crowded_line(objects, {8, 16});
  ASSERT_TRUE(load.has_value());
  EXPECT_EQ(load->line, 6);
  EXPECT_EQ(load->objects, 33u);
  EXPECT_EQ(load->slivers, 33u);
  // 18 objects are well under 32, but each is 16 wide and counts as two slivers, 36 in all. So
  // this load breaks the second limit alone, and on a line above the frame's top.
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
