// PNG's five filters of a row of image data, undone. Each predicts a byte from the bytes to its
// left (one whole pixel before), above, and above-left, in the unfiltered rows.
#ifndef SNES_COLOR_IMAGE_PNG_FILTERS_HPP
#define SNES_COLOR_IMAGE_PNG_FILTERS_HPP

#include <cstddef>
#include <cstdint>
#include <span>

namespace snes_color::image {

enum class Filter : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

inline constexpr unsigned filter_count = 5;

// The neighbour nearest to left + above - above_left, ties going to left, then above.
constexpr std::uint8_t paeth_predictor(std::uint8_t left, std::uint8_t above,
                                       std::uint8_t above_left) noexcept {
  const int estimate = int{left} + int{above} - int{above_left};
  const int to_left = estimate > left ? estimate - left : left - estimate;
  const int to_above = estimate > above ? estimate - above : above - estimate;
  const int to_above_left = estimate > above_left ? estimate - above_left : above_left - estimate;
  if (to_left <= to_above && to_left <= to_above_left) {
    return left;
  }
  return to_above <= to_above_left ? above : above_left;
}

// Undoes filter `type` (below filter_count) on the bytes of `row` in place, with `above` the
// row before it unfiltered (as many bytes; zeros for a pass's first row) and `pixel_bytes`
// the bytes of a whole pixel, 1 for pixels smaller than a byte.
constexpr void unfilter_row(Filter type, std::span<std::uint8_t> row, const std::uint8_t *above,
                            std::size_t pixel_bytes) noexcept {
  const std::size_t count = row.size();
  const auto sum = [](unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a + b) & 0xFFu);
  };
  switch (type) {
  case Filter::none:
    return;
  case Filter::sub:
    for (std::size_t at = pixel_bytes; at < count; ++at) {
      row[at] = sum(row[at], row[at - pixel_bytes]);
    }
    return;
  case Filter::up:
    for (std::size_t at = 0; at != count; ++at) {
      row[at] = sum(row[at], above[at]);
    }
    return;
  case Filter::average:
    for (std::size_t at = 0; at != count; ++at) {
      const unsigned left = at < pixel_bytes ? 0u : row[at - pixel_bytes];
      row[at] = sum(row[at], (left + above[at]) / 2u);
    }
    return;
  case Filter::paeth:
    for (std::size_t at = 0; at != count; ++at) {
      const bool first = at < pixel_bytes;
      const std::uint8_t left = first ? 0 : row[at - pixel_bytes];
      const std::uint8_t above_left = first ? 0 : above[at - pixel_bytes];
      row[at] = sum(row[at], paeth_predictor(left, above[at], above_left));
    }
    return;
  }
}

} // namespace snes_color::image

#endif // SNES_COLOR_IMAGE_PNG_FILTERS_HPP
