// Sub-palettes for stored pieces of a picture (tiles, 16x16 cells, a sprite's objects), as both
// converters make them: the pieces' colour sets packed into the fewest sub-palettes, numbered in
// order of their first piece, each sub-palette's colours in order of first appearance, and each
// piece's cells made indices; or a palette given, each piece in the first sub-palette that
// holds its colours.
#ifndef SNES_COLOR_TILES_SUB_PALETTES_HPP
#define SNES_COLOR_TILES_SUB_PALETTES_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "failure.hpp"
#include "heap_array.hpp"
#include "packer.hpp"
#include "text.hpp"

namespace snes_color::tiles {

inline constexpr std::size_t max_sub_palettes = 8;

// The most sub-palettes the settings allow, and the option that sets that bound.
struct PaletteLimit {
  std::size_t most = 0;
  Message option;
};

// The sub-palettes asked for: at most `most` (--palettes), numbered from `base`
// (--palette-base).
struct PaletteRange {
  std::size_t most = max_sub_palettes;
  unsigned base = 0;
};

// At most range.most, and no more than lie from range.base to the end. Cannot fail.
PaletteLimit palette_limit(PaletteRange range) noexcept;

// The distinct colour words among `cells`, ascending, transparent cells left out, written to
// `words` (room for cells.size()). Returns how many. Cannot fail.
std::size_t distinct_colours(std::span<const std::uint16_t> cells, std::uint16_t *words) noexcept;

// The pieces, in the order they first appear: each its cells, in the order of first appearance
// within it, and its colour set (distinct_colours() of them; empty for a piece without colour).
struct Pieces {
  std::span<const std::span<const std::uint16_t>> cells;
  std::span<const ColourSet> sets;
};

// What the sub-palettes come to: a piece's sub-palette (from 0) and indices (its cells' order,
// the pieces one after the other), and the palette, K words a sub-palette, colour 0 of each
// the backdrop and unused entries 0.
struct SubPalettes {
  HeapArray<std::uint8_t> of_piece;
  HeapArray<std::uint8_t> indices;
  HeapArray<SnesColor> palette;
  std::size_t used = 1; // at least 1, even when no piece has colour
  bool proven = true;
};

struct PackingRules {
  unsigned colours = 16;        // K; a sub-palette holds K - 1 and colour 0
  std::size_t max_palettes = 8; // --palettes
  unsigned palette_base = 0;    // --palette-base
  SnesColor backdrop = 0;
  std::string_view pieces_name = "tiles"; // what the message of too many calls them
  std::uint64_t work = default_pack_work;
};

// Packs the pieces' colour sets into the fewest sub-palettes (pack_sub_palettes()), numbers the
// sub-palettes in order of their first piece (a piece without colour in sub-palette 0), and
// gives each sub-palette its colours in order of first appearance among its pieces. Fails with
// "the tiles need 9 sub-palettes of 15 colours; at most 8 (--palettes)" when more are needed
// than the rules allow, or when memory cannot be had.
io::ReadOutcome pack_pieces(const Pieces &pieces, const PackingRules &rules,
                            SubPalettes &result) noexcept;

// Pieces whose cells are made when they are needed rather than held: make(context, piece,
// cells) writes the piece's cells into `cells`, which has room for `most_cells`, and returns
// how many it wrote.
struct PieceSource {
  const void *context = nullptr;
  std::size_t (*make)(const void *context, std::size_t piece, std::uint16_t *cells) = nullptr;
  std::size_t most_cells = 0;
};

// pack_pieces() with the pieces' cells made by `source` (pieces.cells is not read): the same
// failures, sub-palettes and palette, and no indices (result.indices is left empty). A piece's
// index of a word is then the first place of that word in its sub-palette, from 1.
io::ReadOutcome pack_made_pieces(const Pieces &pieces, PieceSource source,
                                 const PackingRules &rules, SubPalettes &result) noexcept;

// The same with every piece in one sub-palette, already known to hold all their colours.
io::ReadOutcome one_sub_palette(const Pieces &pieces, const PackingRules &rules,
                                SubPalettes &result) noexcept;

// With sub-palettes given (K words each, colour 0 of each transparent): each piece gets the
// first sub-palette that holds all its colours, each cell the first index of its word there
// from 1. Returns the first piece that no sub-palette holds; nothing when every one is held.
// `result.palette` is left empty: the palette is the one given. Memory that cannot be had is
// told by `ok` false.
struct GivenPaletteOutcome {
  bool ok = true;
  std::optional<std::size_t> unheld;
};
GivenPaletteOutcome index_with_given(const Pieces &pieces, std::span<const SnesColor> palette,
                                     unsigned colours, SubPalettes &result) noexcept;

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_SUB_PALETTES_HPP
