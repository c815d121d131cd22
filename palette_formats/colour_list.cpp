#include "colour_list.hpp"

#include <algorithm>

namespace snes_color::palette {

io::Failure too_many_colours(io::Place place, std::uint64_t at) noexcept {
  return io::Failure{place, at,
                     message("more than 65,536 colours; a palette holds at most 65,536")};
}

std::size_t ColourList::add_words(std::span<const std::uint16_t> values) noexcept {
  const std::size_t room = max_colours - size_;
  const std::size_t count = values.size() < room ? values.size() : room;
  const std::size_t first = size_;
  // Bit 15 gathered over the block, so that only a block that has it is gone through again.
  unsigned gathered = 0;
  for (std::size_t at = 0; at != count; ++at) {
    gathered |= values[at];
    words_[first + at] = static_cast<SnesColor>(values[at] & 0x7FFFu);
  }
  if ((gathered & 0x8000u) != 0) {
    for (std::size_t at = 0; at != count; ++at) {
      if ((values[at] & 0x8000u) != 0) {
        if (high_bits_++ == 0) {
          first_high_bit_ = HighBit{first + at, values[at], 0};
        }
        set_bit(high_bit_set_, first + at);
      }
    }
  }
  // Marks the new words up to 64 at a time. With first 60 and count 10, the first pass sets bits
  // 60 to 63 of element 0 and the second sets bits 0 to 5 of element 1.
  for (std::size_t index = first; index != first + count;) {
    // The bits from `index` to the end of its 64, or to the last word.
    const std::size_t bit = index % 64u;
    const std::size_t bits =
        count - (index - first) < 64u - bit ? count - (index - first) : 64u - bit;
    // Shifting a 64-bit value by 64 is undefined, so a whole element gets its mask without a
    // shift.
    const std::uint64_t ones = bits == 64u ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1u;
    added_as_word_[index / 64u] |= ones << bit;
    index += bits;
  }
  size_ = first + count;
  return count;
}

void ColourList::clear() noexcept {
  // Needs the old size_ and high_bits_, so both are reset after the loop. A list of 65 words wipes
  // two elements.
  for (std::size_t at = 0; at * 64u < size_; ++at) {
    added_as_word_[at] = 0;
    if (high_bits_ != 0) {
      high_bit_set_[at] = 0;
    }
  }
  size_ = 0;
  high_bits_ = 0;
  note_ = {};
}

namespace {

// A colour as collision() compares it, never 0: its components and a mark above them.
std::uint32_t colour_key(RgbColor rgb) noexcept {
  return std::uint32_t{rgb.red} | std::uint32_t{rgb.green} << 8u | std::uint32_t{rgb.blue} << 16u |
         std::uint32_t{1} << 24u;
}

} // namespace

std::optional<Collision> ColourList::collision(std::size_t first,
                                               std::size_t count) const noexcept {
  const std::size_t end = first + count < size_ ? first + count : size_;
  if (end <= first) {
    return std::nullopt;
  }
  std::optional<Collision> found;
  // Notes a colour whose word an earlier, different colour became.
  const auto collided = [&](std::size_t index) noexcept {
    if (found) {
      ++found->more;
    } else {
      found = Collision{first, index, words_[index], 0};
    }
  };
  if (end - first > most_hashed) {
    collide_by_word(first, end, collided);
  } else {
    collide_hashed(first, end, collided);
  }
  if (found) {
    // The first colour that became the word is where the word first is.
    while (words_[found->earlier] != found->word || added_as_word(found->earlier)) {
      ++found->earlier;
    }
  }
  return found;
}

template <typename Visit>
void ColourList::for_each_colour(std::size_t first, std::size_t end, Visit &&visit) const noexcept {
  for (std::size_t index = first; index < end;) {
    const std::size_t block_end = (index / 64u + 1u) * 64u < end ? (index / 64u + 1u) * 64u : end;
    const std::uint64_t as_words = added_as_word_[index / 64u];
    for (; index != block_end; ++index) {
      if (((as_words >> (index % 64u)) & 1u) == 0) {
        visit(index);
      }
    }
  }
}

template <typename Collided>
void ColourList::collide_by_word(std::size_t first, std::size_t end,
                                 Collided &&collided) const noexcept {
  for_each_colour(first, end, [&](std::size_t index) noexcept {
    const std::uint32_t colour = colour_key(colours_[index]);
    std::uint32_t &first_of_word = first_colour_[words_[index]];
    if (first_of_word == 0) {
      first_of_word = colour;
    } else if (first_of_word != colour) {
      collided(index);
    }
  });
  for (std::size_t index = first; index < end; ++index) {
    first_colour_[words_[index]] = 0;
  }
}

template <typename Collided>
void ColourList::collide_hashed(std::size_t first, std::size_t end,
                                Collided &&collided) const noexcept {
  unsigned bits = 4;
  while ((std::size_t{1} << bits) < 2u * (end - first)) {
    ++bits;
  }
  const std::size_t mask = (std::size_t{1} << bits) - 1u;
  // A slot taken holds its word, the index of the word's first colour and a mark above them.
  constexpr std::uint32_t taken = std::uint32_t{1} << 31u;
  for_each_colour(first, end, [&](std::size_t index) noexcept {
    const std::uint32_t word = words_[index];
    // Probed on from the word's hash, a slot after another, to the word or a free slot.
    std::size_t slot = (word * 0x9E3779B1u) >> (32u - bits);
    while (first_colour_[slot] != 0 && (first_colour_[slot] & 0x7FFFu) != word) {
      slot = (slot + 1u) & mask;
    }
    if (first_colour_[slot] == 0) {
      first_colour_[slot] = taken | static_cast<std::uint32_t>(index) << 15u | word;
    } else if (colour_key(colours_[(first_colour_[slot] & ~taken) >> 15u]) !=
               colour_key(colours_[index])) {
      collided(index);
    }
  });
  std::fill_n(first_colour_, mask + 1u, 0u);
}

std::optional<HighBit> ColourList::high_bit(std::size_t first, std::size_t count) const noexcept {
  if (high_bits_ == 0) {
    return std::nullopt;
  }
  const std::size_t end = first + count < size_ ? first + count : size_;
  std::optional<HighBit> found;
  for (std::size_t index = first; index < end; ++index) {
    if (!bit_of(high_bit_set_, index)) {
      continue;
    }
    if (found) {
      ++found->more;
    } else {
      // The stored word lost bit 15 when it was added; it is put back to show the value as read.
      found = HighBit{index, static_cast<std::uint16_t>(words_[index] | 0x8000u), 0};
    }
  }
  return found;
}

// Meaningful only while has_high_bit() is true: clear() leaves first_high_bit_ as it was.
HighBit ColourList::high_bit() const noexcept {
  HighBit told = first_high_bit_;
  told.more = high_bits_ == 0 ? 0 : high_bits_ - 1;
  return told;
}

} // namespace snes_color::palette
