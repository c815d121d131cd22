// The console's object sizes: every object on a screen is a square of one of two sides, the
// pair chosen for the whole screen.
#ifndef SNES_COLOR_SPRITES_OBJECT_SIZES_HPP
#define SNES_COLOR_SPRITES_OBJECT_SIZES_HPP

#include <cstddef>
#include <cstdint>

namespace snes_color::sprites {

// A pair of sides in pixels, small first: 8,16 8,32 8,64 16,32 16,64 or 32,64.
struct ObjectSizes {
  unsigned small = 8;
  unsigned large = 16;
};

// Whether the pair is one the console has. Cannot fail.
constexpr bool is_object_size_pair(ObjectSizes sizes) noexcept {
  const auto side = [](unsigned value) noexcept {
    return value == 8 || value == 16 || value == 32 || value == 64;
  };
  return side(sizes.small) && side(sizes.large) && sizes.small < sizes.large;
}

// The tiles an object of `side` pixels takes: 1, 4, 16 or 64. Cannot fail.
constexpr unsigned tiles_of(unsigned side) noexcept { return (side / 8u) * (side / 8u); }

// The side of an object, large or not.
constexpr unsigned side_of(ObjectSizes sizes, bool large) noexcept {
  return large ? sizes.large : sizes.small;
}

// A frame's colour cells, row-major: a colour word, or tiles::transparent_cell.
struct FrameCells {
  const std::uint16_t *cells = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The most colours an object shows: colour 0 of its sub-palette is transparent.
inline constexpr std::size_t object_colours = 15;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_OBJECT_SIZES_HPP
