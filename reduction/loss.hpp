// The measure of loss: each opaque pixel's squared Oklab distance between its colour as read and
// the colour the console shows for its word, summed exactly in integers (units of 2^-32), and
// the picture's error, 100 times the root of their mean, in hundredths, so that the figure
// printed is the same number on every platform.
#ifndef SNES_COLOR_REDUCTION_LOSS_HPP
#define SNES_COLOR_REDUCTION_LOSS_HPP

#include <cstdint>

#include <snes_color.hpp>

#include "oklab.hpp"
#include "text.hpp"

namespace snes_color::reduction {

struct Loss {
  std::uint64_t squared = 0; // the sum of the squared distances, units of 2^-32
  std::uint64_t pixels = 0;  // the opaque pixels

  friend constexpr bool operator==(const Loss &, const Loss &) noexcept = default;
};

// Adds one opaque pixel of colour `read` shown as `shown` (its word's shown colour's Lab).
constexpr void add_pixel(Loss &loss, RgbColor read, const Lab &shown) noexcept {
  loss.squared += squared_distance(oklab_of(read), shown);
  ++loss.pixels;
}

// The floor of the square root of `x`. Exact. Cannot fail.
constexpr std::uint64_t square_root(std::uint64_t x) noexcept {
  std::uint64_t root = 0;
  for (std::uint64_t bit = std::uint64_t{1} << 62u; bit != 0; bit >>= 2u) {
    if (x >= root + bit) {
      x -= root + bit;
      root = (root >> 1u) + bit;
    } else {
      root >>= 1u;
    }
  }
  return root;
}

// The error, 100 sqrt(mean squared distance), in hundredths, rounded to the nearest: 0 for no
// opaque pixel. Cannot fail.
constexpr std::uint64_t error_hundredths(const Loss &loss) noexcept {
  if (loss.pixels == 0) {
    return 0;
  }
  // The mean, below 2^35, times 10^8 stays below 2^62; its root is the error times 100 times
  // 2^16.
  const std::uint64_t mean = loss.squared / loss.pixels;
  return (square_root(mean * 100'000'000u) + (std::uint64_t{1} << 15u)) >> 16u;
}

// Appends the error with two decimals, as "12.34". Cannot fail.
template <TextSink S> constexpr void append_error(S &sink, const Loss &loss) noexcept {
  const std::uint64_t hundredths = error_hundredths(loss);
  append_decimal(sink, hundredths / 100u);
  const char decimals[3] = {'.', static_cast<char>('0' + hundredths / 10u % 10u),
                            static_cast<char>('0' + hundredths % 10u)};
  sink.append({decimals, 3});
}

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_LOSS_HPP
