// For each colour, the sets that hold it: how the searches find, when a group gains or loses a
// colour, the sets whose count of colours missing from that group changes, and how the bounds
// look at the sets around a colour.
#ifndef SNES_COLOR_TILES_PACKER_POSTINGS_HPP
#define SNES_COLOR_TILES_PACKER_POSTINGS_HPP

#include <cstddef>
#include <cstdint>
#include <span>

#include "heap_array.hpp"
#include "set_list.hpp"

namespace snes_color::tiles::packer {

// For each colour, the sets (ascending) that hold it.
class Postings {
public:
  // Makes the postings of `sets`, whose colours are numbered below `colours`; false when memory
  // cannot be had.
  [[nodiscard]] bool build(const SetList &sets, std::size_t colours) noexcept {
    // The first colour's start is there even for no colours.
    if (!start_.allocate(colours + 1) || start_.empty()) {
      return false;
    }
    const std::size_t total = sets.total();
    if (total == 0) {
      return true; // every colour's postings are empty
    }
    if (!set_.allocate(total)) {
      return false;
    }
    for (std::size_t s = 0; s < sets.count(); ++s) {
      for (const std::uint16_t c : sets[s]) {
        ++start_[c + 1u];
      }
    }
    for (std::size_t c = 0; c < colours; ++c) {
      start_[c + 1] += start_[c];
    }
    // How many sets each colour's postings hold so far (one entry to spare, as start_ has).
    HeapArray<std::uint32_t> fill;
    if (!fill.allocate(start_.size())) {
      return false;
    }
    for (std::size_t s = 0; s < sets.count(); ++s) {
      for (const std::uint16_t c : sets[s]) {
        set_[start_[c] + fill[c]++] = static_cast<std::uint32_t>(s);
      }
    }
    return true;
  }

  std::span<const std::uint32_t> operator[](std::size_t colour) const noexcept {
    return {set_.data() + start_[colour], start_[colour + 1] - start_[colour]};
  }

private:
  HeapArray<std::uint32_t> start_;
  HeapArray<std::uint32_t> set_;
};

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_POSTINGS_HPP
