/*
 * Checks that repeated tiles are stored once, and that each tile is told which stored tile it is
 * and by which flip. Hand-written cases fix the numbering and the choice of flip; a plain search
 * then serves as the reference for thousands of generated tiles. The same generated shapes, spread
 * over larger squares, check that squares made on demand give the results of squares laid out in
 * memory. A last case runs a very large number of tiles whose expected results are worked out by
 * arithmetic.
 */
#include <tile_flip.hpp>
#include <tile_set.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using snes_color::console::flipped;
using snes_color::tiles::deduplicate;
using snes_color::tiles::TileMatch;
using snes_color::tiles::transparent_cell;

// The cells go row by row: row r, column c is cell r * 8 + c.
template <class Cell> using Tile = std::array<Cell, 64>;
using ColourTile = Tile<std::uint16_t>;
using IndexTile = Tile<std::uint8_t>;

// Stored tile and flip of each tile, and the first tile of each stored one.
struct Found {
  // One entry a tile, in the order of the input. The flip is 0 for none, 1 for left to right, 2
  // for top to bottom and 3 for both.
  std::vector<std::pair<std::uint32_t, unsigned>> matches;
  // One entry a stored tile, so it may be shorter than matches.
  std::vector<std::uint32_t> first_tiles;
};

// Lays the tiles end to end, as deduplicate reads them, and gathers its output into a Found that
// can be compared whole. A refusal fails the test and leaves first_tiles empty.
template <class Cell> Found found(const std::vector<Tile<Cell>> &tiles, bool flips) {
  std::vector<Cell> cells;
  for (const Tile<Cell> &tile : tiles) {
    cells.insert(cells.end(), tile.begin(), tile.end());
  }
  // Both outputs are passed as bare pointers, so they are sized for the worst case, where no tile
  // repeats and each one is stored.
  std::vector<TileMatch> matches(tiles.size());
  std::vector<std::uint32_t> first_tiles(tiles.size());
  const std::optional<std::size_t> stored = deduplicate(std::span<const Cell>(cells), tiles.size(),
                                                        flips, matches.data(), first_tiles.data());
  EXPECT_TRUE(stored.has_value());
  Found result;
  for (const TileMatch &match : matches) {
    result.matches.emplace_back(match.stored, match.flip);
  }
  // Entries past the stored count are only the spare room from above and must not take part in
  // comparisons.
  first_tiles.resize(stored.value_or(0));
  result.first_tiles = first_tiles;
  return result;
}

// Fills each cell from value(row, column) and casts it to the cell's type, so one lambda can serve
// tiles of words or of indices.
template <class Cell, class Value> Tile<Cell> tile_of(Value value) {
  Tile<Cell> tile{};
  for (std::size_t cell = 0; cell < 64; ++cell) {
    tile[cell] = static_cast<Cell>(value(cell / 8, cell % 8));
  }
  return tile;
}

// No flip of it is itself or another's.
const ColourTile asymmetric =
    tile_of<std::uint16_t>([](auto row, auto column) { return 0x100 + row * 8 + column; });
// The cells of the three tiles come from separate ranges, 0x100 to 0x13F, 0x200 to 0x23F and 0x300
// to 0x33F, so none can match another under any flip.
const ColourTile other =
    tile_of<std::uint16_t>([](auto row, auto column) { return 0x200 + row * 8 + column; });
const ColourTile third =
    tile_of<std::uint16_t>([](auto row, auto column) { return 0x300 + row * 8 + column; });
// The same mirrored left to right, but not top to bottom; and the other way round.
const ColourTile across_symmetric = tile_of<std::uint16_t>(
    [](auto row, auto column) { return row * 8 + std::min<std::size_t>(column, 7 - column) + 1; });
// Rows 0 and 7 both hold 1 to 8, and rows 3 and 4 both 25 to 32, while the columns within a row
// all differ.
const ColourTile down_symmetric = tile_of<std::uint16_t>(
    [](auto row, auto column) { return std::min<std::size_t>(row, 7 - row) * 8 + column + 1; });
// Each flip gives this tile again, so it shows that flip 0 is preferred.
const ColourTile uniform = tile_of<std::uint16_t>([](auto, auto) { return 0x1234; });
const ColourTile transparent = tile_of<std::uint16_t>([](auto, auto) { return transparent_cell; });
const ColourTile black = tile_of<std::uint16_t>([](auto, auto) { return 0; });
// The tile is taken by value, so the shared tile passed in stays as it is.
ColourTile with_cell(ColourTile tile, std::size_t cell, std::uint16_t word) {
  tile[cell] = word;
  return tile;
}

// A list of tiles and the whole result expected of it: matches has one entry for each tile,
// first_tiles one for each stored tile.
struct ColourCase {
  std::string name;
  std::vector<ColourTile> tiles;
  bool flips;
  std::vector<std::pair<std::uint32_t, unsigned>> matches;
  std::vector<std::uint32_t> first_tiles;
};

// The flip is the one that turns the stored tile into the tile at hand, and the stored tile is the
// first one met, even if that was itself a flip. In "a flipped tile first", flip 1 of asymmetric
// is stored; asymmetric is then flip 1 of it, and flip 2 of asymmetric is flip 3 of it, since
// flips 1 and 3 together leave flip 2.
TEST(deduplicate, finds_each_tile_as_the_first_like_it_and_the_flip_that_makes_it) {
  const ColourCase cases[] = {
      {"identical tiles",
       {asymmetric, asymmetric, asymmetric},
       true,
       {{0, 0}, {0, 0}, {0, 0}},
       {0}},
      {"each flip",
       {asymmetric, flipped(asymmetric, 1), flipped(asymmetric, 2), flipped(asymmetric, 3)},
       true,
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
       {0}},
      {"a flipped tile first",
       {flipped(asymmetric, 1), asymmetric, flipped(asymmetric, 2)},
       true,
       {{0, 0}, {0, 1}, {0, 3}},
       {0}},
      {"flips off",
       {asymmetric, flipped(asymmetric, 1), flipped(asymmetric, 2), flipped(asymmetric, 3),
        asymmetric},
       false,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}},
       {0, 1, 2, 3}},
      // Where several flips make the tile, the first of none, horizontal, vertical, both.
      {"a tile symmetric left to right",
       {across_symmetric, across_symmetric, flipped(across_symmetric, 2),
        flipped(across_symmetric, 1)},
       true,
       {{0, 0}, {0, 0}, {0, 2}, {0, 0}},
       {0}},
      {"a tile symmetric top to bottom",
       {down_symmetric, flipped(down_symmetric, 1), flipped(down_symmetric, 2),
        flipped(down_symmetric, 3)},
       true,
       {{0, 0}, {0, 1}, {0, 0}, {0, 1}},
       {0}},
      {"one colour", {uniform, uniform}, true, {{0, 0}, {0, 0}}, {0}},
      {"a symmetric tile, flips off",
       {across_symmetric, flipped(across_symmetric, 2), flipped(across_symmetric, 1)},
       false,
       {{0, 0}, {1, 0}, {0, 0}},
       {0, 1}},
      {"transparent is not black",
       {transparent, black, transparent, black},
       true,
       {{0, 0}, {1, 0}, {0, 0}, {1, 0}},
       {0, 1}},
      {"one transparent pixel is not a black one",
       {with_cell(asymmetric, 5, transparent_cell), with_cell(asymmetric, 5, 0),
        flipped(with_cell(asymmetric, 5, transparent_cell), 1)},
       true,
       {{0, 0}, {1, 0}, {0, 1}},
       {0, 1}},
      {"stored in order of first appearance",
       {other, asymmetric, other, third, asymmetric, flipped(third, 3)},
       true,
       {{0, 0}, {1, 0}, {0, 0}, {2, 0}, {1, 0}, {2, 3}},
       {0, 1, 3}},
      {"a tile alike but for one cell",
       {asymmetric, with_cell(asymmetric, 63, 0x7FFF),
        flipped(with_cell(asymmetric, 63, 0x7FFF), 2)},
       true,
       {{0, 0}, {1, 0}, {1, 2}},
       {0, 1}},
  };
  for (const ColourCase &test : cases) {
    SCOPED_TRACE(test.name);
    const Found result = found(test.tiles, test.flips);
    EXPECT_EQ(result.matches, test.matches);
    EXPECT_EQ(result.first_tiles, test.first_tiles);
  }
}

// The diagonal is 0 and the other cells are 1 to 15, so index 0 has to be compared like any other
// value.
TEST(deduplicate, works_on_colour_indices_for_the_second_pass) {
  const IndexTile shape = tile_of<std::uint8_t>(
      [](auto row, auto column) { return row == column ? 0 : (row * 3 + column) % 15 + 1; });
  IndexTile changed = shape;
  // Cell 10 is row 1, column 2, which held (1 * 3 + 2) % 15 + 1 = 6. One differing cell must be
  // enough for a second stored tile, number 1, whose first tile is number 2.
  changed[10] = 0;
  const Found result = found(
      std::vector<IndexTile>{shape, flipped(shape, 1), changed, flipped(shape, 3), shape}, true);
  const std::vector<std::pair<std::uint32_t, unsigned>> matches = {
      {0, 0}, {0, 1}, {1, 0}, {0, 3}, {0, 0}};
  EXPECT_EQ(result.matches, matches);
  EXPECT_EQ(result.first_tiles, (std::vector<std::uint32_t>{0, 2}));

  // Without flips the mirrored tile is stored on its own, and the third tile still matches the
  // first.
  const Found without_flips = found(std::vector<IndexTile>{shape, flipped(shape, 1), shape}, false);
  EXPECT_EQ(without_flips.first_tiles, (std::vector<std::uint32_t>{0, 1}));
}

// An empty input is a success with a count of 0, not the nullopt of a refusal.
TEST(deduplicate, no_tiles_store_none) {
  TileMatch match{};
  std::uint32_t first = 0;
  EXPECT_EQ(deduplicate(std::span<const std::uint16_t>(), 0, true, &match, &first),
            std::optional<std::size_t>(0));
}

// Two tiles need 128 cells and 127 are given, so the call must refuse rather than read past the
// end.
TEST(deduplicate, refuses_fewer_cells_than_the_tiles_counted) {
  const std::vector<std::uint8_t> cells(64 * 2 - 1);
  std::array<TileMatch, 2> matches{};
  std::array<std::uint32_t, 2> first{};
  EXPECT_EQ(
      deduplicate(std::span<const std::uint8_t>(cells), 2, true, matches.data(), first.data()),
      std::nullopt);
}

// A plain search through the stored tiles, in order, trying the flips in order.
template <class Cell> Found found_by_search(const std::vector<Tile<Cell>> &tiles, bool flips) {
  Found result;
  for (const Tile<Cell> &tile : tiles) {
    bool matched = false;
    // Both loops stop at the first match. The lowest stored number therefore wins, and within it
    // the lowest flip, which is the order of preference that deduplicate is held to.
    for (std::uint32_t stored = 0; stored < result.first_tiles.size() && !matched; ++stored) {
      for (unsigned flip = 0; flip < (flips ? 4u : 1u) && !matched; ++flip) {
        if (flipped(tiles[result.first_tiles[stored]], flip) == tile) {
          result.matches.emplace_back(stored, flip);
          matched = true;
        }
      }
    }
    if (!matched) {
      // The new tile's number is the size of first_tiles before the tile is added, so this line
      // must come before the push below.
      result.matches.emplace_back(static_cast<std::uint32_t>(result.first_tiles.size()), 0);
      // Each tile adds exactly one match, so the last index of matches is the number of the
      // current tile.
      result.first_tiles.push_back(static_cast<std::uint32_t>(result.matches.size() - 1));
    }
  }
  return result;
}

// Tiles of two values on nine cells that the flips carry onto one another (rows and columns 0,
// 1 and 7): all 512 shapes, many of them flips of others or symmetric, each met several times
// in a shuffled order.
template <class Cell> std::vector<Tile<Cell>> corner_tiles(std::size_t count, Cell one) {
  std::vector<Tile<Cell>> tiles(count);
  for (std::size_t index = 0; index < count; ++index) {
    Tile<Cell> &tile = tiles[index];
    tile.fill(Cell{0});
    // 97 is odd, so index * 97 takes all 512 values within each run of 512 indices. The added
    // index / 512 shifts each later run by one: index 0 gives shape 0 and index 512 gives shape 1.
    const std::size_t bits = (index * 97 + index / 512) % 512;
    for (unsigned bit = 0; bit < 9; ++bit) {
      if (((bits >> bit) & 1u) != 0) {
        // Bits 0 to 8 go through rows 0, 1, 7 and columns 0, 1, 7. Bit 5 is row 1, column 7, which
        // is cell 15; bits 0 and 2 are the top corners, which flip 1 swaps.
        const std::size_t row = bit / 3 == 2 ? 7 : bit / 3;
        const std::size_t column = bit % 3 == 2 ? 7 : bit % 3;
        tile[row * 8 + column] = one;
      }
    }
  }
  return tiles;
}

TEST(deduplicate, agrees_with_a_plain_search) {
  const std::vector<ColourTile> colours = corner_tiles<std::uint16_t>(4000, transparent_cell);
  // The same shapes in the same order as colours, with 1 in place of transparent_cell. The search
  // over colours therefore gives the expected result for both.
  const std::vector<IndexTile> indices = corner_tiles<std::uint8_t>(4000, 1);
  for (const bool flips : {true, false}) {
    SCOPED_TRACE(flips);
    const Found colour_result = found(colours, flips);
    const Found colour_expected = found_by_search(colours, flips);
    EXPECT_EQ(colour_result.matches, colour_expected.matches);
    EXPECT_EQ(colour_result.first_tiles, colour_expected.first_tiles);
    const Found index_result = found(indices, flips);
    EXPECT_EQ(index_result.matches, colour_expected.matches);
    EXPECT_EQ(index_result.first_tiles, colour_expected.first_tiles);
  }
}

// Squares of 32 cells a side made on demand, never held together, come out as the same
// squares laid one after another: the corner tiles' nine cells spread to rows and columns 0, 1
// and 31 (the rest 0, as in the tiles), and every square made only when the search asks for it.
TEST(deduplicate_squares, made_on_demand_as_when_laid_out) {
  constexpr unsigned side = 32;
  constexpr std::size_t square_cells = std::size_t{side} * side;
  const std::vector<ColourTile> corners = corner_tiles<std::uint16_t>(1500, transparent_cell);
  // Moves the last row or column of a tile to the last of the square, 7 to 31, and leaves 0 and 1.
  // A flip swaps 0 with 31 here as it swaps 0 with 7 in a tile, so the matches found for the tiles
  // hold for the squares too.
  const auto spread = [](std::size_t at) { return at == 7 ? std::size_t{side - 1} : at; };
  std::vector<std::uint16_t> laid(corners.size() * square_cells, 0);
  for (std::size_t square = 0; square < corners.size(); ++square) {
    for (std::size_t cell = 0; cell < 64; ++cell) {
      const std::size_t row = cell / 8;
      const std::size_t column = cell % 8;
      if ((row < 2 || row == 7) && (column < 2 || column == 7)) {
        // Cell 63, row 7 and column 7, lands at 31 * 32 + 31 = 1023, the last cell of its square.
        laid[square * square_cells + spread(row) * side + spread(column)] = corners[square][cell];
      }
    }
  }
  // The context behind a SquareSource. It only points to the laid-out cells, so both they and the
  // Made object must outlive the call that uses them.
  struct Made {
    const std::vector<std::uint16_t> *laid = nullptr;
    // How many squares were made: the test's count, not a part of the source.
    mutable std::size_t made = 0;
    // A static function, as the source takes a plain function and a context pointer. The context
    // arrives as const, which is why the counter is mutable.
    static void make(const void *context, std::size_t square, std::uint16_t *cells) {
      const auto &self = *static_cast<const Made *>(context);
      ++self.made;
      std::copy_n(self.laid->begin() + static_cast<std::ptrdiff_t>(square * square_cells),
                  square_cells, cells);
    }
  };
  for (const bool flips : {true, false}) {
    SCOPED_TRACE(flips);
    std::vector<TileMatch> laid_matches(corners.size());
    std::vector<std::uint32_t> laid_first(corners.size());
    const std::optional<std::size_t> laid_stored =
        snes_color::tiles::deduplicate_squares(std::span<const std::uint16_t>(laid), corners.size(),
                                               side, flips, laid_matches.data(), laid_first.data());
    // A new object for each pass, so that the count starts from 0 with flips and without.
    Made made{&laid};
    std::vector<TileMatch> made_matches(corners.size());
    std::vector<std::uint32_t> made_first(corners.size());
    const std::optional<std::size_t> made_stored = snes_color::tiles::deduplicate_squares(
        snes_color::tiles::SquareSource{&made, &Made::make}, corners.size(), side, flips,
        made_matches.data(), made_first.data());
    ASSERT_TRUE(laid_stored.has_value());
    ASSERT_EQ(made_stored, laid_stored);
    EXPECT_LT(*made_stored, corners.size());
    // Each square has to be made at least once. More is allowed, since a square that is not kept
    // may have to be made again for a comparison.
    EXPECT_GE(made.made, corners.size());
    const Found expected = found_by_search(corners, flips);
    for (std::size_t square = 0; square < corners.size(); ++square) {
      EXPECT_EQ(made_matches[square].stored, laid_matches[square].stored);
      EXPECT_EQ(made_matches[square].flip, laid_matches[square].flip);
      EXPECT_EQ(made_matches[square].stored, expected.matches[square].first);
      EXPECT_EQ(made_matches[square].flip, expected.matches[square].second);
    }
    // Only the first made_stored entries are results; the rest of both vectors is spare room.
    EXPECT_TRUE(std::equal(made_first.begin(),
                           made_first.begin() + static_cast<std::ptrdiff_t>(*made_stored),
                           laid_first.begin()));
  }
}

// As many tiles as a picture of 4096x4096 has: each distinct, but every fourth the one before
// it flipped top to bottom.
TEST(deduplicate, a_picture_of_the_largest_size) {
  // 262144 tiles, which at 64 words each take 32 MiB of cells.
  const std::size_t count = std::size_t{512} * 512;
  std::vector<std::uint16_t> cells(count * 64);
  // Kept from one round to the next, because each fourth tile is made by flipping the one before
  // it.
  ColourTile made{};
  for (std::size_t tile = 0; tile < count; ++tile) {
    if (tile % 4 == 3) {
      made = flipped(made, 2);
    } else {
      for (std::size_t cell = 0; cell < 64; ++cell) {
        made[cell] = static_cast<std::uint16_t>((cell + tile * 7) % 0x7FFF);
      }
      // The first two cells hold the tile's number, the low 15 bits and the rest: tile 40000 gives
      // 7232 and 1. Without them the pattern would repeat, as 4681 * 7 is 0x7FFF and tile 4681
      // would equal tile 0.
      made[0] = static_cast<std::uint16_t>(tile & 0x7FFF);
      made[1] = static_cast<std::uint16_t>(tile >> 15);
    }
    std::copy(made.begin(), made.end(), cells.begin() + static_cast<std::ptrdiff_t>(tile * 64));
  }
  std::vector<TileMatch> matches(count);
  std::vector<std::uint32_t> first_tiles(count);
  const std::optional<std::size_t> stored = deduplicate(
      std::span<const std::uint16_t>(cells), count, true, matches.data(), first_tiles.data());
  ASSERT_TRUE(stored.has_value());
  // A quarter are flips, so 262144 - 65536 = 196608 tiles are stored.
  EXPECT_EQ(*stored, count - count / 4);
  for (std::size_t tile = 0; tile < count; ++tile) {
    const bool is_flip = tile % 4 == 3;
    // Tile 7 is a flip of tile 6. Of tiles 0 to 5 only tile 3 was not stored, so tile 6 is stored
    // as number 6 - 6 / 4 = 5, and tile 7 must match number 5 with flip 2.
    const std::size_t original = is_flip ? tile - 1 : tile;
    // Before the original, one tile in four was a flip and was not stored.
    const std::size_t stored_at = original - original / 4;
    ASSERT_EQ(matches[tile].stored, stored_at) << tile;
    ASSERT_EQ(matches[tile].flip, is_flip ? 2 : 0) << tile;
    if (!is_flip) {
      ASSERT_EQ(first_tiles[stored_at], tile);
    }
  }
}

} // namespace
