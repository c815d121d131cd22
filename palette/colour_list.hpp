// The list of SNES colour words that every conversion goes through: readers add to it, the
// selection and the writers take from it. It also notes what the warnings are about.
#ifndef SNES_COLOR_PALETTE_COLOUR_LIST_HPP
#define SNES_COLOR_PALETTE_COLOUR_LIST_HPP

#include <cstddef>
#include <cstdint>
#include <span>

#include <snes_color.hpp>

namespace snes_color::palette {

inline constexpr std::size_t max_colours = 65536;

// How an RGB colour becomes a word.
enum class Packing : std::uint8_t {
  truncate, // each component keeps its top five bits, as snes-color does
  round,    // each component goes to the nearest of the 32 levels
};

// Two different RGB colours of the input that became the same word: the first such case and
// how many more colours met the same fate.
struct Collision {
  std::size_t earlier = 0;
  std::size_t later = 0;
  SnesColor word = 0;
  std::size_t more = 0;
};

// The first word of the input with bit 15 set, as it was read, and how many more there were.
struct HighBit {
  std::size_t index = 0;
  std::uint16_t value = 0;
  std::size_t more = 0;
};

// At most max_colours words, in the order they were added, duplicates kept. Large (about
// 330 KiB), so it lives in static storage or on the heap, never on the stack; of its arrays
// only what a palette reaches is ever touched.
class ColourList {
public:
  // constexpr, so that a list in static storage needs no code at start-up and lies in memory
  // that no page of is touched before it is used.
  constexpr ColourList() noexcept = default;

  // How RGB colours are packed from now on.
  void set_packing(Packing packing) noexcept { packing_ = packing; }

  // Packs the colour and adds its word. Returns false, adding nothing, when the list is full:
  // the reader then fails with too_many_colours().
  [[nodiscard]] bool add_rgb(RgbColor color) noexcept;

  // Adds a word as the input holds it; bit 15 is cleared, and noted for the warning. Returns
  // false, adding nothing, when the list is full.
  [[nodiscard]] bool add_word(std::uint16_t value) noexcept;

  // Empties the list, for a new input, keeping its packing.
  void clear() noexcept;

  // The input is an act file without its count trailer, so 256 colours were assumed.
  void note_assumed_act_count() noexcept { assumed_act_count_ = true; }

  std::size_t size() const noexcept { return size_; }
  bool full() const noexcept { return size_ == max_colours; }
  std::span<const SnesColor> words() const noexcept { return {words_, size_}; }

  // Warnings, if any: the count of cases is 1 + more.
  bool has_collision() const noexcept { return collisions_ != 0; }
  Collision collision() const noexcept;
  bool has_high_bit() const noexcept { return high_bits_ != 0; }
  HighBit high_bit() const noexcept;
  bool assumed_act_count() const noexcept { return assumed_act_count_; }

private:
  Packing packing_ = Packing::truncate;
  std::size_t size_ = 0;
  SnesColor words_[max_colours] = {};
  // For the collision warning: for each word, whether a colour became it, the first that did,
  // and that colour's RGB packed as 0xBBGGRR (a store of it, unlike one of bytes, cannot change
  // anything else the compiler holds in registers).
  std::uint64_t word_seen_[32768 / 64] = {};
  std::uint16_t first_with_word_[32768] = {};
  std::uint32_t first_colour_[32768] = {};
  std::size_t collisions_ = 0;
  Collision first_collision_;
  std::size_t high_bits_ = 0;
  HighBit first_high_bit_;
  bool assumed_act_count_ = false;
};

// Inline: a reader adds every colour through one of these, and a call costs as much as the
// work.
inline bool ColourList::add_rgb(RgbColor color) noexcept {
  if (full()) {
    return false;
  }
  const SnesColor word =
      packing_ == Packing::round ? rgb_to_snes_rounded(color) : rgb_to_snes(color);
  const std::size_t index = size_;
  const std::uint32_t packed = std::uint32_t{color.red} | std::uint32_t{color.green} << 8u |
                               std::uint32_t{color.blue} << 16u;
  std::uint64_t &seen = word_seen_[word / 64u];
  const std::uint64_t bit = std::uint64_t{1} << (word % 64u);
  if ((seen & bit) == 0) {
    seen |= bit;
    first_with_word_[word] = static_cast<std::uint16_t>(index);
    first_colour_[word] = packed;
  } else if (first_colour_[word] != packed) {
    if (collisions_++ == 0) {
      first_collision_ = Collision{first_with_word_[word], index, word, 0};
    }
  }
  words_[size_++] = word;
  return true;
}

inline bool ColourList::add_word(std::uint16_t value) noexcept {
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

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_COLOUR_LIST_HPP
