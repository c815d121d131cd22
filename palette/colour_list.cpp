#include "colour_list.hpp"

#include <algorithm>

namespace snes_color::palette {

bool ColourList::add_rgb(RgbColor color) noexcept {
  if (full()) {
    return false;
  }
  const SnesColor word =
      packing_ == Packing::round ? rgb_to_snes_rounded(color) : rgb_to_snes(color);
  const std::size_t index = size_;
  std::uint64_t &seen = word_seen_[word / 64u];
  const std::uint64_t bit = std::uint64_t{1} << (word % 64u);
  if ((seen & bit) == 0) {
    seen |= bit;
    first_with_word_[word] = static_cast<std::uint16_t>(index);
  } else if (const std::size_t earlier = first_with_word_[word]; !(colours_[earlier] == color)) {
    if (collisions_++ == 0) {
      first_collision_ = Collision{earlier, index, word, 0};
    }
  }
  colours_[index] = color;
  words_[size_++] = word;
  return true;
}

bool ColourList::add_word(std::uint16_t value) noexcept {
  if (full()) {
    return false;
  }
  if ((value & 0x8000u) != 0) {
    if (high_bits_++ == 0) {
      first_high_bit_ = HighBit{size_, value, 0};
    }
  }
  words_[size_++] = static_cast<SnesColor>(value & 0x7FFFu);
  return true;
}

void ColourList::clear() noexcept {
  size_ = 0;
  std::ranges::fill(word_seen_, std::uint64_t{0});
  collisions_ = 0;
  high_bits_ = 0;
  assumed_act_count_ = false;
}

Collision ColourList::collision() const noexcept {
  Collision told = first_collision_;
  told.more = collisions_ == 0 ? 0 : collisions_ - 1;
  return told;
}

HighBit ColourList::high_bit() const noexcept {
  HighBit told = first_high_bit_;
  told.more = high_bits_ == 0 ? 0 : high_bits_ - 1;
  return told;
}

} // namespace snes_color::palette
