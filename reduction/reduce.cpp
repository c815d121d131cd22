// The reduction's steps in a line: the distinct tiles found; the sub-palettes searched for
// (palette_search.cpp) or taken as given; every distinct tile drawn in each sub-palette and
// given the one where it costs least (so that the search's own tiles keep the sub-palette it
// chose for them, and the tiles it did not search get theirs from their own pixels); the
// sub-palettes and colours numbered in order of first appearance; the drawn tiles found once
// by their indices; merged down to the limit; the loss measured on the result.
#include "reduce.hpp"

#include <algorithm>
#include <array>

#include "budget.hpp"
#include "colour_space.hpp"
#include "merging.hpp"
#include "palette_search.hpp"
#include "tile_colours.hpp"
#include "tile_flip.hpp"

namespace snes_color::reduction {

namespace {

using console::flipped_cell;
using console::tile_cells;
using io::failure_of_file;

// The entries the default work is counted for at least, a 256x224 picture's pixels: a small
// picture is searched as long as a screen may be.
constexpr std::size_t least_searched_entries = std::size_t{256} * 224;

// The colours in all (sub-palettes times colours) the default work is counted for: at least
// four sub-palettes' of 4 bpp, since at 2 bpp a pass over the entries costs so few distances
// that more passes are cheap; at most eight sub-palettes' of 4 bpp, since at 8 bpp a pass costs
// 255 distances an entry and the search needs no more passes there.
constexpr std::size_t least_counted_colours = std::size_t{4} * 15;
constexpr std::size_t most_counted_colours = std::size_t{8} * 15;
// One sub-palette of 255 (8 bpp, mode 7) is counted for four of 4 bpp: what it costs beyond the
// search (the seeds, every pixel drawn from 255 colours) is larger, and its search converges
// in fewer passes.
constexpr std::size_t one_palette_counted_colours = std::size_t{4} * 15;

// The search's entries at most: 2^19 entries of 10 bytes, held twice (by tile, and in one line
// for each sub-palette), so that a large picture is searched on a part of its tiles within
// 10 MiB.
constexpr std::size_t max_search_entries = std::size_t{1} << 19u;

io::Failure out_of_memory() noexcept {
  return failure_of_file(message("not enough memory to reduce the picture"));
}

// The sub-palettes that the tiles are drawn in.
struct Palettes {
  std::size_t count = 0;
  SubPalette palettes[max_sub_palettes];
};

void take_given(const ReduceSettings &settings, std::size_t most, const WordPoints &words,
                Palettes &palettes) noexcept {
  const std::size_t k = settings.colours;
  palettes.count = std::min(most, (settings.given.size() + k - 1) / k);
  for (std::size_t p = 0; p < palettes.count; ++p) {
    SubPalette &palette = palettes.palettes[p];
    palette.size = static_cast<std::uint32_t>(k - 1);
    for (std::size_t c = 1; c < k; ++c) {
      const std::size_t at = p * k + c;
      const SnesColor word = at < settings.given.size() ? settings.given[at] : SnesColor{0};
      palette.set(c - 1, word, words[word]);
    }
  }
}

bool choose(const image::Picture &picture, const ReduceSettings &settings, std::size_t most,
            const DistinctTiles &tiles, const WordPoints &words, Palettes &palettes) noexcept {
  TileColours colours;
  if (!gather_tile_colours(picture, settings.transparency, tiles, max_search_entries, colours)) {
    return false;
  }
  const std::size_t k = settings.colours - 1u;
  const std::uint64_t work =
      settings.work != 0 ? settings.work
                         : default_work_per_entry *
                               std::max<std::size_t>(colours.entries, least_searched_entries) *
                               (most == 1 && k > most_counted_colours
                                    ? one_palette_counted_colours
                                    : std::clamp<std::size_t>(most * k, least_counted_colours,
                                                              most_counted_colours));
  search::Budget budget(work);
  PaletteChoice choice;
  if (!search_palettes(colours, words, k, most, budget, choice)) {
    return false;
  }
  palettes.count = choice.count;
  std::copy(choice.palettes, choice.palettes + choice.count, palettes.palettes);
  return true;
}

// Every distinct tile drawn, in its first appearance's orientation, in the sub-palette where it
// costs least (the first of equals).
struct Drawn {
  HeapArray<std::uint8_t> indices; // 64 a distinct tile
  HeapArray<std::uint8_t> palette;
  HeapArray<std::uint8_t> has_colour;
};

bool draw_tiles(const image::Picture &picture, const ReduceSettings &settings,
                const DistinctTiles &tiles, const Palettes &palettes, Drawn &drawn) noexcept {
  if (!drawn.indices.allocate(tiles.count * tile_cells) || !drawn.palette.allocate(tiles.count) ||
      !drawn.has_colour.allocate(tiles.count)) {
    return false;
  }
  std::array<Point, tile_cells> points{};
  std::array<std::uint8_t, tile_cells> trial{};
  for (std::size_t tile = 0; tile < tiles.count; ++tile) {
    const TileCells cells = tile_cells_of(picture, settings.transparency, tiles.first_tile[tile]);
    points_of(cells, points.data());
    std::uint8_t *const indices = drawn.indices.data() + tile * tile_cells;
    std::uint64_t best = 0;
    if (settings.dithering == Dithering::none) {
      // Without dithering the costs are known without drawing: only the chosen one is drawn.
      for (std::size_t p = 0; p < palettes.count; ++p) {
        const std::uint64_t cost = nearest_cost(cells, points.data(), palettes.palettes[p]);
        if (p == 0 || cost < best) {
          best = cost;
          drawn.palette[tile] = static_cast<std::uint8_t>(p);
        }
      }
      draw_tile(cells, points.data(), palettes.palettes[drawn.palette[tile]], Dithering::none,
                indices);
    }
    for (std::size_t p = 0; p < palettes.count && settings.dithering != Dithering::none; ++p) {
      const std::uint64_t cost =
          draw_tile(cells, points.data(), palettes.palettes[p], settings.dithering, trial.data());
      if (p == 0 || cost < best) {
        best = cost;
        drawn.palette[tile] = static_cast<std::uint8_t>(p);
        std::copy(trial.begin(), trial.end(), indices);
      }
    }
    drawn.has_colour[tile] = std::any_of(cells.begin(), cells.end(), is_opaque) ? 1u : 0u;
  }
  return true;
}

// The indices of picture tile `tile`, as the picture shows it.
std::array<std::uint8_t, tile_cells> shown_indices(const DistinctTiles &tiles, const Drawn &drawn,
                                                   std::size_t tile) noexcept {
  const TileMatch match = tiles.matches[tile];
  const std::size_t base = std::size_t{match.distinct} * tile_cells;
  std::array<std::uint8_t, tile_cells> shown{};
  for (std::size_t cell = 0; cell < tile_cells; ++cell) {
    shown[cell] = drawn.indices[base + flipped_cell(cell, match.flip)];
  }
  return shown;
}

constexpr std::uint8_t unnumbered = 0xFF;

// The numbers of the chosen sub-palettes, in order of their first tile, and of their colours,
// in order of first appearance (0: none, index 0 stays 0).
struct Numbering {
  std::array<std::uint8_t, max_sub_palettes> palette{};
  std::array<std::array<std::uint16_t, max_colours + 1>, max_sub_palettes> colour{};
  std::size_t palettes = 0;
};

void number_by_appearance(const DistinctTiles &tiles, const Drawn &drawn,
                          Numbering &numbering) noexcept {
  numbering.palette.fill(unnumbered);
  std::array<std::uint16_t, max_sub_palettes> colours{};
  for (std::size_t tile = 0; tile < tiles.picture_tiles; ++tile) {
    const std::uint32_t distinct = tiles.matches[tile].distinct;
    if (drawn.has_colour[distinct] == 0) {
      continue;
    }
    const std::uint8_t p = drawn.palette[distinct];
    if (numbering.palette[p] == unnumbered) {
      numbering.palette[p] = static_cast<std::uint8_t>(numbering.palettes++);
    }
    for (const std::uint8_t index : shown_indices(tiles, drawn, tile)) {
      if (index != 0 && numbering.colour[p][index] == 0) {
        numbering.colour[p][index] = ++colours[p];
      }
    }
  }
}

// Numbers the chosen sub-palettes and their colours by first appearance, and writes them out,
// colour 0 the backdrop and unused colours black.
bool number_chosen(const ReduceSettings &settings, const DistinctTiles &tiles,
                   const Palettes &palettes, Drawn &drawn, Reduced &reduced) noexcept {
  Numbering numbering;
  number_by_appearance(tiles, drawn, numbering);
  const auto &palette_number = numbering.palette;
  const auto &colour_number = numbering.colour;
  const std::size_t numbered = numbering.palettes;
  const std::size_t count = std::max<std::size_t>(numbered, 1);
  const std::size_t k = settings.colours;
  if (!reduced.palette.allocate(count * k)) {
    return false;
  }
  for (std::size_t p = 0; p < palettes.count; ++p) {
    if (palette_number[p] == unnumbered) {
      continue;
    }
    const std::size_t base = static_cast<std::size_t>(palette_number[p]) * k;
    for (std::size_t index = 1; index < k; ++index) {
      if (colour_number[p][index] != 0) {
        reduced.palette[base + colour_number[p][index]] = palettes.palettes[p].words[index - 1];
      }
    }
  }
  for (std::size_t p = 0; p < count; ++p) {
    reduced.palette[p * k] = settings.backdrop;
  }
  for (std::size_t tile = 0; tile < tiles.count; ++tile) {
    const std::uint8_t p = drawn.palette[tile];
    drawn.palette[tile] = drawn.has_colour[tile] == 0 ? 0u : palette_number[p];
    std::uint8_t *const indices = drawn.indices.data() + tile * tile_cells;
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      indices[cell] = static_cast<std::uint8_t>(colour_number[p][indices[cell]]);
    }
  }
  reduced.palettes = count;
  reduced.used = numbered;
  return true;
}

bool write_given(const ReduceSettings &settings, const DistinctTiles &tiles,
                 const Palettes &palettes, const Drawn &drawn, Reduced &reduced) noexcept {
  const std::size_t k = settings.colours;
  if (!reduced.palette.allocate(palettes.count * k)) {
    return false;
  }
  const std::size_t given = std::min(settings.given.size(), palettes.count * k);
  std::copy(settings.given.data(), settings.given.data() + given, reduced.palette.data());
  std::array<bool, max_sub_palettes> shown{};
  for (std::size_t tile = 0; tile < tiles.count; ++tile) {
    shown[drawn.palette[tile]] = shown[drawn.palette[tile]] || drawn.has_colour[tile] != 0;
  }
  reduced.palettes = palettes.count;
  reduced.used = static_cast<std::size_t>(std::count(shown.begin(), shown.end(), true));
  return true;
}

// The stored tiles: the drawn tiles found once by their indices (under flips where allowed),
// or with dedup off every picture tile as it is shown.
bool store_tiles(const ReduceSettings &settings, const DistinctTiles &tiles, const Drawn &drawn,
                 Reduced &reduced) noexcept {
  const std::size_t count = tiles.picture_tiles;
  if (!reduced.tiles.allocate(count)) {
    return false;
  }
  if (!settings.dedup) {
    if (!reduced.indices.allocate(count * tile_cells)) {
      return false;
    }
    for (std::size_t tile = 0; tile < count; ++tile) {
      const auto shown = shown_indices(tiles, drawn, tile);
      std::copy(shown.begin(), shown.end(), reduced.indices.data() + tile * tile_cells);
      reduced.tiles[tile] = TilePlacement{static_cast<std::uint32_t>(tile), 0,
                                          drawn.palette[tiles.matches[tile].distinct]};
    }
    reduced.stored_tiles = count;
    return true;
  }
  // Picture tiles in order, by their shown indices, so that the stored tiles come in order of
  // first appearance and each tile's flip is the first that makes its stored tile into it.
  DistinctTiles stored;
  if (!find_distinct_tiles(
          count, settings.flips,
          [&](std::size_t tile) noexcept { return shown_indices(tiles, drawn, tile); }, stored) ||
      !reduced.indices.allocate(stored.count * tile_cells)) {
    return false;
  }
  for (std::size_t s = 0; s < stored.count; ++s) {
    const auto shown = shown_indices(tiles, drawn, stored.first_tile[s]);
    std::copy(shown.begin(), shown.end(), reduced.indices.data() + s * tile_cells);
  }
  for (std::size_t tile = 0; tile < count; ++tile) {
    reduced.tiles[tile] = TilePlacement{stored.matches[tile].distinct, stored.matches[tile].flip,
                                        drawn.palette[tiles.matches[tile].distinct]};
  }
  reduced.stored_tiles = stored.count;
  return true;
}

// Everything but the merging, whose memory is given back before it.
io::ReadOutcome reduce_tiles(const image::Picture &picture, const ReduceSettings &settings,
                             std::size_t most, Reduced &reduced) noexcept {
  DistinctTiles tiles;
  WordPoints words;
  Palettes palettes;
  Drawn drawn;
  if (!find_distinct_tiles(picture, settings.transparency, settings.flips, tiles) ||
      !words.make()) {
    return out_of_memory();
  }
  if (!settings.given.empty()) {
    take_given(settings, most, words, palettes);
  } else if (!choose(picture, settings, most, tiles, words, palettes)) {
    return out_of_memory();
  }
  if (!draw_tiles(picture, settings, tiles, palettes, drawn) ||
      !(settings.given.empty() ? number_chosen(settings, tiles, palettes, drawn, reduced)
                               : write_given(settings, tiles, palettes, drawn, reduced)) ||
      !store_tiles(settings, tiles, drawn, reduced)) {
    return out_of_memory();
  }
  return std::nullopt;
}

} // namespace

io::ReadOutcome reduce_picture(const image::Picture &picture, const ReduceSettings &settings,
                               Reduced &reduced) noexcept {
  reduced = Reduced{};
  const unsigned k = settings.colours;
  if ((k != 4 && k != 16 && k != 256) || picture.width % console::tile_side != 0 ||
      picture.height % console::tile_side != 0 ||
      (!settings.given.empty() && settings.given.size() < k)) {
    return failure_of_file(message("cannot reduce to these colours and sizes"));
  }
  const std::size_t most =
      k == 256 ? 1u : std::clamp<std::size_t>(settings.palettes, 1, max_sub_palettes);
  io::ReadOutcome failure = reduce_tiles(picture, settings, most, reduced);
  if (!failure && settings.dedup && settings.max_tiles != 0 &&
      reduced.stored_tiles > settings.max_tiles) {
    failure = merge_tiles(picture, settings, settings.max_tiles, reduced);
  }
  if (!failure && !measure_loss(picture, settings.transparency, reduced.palette.span(), k,
                                reduced.tiles.span(), reduced.indices.span(), reduced.loss)) {
    failure = out_of_memory();
  }
  if (failure) {
    reduced = Reduced{};
  }
  return failure;
}

bool measure_loss(const image::Picture &picture, const Transparency &transparency,
                  std::span<const SnesColor> palette, unsigned colours,
                  std::span<const TilePlacement> tiles, std::span<const std::uint8_t> indices,
                  Loss &loss) noexcept {
  loss = Loss{};
  HeapArray<Lab> shown;
  if (!shown.allocate(palette.size())) {
    return false;
  }
  for (std::size_t at = 0; at < palette.size(); ++at) {
    shown[at] = shown_oklab(palette[at]);
  }
  for (std::size_t tile = 0; tile < tiles.size(); ++tile) {
    const TilePlacement placement = tiles[tile];
    const TileCells cells = tile_cells_of(picture, transparency, tile);
    const std::size_t stored = static_cast<std::size_t>(placement.stored) * tile_cells;
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      if (is_opaque(cells[cell])) {
        const std::size_t at = std::size_t{placement.palette} * colours +
                               indices[stored + flipped_cell(cell, placement.flip)];
        add_pixel(loss, colour_of(cells[cell]), at < shown.size() ? shown[at] : Lab{});
      }
    }
  }
  return true;
}

} // namespace snes_color::reduction
