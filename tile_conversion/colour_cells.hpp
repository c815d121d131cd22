// How a picture's pixels become colour cells, as both converters of pictures read them: a
// pixel is transparent (alpha below 128, or the colour-zero colour), or the SNES word its
// colour packs to; and what the warnings about the picture's colours have seen on the way.
#ifndef SNES_COLOR_TILES_COLOUR_CELLS_HPP
#define SNES_COLOR_TILES_COLOUR_CELLS_HPP

#include <cstddef>
#include <cstdint>

#include <snes_color.hpp>

#include "colour_list.hpp"
#include "heap_array.hpp"
#include "picture.hpp"

namespace snes_color::tiles {

// A colour cell: a colour word (0..0x7FFF), or this for a transparent pixel.
inline constexpr std::uint16_t transparent_cell = 0x8000;

// Every word a colour can pack to.
inline constexpr std::size_t word_count = 0x8000;

// What makes a pixel a cell: the packing and the colour that counts as transparent.
struct CellRules {
  const palette::ComponentShares *shares = &palette::packing_shares[0];
  bool has_colour_zero = false; // --colour-zero
  RgbColor colour_zero{};
};

inline constexpr std::uint8_t opaque_from = 128;

inline RgbColor rgb_of(image::Rgba pixel) noexcept {
  return RgbColor{pixel.red, pixel.green, pixel.blue};
}

inline bool is_transparent(image::Rgba pixel, const CellRules &rules) noexcept {
  return pixel.alpha < opaque_from || (rules.has_colour_zero && rgb_of(pixel) == rules.colour_zero);
}

// The cell of a pixel that is not transparent.
inline SnesColor word_of(image::Rgba pixel, const CellRules &rules) noexcept {
  return pack(rgb_of(pixel), *rules.shares);
}

// Two pixels, x1,y1 the earlier.
struct PixelPair {
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  std::uint32_t x2 = 0;
  std::uint32_t y2 = 0;
};

// What the warnings of a picture's colours say. Two pixels of different RGB colours that became
// the same word: the first such pair, in the picture's row-major order, and how many more
// colours became a word that another colour had become. And whether some colour was rounded or
// truncated: unpacking its word, in either range, does not give it back.
struct ColourWarnings {
  bool collision = false;
  PixelPair collision_pixels{};
  SnesColor collision_word = 0;
  std::size_t more_collisions = 0;
  bool colours_changed = false;
};

// A colour is kept when its word unpacks to it in either range, so that a picture the program
// decoded, with --full-range or without, encodes again without a warning.
inline bool changed_by_packing(RgbColor colour, SnesColor word) noexcept {
  return snes_to_rgb(word) != colour && snes_to_rgb_full_range(word) != colour;
}

// What the warnings of the picture's colours have seen: each colour a bit, and per word
// 1 + the pixel where the first colour that became it appears.
class ColourNotes {
public:
  // False when memory cannot be had.
  [[nodiscard]] bool allocate(std::uint32_t width) noexcept {
    width_ = width;
    return seen_.allocate((std::size_t{1} << 24u) / 64u) && first_pixel_.allocate(word_count);
  }

  // Notes the colour of pixel `here` (row-major), which packs to `word`. Each colour is looked
  // at once, when it first appears in row-major order of the pixels, so a word already taken
  // is taken by another colour.
  void note(std::uint32_t here, image::Rgba pixel, SnesColor word,
            ColourWarnings &warnings) noexcept {
    const std::uint32_t rgb = std::uint32_t{pixel.red} | std::uint32_t{pixel.green} << 8u |
                              std::uint32_t{pixel.blue} << 16u;
    std::uint64_t &bits = seen_[rgb / 64u];
    const std::uint64_t bit = std::uint64_t{1} << (rgb % 64u);
    if ((bits & bit) != 0) {
      return;
    }
    bits |= bit;
    warnings.colours_changed = warnings.colours_changed || changed_by_packing(rgb_of(pixel), word);
    std::uint32_t &first = first_pixel_[word];
    if (first == 0) {
      first = here + 1u;
    } else if (warnings.collision) {
      ++warnings.more_collisions;
    } else {
      warnings.collision = true;
      warnings.collision_word = word;
      warnings.collision_pixels =
          PixelPair{(first - 1u) % width_, (first - 1u) / width_, here % width_, here / width_};
    }
  }

private:
  HeapArray<std::uint64_t> seen_;
  HeapArray<std::uint32_t> first_pixel_;
  std::uint32_t width_ = 0;
};

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_COLOUR_CELLS_HPP
