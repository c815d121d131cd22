// The warnings of converting a picture, as both converters of pictures say them: colours that
// became one word, colours that packing changed, and a packing of sub-palettes not proven the
// fewest. They are worded here, as after "PROGRAM: FILE: warning: ", and said by the program.
#ifndef SNES_COLOR_TILES_PICTURE_WARNINGS_HPP
#define SNES_COLOR_TILES_PICTURE_WARNINGS_HPP

#include <cstddef>

#include "colour_cells.hpp"
#include "colour_list.hpp"
#include "text.hpp"

namespace snes_color::tiles {

// A warning's text, and how many more such colours the line then counts (0 for none).
struct Warning {
  Message what;
  std::size_t more = 0;
};

// The most warnings that picture_warnings() writes.
inline constexpr std::size_t max_picture_warnings = 3;

// How the sub-palettes came out: how many, and whether the packing proved them the fewest.
struct PackingOutcome {
  std::size_t palettes_used = 0;
  bool proven = true;
};

// The warnings of the picture's colours, packed as `packing` says, and of its packing, in the
// order they are said, into `warnings`; returns how many. Cannot fail.
std::size_t picture_warnings(const ColourWarnings &colours, palette::Packing packing,
                             const PackingOutcome &outcome, Warning *warnings) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_PICTURE_WARNINGS_HPP
