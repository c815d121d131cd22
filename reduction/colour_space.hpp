// The colours the reduction searches among, in the coarser Oklab it makes its decisions in: a
// unit of 2^-14 (a quarter of the measure's), so that coordinates fit in 16 bits and a squared
// distance in a signed 32-bit integer. The 32,768 words' colours as the console shows them, and
// the word nearest to any point, which is the best word for a colour that stands for a set of
// pixels: their squared distances to it are their spread about their mean plus their weight
// times its squared distance to the mean.
#ifndef SNES_COLOR_REDUCTION_COLOUR_SPACE_HPP
#define SNES_COLOR_REDUCTION_COLOUR_SPACE_HPP

#include <cstddef>
#include <cstdint>

#include <snes_color.hpp>

#include "heap_array.hpp"
#include "oklab.hpp"

namespace snes_color::reduction {

inline constexpr unsigned search_shift = 2;
inline constexpr std::size_t word_count = 0x8000;

// A colour in the search's Oklab: L 0 to 16,384, a and b within about -5,200 to 4,600.
struct Point {
  std::int32_t l = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;

  friend constexpr bool operator==(const Point &, const Point &) noexcept = default;
};

// A colour of the measure's Oklab rounded to the search's. Cannot fail.
constexpr Point search_point(const Lab &lab) noexcept {
  constexpr std::int32_t half = 1 << (search_shift - 1u);
  return Point{(lab.l + half) >> search_shift, (lab.a + half) >> search_shift,
               (lab.b + half) >> search_shift};
}

// The squared distance of two points of the search's space: below 2^29 for any two colours of
// the gamut. Cannot fail.
constexpr std::int32_t distance(const Point &x, const Point &y) noexcept {
  const std::int32_t dl = x.l - y.l;
  const std::int32_t da = x.a - y.a;
  const std::int32_t db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// The search's point of every word, as the console shows it.
class WordPoints {
public:
  // Fills the table: 98,304 exact cube roots. False when memory cannot be had.
  [[nodiscard]] bool make() noexcept;
  Point operator[](SnesColor word) const noexcept {
    const std::size_t at = word & (word_count - 1u);
    return Point{l_[at], a_[at], b_[at]};
  }

private:
  HeapArray<std::int16_t> l_;
  HeapArray<std::int16_t> a_;
  HeapArray<std::int16_t> b_;
};

// The most words around a word: each component one step up, down or kept, but not all kept.
inline constexpr std::size_t most_words_around = 26;

// The words around `word` (bit 15 ignored) that lie within the 32,768, into `around` (room for
// most_words_around), in order of red, then green, then blue step; returns how many. Cannot fail.
std::size_t words_around(SnesColor word, SnesColor *around) noexcept;

// The word whose shown colour is nearest to `target`: from the word that the inverse of the
// conversion points at, moves to the nearest of the 26 words around it (each component one
// step up or down) while that is nearer. Ties go to the lower word. Cannot fail.
SnesColor nearest_word(const WordPoints &words, const Point &target) noexcept;

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_COLOUR_SPACE_HPP
