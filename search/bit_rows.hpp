// Sets of small numbers as rows of 64-bit words, bit i of word i / 64 standing for i: what the
// searches keep their sets of colours, groups and placements in, so that a union, a meet or a
// count is a word at a time.
#ifndef SNES_COLOR_SEARCH_BIT_ROWS_HPP
#define SNES_COLOR_SEARCH_BIT_ROWS_HPP

#include <bit>
#include <cstddef>
#include <cstdint>

namespace snes_color::search {

inline constexpr std::size_t word_bits = 64;

// The words a row of `bits` bits takes.
constexpr std::size_t words_for(std::size_t bits) noexcept {
  return (bits + word_bits - 1) / word_bits;
}

constexpr bool test_bit(const std::uint64_t *words, std::size_t at) noexcept {
  return ((words[at / word_bits] >> (at % word_bits)) & 1u) != 0;
}
constexpr void set_bit(std::uint64_t *words, std::size_t at) noexcept {
  words[at / word_bits] |= std::uint64_t{1} << (at % word_bits);
}
constexpr void clear_bit(std::uint64_t *words, std::size_t at) noexcept {
  words[at / word_bits] &= ~(std::uint64_t{1} << (at % word_bits));
}

// The bits set in a word, in a dozen operations on any processor: the x86-64 baseline has no
// instruction for it, and std::popcount becomes a call to a library routine there.
constexpr std::size_t bit_count(std::uint64_t word) noexcept {
  word -= (word >> 1u) & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + ((word >> 2u) & 0x3333333333333333u);
  word = (word + (word >> 4u)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<std::size_t>((word * 0x0101010101010101u) >> 56u);
}
static_assert(bit_count(0) == 0 && bit_count(~std::uint64_t{0}) == 64 && bit_count(0x8001) == 2);

// The bits set in both `a` and `b`, `count` words each.
constexpr std::size_t common_bits(const std::uint64_t *a, const std::uint64_t *b,
                                  std::size_t count) noexcept {
  std::size_t bits = 0;
  for (std::size_t w = 0; w < count; ++w) {
    bits += bit_count(a[w] & b[w]);
  }
  return bits;
}

// Whether `a` and `b`, `count` words each, have a bit set in both.
constexpr bool share_a_bit(const std::uint64_t *a, const std::uint64_t *b,
                           std::size_t count) noexcept {
  for (std::size_t w = 0; w < count; ++w) {
    if ((a[w] & b[w]) != 0) {
      return true;
    }
  }
  return false;
}

// Calls visit(i) for every i set in both `a` and `b`, `count` words each, in ascending order.
template <class Visit>
constexpr void for_each_common(const std::uint64_t *a, const std::uint64_t *b, std::size_t count,
                               Visit visit) {
  for (std::size_t w = 0; w < count; ++w) {
    std::uint64_t both = a[w] & b[w];
    while (both != 0) {
      visit(w * word_bits + static_cast<std::size_t>(std::countr_zero(both)));
      both &= both - 1;
    }
  }
}

} // namespace snes_color::search

#endif // SNES_COLOR_SEARCH_BIT_ROWS_HPP
