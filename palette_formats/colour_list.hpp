// The list of SNES colour words that every conversion goes through: readers add to it, the
// selection and the writers take from it. It also notes what the warnings are about.
#ifndef SNES_COLOR_PALETTE_COLOUR_LIST_HPP
#define SNES_COLOR_PALETTE_COLOUR_LIST_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "failure.hpp"

namespace snes_color::palette {

inline constexpr std::size_t max_colours = 65536;

// The failure of a reader that met more colours than a palette holds, at the place of the
// first colour that found no room.
io::Failure too_many_colours(io::Place place, std::uint64_t at) noexcept;

// How an RGB colour becomes a word.
enum class Packing : std::uint8_t {
  truncate = 0, // each component keeps its top five bits, as snes-color does
  round = 1,    // each component goes to the nearest of the 32 levels
};

// A packing as what each component adds to the word, every value's share worked out when the
// program is compiled: the components are packed each on its own, so a word is the three
// shares together, which costs a reader less to look up than to work out for every colour.
struct ComponentShares {
  std::uint16_t red[256];
  std::uint16_t green[256];
  std::uint16_t blue[256];
};

constexpr ComponentShares shares_of(Packing packing) noexcept {
  const auto packed = [packing](RgbColor colour) noexcept {
    return packing == Packing::round ? rgb_to_snes_rounded(colour) : rgb_to_snes(colour);
  };
  ComponentShares shares{};
  for (unsigned value = 0; value != 256u; ++value) {
    const auto component = static_cast<std::uint8_t>(value);
    shares.red[value] = packed(RgbColor{component, 0, 0});
    shares.green[value] = packed(RgbColor{0, component, 0});
    shares.blue[value] = packed(RgbColor{0, 0, component});
  }
  return shares;
}

// Indexed by the packing's value.
inline constexpr ComponentShares packing_shares[2] = {shares_of(Packing::truncate),
                                                      shares_of(Packing::round)};

// The word of a colour, packed by its shares.
constexpr SnesColor pack(RgbColor colour, const ComponentShares &shares) noexcept {
  return static_cast<SnesColor>(shares.red[colour.red] | shares.green[colour.green] |
                                shares.blue[colour.blue]);
}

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
// 460 KiB), so it lives in static storage or on the heap, never on the stack; of its arrays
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
  [[nodiscard]] bool add_rgb(RgbColor colour) noexcept;

  // Adds the colours that `next` gives, one a call (true, and the colour in its argument),
  // until it gives none or the list is full. For a reader's run of many colours: the list's
  // place and packing stay at hand through the run, not looked up again for each colour.
  template <typename Next> void add_rgb_run(Next &&next) noexcept;

  // Adds a word as the input holds it; bit 15 is cleared, and noted for the warning. Returns
  // false, adding nothing, when the list is full.
  [[nodiscard]] bool add_word(std::uint16_t value) noexcept;

  // Adds as many of the words as the list has room for, each as add_word() adds it, and
  // returns how many: a reader of nothing but words adds a block of them at once.
  std::size_t add_words(std::span<const std::uint16_t> values) noexcept;

  // Empties the list, for a new input, keeping its packing.
  void clear() noexcept;

  // Notes what the reader assumed where the input did not say, for the warning: a text of
  // static storage, without the place, "256 colours assumed". A later note replaces it.
  void note(std::string_view what) noexcept { note_ = what; }

  std::size_t size() const noexcept { return size_; }
  bool full() const noexcept { return size_ == max_colours; }
  std::span<const SnesColor> words() const noexcept { return {words_, size_}; }

  // Warnings, if any: the count of cases is 1 + more. The collision is looked for when it is
  // asked for, since a run that warns of nothing never asks.
  std::optional<Collision> collision() const noexcept { return collision(0, size_); }
  bool has_high_bit() const noexcept { return high_bits_ != 0; }
  HighBit high_bit() const noexcept;

  // The same among the colours first to first + count - 1 alone, numbered as in the list: the
  // warnings about what is written of it.
  std::optional<Collision> collision(std::size_t first, std::size_t count) const noexcept;
  std::optional<HighBit> high_bit(std::size_t first, std::size_t count) const noexcept;
  // What the reader noted, empty for nothing.
  std::string_view note() const noexcept { return note_; }

private:
  const ComponentShares &current_shares() const noexcept {
    return packing_shares[static_cast<std::size_t>(packing_)];
  }

  void put_rgb(std::size_t index, RgbColor colour, const ComponentShares &shares) noexcept {
    colours_[index] = colour;
    words_[index] = pack(colour, shares);
  }

  static bool bit_of(const std::uint64_t *bits, std::size_t index) noexcept {
    return ((bits[index / 64u] >> (index % 64u)) & 1u) != 0;
  }
  static void set_bit(std::uint64_t *bits, std::size_t index) noexcept {
    bits[index / 64u] |= std::uint64_t{1} << (index % 64u);
  }
  bool added_as_word(std::size_t index) const noexcept { return bit_of(added_as_word_, index); }
  // Calls visit(index) for each of the entries first to end - 1 that was added as a colour.
  template <typename Visit>
  void for_each_colour(std::size_t first, std::size_t end, Visit &&visit) const noexcept;
  // collision()'s search of the colours first to end - 1, with first_colour_ indexed by the
  // word or as a table of slots: each calls collided(index) for every colour whose word an
  // earlier, different colour became, and leaves first_colour_ all 0 again.
  template <typename Collided>
  void collide_by_word(std::size_t first, std::size_t end, Collided &&collided) const noexcept;
  template <typename Collided>
  void collide_hashed(std::size_t first, std::size_t end, Collided &&collided) const noexcept;

  // A packing, not a pointer to its shares: a list of only zeros at first lies in memory that
  // the program file holds nothing of.
  Packing packing_ = Packing::truncate;
  std::size_t size_ = 0;
  SnesColor words_[max_colours] = {};
  // The colour that each word was packed from, and which words were added as words, which no
  // collision is about: one bit each, so that adding a colour costs nothing here.
  RgbColor colours_[max_colours] = {};
  std::uint64_t added_as_word_[max_colours / 64] = {};
  // Room for collision() to note, for each word, the first of colours_ that became it. All 0
  // between calls, and touched only by them: a run that warns of nothing never touches it.
  // Indexed by the word; or, for at most most_hashed colours, an open-addressed table at its
  // start of twice as many entries as colours (each a word and the index of its first colour),
  // so that a palette of 256 colours touches a page of it, not all 32.
  static constexpr std::size_t most_hashed = 4096;
  mutable std::uint32_t first_colour_[32768] = {};
  // Which words had bit 15 set as read, touched only when one had.
  std::uint64_t high_bit_set_[max_colours / 64] = {};
  std::size_t high_bits_ = 0;
  HighBit first_high_bit_;
  std::string_view note_;
};

// Inline: a reader adds every colour through one of these, and a call costs as much as the
// work.
inline bool ColourList::add_rgb(RgbColor colour) noexcept {
  if (full()) {
    return false;
  }
  put_rgb(size_++, colour, current_shares());
  return true;
}

template <typename Next> void ColourList::add_rgb_run(Next &&next) noexcept {
  const ComponentShares &shares = current_shares();
  std::size_t index = size_;
  RgbColor colour{};
  while (index != max_colours && next(colour)) {
    put_rgb(index++, colour, shares);
  }
  size_ = index;
}

inline bool ColourList::add_word(std::uint16_t value) noexcept {
  if (full()) {
    return false;
  }
  if ((value & 0x8000u) != 0) {
    if (high_bits_++ == 0) {
      first_high_bit_ = HighBit{size_, value, 0};
    }
    set_bit(high_bit_set_, size_);
  }
  set_bit(added_as_word_, size_);
  words_[size_++] = static_cast<SnesColor>(value & 0x7FFFu);
  return true;
}

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_COLOUR_LIST_HPP
