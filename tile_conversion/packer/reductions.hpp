// The reductions that keep every optimum, made before any search, on the distinct sets that fit
// a group (each of the packer's sets in canonical order, larger sets first):
// - which pairs of sets fit together (their union holds at most the capacity), and for a set
//   inside another, the first largest such: a set inside another goes where that one goes, as
//   any packing may put it there at no cost;
// - a set A that, with every set compatible with it, still fits makes one group with all of
//   them: in any packing A's group holds only such sets, and moving the rest of them in only
//   empties other groups. Taken until no such set is left among the live ones.
// What is left splits into the components of the compatibility graph, each packed apart.
#ifndef SNES_COLOR_TILES_PACKER_REDUCTIONS_HPP
#define SNES_COLOR_TILES_PACKER_REDUCTIONS_HPP

#include <cstdint>

#include "bit_matrix.hpp"
#include "component.hpp"
#include "heap_array.hpp"
#include "packing.hpp"
#include "set_list.hpp"

namespace snes_color::tiles::packer {

// Sets in `compatible` (made for the sets' count) the pairs of sets that fit together, and makes
// parent[s] the first largest set that holds set s, itself inside none, or none. False when
// memory cannot be had.
[[nodiscard]] bool compare_sets(const SetList &sets, ColourRoom room, search::BitMatrix &compatible,
                                HeapArray<std::uint32_t> &parent) noexcept;

// Makes a group of every live set (a bit of `alive`) whose union with all the live sets
// compatible with it fits, until none is left; the sets grouped are live no more. The groups
// are numbered from closed.groups on, which counts them, and each set's is written to
// closed.group. False when memory cannot be had.
[[nodiscard]] bool close_groups(const SetList &sets, const search::BitMatrix &compatible,
                                ColourRoom room, std::uint64_t *alive, Packing &closed) noexcept;

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_REDUCTIONS_HPP
