#include "colour_space.hpp"

#include <algorithm>
#include <array>

namespace snes_color::reduction {

namespace {

// Oklab back to the cube roots of the cone responses, and those cubed back to linear sRGB:
// Ottosson's inverse matrices, integers of 2^16. Only where the descent starts rests on them.
constexpr std::int64_t to_roots[3][3] = {
    {65536, 25974, 14143}, {65536, -6918, -4185}, {65536, -5864, -84639}};
constexpr std::int64_t to_linear[3][3] = {
    {267173, -216774, 15137}, {-83128, 171033, -22369}, {-275, -46099, 111910}};

// The 5-bit level whose shown 8-bit component's linear light is nearest to `linear` (2^30 for
// full light).
unsigned nearest_level(std::int64_t linear) noexcept {
  unsigned best = 0;
  std::int64_t best_gap = INT64_MAX;
  for (unsigned level = 0; level < 32u; ++level) {
    const unsigned component = (level << 3u) | (level >> 2u);
    const std::int64_t gap = linear - std::int64_t{linear_of_component[component]};
    const std::int64_t size = gap < 0 ? -gap : gap;
    if (size < best_gap) {
      best_gap = size;
      best = level;
    }
  }
  return best;
}

// The word that the inverse of the conversion gives for `target`, each level clamped.
SnesColor starting_word(const Point &target) noexcept {
  const std::int64_t coordinates[3] = {target.l, target.a, target.b};
  std::int64_t responses[3] = {};
  for (unsigned row = 0; row < 3; ++row) {
    // Roots in units of 2^-14, so that their cubes (2^-42) stay within 64 bits.
    const std::int64_t root =
        (to_roots[row][0] * coordinates[0] + to_roots[row][1] * coordinates[1] +
         to_roots[row][2] * coordinates[2]) >>
        16;
    responses[row] = root * root * root;
  }
  unsigned levels[3] = {};
  for (unsigned row = 0; row < 3; ++row) {
    // (2^16 x 2^42) >> 28: linear light in units of 2^-30.
    const std::int64_t linear =
        ((to_linear[row][0] >> 4) * responses[0] + (to_linear[row][1] >> 4) * responses[1] +
         (to_linear[row][2] >> 4) * responses[2]) >>
        24;
    levels[row] = nearest_level(linear);
  }
  return static_cast<SnesColor>(levels[0] | levels[1] << 5u | levels[2] << 10u);
}

} // namespace

bool WordPoints::make() noexcept {
  if (!l_.allocate(word_count) || !a_.allocate(word_count) || !b_.allocate(word_count)) {
    return false;
  }
  for (std::size_t word = 0; word < word_count; ++word) {
    const Point point = search_point(shown_oklab(static_cast<SnesColor>(word)));
    l_[word] = static_cast<std::int16_t>(point.l);
    a_[word] = static_cast<std::int16_t>(point.a);
    b_[word] = static_cast<std::int16_t>(point.b);
  }
  return true;
}

std::size_t words_around(SnesColor word, SnesColor *around) noexcept {
  const int centre[3] = {word & 31, (word >> 5) & 31, (word >> 10) & 31};
  std::size_t count = 0;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dg = -1; dg <= 1; ++dg) {
      for (int db = -1; db <= 1; ++db) {
        const int red = centre[0] + dr;
        const int green = centre[1] + dg;
        const int blue = centre[2] + db;
        if ((dr == 0 && dg == 0 && db == 0) || red < 0 || red > 31 || green < 0 || green > 31 ||
            blue < 0 || blue > 31) {
          continue;
        }
        around[count++] = static_cast<SnesColor>(red | green << 5 | blue << 10);
      }
    }
  }
  return count;
}

SnesColor nearest_word(const WordPoints &words, const Point &target) noexcept {
  SnesColor best = starting_word(target);
  std::int32_t best_distance = distance(words[best], target);
  SnesColor around[most_words_around];
  for (bool moved = true; moved;) {
    const SnesColor from = best;
    const std::size_t count = words_around(from, around);
    for (std::size_t n = 0; n < count; ++n) {
      const SnesColor word = around[n];
      const std::int32_t gap = distance(words[word], target);
      if (gap < best_distance || (gap == best_distance && word < best)) {
        best_distance = gap;
        best = word;
      }
    }
    moved = best != from;
  }
  return best;
}

} // namespace snes_color::reduction
