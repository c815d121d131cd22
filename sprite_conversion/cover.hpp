// A frame's cover: its opaque pixels shown by the fewest objects of the two sizes that exist,
// then the fewest tiles, each object at any pixel offset (see cover_problem.hpp for the
// reductions and the parts, cover_search.hpp for the search, its bound and its ties).
//
// A frame is searched as the first, row by row, of itself and its three flips, so that a frame
// and its mirror images get covers that are mirror images, and share their stored objects; the
// boxes' places follow that frame's rule (pixels at the box's top-left where they can). The
// search spends from a fixed bound of work a frame. Each part of the frame's problem starts
// from the best grid cut's objects there, each made the placement that stands for it, so that
// a frame that meets the bound takes, part by part, a cover never dearer than the grid cut's
// (grid_cut.hpp), and is said not to be proven.
#ifndef SNES_COLOR_SPRITES_COVER_HPP
#define SNES_COLOR_SPRITES_COVER_HPP

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cover_memo.hpp"
#include "cover_search.hpp"
#include "heap_array.hpp"
#include "object_sizes.hpp"
#include "placements.hpp"

namespace snes_color::sprites {

// A frame's bound of work, in words of bits and elements of placements read (a second or so of
// a processor of today when a frame meets it): the sprites of 64x64 and less of the bench
// are proven within it.
inline constexpr std::uint64_t default_cover_work = std::uint64_t{1} << 31;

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

// Covers one frame of a sheet, taking the covers of parts that earlier frames had from `memo`
// and keeping its own there: the same cover as without it, for less work.
bool cover_frame(const FrameCells &frame, const CoverRules &rules, CoverMemo &memo,
                 FrameCover &cover) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_COVER_HPP
