// A sub-palette as the search and the drawing of tiles hold it: its colours as words and as
// points of the search's space, the points laid out apart and padded to a multiple of eight
// with copies of the first, so that the nearest colour to a point is found by a loop of whole
// groups, which the compiler runs several at a time.
#ifndef SNES_COLOR_REDUCTION_SUB_PALETTE_HPP
#define SNES_COLOR_REDUCTION_SUB_PALETTE_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <snes_color.hpp>

#include "colour_space.hpp"

namespace snes_color::reduction {

inline constexpr std::size_t max_colours = 255;
inline constexpr std::size_t max_sub_palettes = 8;

// A plain aggregate that the distance loops read field by field, with helpers to read and set a
// colour as a whole.
struct SubPalette {
  // NOLINTBEGIN(misc-non-private-member-variables-in-classes): read directly by the loops.
  std::uint32_t size = 0; // colours, 1 to 255 (index i + 1 of the console's sub-palette)
  SnesColor words[max_colours + 1] = {};
  alignas(32) std::int32_t l[256] = {};
  alignas(32) std::int32_t a[256] = {};
  alignas(32) std::int32_t b[256] = {};
  // NOLINTEND(misc-non-private-member-variables-in-classes)

  Point point(std::size_t colour) const noexcept { return Point{l[colour], a[colour], b[colour]}; }
  std::size_t padded() const noexcept { return (std::size_t{size} + 7u) & ~std::size_t{7}; }
  // Sets colour `colour` to `word`, whose point is `at`, keeping the padding a copy of colour 0.
  void set(std::size_t colour, SnesColor word, const Point &at) noexcept {
    words[colour] = word;
    l[colour] = at.l;
    a[colour] = at.a;
    b[colour] = at.b;
    for (std::size_t pad = size; pad < padded(); ++pad) {
      l[pad] = l[0];
      a[pad] = a[0];
      b[pad] = b[0];
    }
  }
};

// The nearest colour of `palette` to a point, and the squared distance to it; ties go to the
// lower colour. The palette has at least one colour. Cannot fail.
struct Nearest {
  std::uint32_t colour = 0;
  std::int32_t distance = 0;
};

inline std::int32_t nearest_distance(const SubPalette &palette, const Point &x) noexcept {
  std::int32_t best = std::numeric_limits<std::int32_t>::max();
  const std::size_t padded = palette.padded();
  for (std::size_t c = 0; c < padded; ++c) {
    const std::int32_t dl = palette.l[c] - x.l;
    const std::int32_t da = palette.a[c] - x.a;
    const std::int32_t db = palette.b[c] - x.b;
    const std::int32_t gap = dl * dl + da * da + db * db;
    best = gap < best ? gap : best;
  }
  return best;
}

// For each of `count` points (at most 64, laid out apart in 16-bit coordinates) the squared
// distance to its nearest colour of `palette`, into `best`: a colour at a time over the points,
// so that the loop runs over them eight at a time in 16-bit lanes (every difference fits 16 bits
// and every squared distance 31). Cannot fail.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the coordinates in their order, L a b.
inline void nearest_distances(const SubPalette &palette, const std::int16_t *l,
                              const std::int16_t *a, const std::int16_t *b, std::size_t count,
                              std::int32_t *best) noexcept {
  std::fill(best, best + count, std::numeric_limits<std::int32_t>::max());
  for (std::size_t c = 0; c < palette.size; ++c) {
    const auto cl = static_cast<std::int16_t>(palette.l[c]);
    const auto ca = static_cast<std::int16_t>(palette.a[c]);
    const auto cb = static_cast<std::int16_t>(palette.b[c]);
    for (std::size_t e = 0; e < count; ++e) {
      const auto dl = static_cast<std::int16_t>(l[e] - cl);
      const auto da = static_cast<std::int16_t>(a[e] - ca);
      const auto db = static_cast<std::int16_t>(b[e] - cb);
      const std::int32_t gap = dl * dl + da * da + db * db;
      best[e] = gap < best[e] ? gap : best[e];
    }
  }
}

// For each of `count` points (laid out apart in 16-bit coordinates) its nearest colour of
// `palette` into `chosen` (ties to the lower colour) and the squared distance to it into
// `best`, and with `Next` the next nearest colour into `runner` and the squared distance to it
// into `next` (the largest int32 where there is none): as nearest_distances(), a colour at a
// time over the points, the choices made without branches so that the loop still runs over the
// points several at a time. Cannot fail.
// The next nearest colour so far of a point whose nearest so far is `chosen`, `was` away, after
// `colour`, `gap` away: without branches.
// NOLINTBEGIN(bugprone-easily-swappable-parameters): distances, then colours, as a pair each.
inline void note_next(std::int32_t gap, std::int32_t was, std::int32_t chosen, std::int32_t colour,
                      std::int32_t &next, std::int32_t &runner) noexcept {
  // NOLINTEND(bugprone-easily-swappable-parameters)
  const bool nearer = gap < was;
  const bool second = gap < next;
  next = nearer ? was : (second ? gap : next);
  runner = nearer ? chosen : (second ? colour : runner);
}

template <bool Next>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the coordinates in their order, L a b.
void nearest_colours(const SubPalette &palette, const std::int16_t *l, const std::int16_t *a,
                     const std::int16_t *b, std::size_t count, std::int32_t *best,
                     std::int32_t *chosen, std::int32_t *next, std::int32_t *runner) noexcept {
  constexpr std::int32_t none = std::numeric_limits<std::int32_t>::max();
  std::fill(best, best + count, none);
  std::fill(chosen, chosen + count, 0);
  if constexpr (Next) {
    std::fill(next, next + count, none);
    std::fill(runner, runner + count, 0);
  }
  for (std::size_t c = 0; c < palette.size; ++c) {
    const auto cl = static_cast<std::int16_t>(palette.l[c]);
    const auto ca = static_cast<std::int16_t>(palette.a[c]);
    const auto cb = static_cast<std::int16_t>(palette.b[c]);
    const auto colour = static_cast<std::int32_t>(c);
    for (std::size_t e = 0; e < count; ++e) {
      const auto dl = static_cast<std::int16_t>(l[e] - cl);
      const auto da = static_cast<std::int16_t>(a[e] - ca);
      const auto db = static_cast<std::int16_t>(b[e] - cb);
      const std::int32_t gap = dl * dl + da * da + db * db;
      const std::int32_t was = best[e];
      if constexpr (Next) {
        note_next(gap, was, chosen[e], colour, next[e], runner[e]);
      }
      chosen[e] = gap < was ? colour : chosen[e];
      best[e] = gap < was ? gap : was;
    }
  }
}

inline Nearest nearest_colour(const SubPalette &palette, const Point &x) noexcept {
  Nearest best{0, std::numeric_limits<std::int32_t>::max()};
  for (std::uint32_t c = 0; c < palette.size; ++c) {
    const std::int32_t gap = distance(palette.point(c), x);
    if (gap < best.distance) {
      best = Nearest{c, gap};
    }
  }
  return best;
}

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_SUB_PALETTE_HPP
