// The console's object table as the tests make it, and a model of what its objects show: the
// screen they make over the backdrop, and whether its lines hold no more than the console shows.
#ifndef SNES_COLOR_TESTS_EMULATOR_OBJECT_TABLE_HPP
#define SNES_COLOR_TESTS_EMULATOR_OBJECT_TABLE_HPP

#include "shown_screen.hpp"

#include <snes_color.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace snes_color::testing {

// The object sizes of each of OBSEL's size pairs, small and large.
inline constexpr std::array<std::array<unsigned, 2>, 6> object_sizes{
    {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}}};

inline constexpr unsigned table_tiles = 512;
inline constexpr unsigned table_entries = 128;
// The side of the tiles of the table, in pixels.
inline constexpr unsigned table_tile_side = 8;

// An object of the table as the test places it.
struct TableObject {
  int x = 0; // -256 to 255
  unsigned y = 0;
  unsigned tile = 0; // 0 to 511
  unsigned sub_palette = 0;
  bool horizontal = false;
  bool vertical = false;
  bool large = false;
};

// The 544 bytes of the object table: the objects first, every other entry hidden below the
// screen, small, where no line shows it.
inline std::string object_table(const std::vector<TableObject> &objects) {
  std::string low(std::size_t{table_entries} * 4, '\0');
  std::string high(table_entries / 4, '\0');
  for (unsigned entry = 0; entry < table_entries; ++entry) {
    TableObject object;
    object.y = Screen::height;
    if (entry < objects.size()) {
      object = objects[entry];
    }
    const auto x = static_cast<unsigned>(object.x) & 0x1FFu;
    const std::size_t at = std::size_t{entry} * 4;
    low[at] = static_cast<char>(x & 0xFFu);
    low[at + 1] = static_cast<char>(object.y);
    low[at + 2] = static_cast<char>(object.tile & 0xFFu);
    low[at + 3] =
        static_cast<char>(object.tile >> 8u | object.sub_palette << 1u | 2u << 4u |
                          (object.horizontal ? 0x40u : 0u) | (object.vertical ? 0x80u : 0u));
    high[entry / 4] = static_cast<char>(static_cast<unsigned char>(high[entry / 4]) |
                                        ((x >> 8u) | (object.large ? 2u : 0u)) << (entry % 4 * 2));
  }
  return low + high;
}

// The screen the objects make over the backdrop: each object a square of tiles from its tile
// on, 16 to a row of the table, flipped whole; an entry before another shows in front of it,
// and index 0 shows what lies behind.
// NOLINTBEGIN(bugprone-easily-swappable-parameters): the size pair's number, then a word.
inline Screen screen_of_objects(const std::vector<TableObject> &objects,
                                const std::vector<std::array<unsigned, 64>> &tiles,
                                const std::vector<SnesColor> &palette, unsigned sizes,
                                SnesColor backdrop) {
  // NOLINTEND(bugprone-easily-swappable-parameters)
  Screen screen;
  std::fill(screen.words.begin(), screen.words.end(), backdrop);
  // The last first, so that an entry before it is drawn over it.
  for (std::size_t at = objects.size(); at-- != 0;) {
    const TableObject &object = objects[at];
    const unsigned side = object_sizes[sizes][object.large ? 1 : 0];
    for (unsigned y = 0; y < side; ++y) {
      for (unsigned x = 0; x < side; ++x) {
        const int screen_x = object.x + static_cast<int>(x);
        const unsigned screen_y = (object.y + y) % 256u;
        if (screen_x < 0 || screen_x >= static_cast<int>(Screen::width) ||
            screen_y >= Screen::height) {
          continue;
        }
        const unsigned from_x = object.horizontal ? side - 1u - x : x;
        const unsigned from_y = object.vertical ? side - 1u - y : y;
        const unsigned tile =
            object.tile + from_y / table_tile_side * 16u + from_x / table_tile_side;
        const unsigned index =
            tiles[tile][from_y % table_tile_side * table_tile_side + from_x % table_tile_side];
        if (index != 0) {
          word_at(screen, static_cast<unsigned>(screen_x), screen_y) =
              palette[object.sub_palette * 16u + index];
        }
      }
    }
  }
  return screen;
}

// Whether no line of the screen crosses more objects or more 8-pixel slivers of them than the
// console shows (32 and 34), counting every object whole.
inline bool within_line_limits(const std::vector<TableObject> &objects, unsigned sizes) {
  for (unsigned line = 0; line < Screen::height; ++line) {
    unsigned crossing = 0;
    unsigned slivers = 0;
    for (const TableObject &object : objects) {
      const unsigned side = object_sizes[sizes][object.large ? 1 : 0];
      if ((line + 256u - object.y) % 256u < side) {
        ++crossing;
        slivers += side / table_tile_side;
      }
    }
    if (crossing > 32 || slivers > 34) {
      return false;
    }
  }
  return true;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_EMULATOR_OBJECT_TABLE_HPP
