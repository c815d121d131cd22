// The passes of a PNG image: the seven of Adam7 interlacing, or the one of the whole picture.
#ifndef SNES_COLOR_IMAGE_ADAM7_HPP
#define SNES_COLOR_IMAGE_ADAM7_HPP

#include <cstdint>
#include <span>

namespace snes_color::image {

// The pixels a pass has across a picture `side` pixels wide (or down one so tall), 0 when it
// has none: then the pass has no rows in the image data at all.
constexpr std::uint32_t pass_extent(std::uint32_t side, std::uint32_t first,
                                    std::uint32_t step) noexcept {
  return side <= first ? 0 : (side - first - 1u) / step + 1u;
}

// Where a pass's pixels lie in the picture: its first at (x, y), then every step_x-th across
// and every step_y-th down.
struct Pass {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t step_x = 1;
  std::uint32_t step_y = 1;
};

inline constexpr Pass adam7_passes[7] = {
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};
inline constexpr Pass whole_picture_pass[1] = {{0, 0, 1, 1}};

// The passes of an image, interlaced or not, in the order its data holds them.
constexpr std::span<const Pass> passes_of(bool interlaced) noexcept {
  return interlaced ? std::span<const Pass>(adam7_passes)
                    : std::span<const Pass>(whole_picture_pass);
}

} // namespace snes_color::image

#endif // SNES_COLOR_IMAGE_ADAM7_HPP
