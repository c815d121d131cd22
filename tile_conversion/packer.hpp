// The sub-palette packer: tiles grouped into the fewest sub-palettes that hold their colours.
#ifndef SNES_COLOR_TILES_PACKER_HPP
#define SNES_COLOR_TILES_PACKER_HPP

#include <cstddef>
#include <cstdint>
#include <span>

namespace snes_color::tiles {

// One tile's colours: distinct words, ascending, at least one, at most the capacity.
using ColourSet = std::span<const std::uint16_t>;

struct PackResult {
  bool ok = false;          // false only when memory could not be had
  std::size_t palettes = 0; // sub-palettes the assignment uses
  bool proven = true;       // no assignment with fewer exists (false: the work bound was met first)
};

// The search's bound of work, in steps: a step is one test of whether a tile's colours fit a
// sub-palette, or one update of what a tile would add to a sub-palette. A picture of 1,024 tiles
// is packed and proven in a small part of it; only inputs built against the search meet it.
inline constexpr std::uint64_t default_pack_work = std::uint64_t{1} << 27;

// Assigns every set a sub-palette, group[i] in 0..palettes-1, so that the union of each
// sub-palette's sets holds at most `capacity` colours (3, 15 or 255), with the fewest
// sub-palettes that exist. Depends only on the sets' contents, not on the order they come in:
// the same sets in any order are grouped the same way (group numbers may differ). A set with no
// colour needs no sub-palette and is given group 0. When `work` steps are spent before the
// fewest is proven, the best assignment found is returned with proven false. Fails (ok false)
// only when memory cannot be had; group is then left unspecified.
PackResult pack_sub_palettes(std::span<const ColourSet> sets, std::size_t capacity,
                             std::uint16_t *group, std::uint64_t work = default_pack_work) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_PACKER_HPP
