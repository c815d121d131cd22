// A background map entry of modes 0-6: 16 bits, stored low byte first. Bits 0-9 the tile
// number, 10-12 the sub-palette, 13 the priority, 14 the horizontal flip, 15 the vertical flip.
#ifndef SNES_COLOR_CONSOLE_MAP_ENTRY_HPP
#define SNES_COLOR_CONSOLE_MAP_ENTRY_HPP

#include <cstddef>
#include <cstdint>

namespace snes_color::console {

inline constexpr std::uint16_t max_map_tile = 0x3FF;
inline constexpr std::uint8_t max_map_palette = 7;
inline constexpr std::size_t bytes_per_map_entry = 2;

struct MapEntry {
  std::uint16_t tile = 0;   // 0-1023
  std::uint8_t palette = 0; // 0-7
  bool priority = false;
  bool flip_x = false;
  bool flip_y = false;

  friend constexpr bool operator==(const MapEntry &, const MapEntry &) noexcept = default;
};

namespace detail {
inline constexpr unsigned palette_shift = 10u;
inline constexpr unsigned priority_bit = 13u;
inline constexpr unsigned flip_x_bit = 14u;
inline constexpr unsigned flip_y_bit = 15u;
} // namespace detail

// The word of an entry. The tile number keeps its low 10 bits, the sub-palette its low 3.
// Cannot fail.
constexpr std::uint16_t pack_map_entry(MapEntry entry) noexcept {
  const unsigned word = (entry.tile & max_map_tile) |
                        ((entry.palette & unsigned{max_map_palette}) << detail::palette_shift) |
                        ((entry.priority ? 1u : 0u) << detail::priority_bit) |
                        ((entry.flip_x ? 1u : 0u) << detail::flip_x_bit) |
                        ((entry.flip_y ? 1u : 0u) << detail::flip_y_bit);
  return static_cast<std::uint16_t>(word);
}

// The entry a word stands for; every word is one. Cannot fail.
constexpr MapEntry unpack_map_entry(std::uint16_t word) noexcept {
  return MapEntry{static_cast<std::uint16_t>(word & max_map_tile),
                  static_cast<std::uint8_t>((word >> detail::palette_shift) & max_map_palette),
                  ((word >> detail::priority_bit) & 1u) != 0,
                  ((word >> detail::flip_x_bit) & 1u) != 0,
                  ((word >> detail::flip_y_bit) & 1u) != 0};
}

// Writes a word as the map stores it, low byte first, at bytes[0] and bytes[1].
constexpr void store_map_word(std::uint16_t word, std::uint8_t *bytes) noexcept {
  bytes[0] = static_cast<std::uint8_t>(word & 0xFFu);
  bytes[1] = static_cast<std::uint8_t>(word >> 8u);
}

// Reads a word stored low byte first at bytes[0] and bytes[1].
constexpr std::uint16_t load_map_word(const std::uint8_t *bytes) noexcept {
  return static_cast<std::uint16_t>(bytes[0] | (unsigned{bytes[1]} << 8u));
}

} // namespace snes_color::console

#endif // SNES_COLOR_CONSOLE_MAP_ENTRY_HPP
