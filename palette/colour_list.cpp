#include "colour_list.hpp"

#include <algorithm>

namespace snes_color::palette {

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
