// A descent over words for one sub-palette: each colour tried at the words around it, for the
// pixels it serves as they are, not for their mean. Lloyd's method snaps its means to words and
// stops there, though a mean lying between words is often served better by a word that shifts
// which pixels the colour takes: the step that snapping cannot see. See word_descent.cpp.
#ifndef SNES_COLOR_REDUCTION_WORD_DESCENT_HPP
#define SNES_COLOR_REDUCTION_WORD_DESCENT_HPP

#include <cstddef>
#include <cstdint>

#include "budget.hpp"
#include "colour_space.hpp"
#include "sub_palette.hpp"

namespace snes_color::reduction {

// Weighted points laid out apart in 16-bit coordinates, as the search keeps a sub-palette's
// pixels.
struct EntryLine {
  const std::int16_t *l = nullptr;
  const std::int16_t *a = nullptr;
  const std::int16_t *b = nullptr;
  const std::uint32_t *weight = nullptr;
  std::size_t count = 0;
};

// One step of the descent on `palette` (at most 15 colours) over the points of `line`: moves
// its colours to words around them where that lowers the weighted sum of squared distances from
// each point to its nearest colour, `cost` (that sum on entry, kept up to date). Returns whether
// it moved any; when it returns true the sum is lower. Spends from `budget` a step a distance.
// Cannot fail.
bool descend_words(const EntryLine &line, const WordPoints &words, SubPalette &palette,
                   std::uint64_t &cost, search::Budget &budget) noexcept;

// The weighted sum of squared distances from each point of `line` to its nearest colour of
// `palette`, spending a step a distance. Cannot fail.
std::uint64_t line_cost(const EntryLine &line, const SubPalette &palette,
                        search::Budget &budget) noexcept;

// The most colours a sub-palette may have for the descent (4 bpp's).
inline constexpr std::size_t most_descended_colours = 15;

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_WORD_DESCENT_HPP
