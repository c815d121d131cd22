/*
 * Empties the list and works out its warnings on request; collisions come from replaying the
 * stored colours through a table indexed by word.
 */
#include "colour_list.hpp"

namespace snes_color::palette {

void ColourList::clear() noexcept {
  // Needs the old size_: 65 entries clear two elements.
  for (std::size_t at = 0; at * 64u < size_; ++at) {
    added_as_word_[at] = 0;
  }
  size_ = 0;
  high_bits_ = 0;
  assumed_act_count_ = false;
}

std::optional<Collision> ColourList::collision() const noexcept {
  std::optional<Collision> found;
  for (std::size_t index = 0; index != size_; ++index) {
    if (added_as_word(index)) {
      continue;
    }
    const std::uint32_t colour = colours_[index];
    std::uint32_t &first = first_colour_[words_[index]];
    if (first == 0) {
      first = colour;
    } else if (first != colour) {
      // Repeats count too: colours A, B, B sharing a word give more = 1.
      if (found) {
        ++found->more;
      } else {
        found = Collision{0, index, words_[index], 0};
      }
    }
  }
  // Zero means no colour yet, so the next call needs these entries zeroed again.
  for (std::size_t index = 0; index != size_; ++index) {
    first_colour_[words_[index]] = 0;
  }
  if (found) {
    // The first colour that became the word is where the word first is.
    while (words_[found->earlier] != found->word || added_as_word(found->earlier)) {
      ++found->earlier;
    }
  }
  return found;
}

HighBit ColourList::high_bit() const noexcept {
  HighBit told = first_high_bit_;
  // Guarded, as 0 - 1 would wrap.
  told.more = high_bits_ == 0 ? 0 : high_bits_ - 1;
  return told;
}

} // namespace snes_color::palette
