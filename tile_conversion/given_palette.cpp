/*
 * Sizes an array in whole sub-palettes, then copies over it as many leading words as fit.
 */
#include "given_palette.hpp"

#include <algorithm>

namespace snes_color::tiles {

bool given_sub_palettes(std::span<const SnesColor> words, unsigned colours, std::size_t most,
                        HeapArray<SnesColor> &sub_palettes) noexcept {
  const std::size_t count = std::min(most, (words.size() + colours - 1u) / colours);
  if (!sub_palettes.allocate(count * colours)) {
    return false;
  }
  // With 20 words, 16 colours and `most` 8, 32 entries are allocated and 20 copied; the last 12
  // keep allocate's zeros, which are black.
  const std::span<const SnesColor> taken = words.first(std::min(words.size(), count * colours));
  std::copy(taken.begin(), taken.end(), sub_palettes.data());
  return true;
}

} // namespace snes_color::tiles
