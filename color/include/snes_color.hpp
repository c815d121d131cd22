// The colour core: RGB colours, SNES colour words (BGR555) and the conversions between them.
// Everything here is constexpr and noexcept, does no I/O and keeps no state.
#ifndef SNES_COLOR_HPP
#define SNES_COLOR_HPP

#include <cstdint>

namespace snes_color {

// One colour as three 8-bit intensities, 0 to 255 each.
struct RgbColor {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;

  friend constexpr bool operator==(const RgbColor &, const RgbColor &) noexcept = default;
};

// A SNES colour word: red in bits 0 to 4, green in bits 5 to 9, blue in bits 10 to 14; bit 15
// is unused. The same type also carries a word's shown form (see swap_bytes).
using SnesColor = std::uint16_t;

namespace detail {

inline constexpr unsigned field_mask = 0x1Fu;
inline constexpr unsigned green_shift = 5u;
inline constexpr unsigned blue_shift = 10u;
// An 8-bit component keeps its top five bits in a 5-bit field.
inline constexpr unsigned component_drop = 3u;

constexpr std::uint8_t field_to_component(unsigned word, unsigned shift) noexcept {
  return static_cast<std::uint8_t>(((word >> shift) & field_mask) << component_drop);
}

// The nearest of the 32 levels: 255 / 31 apart, so an exact half never occurs and adding 127
// before dividing rounds every component the same way.
constexpr unsigned component_to_nearest_field(std::uint8_t component) noexcept {
  return (component * field_mask + 127u) / 255u;
}

// The field's five bits, then its top three again below them: 0 stays 0 and 31 becomes 255.
constexpr std::uint8_t field_to_full_component(unsigned word, unsigned shift) noexcept {
  const unsigned field = (word >> shift) & field_mask;
  return static_cast<std::uint8_t>((field << component_drop) | (field >> 2u));
}

constexpr SnesColor pack_fields(unsigned red, unsigned green, unsigned blue) noexcept {
  return static_cast<SnesColor>((blue << blue_shift) | (green << green_shift) | red);
}

} // namespace detail

// Packs a colour into a word. Each component loses its low three bits (no rounding: 248 to 255
// all become 31). Accepts every colour; bit 15 of the result is always 0, so the largest word
// is 0x7FFF.
constexpr SnesColor rgb_to_snes(RgbColor color) noexcept {
  const unsigned red = color.red >> detail::component_drop;
  const unsigned green = color.green >> detail::component_drop;
  const unsigned blue = color.blue >> detail::component_drop;
  return detail::pack_fields(red, green, blue);
}

// Packs a colour into a word, each component rounded to the nearest of the 32 levels,
// (c * 31 + 127) / 255: 0 to 4 become 0 and 251 to 255 become 31. Accepts every colour; bit 15
// of the result is always 0.
constexpr SnesColor rgb_to_snes_rounded(RgbColor color) noexcept {
  return detail::pack_fields(detail::component_to_nearest_field(color.red),
                             detail::component_to_nearest_field(color.green),
                             detail::component_to_nearest_field(color.blue));
}

// Splits a word into a colour. Each component is its 5-bit field times 8, so a multiple of 8
// from 0 to 248. Bit 15 is ignored. Accepts every word.
constexpr RgbColor snes_to_rgb(SnesColor word) noexcept {
  return RgbColor{detail::field_to_component(word, 0u),
                  detail::field_to_component(word, detail::green_shift),
                  detail::field_to_component(word, detail::blue_shift)};
}

// Splits a word into a colour over the whole range 0 to 255: each 5-bit field v becomes
// v << 3 | v >> 2, so 0 gives 0 and 31 gives 255, and rgb_to_snes_rounded() gives the word back.
// Bit 15 is ignored. Accepts every word.
constexpr RgbColor snes_to_rgb_full_range(SnesColor word) noexcept {
  return RgbColor{detail::field_to_full_component(word, 0u),
                  detail::field_to_full_component(word, detail::green_shift),
                  detail::field_to_full_component(word, detail::blue_shift)};
}

// Exchanges the two bytes of a 16-bit value. A word's shown form, the number that is printed
// and read, is its bytes exchanged, so it reads low byte first: pure red, 0x001F, shows as 1F00.
// Its own inverse, so it turns a word into its shown form and a shown form back into the word.
constexpr std::uint16_t swap_bytes(std::uint16_t value) noexcept {
  return static_cast<std::uint16_t>(((value & 0xFFu) << 8u) | (value >> 8u));
}

} // namespace snes_color

#endif // SNES_COLOR_HPP
