/*
 * Notes each object as a rise at its first line and a fall at the line just past its last, then
 * sums these changes from the top down, so an object costs the same whatever its height.
 */
#include "line_limits.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace snes_color::sprites {

namespace {

inline constexpr std::size_t most_objects = 32;
inline constexpr std::size_t most_slivers = 34;
// Lines from 64 above the frame to 64 below a frame of 256.
inline constexpr int above = 64;
// The extra entry takes the fall of the lowest object: at y 256 with side 64 it is index 384.
inline constexpr std::size_t lines = 256 + 2 * above + 1;

} // namespace

std::optional<LineLoad> first_crowded_line(std::span<const FrameObject> objects,
                                           ObjectSizes sizes) noexcept {
  std::array<std::int32_t, lines> starting{};
  std::array<std::int32_t, lines> sliver_starting{};
  for (const FrameObject &object : objects) {
    const auto side = static_cast<int>(side_of(sizes, object.large));
    const int first = object.y + above;
    const int end = first + side;
    // Keeps both indices inside the arrays; an object skipped here counts on no line.
    if (first < 0 || static_cast<std::size_t>(end) >= lines) {
      continue;
    }
    const auto from = static_cast<std::size_t>(first);
    const auto to = static_cast<std::size_t>(end);
    starting[from] += 1;
    starting[to] -= 1;
    // A side of 16 gives 2 slivers a line, so 17 such objects make 34 and an 18th exceeds the
    // limit.
    sliver_starting[from] += side / 8;
    sliver_starting[to] -= side / 8;
  }
  std::int32_t crossing = 0;
  std::int32_t slivers = 0;
  for (std::size_t line = 0; line < lines; ++line) {
    crossing += starting[line];
    slivers += sliver_starting[line];
    // Neither sum drops below 0, since a rise precedes its fall, so the casts keep the value.
    if (static_cast<std::size_t>(crossing) > most_objects ||
        static_cast<std::size_t>(slivers) > most_slivers) {
      return LineLoad{static_cast<int>(line) - above, static_cast<std::size_t>(crossing),
                      static_cast<std::size_t>(slivers)};
    }
  }
  return std::nullopt;
}

} // namespace snes_color::sprites
