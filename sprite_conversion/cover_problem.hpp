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
// The reductions are repeated while a round leaves out a 32nd of what is left; each keeps the
// optimum whenever it stops. A placement that shows fewer elements than another cannot stand
// for it, nor can an element of fewer placements include all of another's, so those pairs are
// not compared.
#ifndef SNES_COLOR_SPRITES_COVER_PROBLEM_HPP
#define SNES_COLOR_SPRITES_COVER_PROBLEM_HPP

#include <cstddef>
#include <cstdint>
#include <optional>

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
  // The whole frame's problem only: each pixel's element, row-major, or no_element for a
  // transparent pixel and one whose element was left out.
  HeapArray<std::int32_t> element_of_pixel;
  std::uint32_t width = 0;
};

inline constexpr std::int32_t no_element = -1;

// An element's placements, a bit each. Cannot fail.
inline const std::uint64_t *row_of(const CoverProblem &problem, std::size_t element) noexcept {
  return problem.rows.data() + element * problem.row_words;
}

// A placement's elements, a bit each. Cannot fail.
inline const std::uint64_t *column_of(const CoverProblem &problem,
                                      std::size_t placement_number) noexcept {
  return problem.columns.data() + placement_number * problem.column_words;
}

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

// The placement of the whole frame's problem that stands for an object whose box shows the
// pixels of `shown` (inside the frame) at `tiles`: the first of no more tiles that shows every
// element of those pixels left in the problem. Every object of the frame has one, since each
// reduction keeps a placement that shows at least as much for no more tiles; none when the
// object shows no element left, or when memory cannot be had (`ok` false).
struct Standing {
  bool ok = true;
  std::optional<std::uint32_t> placement;
};
Standing standing_placement(const CoverProblem &problem, PixelRect shown,
                            std::size_t tiles) noexcept;

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_COVER_PROBLEM_HPP
