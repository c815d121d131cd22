// What a line of the screen holds: the console shows at most 32 objects and 34 slivers (an
// object's 8 pixels of a line) on one line, and drops the rest.
#ifndef SNES_COLOR_SPRITES_LINE_LIMITS_HPP
#define SNES_COLOR_SPRITES_LINE_LIMITS_HPP

#include <cstddef>
#include <optional>
#include <span>

#include "object_sizes.hpp"
#include "placements.hpp"

namespace snes_color::sprites {

struct LineLoad {
  int line = 0; // from the frame's top; above it is below 0
  std::size_t objects = 0;
  std::size_t slivers = 0;
};

// The first line, top to bottom, that a frame's objects cross more than 32 of, or with more than
// 34 slivers; nothing when every line is within both. Objects lie within 64 pixels of a frame of
// at most 256. Cannot fail.
std::optional<LineLoad> first_crowded_line(std::span<const FrameObject> objects,
                                           ObjectSizes sizes) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_LINE_LIMITS_HPP
