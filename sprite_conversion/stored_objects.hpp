// The objects of every frame stored once: the same size and pixels, or the same flipped, are
// one stored object; their colour sets packed into the fewest sub-palettes (or given), numbered
// and ordered by first appearance; stored objects whose indices come out alike one again; and
// each one's tiles laid as a square block of the object tile table, the larger blocks first.
#ifndef SNES_COLOR_SPRITES_STORED_OBJECTS_HPP
#define SNES_COLOR_SPRITES_STORED_OBJECTS_HPP

#include <cstddef>
#include <cstdint>
#include <span>

#include <snes_color.hpp>

#include "failure.hpp"
#include "heap_array.hpp"
#include "picture.hpp"
#include "sprite_sheet.hpp"

namespace snes_color::sprites {

// An object of a frame: the frame, its box's top-left from the frame's, its size. The objects
// come in order of first appearance: frames in order, each frame's in record order.
struct ObjectInFrame {
  std::uint32_t frame = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool large = false;
};

// Where an object ends up: the table tile its block starts at, its sub-palette (from 0, before
// the palette base) and its flips (bit 0 horizontal, bit 1 vertical).
struct ObjectPlace {
  std::uint16_t tile = 0;
  std::uint8_t palette = 0;
  std::uint8_t flip = 0;
};

struct StoredObjects {
  HeapArray<std::uint8_t> tile_data;
  HeapArray<SnesColor> palette;
  std::size_t palettes_used = 0;
  bool proven = true;
  std::size_t count = 0;
  HeapArray<ObjectPlace> places; // an object each
};

// The geometry of the sheet's frames.
struct FrameGrid {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t columns = 0;
};

// Stores the objects. Fails with the messages of too many sub-palettes, of an object that no
// given sub-palette holds (at its top-left in the sheet) and of more than 512 tiles, or when
// memory cannot be had.
io::ReadOutcome store_objects(const image::Picture &picture, FrameGrid grid,
                              const SheetSettings &settings, std::span<const ObjectInFrame> objects,
                              StoredObjects &stored) noexcept;

// A pixel of a frame from its top-left, inside the frame or not, and one of the sheet.
struct FramePoint {
  int x = 0;
  int y = 0;
};
struct SheetPlace {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// The sheet's pixel of a frame's point; a point past the sheet's top or left edge is told at
// that edge. Cannot fail.
SheetPlace sheet_place(FrameGrid grid, std::uint32_t frame, FramePoint point) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_STORED_OBJECTS_HPP
