// A square matrix of bits, as the searches keep which pairs of their items go together.
#ifndef SNES_COLOR_SEARCH_BIT_MATRIX_HPP
#define SNES_COLOR_SEARCH_BIT_MATRIX_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "bit_rows.hpp"
#include "heap_array.hpp"

namespace snes_color::search {

// A square matrix of bits, a row of whole words each.
class BitMatrix {
public:
  [[nodiscard]] bool allocate(std::size_t rows) noexcept {
    row_words_ = words_for(rows);
    return bits_.allocate(rows * row_words_);
  }
  // Makes the matrix one of `rows` rows, no more than it was allocated for, with no bit set.
  void clear(std::size_t rows) noexcept {
    std::fill_n(bits_.data(), rows * words_for(rows), std::uint64_t{0});
    row_words_ = words_for(rows);
  }
  bool test(std::size_t row, std::size_t column) const noexcept {
    return test_bit(bits_.data() + row * row_words_, column);
  }
  void set(std::size_t row, std::size_t column) noexcept {
    set_bit(bits_.data() + row * row_words_, column);
  }
  void reset(std::size_t row, std::size_t column) noexcept {
    clear_bit(bits_.data() + row * row_words_, column);
  }
  // Sets the bits of columns first..last - 1 of a row, a word at a time.
  void set_from(std::size_t row, std::size_t first, std::size_t last) noexcept {
    std::uint64_t *const words = bits_.data() + row * row_words_;
    for (std::size_t at = first; at < last;) {
      const std::size_t bit = at % word_bits;
      const std::size_t span = std::min(word_bits - bit, last - at);
      const std::uint64_t ones =
          span == word_bits ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1u;
      words[at / word_bits] |= ones << bit;
      at += span;
    }
  }
  const std::uint64_t *row(std::size_t at) const noexcept { return bits_.data() + at * row_words_; }
  std::size_t row_words() const noexcept { return row_words_; }

private:
  HeapArray<std::uint64_t> bits_;
  std::size_t row_words_ = 0;
};

} // namespace snes_color::search

#endif // SNES_COLOR_SEARCH_BIT_MATRIX_HPP
