/*
 * Turns what is known of a converted picture into warning texts, at most one each for colliding
 * colours, changed colours and an unproven packing. Each is written at the running count, so the
 * caller's array fills from the front without gaps, whichever of the three apply, and needs room
 * for max_picture_warnings entries.
 */
#include "picture_warnings.hpp"

namespace snes_color::tiles {

namespace {

void append_pixel(Message &text, std::uint32_t x, std::uint32_t y) noexcept {
  append_decimal(text, x);
  text.append(",");
  append_decimal(text, y);
}

} // namespace

std::size_t picture_warnings(const ColourWarnings &colours, palette::Packing packing,
                             const PackingOutcome &outcome, Warning *warnings) noexcept {
  std::size_t count = 0;
  if (colours.collision) {
    const PixelPair &pixels = colours.collision_pixels;
    Message what = message("pixels ");
    append_pixel(what, pixels.x1, pixels.y1);
    what.append(" and ");
    append_pixel(what, pixels.x2, pixels.y2);
    what.append(" are different colours that both become $");
    append_hex(what, colours.collision_word, 4);
    // The text names one pair of pixels; the further collisions go beside it as a number. The
    // other two warnings leave that number at its default of 0.
    warnings[count++] = Warning{what, colours.more_collisions};
  }
  if (colours.colours_changed) {
    warnings[count++] =
        Warning{message(packing == palette::Packing::round
                            ? "colours were rounded to the console's 32 levels a component"
                            : "colours were truncated to the console's 32 levels a component "
                              "(--round rounds them)")};
  }
  if (!outcome.proven) {
    Message what = message("the packing into ");
    append_count(what, outcome.palettes_used);
    what.append(" sub-palettes is not proven the fewest: the search stopped at its bound");
    warnings[count++] = Warning{what};
  }
  return count;
}

} // namespace snes_color::tiles
