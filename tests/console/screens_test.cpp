/*
 * Checks how a tile map is laid out as screens of 32 by 32 entries, stored one whole screen after
 * another, and how a Mode 7 map is laid out as plain rows. The index function is compared with a
 * separate model of the console's addressing for up to four screens, then with worked places in a
 * larger map. A last sweep shows that index and place are inverses over the whole padded map,
 * which is rounded up to full screens in both directions.
 */
#include <mode7_map.hpp>
#include <screens.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using snes_color::console::MapPlace;
using snes_color::console::mode7_map_bytes;
using snes_color::console::mode7_map_index;
using snes_color::console::padded_entry_count;
using snes_color::console::screen_order_index;
using snes_color::console::screen_order_place;
using snes_color::console::screens_across;
using snes_color::console::screens_down;

static_assert(screens_across(32) == 1 && screens_across(33) == 2 && screens_across(64) == 2);
static_assert(screens_down(1) == 1 && screens_down(96) == 3);
// 40 columns need two screens and 8 rows need one, so the padded map has 64 * 32 = 2,048 entries.
static_assert(padded_entry_count(40, 8) == 2048);
static_assert(screen_order_index({32, 0}, 64) == 1024);

// The console's own addressing of a background of one to four screens: the screen bits of
// the column and row (bit 5 of each) choose the 2,048-byte block, across first.
std::size_t hardware_index(MapPlace place, std::uint32_t columns) {
  const auto [column, row] = place;
  std::size_t index = (row % 32) * 32 + column % 32;
  if (column >= 32) {
    index += 1024;
  }
  if (row >= 32) {
    // The screen below comes after all the screens of the row above: two blocks of 1,024 entries
    // on when the map is two screens wide, one when it is a single screen wide.
    index += columns > 32 ? 2048 : 1024;
  }
  return index;
}

struct MapSize {
  std::uint32_t columns;
  std::uint32_t rows;
};

TEST(screen_order_index, one_to_four_screens_as_the_console_addresses_them) {
  for (const auto [columns, rows] : {MapSize{32, 32}, {64, 32}, {32, 64}, {64, 64}}) {
    for (std::uint32_t row = 0; row < rows; ++row) {
      for (std::uint32_t column = 0; column < columns; ++column) {
        ASSERT_EQ(screen_order_index({column, row}, columns),
                  hardware_index({column, row}, columns))
            << columns << 'x' << rows << ' ' << column << ',' << row;
      }
    }
  }
}

struct KnownPlace {
  std::uint32_t column;
  std::uint32_t row;
  std::size_t index;
};

TEST(screen_order_index, a_larger_map_is_its_screens_row_by_row) {
  // 96x64 is three screens across, two down: top-left 0, top-middle 1,024, top-right 2,048,
  // then bottom-left 3,072 and so on.
  const KnownPlace cases[] = {
      {0, 0, 0},      {31, 0, 31},    {0, 1, 32},     {32, 0, 1024},
      {63, 31, 2047}, {64, 0, 2048},  {95, 31, 3071}, {0, 32, 3072},
      {32, 32, 4096}, {64, 32, 5120}, {95, 63, 6143}, {70, 40, 5120 + 8 * 32 + 6},
  };
  // Place (70, 40) is column 6, row 8 of screen 1 * 3 + 2 = 5, so its index is 5 * 1,024 + 8 * 32
  // + 6 = 5,382.
  for (const auto &[column, row, index] : cases) {
    EXPECT_EQ(screen_order_index({column, row}, 96), index) << column << ',' << row;
  }
  EXPECT_EQ(padded_entry_count(96, 64), 6144u);
}

TEST(screen_order_index, fills_the_padded_map_once_and_screen_order_place_inverts_it) {
  for (const auto [columns, rows] :
       {MapSize{8, 8}, {32, 32}, {64, 32}, {32, 64}, {64, 64}, {96, 64}, {40, 72}, {128, 8}}) {
    const std::size_t count = padded_entry_count(columns, rows);
    const std::uint32_t padded_columns = screens_across(columns) * 32;
    const std::uint32_t padded_rows = screens_down(rows) * 32;
    ASSERT_EQ(count, std::size_t{padded_columns} * padded_rows);
    // As many places are visited as there are indices. With no index out of range and none seen
    // twice, the whole map is filled without gaps.
    std::vector<bool> seen(count);
    for (std::uint32_t row = 0; row < padded_rows; ++row) {
      for (std::uint32_t column = 0; column < padded_columns; ++column) {
        const std::size_t index = screen_order_index({column, row}, columns);
        ASSERT_LT(index, count);
        ASSERT_FALSE(seen[index]) << columns << 'x' << rows << ' ' << column << ',' << row;
        seen[index] = true;
        ASSERT_EQ(screen_order_place(index, columns), (MapPlace{column, row}));
      }
    }
  }
}

TEST(screen_order_place, a_map_of_no_columns_is_one_screen_wide) {
  // Entry 1,057 is entry 33 of screen 1, at column 1, row 1. With one screen across, screen 1 lies
  // below screen 0, so the row becomes 32 + 1 = 33.
  EXPECT_EQ(screen_order_place(1024 + 33, 0), (MapPlace{1, 33}));
}

TEST(mode7_map_index, is_row_major_over_128_bytes_a_row) {
  EXPECT_EQ(mode7_map_bytes, 16384u);
  EXPECT_EQ(mode7_map_index(0, 0), 0u);
  EXPECT_EQ(mode7_map_index(127, 0), 127u);
  EXPECT_EQ(mode7_map_index(0, 1), 128u);
  EXPECT_EQ(mode7_map_index(127, 127), 16383u);
}

} // namespace
