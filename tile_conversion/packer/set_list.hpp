// Sets of colour numbers stored one after another: how the packer holds the sets it is given,
// their distinct ones, and the sets of a component or of a pool, each in its own numbers.
#ifndef SNES_COLOR_TILES_PACKER_SET_LIST_HPP
#define SNES_COLOR_TILES_PACKER_SET_LIST_HPP

#include <cstddef>
#include <cstdint>
#include <span>

#include "heap_array.hpp"

namespace snes_color::tiles::packer {

// How many sets a list has room for, and for how many colours between them.
struct SetListRoom {
  std::size_t sets = 0;
  std::size_t colours = 0;
};

// Sets of colour numbers, each ascending, stored one after another; made a set at a time.
class SetList {
public:
  // Makes the room; the list is left empty.
  [[nodiscard]] bool allocate(SetListRoom room) noexcept {
    count_ = 0;
    // The first set's start is there even for no sets.
    return start_.allocate(room.sets + 1) && !start_.empty() && colour_.allocate(room.colours);
  }
  void clear() noexcept { count_ = 0; }
  // Where the next set's colours are written before add_set takes them.
  std::uint16_t *next_set() noexcept { return colour_.data() + start_[count_]; }
  // Takes the first `size` colours at next_set() as the next set.
  void add_set(std::size_t size) noexcept {
    start_[count_ + 1] = static_cast<std::uint32_t>(start_[count_] + size);
    ++count_;
  }

  std::span<const std::uint16_t> operator[](std::size_t at) const noexcept {
    return {colour_.data() + start_[at], start_[at + 1] - start_[at]};
  }
  std::size_t size(std::size_t at) const noexcept { return start_[at + 1] - start_[at]; }
  std::size_t count() const noexcept { return count_; }
  // The colours of all the sets together.
  std::size_t total() const noexcept { return start_[count_]; }

private:
  HeapArray<std::uint32_t> start_; // count_ + 1 entries
  HeapArray<std::uint16_t> colour_;
  std::size_t count_ = 0;
};

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_SET_LIST_HPP
