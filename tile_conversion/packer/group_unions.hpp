// The colours of each group of a packing, as rows of bits with their sizes: what best fit, the
// branch and bound and the pools test a set against.
#ifndef SNES_COLOR_TILES_PACKER_GROUP_UNIONS_HPP
#define SNES_COLOR_TILES_PACKER_GROUP_UNIONS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bit_rows.hpp"
#include "heap_array.hpp"

namespace snes_color::tiles::packer {

// How many groups' unions, of colours numbered below how many.
struct UnionsShape {
  std::size_t groups = 0;
  std::size_t colours = 0;
};

// Groups' unions as rows of bits, with their sizes.
class GroupUnions {
public:
  [[nodiscard]] bool allocate(UnionsShape shape) noexcept {
    row_words_ = search::words_for(shape.colours);
    return bits_.allocate(shape.groups * row_words_) && size_.allocate(shape.groups);
  }
  const std::uint64_t *row(std::size_t group) const noexcept {
    return bits_.data() + group * row_words_;
  }
  std::size_t row_words() const noexcept { return row_words_; }
  std::size_t size(std::size_t group) const noexcept { return size_[group]; }
  bool holds(std::size_t group, std::uint16_t colour) const noexcept {
    return search::test_bit(row(group), colour);
  }
  void clear(std::size_t group) noexcept {
    std::fill_n(bits_.data() + group * row_words_, row_words_, std::uint64_t{0});
    size_[group] = 0;
  }
  // Adds a colour the group lacks.
  void insert(std::size_t group, std::uint16_t colour) noexcept {
    search::set_bit(bits_.data() + group * row_words_, colour);
    ++size_[group];
  }
  // Removes a colour the group holds.
  void erase(std::size_t group, std::uint16_t colour) noexcept {
    search::clear_bit(bits_.data() + group * row_words_, colour);
    --size_[group];
  }
  // Colours of `set` the group lacks.
  std::size_t missing(std::size_t group, std::span<const std::uint16_t> set) const noexcept {
    const std::uint64_t *words = row(group);
    return static_cast<std::size_t>(std::count_if(
        set.begin(), set.end(), [&](std::uint16_t c) { return !search::test_bit(words, c); }));
  }
  void add(std::size_t group, std::span<const std::uint16_t> set) noexcept {
    for (const std::uint16_t c : set) {
      if (!holds(group, c)) {
        insert(group, c);
      }
    }
  }

private:
  HeapArray<std::uint64_t> bits_;
  HeapArray<std::uint32_t> size_;
  std::size_t row_words_ = 0;
};

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_GROUP_UNIONS_HPP
