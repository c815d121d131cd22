/*
 * Fits the colour reduction into the encoder: the settings are translated for it, and its result
 * is rearranged into the stored tiles and sub-palettes that a first pass would give.
 * reduce_to_fit() leads this, preparing a given palette first, then reducing, then taking the
 * pieces and palettes out of the result. It leaves the placements and the count of stored tiles to
 * later steps, so check_max_tiles() and reduction_report(), which read them, come after those
 * steps.
 */
#include "reduced_fit.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "block_layout.hpp"
#include "colour_list.hpp"
#include "encoding_memory.hpp"
#include "given_palette.hpp"
#include "mode7_map.hpp"
#include "reduce.hpp"
#include "tile_format.hpp"

namespace snes_color::tiles {

namespace {

using console::tile_cells;
using io::ReadOutcome;
using reduction::Reduced;
using reduction::TilePlacement;

// Translates the encoder's settings into the reduction's, with the sub-palettes already cut down
// to those that the palette base leaves room for.
reduction::ReduceSettings reduce_settings(const EncodeSettings &settings,
                                          std::span<const SnesColor> given) noexcept {
  reduction::ReduceSettings reduce;
  reduce.colours = console::colours_per_palette(settings.format);
  reduce.palettes = palette_limit(PaletteRange{settings.max_palettes, settings.palette_base}).most;
  reduce.dithering = settings.dithering;
  // A mode 7 map entry has no flip bits, so flipped matches could not be shown there.
  reduce.flips = settings.flips && settings.format != console::TileFormat::mode7;
  reduce.dedup = settings.dedup;
  // A limit that tile_base leaves no room under is refused once the tiles are counted.
  const std::size_t limit = tile_limit(settings);
  // What is left of the limit after tile_base: 1,024 with a base of 1,000 leaves 24. The inner min
  // keeps the subtraction from wrapping when the base is larger, and the max turns 0 into 1,
  // because 0 would mean no limit.
  reduce.max_tiles =
      limit == 0
          ? 0
          : std::max<std::size_t>(limit - std::min<std::size_t>(limit, settings.tile_base), 1);
  // The backdrop packs as a kept picture's colours do.
  reduce.backdrop =
      pack(settings.backdrop, palette::packing_shares[static_cast<std::size_t>(settings.packing)]);
  reduce.transparency = reduction::Transparency{settings.has_colour_zero, settings.colour_zero};
  reduce.given = given;
  return reduce;
}

// The pieces of the first pass: each pair of a stored tile and a sub-palette that a tile of
// the picture shows it in, in order of first appearance, so that the second pass finds the
// reduction's stored tiles again, in its order, by their indices.
bool take_pieces(const Reduced &reduced, StoredTiles &first, SubPalettes &indexed) noexcept {
  // There are at most as many pieces as tiles, so arrays of `count` entries are enough before the
  // pieces are counted.
  const std::size_t count = reduced.tiles.size();
  // Per stored tile, 1 + its piece in each sub-palette; 0 for none yet. At least one row, so
  // that no tile is looked up in nothing.
  HeapArray<std::array<std::uint32_t, max_sub_palettes>> piece_of;
  if (!first.matches.allocate(count) || !first.first_tile.allocate(count) ||
      !piece_of.allocate(std::max<std::size_t>(reduced.stored_tiles, 1))) {
    return false;
  }
  first.count = 0;
  for (std::size_t tile = 0; tile < count; ++tile) {
    const TilePlacement placed = reduced.tiles[tile];
    std::uint32_t &piece = piece_of[placed.stored][placed.palette];
    // If tile 7 is the first to show stored tile 5 in sub-palette 2 and two pieces exist, the
    // entry becomes 3 and the match is piece 2. A later tile with the same pair finds the 3 and
    // adds nothing, whereas stored tile 5 in sub-palette 3 begins another piece.
    if (piece == 0) {
      first.first_tile[first.count] = static_cast<std::uint32_t>(tile);
      piece = static_cast<std::uint32_t>(++first.count);
    }
    first.matches[tile] = TileMatch{piece - 1u, placed.flip};
  }
  if (!indexed.of_piece.allocate(first.count) ||
      !indexed.indices.allocate(first.count * tile_cells)) {
    return false;
  }
  for (std::size_t piece = 0; piece < first.count; ++piece) {
    // Any tile of a piece would do, as they share stored tile and sub-palette; their flips may
    // differ, but the indices copied are those of the stored tile, unflipped.
    const TilePlacement placed = reduced.tiles[first.first_tile[piece]];
    indexed.of_piece[piece] = placed.palette;
    const std::span<const std::uint8_t> indices =
        reduced.indices.span().subspan(std::size_t{placed.stored} * tile_cells, tile_cells);
    std::copy(indices.begin(), indices.end(), indexed.indices.data() + piece * tile_cells);
  }
  return true;
}

bool copy_words(std::span<const SnesColor> words, HeapArray<SnesColor> &copy) noexcept {
  if (!copy.allocate(words.size())) {
    return false;
  }
  std::copy(words.begin(), words.end(), copy.data());
  return true;
}

} // namespace

std::size_t tile_limit(const EncodeSettings &settings) noexcept {
  if (settings.max_tiles != 0) {
    return settings.max_tiles;
  }
  if (!settings.with_map) {
    return 0;
  }
  // A background map entry has 10 bits for the tile number, hence 1,024; a mode 7 entry has one
  // byte.
  return settings.format == console::TileFormat::mode7 ? console::mode7_max_tiles
                                                       : std::size_t{1024};
}

// Judges by max_tiles itself, not by tile_limit(), so the limit that a map alone sets is not
// checked here.
ReadOutcome check_max_tiles(const EncodeSettings &settings, std::uint32_t columns,
                            const Encoded &encoded) noexcept {
  const std::size_t most = settings.max_tiles;
  if (most == 0 || encoded.stored_tiles + settings.tile_base <= most) {
    return std::nullopt;
  }
  // A cell's block reaches a row of the table and a tile past its top-left one.
  const std::uint32_t side = encoded.placed_side;
  // A cell at tile n also uses n + 1 and the two tiles below them; the last, n + table_row_tiles +
  // 1, is the furthest, so testing it covers the whole cell.
  const std::size_t reach =
      side == console::tile_side ? 0 : std::size_t{tiles::table_row_tiles} + 1u;
  for (std::size_t tile = 0; tile < encoded.placements.size(); ++tile) {
    // With a limit of 100 and a base of 90, tile 9 takes number 99 and is the last that fits; tile
    // 10 takes number 100 and fails.
    if (encoded.placements[tile].tile + reach + std::size_t{settings.tile_base} >= most) {
      Message what = message("more than ");
      append_count(what, most);
      what.append(" tiles");
      return io::failure_at_pixel(static_cast<std::uint32_t>(tile % columns) * side,
                                  static_cast<std::uint32_t>(tile / columns) * side, what);
    }
  }
  // Reached when the count is past the limit but no placement reaches that far.
  return std::nullopt;
}

ReadOutcome reduce_to_fit(const image::Picture &picture, const EncodeSettings &settings,
                          StoredTiles &first, SubPalettes &indexed, Encoded &encoded) noexcept {
  const unsigned colours = console::colours_per_palette(settings.format);
  HeapArray<SnesColor> given;
  // Without a given palette the array stays empty, and the reduction chooses its own colours.
  if (!settings.given.empty() &&
      !given_sub_palettes(
          settings.given, colours,
          palette_limit(PaletteRange{settings.max_palettes, settings.palette_base}).most, given)) {
    return encoding_out_of_memory();
  }
  Reduced reduced;
  if (ReadOutcome failed = reduction::reduce_picture(
          picture, reduce_settings(settings, std::as_const(given).span()), reduced)) {
    return failed;
  }
  // Must come before the reduction's palette is moved away below, since it may be the one copied
  // here. A given palette is written just as it was given, while the one shown is the reduction's.
  if (!take_pieces(reduced, first, indexed) ||
      !copy_words(settings.given.empty() ? std::as_const(reduced.palette).span() : settings.given,
                  encoded.palette)) {
    return encoding_out_of_memory();
  }
  // Counts at least one sub-palette even if the reduction needed none; the number told below may
  // still be 0.
  indexed.used = std::max<std::size_t>(reduced.palettes, 1);
  encoded.shown_palette = std::move(reduced.palette);
  encoded.reduced = true;
  // With a given palette, tells how many of its sub-palettes were used, not how many there are.
  encoded.told_palettes = settings.given.empty() ? reduced.palettes : reduced.used;
  encoded.loss = reduced.loss;
  return std::nullopt;
}

Message reduction_report(const Encoded &encoded) noexcept {
  Message text = message("reduced to ");
  append_count(text, encoded.told_palettes);
  text.append(encoded.told_palettes == 1 ? " sub-palette, " : " sub-palettes, ");
  append_count(text, encoded.stored_tiles);
  text.append(encoded.stored_tiles == 1 ? " tile; error " : " tiles; error ");
  reduction::append_error(text, encoded.loss);
  return text;
}

} // namespace snes_color::tiles
