// A frame's cover as a set cover: elements, each a group of opaque pixels that the same
// placements show, and the placements that show them, reduced to what an optimal cover needs.
//
// The reductions, each keeping a cover of the fewest objects, then the fewest tiles:
// - Pixels between the same edges of every placement's rectangle are shown by the same
//   placements: one element.
// - An element whose placements include all of another's is covered whenever that one is:
//   it is left out (between elements of neighbouring groups, where such pairs are found).
//   Elements with the same placements are one.
// - A placement that shows, of the elements left, no more than another that takes no more
//   tiles is left out (of two alike, the later); a cover takes the other in its place.
// - The elements and placements left fall into parts that share no placement, whose covers
//   are independent: the fewest objects of the frame is the sum of the parts', so are the
//   tiles.
#ifndef SNES_COLOR_SPRITES_COVER_PROBLEM_HPP
#define SNES_COLOR_SPRITES_COVER_PROBLEM_HPP

#include <cstddef>
#include <cstdint>

#include "heap_array.hpp"
#include "object_sizes.hpp"
#include "placements.hpp"

namespace snes_color::sprites {

struct CoverProblem {
  std::size_t elements = 0;
  std::size_t placements = 0;
  std::size_t row_words = 0;    // a row: a bit a placement
  std::size_t column_words = 0; // a column: a bit an element
  // Element e's placements at rows[e * row_words]; placement p's elements at
  // columns[p * column_words].
  HeapArray<std::uint64_t> rows;
  HeapArray<std::uint64_t> columns;
  HeapArray<std::uint8_t> tiles;      // a placement's tiles
  HeapArray<std::uint32_t> placement; // its number in the frame's Placements

  const std::uint64_t *row(std::size_t element) const noexcept {
    return rows.data() + element * row_words;
  }
  const std::uint64_t *column(std::size_t placement_number) const noexcept {
    return columns.data() + placement_number * column_words;
  }
};

enum class Built : std::uint8_t { ok, no_memory, too_large };

// The reduced problem of a frame and its placements (none of them unshowable). Too large when
// its two bit matrices would take more than `most_words` words: the frame is then cut, not
// searched.
Built build_cover_problem(const FrameCells &frame, const Placements &placements, ObjectSizes sizes,
                          std::size_t most_words, CoverProblem &problem) noexcept;

// The parts of a problem: part[e] for every element, numbered from 0 in order of their first
// element. Returns how many; nothing when memory cannot be had.
struct Parts {
  HeapArray<std::uint32_t> of_element;
  std::size_t count = 0;
};
bool find_parts(const CoverProblem &problem, Parts &parts) noexcept;

// The problem of one part alone, its elements and placements in their order in the whole.
bool extract_part(const CoverProblem &problem, const Parts &parts, std::uint32_t part,
                  CoverProblem &alone) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_COVER_PROBLEM_HPP
