/*
 * Shares the colours of a picture's pieces out among sub-palettes and turns their cells into
 * indices. The packing path runs in two steps: number_packed() groups the colour sets, checks the
 * limit and writes each piece's sub-palette number, then index_pieces_with() reads those numbers
 * while it fills the palettes in order of first appearance. pack_made_pieces() does the same with
 * cells made on demand, and one_sub_palette() skips the packing. index_with_given() takes the
 * other way: its palette is fixed, so it looks for a sub-palette that holds a piece's colours.
 * Index 0 means transparent throughout.
 */
#include "sub_palettes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>

#include "colour_cells.hpp"
#include "encoding_memory.hpp"

namespace snes_color::tiles {

namespace {

using io::failure_of_file;
using io::ReadOutcome;

// Marks a packer's group that no piece has shown yet; real numbers are below max_sub_palettes and
// fit in a byte.
inline constexpr std::uint16_t no_number = 0xFFFF;

// The capacity leaves out colour 0, so a message may read "the tiles need 9 sub-palettes of 15
// colours; at most 8 (--palettes)". The option named is the one that set the limit.
ReadOutcome too_many_palettes(const PackResult &result, std::size_t capacity,
                              const PaletteLimit &limit, std::string_view pieces_name) noexcept {
  Message what = message("the ", pieces_name, " need ", result.palettes, " sub-palettes of ",
                         capacity, " colours");
  if (!result.proven) {
    what.append(" (the fewest found; not proven the fewest)");
  }
  what.append("; at most ");
  append_decimal(what, limit.most);
  what.append(" (").append(limit.option.view()).append(")");
  return failure_of_file(what);
}

// The packer's groups, numbered in order of their first piece; `group` holds one a piece with
// colours, in order.
std::size_t number_groups(const Pieces &pieces, std::span<const std::uint16_t> set_group,
                          std::span<std::uint8_t> of_piece) noexcept {
  // Renumbering makes the order follow the pieces, not the packer: groups 3, 0, 3 become
  // sub-palettes 0, 1, 0.
  std::array<std::uint16_t, max_sub_palettes> number{};
  std::fill(number.begin(), number.end(), no_number);
  std::size_t numbered = 0;
  std::size_t set = 0;
  for (std::size_t piece = 0; piece < pieces.sets.size(); ++piece) {
    if (pieces.sets[piece].empty()) {
      continue;
    }
    // `set` moves on for pieces with colours alone, because the packer never saw the empty ones;
    // advancing it for each piece would give later pieces the wrong group. The min keeps the
    // lookup inside the array.
    std::uint16_t &palette = number[std::min<std::size_t>(set_group[set++], max_sub_palettes - 1)];
    if (palette == no_number) {
      palette = static_cast<std::uint16_t>(numbered++);
    }
    of_piece[piece] = static_cast<std::uint8_t>(palette);
  }
  return numbered;
}

// Counts transparent cells too, as each cell has a place among the indices.
std::size_t cell_total(const Pieces &pieces) noexcept {
  return std::accumulate(pieces.cells.begin(), pieces.cells.end(), std::size_t{0},
                         [](std::size_t total, std::span<const std::uint16_t> cells) noexcept {
                           return total + cells.size();
                         });
}

// A sub-palette as it is filled: its colours so far and each word's index in it.
struct FilledPalette {
  // Starts at colour 0, the backdrop, so that an index can be used on it directly.
  SnesColor *colours = nullptr;
  // One entry for each possible word, 0 while the sub-palette does not hold it; no word is ever
  // given index 0, so the two cannot be confused.
  std::uint8_t *index_of_word = nullptr;
  // A reference, so that the count carries over from one piece to the next in the same
  // sub-palette. Colour 0 is not counted.
  unsigned &used;
};

// Gives the words of a piece's cells that its sub-palette does not hold yet the next indices
// there, in the cells' order, and writes the cells' indices where `indices` is not null.
void index_cells(std::span<const std::uint16_t> cells, unsigned colours, FilledPalette palette,
                 std::uint8_t *indices) noexcept {
  for (std::size_t at = 0; at < cells.size(); ++at) {
    const std::uint16_t word = cells[at];
    // Skipped without writing, so its index is 0 because the array starts out zeroed.
    if (word == transparent_cell) {
      continue;
    }
    std::uint8_t &index = palette.index_of_word[word];
    // With 4 colours, new words get 1, 2 and 3; then 3 + 1 < 4 fails and a further word would keep
    // index 0. The pieces of one sub-palette must therefore have at most `colours` - 1 distinct
    // words between them.
    if (index == 0 && palette.used + 1u < colours) {
      index = static_cast<std::uint8_t>(++palette.used);
      palette.colours[index] = word;
    }
    if (indices != nullptr) {
      indices[at] = index;
    }
  }
}

// Each sub-palette's colours in order of first appearance among its pieces, which come in the
// order the picture first shows them, and, where `indices` is held, the pieces' indices into
// them. `cells_of(piece)` gives a piece's cells.
template <class CellsOf>
ReadOutcome index_pieces_with(std::span<const ColourSet> sets, const PackingRules &rules,
                              std::size_t palettes, std::size_t indices, CellsOf cells_of,
                              SubPalettes &result) noexcept {
  // A picture with no opaque cell still gets one sub-palette, holding the backdrop.
  palettes = std::max<std::size_t>(palettes, 1);
  HeapArray<std::uint8_t> lookup;
  // The lookup has a full table of words for each sub-palette, which makes finding a word's index
  // a single read.
  if (!result.indices.allocate(indices) || !lookup.allocate(palettes * word_count) ||
      !result.palette.allocate(palettes * rules.colours)) {
    return encoding_out_of_memory();
  }
  std::array<unsigned, max_sub_palettes> used{};
  for (std::size_t palette = 0; palette < palettes; ++palette) {
    result.palette[palette * rules.colours] = rules.backdrop;
  }
  // A count of 0 asks for the palettes alone: index_cells() is then given null, and the pointer
  // below stays where it is.
  const bool indexed = indices != 0;
  std::uint8_t *index_of_cell = result.indices.data();
  for (std::size_t piece = 0; piece < sets.size(); ++piece) {
    // Used up before the next piece is asked for, as `cells_of` may hand out the same buffer each
    // time.
    const std::span<const std::uint16_t> cells = cells_of(piece);
    if (!sets[piece].empty()) {
      const std::size_t palette = result.of_piece[piece];
      index_cells(cells, rules.colours,
                  FilledPalette{result.palette.data() + palette * rules.colours,
                                lookup.data() + palette * word_count, used[palette]},
                  indexed ? index_of_cell : nullptr);
    }
    // Moves past pieces without colours as well, so that each piece's indices lie at the same
    // place as its cells do in the whole; those skipped stay 0.
    index_of_cell += indexed ? cells.size() : 0;
  }
  result.used = palettes;
  return std::nullopt;
}

ReadOutcome index_pieces(const Pieces &pieces, const PackingRules &rules, std::size_t palettes,
                         SubPalettes &result) noexcept {
  return index_pieces_with(
      pieces.sets, rules, palettes, cell_total(pieces),
      [&pieces](std::size_t piece) noexcept { return pieces.cells[piece]; }, result);
}

// The packing and numbering of pack_pieces(), to the number of sub-palettes in `palettes`.
ReadOutcome number_packed(const Pieces &pieces, const PackingRules &rules, SubPalettes &result,
                          std::size_t &palettes) noexcept {
  const std::size_t count = pieces.sets.size();
  HeapArray<ColourSet> sets;
  HeapArray<std::uint16_t> set_group;
  if (!result.of_piece.allocate(count) || !sets.allocate(count) || !set_group.allocate(count)) {
    return encoding_out_of_memory();
  }
  std::size_t with_colours = 0;
  for (std::size_t piece = 0; piece < count; ++piece) {
    // Pieces without colours fit any sub-palette and are kept from the packer. Its groups thus
    // follow this shortened list, which number_groups() matches up with the pieces again.
    if (!pieces.sets[piece].empty()) {
      sets[with_colours++] = pieces.sets[piece];
    }
  }
  // Colour 0 of each sub-palette is transparent, so 16 colours leave room for 15.
  const std::size_t capacity = rules.colours - 1u;
  const PackResult packed = pack_sub_palettes(std::as_const(sets).span().first(with_colours),
                                              capacity, set_group.data(), rules.work);
  if (!packed.ok) {
    return encoding_out_of_memory();
  }
  // A packing not proven the fewest is no failure in itself; it is noted for the caller, and
  // worded into the message if the limit is passed.
  result.proven = packed.proven;
  const PaletteLimit limit = palette_limit(PaletteRange{rules.max_palettes, rules.palette_base});
  if (packed.palettes > limit.most) {
    return too_many_palettes(packed, capacity, limit, rules.pieces_name);
  }
  palettes = number_groups(pieces, std::as_const(set_group).span(), result.of_piece.span());
  return std::nullopt;
}

} // namespace

// The smaller of the two limits, with the option to blame. If max_sub_palettes is 8, base 6 with 4
// asked for gives 2 and names --palette-base; base 4 gives 4 and names --palettes, as it does on a
// tie. A base past the end leaves 0 and does not wrap.
PaletteLimit palette_limit(PaletteRange range) noexcept {
  const std::size_t left = range.base < max_sub_palettes ? max_sub_palettes - range.base : 0;
  if (left < range.most) {
    return PaletteLimit{left, message("--palette-base ", range.base)};
  }
  return PaletteLimit{range.most, message("--palettes")};
}

// `words` is also the space for sorting, so it needs room for every cell, not just for the
// distinct ones. Cells 5, transparent, 3, 5 sort to 3, 5, 5, transparent, shrink to 3, 5,
// transparent, and count 2.
std::size_t distinct_colours(std::span<const std::uint16_t> cells, std::uint16_t *words) noexcept {
  std::copy(cells.begin(), cells.end(), words);
  std::sort(words, words + cells.size());
  auto count = static_cast<std::size_t>(std::unique(words, words + cells.size()) - words);
  // transparent_cell sorts after every word.
  if (count != 0 && words[count - 1] == transparent_cell) {
    --count;
  }
  return count;
}

// The numbering must come first, since indexing reads each piece's sub-palette from it.
ReadOutcome pack_pieces(const Pieces &pieces, const PackingRules &rules,
                        SubPalettes &result) noexcept {
  std::size_t palettes = 0;
  if (ReadOutcome failed = number_packed(pieces, rules, result, palettes)) {
    return failed;
  }
  return index_pieces(pieces, rules, palettes, result);
}

// For pieces whose cells are not kept: the packing needs their sets alone, and the cells are made
// again one piece at a time to find the order of colours. No indices are kept.
ReadOutcome pack_made_pieces(const Pieces &pieces, PieceSource source, const PackingRules &rules,
                             SubPalettes &result) noexcept {
  std::size_t palettes = 0;
  if (ReadOutcome failed = number_packed(pieces, rules, result, palettes)) {
    return failed;
  }
  HeapArray<std::uint16_t> made;
  if (!made.allocate(source.most_cells)) {
    return encoding_out_of_memory();
  }
  return index_pieces_with(
      pieces.sets, rules, palettes, 0,
      [source, &made](std::size_t piece) noexcept {
        // Each piece overwrites the one before in the same buffer, so `most_cells` must cover the
        // largest.
        return std::span<const std::uint16_t>(made.data(),
                                              source.make(source.context, piece, made.data()));
      },
      result);
}

// Does no packing and checks no limit: the caller must know that all the colours fit in one
// sub-palette. The piece numbers are not written, and count on starting out as 0.
ReadOutcome one_sub_palette(const Pieces &pieces, const PackingRules &rules,
                            SubPalettes &result) noexcept {
  if (!result.of_piece.allocate(pieces.sets.size())) {
    return encoding_out_of_memory();
  }
  return index_pieces(pieces, rules, 1, result);
}

// Takes the first sub-palette that holds all of a piece's colours. Want of memory returns false
// with no piece; a piece that fits nowhere returns true with its number, and ends the search
// there. Words at the end that do not fill a sub-palette are ignored.
GivenPaletteOutcome index_with_given(const Pieces &pieces, std::span<const SnesColor> palette,
                                     unsigned colours, SubPalettes &result) noexcept {
  const std::size_t palettes = palette.size() / colours;
  if (!result.of_piece.allocate(pieces.sets.size()) ||
      !result.indices.allocate(cell_total(pieces))) {
    return {false, std::nullopt};
  }
  std::size_t indexed = 0;
  std::size_t highest = 0;
  for (std::size_t piece = 0; piece < pieces.cells.size(); ++piece) {
    const ColourSet set = pieces.sets[piece];
    bool found = false;
    std::span<const SnesColor> held;
    // A piece without colours is not searched for: `held` stays empty, and as its cells are all
    // transparent, it is not looked into below.
    for (std::size_t at = 0; at < palettes && !found && !set.empty(); ++at) {
      // Colour 0 is transparent: no opaque colour is shown by it.
      const std::span<const SnesColor> candidate = palette.subspan(at * colours + 1, colours - 1);
      if (std::ranges::all_of(set, [candidate](std::uint16_t word) noexcept {
            return std::ranges::find(candidate, word) != candidate.end();
          })) {
        held = candidate;
        found = true;
        result.of_piece[piece] = static_cast<std::uint8_t>(at);
        highest = std::max(highest, at);
      }
    }
    if (!found && !set.empty()) {
      return {true, piece};
    }
    const std::span<const std::uint16_t> cells = pieces.cells[piece];
    std::ranges::transform(
        cells, result.indices.span().subspan(indexed).begin(), [held](std::uint16_t word) noexcept {
          // `held` begins at colour 1, so a word found at its start has index 1. The search cannot
          // miss, because the sub-palette was chosen for holding the whole set.
          return word == transparent_cell
                     ? std::uint8_t{0}
                     : static_cast<std::uint8_t>(std::ranges::find(held, word) - held.begin() + 1);
        });
    indexed += cells.size();
  }
  // The highest number used plus one, not how many were used: pieces in sub-palettes 0 and 3 give
  // 4, as the given numbering is kept.
  result.used = highest + 1u;
  return {};
}

} // namespace snes_color::tiles
