// The sheet as its frames' objects show it, made from what the conversion wrote alone: each
// frame's metasprite entries drawn from the tile data, in their sub-palettes and flips, at their
// offsets from the origin, within the frame. It is what --preview shows, and what the console
// shows of a frame.
#ifndef SNES_COLOR_SPRITES_SHOWN_SHEET_HPP
#define SNES_COLOR_SPRITES_SHOWN_SHEET_HPP

#include <cstdint>
#include <span>

#include <snes_color.hpp>

#include "sprite_sheet.hpp"

namespace snes_color::sprites {

// The sheet's width and height in pixels, as its frames lie in it.
std::uint32_t sheet_width(const Sheet &sheet) noexcept;
std::uint32_t sheet_height(const Sheet &sheet) noexcept;

// Draws every frame of the sheet into `cells` (sheet_width x sheet_height, row-major): a pixel
// is the word of the colour an object shows there, or tiles::transparent_cell where none shows
// one. An entry before another is in front of it, as on the console. `palette` is 16 words a
// sub-palette, the first numbered --palette-base (the sheet's own, or the one given); an index
// of a sub-palette or a tile past what is there shows nothing. Cannot fail.
void show_sheet(const Sheet &sheet, const SheetSettings &settings,
                std::span<const SnesColor> palette, std::span<std::uint16_t> cells) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_SHOWN_SHEET_HPP
