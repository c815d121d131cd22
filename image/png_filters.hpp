// PNG's five filters of a row of image data, undone. Each predicts a byte from the bytes to its
// left (one whole pixel before), above, and above-left, in the unfiltered rows.
#ifndef SNES_COLOR_IMAGE_PNG_FILTERS_HPP
#define SNES_COLOR_IMAGE_PNG_FILTERS_HPP

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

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

namespace detail {

// Four bytes from `bytes`, the first in the low bits, whatever the machine's byte order; one
// load where the order is already that one.
constexpr std::uint32_t load_four(const std::uint8_t *bytes) noexcept {
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8u | std::uint32_t{bytes[2]} << 16u |
         std::uint32_t{bytes[3]} << 24u;
}

constexpr void store_four(std::uint32_t word, std::uint8_t *bytes) noexcept {
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    std::memcpy(bytes, &word, sizeof word);
    return;
  }
  for (unsigned at = 0; at != 4; ++at) {
    bytes[at] = static_cast<std::uint8_t>(word >> (8u * at));
  }
}

// The sums of the bytes of `a` and `b`, each modulo 256: the low seven bits of each added,
// which carries into no other byte, and the top bits added apart.
constexpr std::uint32_t add_bytes(std::uint32_t a, std::uint32_t b) noexcept {
  constexpr std::uint32_t low_bits = 0x7F7F7F7Fu;
  return ((a & low_bits) + (b & low_bits)) ^ ((a ^ b) & ~low_bits);
}

} // namespace detail

// Undoes the sub filter on `row` in place, as unfilter_row() does. Pixels of four bytes or more
// are undone four bytes at a time: each of those bytes adds one a whole pixel before, which is
// already undone.
constexpr void unfilter_sub(std::span<std::uint8_t> row, std::size_t pixel_bytes) noexcept {
  const std::size_t count = row.size();
  std::size_t at = pixel_bytes;
  if (pixel_bytes >= 4) {
    for (; at + 4u <= count; at += 4) {
      detail::store_four(detail::add_bytes(detail::load_four(row.data() + at),
                                           detail::load_four(row.data() + at - pixel_bytes)),
                         row.data() + at);
    }
  }
  for (; at < count; ++at) {
    row[at] = static_cast<std::uint8_t>((row[at] + row[at - pixel_bytes]) & 0xFFu);
  }
}

// Undoes the paeth filter on `row` in place, as unfilter_row() does.
constexpr void unfilter_paeth(std::span<std::uint8_t> row, const std::uint8_t *above,
                              std::size_t pixel_bytes) noexcept {
  const std::size_t count = row.size();
  // The first pixel has nothing to its left: its predictor is the byte above.
  const std::size_t first = pixel_bytes < count ? pixel_bytes : count;
  for (std::size_t at = 0; at != first; ++at) {
    row[at] = static_cast<std::uint8_t>((row[at] + above[at]) & 0xFF);
  }
  // paeth_predictor() with each distance worked out from the bytes alone, so that the choice
  // is a few conditional moves.
  for (std::size_t at = first; at != count; ++at) {
    const int left = row[at - pixel_bytes];
    const int up = above[at];
    const int up_left = above[at - pixel_bytes];
    const int from_left = up - up_left;
    const int from_above = left - up_left;
    const int to_left = from_left < 0 ? -from_left : from_left;
    const int to_above = from_above < 0 ? -from_above : from_above;
    const int to_above_left =
        from_left + from_above < 0 ? -(from_left + from_above) : from_left + from_above;
    const int nearer = to_above <= to_above_left ? up : up_left;
    const int predicted = to_left <= to_above && to_left <= to_above_left ? left : nearer;
    row[at] = static_cast<std::uint8_t>((row[at] + predicted) & 0xFF);
  }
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
    unfilter_sub(row, pixel_bytes);
    return;
  case Filter::up:
    for (std::size_t at = 0; at != count; ++at) {
      row[at] = sum(row[at], above[at]);
    }
    return;
  case Filter::average: {
    const std::size_t first = pixel_bytes < count ? pixel_bytes : count;
    for (std::size_t at = 0; at != first; ++at) {
      row[at] = sum(row[at], above[at] / 2u);
    }
    for (std::size_t at = first; at != count; ++at) {
      row[at] = sum(row[at], (static_cast<unsigned>(row[at - pixel_bytes]) + above[at]) / 2u);
    }
    return;
  }
  case Filter::paeth:
    unfilter_paeth(row, above, pixel_bytes);
    return;
  }
}

} // namespace snes_color::image

#endif // SNES_COLOR_IMAGE_PNG_FILTERS_HPP
