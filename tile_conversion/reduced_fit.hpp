// A picture that does not fit the console as it is made to fit (--reduce): the colour
// reduction run on the encoding's settings, and its result given as the first pass of encoding
// gives its stored tiles, so that the tiles found again by their indices, the tile limit and
// the writing of tiles, map and palette are those of every encoding.
#ifndef SNES_COLOR_TILES_REDUCED_FIT_HPP
#define SNES_COLOR_TILES_REDUCED_FIT_HPP

#include <cstddef>
#include <cstdint>

#include "encode.hpp"
#include "failure.hpp"
#include "picture.hpp"
#include "stored_tiles.hpp"
#include "sub_palettes.hpp"
#include "text.hpp"

namespace snes_color::tiles {

// The most stored tiles the settings allow, counted after tile_base: --max-tiles, else with a
// map 1,024 (256 in mode 7); 0 for no limit. Cannot fail.
std::size_t tile_limit(const EncodeSettings &settings) noexcept;

// Holds the tiles to --max-tiles, with a map or without, counted after tile_base as a map's
// limit is: the failure "more than N tiles" at the first tile of the picture (`columns` tiles a
// row) placed past it. Cannot fail otherwise.
io::ReadOutcome check_max_tiles(const EncodeSettings &settings, std::uint32_t columns,
                                const Encoded &encoded) noexcept;

// Reduces the picture, whose size fits, to at most the sub-palettes, colours and tiles that
// the settings allow, chosen from the picture or from the palette given. A piece of `first`
// a pair of a stored tile and a sub-palette that some tile of the picture shows it in (with
// dedup off, every tile of the picture), in order of first appearance; `indexed` their indices
// and sub-palettes. Sets the palette to write and the shown one, `reduced`, `told_palettes`
// and `loss` of `encoded`. Fails for want of memory, or when the tiles differ in their
// transparent pixels in more ways than the tile limit allows.
io::ReadOutcome reduce_to_fit(const image::Picture &picture, const EncodeSettings &settings,
                              StoredTiles &first, SubPalettes &indexed, Encoded &encoded) noexcept;

// "reduced to 3 sub-palettes, 1,024 tiles; error 4.56", of a reduced encoding. Cannot fail.
Message reduction_report(const Encoded &encoded) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_REDUCED_FIT_HPP
