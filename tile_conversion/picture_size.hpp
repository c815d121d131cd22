// How large a picture snes-tiles makes or takes: the same bound both ways, so that whatever
// decode writes, encode reads back.
#ifndef SNES_COLOR_TILES_PICTURE_SIZE_HPP
#define SNES_COLOR_TILES_PICTURE_SIZE_HPP

#include <cstdint>

namespace snes_color::tiles {

// Pixels a side, at most.
inline constexpr std::uint32_t max_picture_side = 4096;
// Tiles a side, at most.
inline constexpr std::uint32_t max_tiles_a_side = max_picture_side / 8u;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_PICTURE_SIZE_HPP
