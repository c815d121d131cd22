// A frame's cover: its opaque pixels shown by the fewest objects of the two sizes that exist,
// then the fewest tiles, each object at any pixel offset (see cover_problem.hpp for the
// reductions and cover_search.hpp for the search and its bound). The search spends from a
// fixed bound of work a frame; a frame that meets it takes the best cover found, which is never
// worse than the best grid cut (grid_cut.hpp), and is said not to be proven.
#ifndef SNES_COLOR_SPRITES_COVER_HPP
#define SNES_COLOR_SPRITES_COVER_HPP

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cover_search.hpp"
#include "heap_array.hpp"
#include "object_sizes.hpp"
#include "placements.hpp"

namespace snes_color::sprites {

// A frame's bound of work, in words of bits read: frames of 64x64 and less of real sprites are
// proven in a small part of it.
inline constexpr std::uint64_t default_cover_work = std::uint64_t{1} << 28;

// The most words of bits a frame's cover problem may take (32 MiB); a frame whose problem is
// larger is cut on the grid, or covered greedily, and not proven.
inline constexpr std::size_t default_cover_words = std::size_t{1} << 22;

struct CoverRules {
  ObjectSizes sizes{};
  std::uint64_t work = default_cover_work;
  std::size_t most_words = default_cover_words;
};

struct FrameCover {
  // In record order: top to bottom, then left to right, by the box's top-left; small first.
  HeapArray<FrameObject> objects;
  std::size_t count = 0;
  CoverCost cost{};
  bool proven = true;
  // The first opaque pixel, row by row, that no object can show; the cover is then empty.
  std::optional<Pixel> unshowable;
  // The yardstick: the best grid cut, when every shift had no small cell of too many colours.
  bool grid_cut_valid = false;
  CoverCost grid_cut{};
};

// Covers one frame. False only when memory cannot be had.
bool cover_frame(const FrameCells &frame, const CoverRules &rules, FrameCover &cover) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_COVER_HPP
