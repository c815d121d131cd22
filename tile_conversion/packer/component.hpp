// A component of the compatibility graph as the searches see it. The sets of different
// components never fit together, so every packing of all the sets is a packing of each
// component apart, and the fewest groups of all is the sum of each component's fewest: each is
// packed and proven by itself.
#ifndef SNES_COLOR_TILES_PACKER_COMPONENT_HPP
#define SNES_COLOR_TILES_PACKER_COMPONENT_HPP

#include <cstddef>

#include "bit_matrix.hpp"
#include "postings.hpp"
#include "set_list.hpp"

namespace snes_color::tiles::packer {

// The colours a component's sets are numbered in, and how many of them a group may hold.
struct ColourRoom {
  std::size_t colours = 0;
  std::size_t capacity = 0;
};

// What every search of a component looks at: its sets, in canonical order (larger first, then
// by their colours), their colours numbered 0..colours - 1, which pairs of sets fit together
// (their union holds at most `capacity` colours), and for each colour the sets holding it.
struct Component {
  const SetList &sets;
  const search::BitMatrix &compatible;
  const Postings &postings;
  std::size_t colours = 0;
  std::size_t capacity = 0;
};

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_COMPONENT_HPP
