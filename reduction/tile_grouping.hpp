// The search's start: the tiles grouped into at most P groups by merging, the most alike
// first. Every tile starts as a group of its own, its colours summed up in k weighted
// representatives (its own colours, or Ward's merging of them down to k); two groups' merge
// costs what Ward's merging of their 2k representatives down to k adds to the squared error,
// which is how much worse one sub-palette serves both than two serve each; the cheapest merge
// of a group with one of its nearest groups (by mean colour) is made, again and again, until P
// groups are left. Their representatives, snapped to words, are the first sub-palettes.
#ifndef SNES_COLOR_REDUCTION_TILE_GROUPING_HPP
#define SNES_COLOR_REDUCTION_TILE_GROUPING_HPP

#include <cstddef>
#include <cstdint>

#include "budget.hpp"
#include "colour_space.hpp"
#include "sub_palette.hpp"
#include "tile_colours.hpp"

namespace snes_color::reduction {

// Groups the searched tiles of `tiles` into at most `palettes` groups: owner[t] is tile t's
// group, `palettes_out[g]` the sub-palette of `colours` colours made from group g's
// representatives, `count` the groups made. Spends from `budget` a step a distance. False when
// memory cannot be had.
bool group_tiles(const TileColours &tiles, const WordPoints &words, std::size_t colours,
                 std::size_t palettes, search::Budget &budget, std::uint8_t *owner,
                 SubPalette *palettes_out, std::size_t &count) noexcept;

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_TILE_GROUPING_HPP
