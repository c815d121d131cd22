// Which of the colours read are written: --skip, --count, then --pad.
#ifndef SNES_COLOR_PALETTE_SELECTION_HPP
#define SNES_COLOR_PALETTE_SELECTION_HPP

#include <cstddef>
#include <cstdint>
#include <span>

#include <snes_color.hpp>

#include "text.hpp"

namespace snes_color::palette {

// What the command line asks to keep of the colours read.
struct SelectionRequest {
  std::uint64_t skip = 0;
  // 0 for none: both must be at least 1 when given.
  std::uint64_t count = 0;
  std::uint64_t pad = 0;
};

// The words to write, or on failure what to say about the input.
struct Selection {
  std::span<const SnesColor> words;
  // The colours of the input among them: `kept` from the input's colour `first` on.
  std::size_t first = 0;
  std::size_t kept = 0;
  bool ok = false;
  Message error;
};

// Skips, keeps at most the count, then pads with 0 to a multiple of the pad, into `selected`
// (room for max_colours words).
Selection select_words(std::span<const SnesColor> read, const SelectionRequest &request,
                       SnesColor *selected) noexcept;

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_SELECTION_HPP
