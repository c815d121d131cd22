// The places an object can take in a frame, each found once: an object of side S at any pixel
// offset shows the frame's opaque pixels inside its box, and what it shows is fixed by the
// tight rectangle of those pixels, so places that show the same pixels are one placement.
//
// What is kept, and why no cover needs more: a placement is left out when another one of the
// same size shows every pixel it shows and more (a cover takes that one in its place, no more
// objects and no more tiles), and a large placement is left out when a small box shows the
// same pixels (its tight rectangle fits the small side: a small box inside the large one holds
// it, with no colour the large one does not have). A place whose box holds more than 15 colours
// shows nothing. The dominance is found between neighbouring places (one pixel apart) whose
// boxes both hold the tight rectangle: where every place is allowed (a frame of at most 15
// colours) that finds every dominated placement, since the places holding a rectangle form a
// connected block; elsewhere it finds fewer, which costs the search time, never a result.
#ifndef SNES_COLOR_SPRITES_PLACEMENTS_HPP
#define SNES_COLOR_SPRITES_PLACEMENTS_HPP

#include <cstddef>
#include <cstdint>
#include <optional>

#include "heap_array.hpp"
#include "object_sizes.hpp"

namespace snes_color::sprites {

// A rectangle of pixels, its edges inclusive.
struct PixelRect {
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  std::uint16_t right = 0;
  std::uint16_t bottom = 0;
};

// An object at a place: its box's top-left in the frame (it may lie outside), its size, and
// the tight rectangle of the opaque pixels it shows.
struct Placement {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool large = false;
  PixelRect tight{};
};

// An object of a frame's cover: its box's top-left in the frame, and its size.
struct FrameObject {
  friend constexpr bool operator==(const FrameObject &, const FrameObject &) noexcept = default;

  std::int16_t x = 0;
  std::int16_t y = 0;
  bool large = false;
};

struct Pixel {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct Placements {
  HeapArray<Placement> list;
  std::size_t count = 0;
  // The first opaque pixel, row by row, that no place of either size can show, if any.
  std::optional<Pixel> unshowable;
  // Colours of the frame, and whether it has an opaque pixel.
  std::size_t colours = 0;
  bool empty = true;
};

// Finds the placements of a frame at the two sizes that a cover needs (see above), small
// ones first, each size in row order of its tight rectangle. The box of a placement is the
// lowest, then rightmost, place that shows its pixels, so that its pixels start at the box's
// top-left where they can. False only when memory cannot be had.
bool find_placements(const FrameCells &frame, ObjectSizes sizes, Placements &found) noexcept;

// The distinct colours among the cells of a rectangle of the frame, at most `enough`: counting
// stops there. Cannot fail.
std::size_t colours_in(const FrameCells &frame, PixelRect rect, std::size_t enough) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_PLACEMENTS_HPP
