// The order in which the console reads a background map of modes 0-6: in screens of 32x32
// entries, each screen row-major; a map wider or taller than one screen is its screens row by
// row, left to right (64 wide: left then right; 64 tall: top then bottom).
#ifndef SNES_COLOR_CONSOLE_SCREENS_HPP
#define SNES_COLOR_CONSOLE_SCREENS_HPP

#include <cstddef>
#include <cstdint>

namespace snes_color::console {

inline constexpr std::uint32_t screen_side = 32;                                      // entries
inline constexpr std::size_t screen_entries = std::size_t{screen_side} * screen_side; // 1,024
inline constexpr std::size_t screen_bytes = screen_entries * 2u;                      // 2,048

// Screens a row of the map, for a map `columns` entries wide: columns / 32, rounded up.
constexpr std::uint32_t screens_across(std::uint32_t columns) noexcept {
  return columns / screen_side + (columns % screen_side != 0 ? 1u : 0u);
}

// Rows of screens, for a map `rows` entries tall: rows / 32, rounded up.
constexpr std::uint32_t screens_down(std::uint32_t rows) noexcept {
  return rows / screen_side + (rows % screen_side != 0 ? 1u : 0u);
}

// Entries of a map `columns` x `rows` padded to whole screens: 1,024 a screen.
constexpr std::size_t padded_entry_count(std::uint32_t columns, std::uint32_t rows) noexcept {
  return std::size_t{screens_across(columns)} * screens_down(rows) * screen_entries;
}

// An entry's column and row in the map.
struct MapPlace {
  std::uint32_t column = 0;
  std::uint32_t row = 0;

  friend constexpr bool operator==(const MapPlace &, const MapPlace &) noexcept = default;
};

// The place of entry `place` among the padded map's entries, in the order the console reads
// them, for a map `columns` entries wide (place.column below columns). Cannot fail.
constexpr std::size_t screen_order_index(MapPlace place, std::uint32_t columns) noexcept {
  const std::size_t screen_row = place.row / screen_side;
  const std::size_t screen = screen_row * screens_across(columns) + place.column / screen_side;
  const std::size_t row_in_screen = place.row % screen_side;
  return screen * screen_entries + row_in_screen * screen_side + place.column % screen_side;
}

// The entry at place `index` of the console's order, for a map `columns` entries wide: the
// inverse of screen_order_index(). A map of no columns is taken as one screen wide. Cannot fail.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): an index, then a width.
constexpr MapPlace screen_order_place(std::size_t index, std::uint32_t columns) noexcept {
  const std::size_t across = columns == 0 ? 1u : screens_across(columns);
  const std::size_t screen = index / screen_entries;
  const std::size_t within = index % screen_entries;
  return MapPlace{
      static_cast<std::uint32_t>((screen % across) * screen_side + within % screen_side),
      static_cast<std::uint32_t>((screen / across) * screen_side + within / screen_side)};
}

} // namespace snes_color::console

#endif // SNES_COLOR_CONSOLE_SCREENS_HPP
