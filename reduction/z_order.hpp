// Z-order codes of points in three dimensions, by which the reduction finds groups of alike
// colours near one another in a sorted list: each coordinate's bits spread to every third bit.
#ifndef SNES_COLOR_REDUCTION_Z_ORDER_HPP
#define SNES_COLOR_REDUCTION_Z_ORDER_HPP

#include <cstdint>

namespace snes_color::reduction {

// The low `bits` bits of `v` (at most 10), bit i moved to bit 3i.
template <unsigned bits> constexpr std::uint32_t spread_bits(std::uint32_t v) noexcept {
  static_assert(bits <= 10, "three coordinates of 10 bits fill a 32-bit code");
  std::uint32_t spread = 0;
  for (unsigned bit = 0; bit < bits; ++bit) {
    spread |= ((v >> bit) & 1u) << (3u * bit);
  }
  return spread;
}

static_assert(spread_bits<10>(0x3FFu) == 0x09249249u);
static_assert(spread_bits<8>(0x1FFu) == 0x00249249u);

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_Z_ORDER_HPP
