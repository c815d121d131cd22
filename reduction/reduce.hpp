// Colour reduction: any picture made to fit the console's sub-palettes, with the least loss the
// search reaches. At most P sub-palettes of K - 1 colours (any of the 32,768 words), each tile
// one of them and each opaque pixel a colour of its tile's; transparent pixels index 0, opaque
// ones never; tiles that are the same (or the same flipped) come out the same; the stored tiles
// merged, the most alike first, where they are more than a limit. Or, with the sub-palettes
// given, each tile in the one that shows it best. Nothing here reads a file or prints.
#ifndef SNES_COLOR_REDUCTION_REDUCE_HPP
#define SNES_COLOR_REDUCTION_REDUCE_HPP

#include <cstddef>
#include <cstdint>
#include <span>

#include <snes_color.hpp>

#include "drawing.hpp"
#include "failure.hpp"
#include "heap_array.hpp"
#include "loss.hpp"
#include "picture.hpp"
#include "picture_tiles.hpp"

namespace snes_color::reduction {

// The work the search may spend by default, in distances of a pixel entry to a colour for each
// entry, colour and sub-palette of the picture (counted for at least a 256x224 picture's
// entries and for 4 x 15 to 8 x 15 colours, 4 x 15 for one sub-palette of 255): with the
// grouping that starts it, at most about 1.5 billion instructions for a 256x224 photograph at
// 4 bpp and 8 sub-palettes, and less at 8 bpp.
inline constexpr std::uint64_t default_work_per_entry = 14;

struct ReduceSettings {
  unsigned colours = 16;    // K: 4, 16 or 256 (colour 0 of each sub-palette transparent)
  std::size_t palettes = 8; // P: at most this many sub-palettes, 1 to 8 (K 256: 1)
  Dithering dithering = Dithering::none;
  bool flips = true;         // tiles that are the same flipped are repeats (not mode 7)
  bool dedup = true;         // false: every picture tile stored, in order
  std::size_t max_tiles = 0; // at most this many stored tiles (0: no limit), by merging
  SnesColor backdrop = 0;    // colour 0 of every chosen sub-palette
  Transparency transparency;
  // The sub-palettes given (--use-palette), K words each, colour 0 of each never given to an
  // opaque pixel; empty: chosen from the picture.
  std::span<const SnesColor> given;
  // The search's bound of work; 0: default_work_per_entry for each entry, colour and
  // sub-palette.
  std::uint64_t work = 0;
};

// A picture tile as the reduction shows it: the stored tile, the flip (bit 0 horizontal, bit 1
// vertical) that makes the stored tile into it, and its sub-palette.
struct TilePlacement {
  std::uint32_t stored = 0;
  std::uint8_t flip = 0;
  std::uint8_t palette = 0;

  friend constexpr bool operator==(const TilePlacement &, const TilePlacement &) noexcept = default;
};

struct Reduced {
  // K words a sub-palette: chosen ones with colour 0 the backdrop, numbered in order of their
  // first tile and their colours in order of first appearance (row-major tiles, row-major
  // pixels), colours no pixel shows black; or the given sub-palettes as given.
  HeapArray<SnesColor> palette;
  std::size_t palettes = 0; // in `palette`
  std::size_t used = 0;     // sub-palettes that some tile shows
  // Per picture tile, row-major.
  HeapArray<TilePlacement> tiles;
  // 64 indices a stored tile, row-major, 0 for a transparent pixel; stored tiles in order of
  // first appearance.
  HeapArray<std::uint8_t> indices;
  std::size_t stored_tiles = 0;
  Loss loss;
};

// Reduces a picture whose sides are multiples of 8, at most 4,096 each. The same picture and
// settings give the same result on every run and platform. On failure (memory, or a tile limit
// that no merging can meet because too many tiles differ in their transparent pixels) `reduced`
// is left empty and the failure is for the picture as a whole.
io::ReadOutcome reduce_picture(const image::Picture &picture, const ReduceSettings &settings,
                               Reduced &reduced) noexcept;

// Merges the stored tiles of `reduced`, a result of reduce_picture() for `picture` and
// `settings`, until at most `limit` remain: the most alike first, every picture tile of a
// merged group shown by one stored tile of the group, in the sub-palette and flip (where flips
// are allowed) that show it best; transparent pixels stay transparent. Time about linear in
// the stored tiles. On failure (memory; more kinds of transparent pixels than `limit`),
// `reduced` is unchanged.
io::ReadOutcome merge_tiles(const image::Picture &picture, const ReduceSettings &settings,
                            std::size_t limit, Reduced &reduced) noexcept;

// The loss of a finished result: each opaque pixel of `picture` (under `transparency`) against
// the word its tile's indices name. Counts an opaque pixel of index 0 against colour 0. The
// result's placements and indices are those of `picture`'s tiles. Returns false when memory
// cannot be had.
bool measure_loss(const image::Picture &picture, const Transparency &transparency,
                  std::span<const SnesColor> palette, unsigned colours,
                  std::span<const TilePlacement> tiles, std::span<const std::uint8_t> indices,
                  Loss &loss) noexcept;

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_REDUCE_HPP
