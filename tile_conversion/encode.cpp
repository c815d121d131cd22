#include "encode.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "block_layout.hpp"
#include "colour_cells.hpp"
#include "encoding_memory.hpp"
#include "given_palette.hpp"
#include "map_entry.hpp"
#include "mode7_map.hpp"
#include "packer.hpp"
#include "picture_size.hpp"
#include "reduced_fit.hpp"
#include "screens.hpp"
#include "stored_tiles.hpp"
#include "sub_palettes.hpp"
#include "text.hpp"
#include "tile_flip.hpp"
#include "tile_set.hpp"

namespace snes_color::tiles {

namespace {

using console::tile_side;
using console::TileFormat;
using io::failure_at_pixel;
using io::failure_of_file;
using io::ReadOutcome;

// What the messages call the pieces that map entries show.
struct PieceNames {
  std::string_view one;
  std::string_view many;
};

// What stays the same through a run: the picture's tiles and the rules they are encoded by. A
// tile here is what a map entry shows: an 8x8 tile, or with --tile-size 16 a cell of 2x2 tiles,
// which is found, flipped and given its sub-palette whole.
struct Job {
  const image::Picture &picture;
  const EncodeSettings &settings;
  const palette::ComponentShares &shares;
  CellRules rules;
  std::uint32_t columns = 0; // tiles a row
  std::size_t count = 0;     // tiles of the picture
  unsigned colours = 0;      // K
  bool flips = true;         // mode 7 tiles cannot be flipped
  unsigned side = tile_side; // pixels a side of a tile
  PieceNames names{"tile", "tiles"};
};

// The pixels of a tile.
std::size_t area_of(const Job &job) noexcept { return std::size_t{job.side} * job.side; }

// The pixels a side of the tiles that the settings ask for: 16, or else 8.
unsigned side_of(const EncodeSettings &settings) noexcept {
  return settings.tile_size == 16 ? 16u : tile_side;
}

// The top-left pixel of a tile of the picture.
std::uint32_t left_of(const Job &job, std::size_t tile) noexcept {
  return static_cast<std::uint32_t>(tile % job.columns) * job.side;
}
std::uint32_t top_of(const Job &job, std::size_t tile) noexcept {
  return static_cast<std::uint32_t>(tile / job.columns) * job.side;
}

ReadOutcome failure_at_tile(const Job &job, std::size_t tile, const Message &what) noexcept {
  return failure_at_pixel(left_of(job, tile), top_of(job, tile), what);
}

// 8 bpp and mode 7: every tile in the one sub-palette.
bool one_palette(const Job &job) noexcept { return job.colours == 256u; }

// The picture's own indices of a tile.
void index_cells(const Job &job, std::size_t tile, std::uint8_t *cells) noexcept {
  const std::size_t width = job.picture.width;
  const std::size_t first = std::size_t{top_of(job, tile)} * width + left_of(job, tile);
  for (std::size_t y = 0; y < job.side; ++y) {
    const std::uint8_t *row = job.picture.indices.data() + first + y * width;
    cells = std::copy(row, row + job.side, cells);
  }
}

// Makes `cells` the colour cells of every tile, each a word or transparent_cell, tile t at
// cells[t * area_of(job)], in one pass over the picture's rows with the warnings of its colours
// noted. Returns false when memory cannot be had.
bool make_colour_cells(const Job &job, HeapArray<std::uint16_t> &cells, Encoded &encoded) noexcept {
  ColourNotes notes;
  if (!notes.allocate(job.picture.width) || !cells.allocate(job.count * area_of(job))) {
    return false;
  }
  const image::Picture &picture = job.picture;
  // Held apart from the picture, so that the loop can be made once for each kind of picture.
  const bool indexed = picture.indexed;
  const std::uint8_t *const indices = picture.indices.data();
  const image::Rgba *const pixels = picture.pixels.data();
  const image::Rgba *const entries = picture.palette;
  const CellRules &rules = job.rules;
  const std::uint32_t side = job.side;
  const std::size_t area = area_of(job);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint16_t *tile_row =
        cells.data() + std::size_t{y / side} * job.columns * area + std::size_t{y % side} * side;
    const std::size_t row = std::size_t{y} * picture.width;
    for (std::uint32_t left = 0; left < picture.width; left += side) {
      for (std::uint32_t x = left; x < left + side; ++x) {
        const image::Rgba pixel = indexed ? entries[indices[row + x]] : pixels[row + x];
        if (is_transparent(pixel, rules)) {
          tile_row[x - left] = transparent_cell;
          continue;
        }
        const SnesColor word = word_of(pixel, rules);
        tile_row[x - left] = word;
        notes.note(static_cast<std::uint32_t>(row + x), pixel, word, encoded);
      }
      tile_row += area;
    }
  }
  return true;
}

// The palette's colours as they are written with keep_indices.
void note_palette_changes(const Job &job, Encoded &encoded) noexcept {
  for (std::size_t entry = 0; entry < job.picture.palette_size; ++entry) {
    const RgbColor colour = rgb_of(job.picture.palette[entry]);
    encoded.colours_changed =
        encoded.colours_changed || changed_by_packing(colour, pack(colour, job.shares));
  }
}

ReadOutcome check_size(const image::Picture &picture, const EncodeSettings &settings) noexcept {
  const std::uint32_t width = picture.width;
  const std::uint32_t height = picture.height;
  if (width == 0 || height == 0) {
    return failure_of_file(message(width, "x", height, ": the picture has no pixels"));
  }
  if (settings.tile_size == 16 && settings.format == TileFormat::mode7) {
    return failure_of_file(message("a mode 7 map shows 8x8 tiles, not 16x16 cells"));
  }
  const unsigned side = side_of(settings);
  if (width % side != 0 || height % side != 0) {
    return failure_of_file(
        message(width, "x", height, ": width and height must be multiples of ", side));
  }
  if (width > max_picture_side || height > max_picture_side) {
    return failure_of_file(message(width, "x", height, ": width and height must be at most 4,096"));
  }
  const std::uint32_t mode7_side = console::mode7_map_side * tile_side;
  if (settings.with_map && settings.format == TileFormat::mode7 &&
      (width > mode7_side || height > mode7_side)) {
    return failure_of_file(
        message(width, "x", height, ": width and height must be at most 1,024 for a mode 7 map"));
  }
  const std::size_t pixels = std::size_t{width} * height;
  if (settings.keep_indices && !picture.indexed) {
    return failure_of_file(message("--keep-indices needs an indexed PNG"));
  }
  if (picture.indexed ? picture.indices.size() < pixels : picture.pixels.size() < pixels) {
    return failure_of_file(message(width, "x", height, ": the picture holds fewer pixels"));
  }
  return std::nullopt;
}

template <class Cell>
bool find_stored_tiles(std::span<const Cell> cells, std::size_t count, const Job &job,
                       StoredTiles &stored) noexcept {
  if (!stored.matches.allocate(count) || !stored.first_tile.allocate(count)) {
    return false;
  }
  if (!job.settings.dedup) {
    for (std::size_t tile = 0; tile < count; ++tile) {
      stored.matches[tile] = TileMatch{static_cast<std::uint32_t>(tile), 0};
      stored.first_tile[tile] = static_cast<std::uint32_t>(tile);
    }
    stored.count = count;
    return true;
  }
  const std::optional<std::size_t> found = deduplicate_squares(
      cells, count, job.side, job.flips, stored.matches.data(), stored.first_tile.data());
  stored.count = found.value_or(0);
  return found.has_value();
}

// The stored tiles as colour indices, each in its sub-palette: `indices` area_of(job) a stored
// tile, `of_piece` a stored tile's sub-palette.
using Indexed = SubPalettes;

ReadOutcome too_many_colours(const Job &job, std::size_t tile, std::size_t colours) noexcept {
  return failure_at_tile(job, tile,
                         message("a ", job.names.one, " with ", colours,
                                 " colours; a sub-palette holds ", job.colours - 1u));
}

PaletteLimit palette_limit(const EncodeSettings &settings) noexcept {
  return tiles::palette_limit(PaletteRange{settings.max_palettes, settings.palette_base});
}

// The stored tiles as pieces to give sub-palettes: each its cells and its colour set; with one
// sub-palette also how many colours they have in all.
struct ColourSets {
  HeapArray<std::span<const std::uint16_t>> cells;
  HeapArray<std::uint16_t> words;
  HeapArray<ColourSet> sets;
  HeapArray<std::uint64_t> in_union;
  std::size_t union_count = 0;
};

void add_to_union(std::span<const std::uint16_t> colours, ColourSets &sets) noexcept {
  for (const std::uint16_t word : colours) {
    std::uint64_t &bits = sets.in_union[word / 64u];
    const std::uint64_t bit = std::uint64_t{1} << (word % 64u);
    sets.union_count += (bits & bit) == 0 ? 1u : 0u;
    bits |= bit;
  }
}

// The colour cells of tile `tile` of the picture, among `cells`, every tile's.
std::span<const std::uint16_t> cells_of(const Job &job, std::span<const std::uint16_t> cells,
                                        std::size_t tile) noexcept {
  return cells.subspan(tile * area_of(job), area_of(job));
}

// A stored tile's set keeps at most one colour more than a sub-palette holds: a tile of more
// colours fits no sub-palette whichever of them are kept. With the one sub-palette of 8 bpp
// and mode 7 and none given, its colours go into the union and a set is only asked whether it
// is empty: it is kept as the tile's first colour in its cells.
ReadOutcome collect_sets(const Job &job, std::span<const std::uint16_t> all_cells,
                         const StoredTiles &stored, ColourSets &sets) noexcept {
  const std::size_t capacity = job.colours - 1u;
  const bool into_union = one_palette(job) && job.settings.given.empty();
  const std::size_t room = into_union ? 0 : std::min(capacity + 1u, area_of(job));
  HeapArray<std::uint16_t> distinct;
  if (!sets.cells.allocate(stored.count) || !sets.words.allocate(stored.count * room) ||
      !sets.sets.allocate(stored.count) || !sets.in_union.allocate(word_count / 64u) ||
      !distinct.allocate(area_of(job))) {
    return encoding_out_of_memory();
  }
  for (std::size_t tile = 0; tile < stored.count; ++tile) {
    const std::size_t first = stored.first_tile[tile];
    const std::span<const std::uint16_t> cells = cells_of(job, all_cells, first);
    sets.cells[tile] = cells;
    const std::size_t count = distinct_colours(cells, distinct.data());
    // A palette given says of a tile of too many colours that none of its sub-palettes holds it.
    if (count > capacity && job.settings.given.empty()) {
      return too_many_colours(job, first, count);
    }
    if (into_union) {
      add_to_union(std::as_const(distinct).span().first(count), sets);
      const auto colour = std::ranges::find_if(
          cells, [](std::uint16_t cell) noexcept { return cell != transparent_cell; });
      sets.sets[tile] = count == 0 ? ColourSet{} : ColourSet(&*colour, 1);
    } else {
      std::uint16_t *set = sets.words.data() + tile * room;
      const std::size_t kept = std::min(count, room);
      std::copy_n(distinct.data(), kept, set);
      sets.sets[tile] = ColourSet(set, kept);
    }
  }
  return std::nullopt;
}

// Groups the stored tiles of 2 and 4 bpp by their colour sets into the fewest sub-palettes;
// with 8 bpp and mode 7 all share the one. Then gives each tile its indices.
ReadOutcome pack_colours(const Job &job, const ColourSets &sets, Indexed &indexed) noexcept {
  const std::size_t capacity = job.colours - 1u;
  const Pieces pieces{std::as_const(sets.cells).span(), std::as_const(sets.sets).span()};
  PackingRules rules;
  rules.colours = job.colours;
  rules.max_palettes = job.settings.max_palettes;
  rules.palette_base = job.settings.palette_base;
  rules.backdrop = pack(job.settings.backdrop, job.shares);
  rules.work = job.settings.pack_work;
  rules.pieces_name = job.names.many;
  if (one_palette(job)) {
    if (sets.union_count > capacity) {
      return failure_of_file(message("the ", job.names.many, " have ", sets.union_count,
                                     " colours; a sub-palette holds ", capacity));
    }
    return one_sub_palette(pieces, rules, indexed);
  }
  return pack_pieces(pieces, rules, indexed);
}

// With a palette given: each stored tile in the first of its sub-palettes that holds all its
// colours. The palette written is the one given, as it is.
ReadOutcome index_given(const Job &job, const StoredTiles &stored, const ColourSets &sets,
                        Indexed &indexed, Encoded &encoded) noexcept {
  const std::span<const SnesColor> given = job.settings.given;
  if (!given_sub_palettes(given, job.colours, palette_limit(job.settings).most,
                          encoded.shown_palette) ||
      !encoded.palette.allocate(given.size())) {
    return encoding_out_of_memory();
  }
  std::copy(given.begin(), given.end(), encoded.palette.data());
  const Pieces pieces{std::as_const(sets.cells).span(), std::as_const(sets.sets).span()};
  const GivenPaletteOutcome outcome =
      index_with_given(pieces, std::as_const(encoded.shown_palette).span(), job.colours, indexed);
  if (!outcome.ok) {
    return encoding_out_of_memory();
  }
  if (outcome.unheld) {
    return failure_at_tile(
        job, stored.first_tile[*outcome.unheld],
        message("no sub-palette of ", job.settings.given_name, " holds this tile's colours"));
  }
  return std::nullopt;
}

ReadOutcome encode_colours(const Job &job, StoredTiles &stored, Indexed &indexed,
                           Encoded &encoded) noexcept {
  // The colour cells of every tile, made once: the largest part of the work's memory after
  // the picture, kept through the packing and the indexing, which read the stored tiles' cells.
  HeapArray<std::uint16_t> cells;
  if (!make_colour_cells(job, cells, encoded)) {
    return encoding_out_of_memory();
  }
  const std::span<const std::uint16_t> all_cells = std::as_const(cells).span();
  if (!find_stored_tiles(all_cells, job.count, job, stored)) {
    return encoding_out_of_memory();
  }
  ColourSets sets;
  if (ReadOutcome failed = collect_sets(job, all_cells, stored, sets)) {
    return failed;
  }
  if (!job.settings.given.empty()) {
    return index_given(job, stored, sets, indexed, encoded);
  }
  if (ReadOutcome failed = pack_colours(job, sets, indexed)) {
    return failed;
  }
  encoded.palette = std::move(indexed.palette);
  return std::nullopt;
}

Message outside_palettes(const Job &job, unsigned index) noexcept {
  const PaletteLimit limit = palette_limit(job.settings);
  Message what = message("colour index ", index, " needs ", index / job.colours + 1u,
                         " sub-palettes of ", job.colours, "; at most ");
  append_decimal(what, limit.most);
  what.append(" (").append(limit.option.view()).append(")");
  return what;
}

// The sub-palette a tile of the picture's own indices keeps to: the one of its first colour
// that is not transparent, or 0 when it has none.
ReadOutcome sub_palette_of(const Job &job, std::size_t tile, const std::uint8_t *cells,
                           unsigned &palette) noexcept {
  std::optional<unsigned> first;
  for (std::size_t cell = 0; cell < area_of(job); ++cell) {
    const unsigned index = cells[cell];
    if (index % job.colours == 0) {
      continue;
    }
    if (!first) {
      first = index;
    } else if (index / job.colours != *first / job.colours) {
      return failure_at_tile(job, tile,
                             message("colour indices ", *first, " and ", index,
                                     " are in two sub-palettes of ", job.colours));
    }
  }
  palette = first.value_or(0) / job.colours;
  if (first && palette >= palette_limit(job.settings).most) {
    return failure_at_tile(job, tile, outside_palettes(job, *first));
  }
  return std::nullopt;
}

ReadOutcome encode_indices(const Job &job, StoredTiles &stored, Indexed &indexed,
                           Encoded &encoded) noexcept {
  note_palette_changes(job, encoded);
  HeapArray<std::uint8_t> cells;
  if (!cells.allocate(job.count * area_of(job))) {
    return encoding_out_of_memory();
  }
  for (std::size_t tile = 0; tile < job.count; ++tile) {
    index_cells(job, tile, cells.data() + tile * area_of(job));
  }
  if (!find_stored_tiles(std::as_const(cells).span(), job.count, job, stored) ||
      !indexed.indices.allocate(stored.count * area_of(job)) ||
      !indexed.of_piece.allocate(stored.count) ||
      !encoded.palette.allocate(job.picture.palette_size)) {
    return encoding_out_of_memory();
  }
  unsigned highest = 0;
  for (std::size_t tile = 0; tile < stored.count; ++tile) {
    const std::size_t first = stored.first_tile[tile];
    const std::uint8_t *own = cells.data() + first * area_of(job);
    unsigned palette = 0;
    if (ReadOutcome failed = sub_palette_of(job, first, own, palette)) {
      return failed;
    }
    indexed.of_piece[tile] = static_cast<std::uint8_t>(palette);
    highest = std::max(highest, palette);
    std::uint8_t *indices = indexed.indices.data() + tile * area_of(job);
    for (std::size_t cell = 0; cell < area_of(job); ++cell) {
      indices[cell] = static_cast<std::uint8_t>(own[cell] % job.colours);
    }
  }
  indexed.used = highest + 1u;
  for (std::size_t entry = 0; entry < job.picture.palette_size; ++entry) {
    encoded.palette[entry] = pack(rgb_of(job.picture.palette[entry]), job.shares);
  }
  return std::nullopt;
}

// The tiles of both passes: the first finds a tile's stored tile by its colours (or own
// indices), the second finds that stored tile among the tiles written by its indices. A flip
// undoes itself and the two commute, so the two flips together are their exclusive or.
struct Placement {
  const StoredTiles &first;
  const StoredTiles &second;
  const Indexed &indexed;
};

Placed placed_of(const Placement &placement, std::size_t tile) noexcept {
  const TileMatch by_colour = placement.first.matches[tile];
  const TileMatch by_index = placement.second.matches[by_colour.stored];
  return Placed{by_index.stored, placement.indexed.of_piece[by_colour.stored],
                static_cast<unsigned>(by_colour.flip ^ by_index.flip)};
}

// The most tiles that map entries name: 1,024, or 256 in mode 7.
std::size_t most_tiles(const Job &job) noexcept {
  return job.settings.format == TileFormat::mode7 ? console::mode7_max_tiles : std::size_t{1024};
}

// The table that the written tiles are laid in from --tile-base on: with a map, the tiles its
// entries can name; without one, room for them all (a sheet may hold more). Each band of rows
// as tall as a block holds 16 blocks of a tile, or 8 of a cell, but the band that --tile-base
// starts part-way along, and a cell's band across it, may hold fewer.
TableShape table_of(const Job &job, std::size_t written) noexcept {
  if (job.settings.with_map) {
    return TableShape{static_cast<unsigned>(most_tiles(job)), 0};
  }
  const std::size_t block_side = job.side / tile_side;
  const std::size_t bands = written / (table_row_tiles / block_side) + 2u;
  return TableShape{
      static_cast<unsigned>(job.settings.tile_base + bands * block_side * table_row_tiles), 0};
}

// Where each written tile's block (one tile, or the 2x2 of a cell) lies in the table, and one
// past the last tile the blocks take.
struct Laid {
  HeapArray<std::uint32_t> block;
  unsigned end = 0;
};

// Lays the written tiles, each at the first place where its block fits (tiles one after
// another, cells never straddling a row's end). Fails at the first tile of the picture that
// shows a written tile with no place left: written tiles are numbered in order of their first
// appearance, so every tile of the picture before that one shows a written tile laid.
ReadOutcome lay_out(const Job &job, const Placement &placement, Laid &laid) noexcept {
  const StoredTiles &written = placement.second;
  BlockLayout layout;
  if (!laid.block.allocate(written.count) ||
      !layout.start(table_of(job, written.count), job.settings.tile_base)) {
    return encoding_out_of_memory();
  }
  for (std::size_t tile = 0; tile < written.count; ++tile) {
    const std::optional<unsigned> placed = layout.place(job.side / tile_side);
    if (!placed) {
      Message what = message("more than ");
      append_count(what, most_tiles(job));
      what.append(" tiles");
      return failure_at_tile(job, placement.first.first_tile[written.first_tile[tile]], what);
    }
    laid.block[tile] = *placed;
  }
  laid.end = layout.end();
  return std::nullopt;
}

bool write_tiles(const Job &job, const Placement &placement, const Laid &laid,
                 Encoded &encoded) noexcept {
  const TileFormat format = job.settings.format;
  const unsigned first = job.settings.tile_base;
  const StoredTiles &written = placement.second;
  if (!encoded.tile_data.allocate(std::size_t{laid.end - first} *
                                  console::bytes_per_tile(format))) {
    return false;
  }
  for (std::size_t tile = 0; tile < written.count; ++tile) {
    write_block(placement.indexed.indices.span().subspan(
                    std::size_t{written.first_tile[tile]} * area_of(job), area_of(job)),
                job.side, laid.block[tile], first, format, encoded.tile_data.data());
  }
  encoded.stored_tiles = laid.end - first;
  return true;
}

bool write_map(const Job &job, const Placement &placement, const Laid &laid,
               Encoded &encoded) noexcept {
  const EncodeSettings &settings = job.settings;
  const auto rows = static_cast<std::uint32_t>(job.count / job.columns);
  const bool mode7 = settings.format == TileFormat::mode7;
  if (!encoded.map.allocate(mode7 ? console::mode7_map_bytes
                                  : console::padded_entry_count(job.columns, rows) *
                                        console::bytes_per_map_entry)) {
    return false;
  }
  for (std::size_t tile = 0; tile < job.count; ++tile) {
    const Placed placed = placed_of(placement, tile);
    const auto column = static_cast<std::uint32_t>(tile % job.columns);
    const auto row = static_cast<std::uint32_t>(tile / job.columns);
    const unsigned number = laid.block[placed.tile];
    if (mode7) {
      encoded.map[console::mode7_map_index(column, row)] = static_cast<std::uint8_t>(number);
      continue;
    }
    const console::MapEntry entry{static_cast<std::uint16_t>(number),
                                  static_cast<std::uint8_t>(placed.palette + settings.palette_base),
                                  settings.priority, (placed.flip & console::flip_horizontal) != 0,
                                  (placed.flip & console::flip_vertical) != 0};
    console::store_map_word(console::pack_map_entry(entry),
                            encoded.map.data() +
                                console::screen_order_index({column, row}, job.columns) *
                                    console::bytes_per_map_entry);
  }
  return true;
}

// Every tile of the picture's place, and the sub-palettes that the places name.
bool place_tiles(const Job &job, const Placement &placement, const Laid &laid,
                 Encoded &encoded) noexcept {
  if (!encoded.placements.allocate(job.count)) {
    return false;
  }
  encoded.placed_side = job.side;
  for (std::size_t tile = 0; tile < job.count; ++tile) {
    Placed placed = placed_of(placement, tile);
    placed.tile = laid.block[placed.tile] - job.settings.tile_base;
    encoded.placements[tile] = placed;
  }
  if (!encoded.shown_palette.empty()) {
    return true;
  }
  const std::span<const SnesColor> written = std::as_const(encoded.palette).span();
  if (!encoded.shown_palette.allocate(written.size())) {
    return false;
  }
  std::copy(written.begin(), written.end(), encoded.shown_palette.data());
  return true;
}

// The first pass's stored tiles found again by their indices, held to the tile limit, and
// written.
ReadOutcome finish(const Job &job, const StoredTiles &first, const Indexed &indexed,
                   Encoded &encoded) noexcept {
  // Tiles that differ only in their sub-palette are one tile of indices.
  StoredTiles second;
  if (!find_stored_tiles(std::as_const(indexed.indices).span(), first.count, job, second)) {
    return encoding_out_of_memory();
  }
  const Placement placement{first, second, indexed};
  Laid laid;
  if (ReadOutcome failed = lay_out(job, placement, laid)) {
    return failed;
  }
  if (!write_tiles(job, placement, laid, encoded) ||
      (job.settings.with_map && !write_map(job, placement, laid, encoded))) {
    return encoding_out_of_memory();
  }
  encoded.palettes_used = indexed.used;
  encoded.proven = indexed.proven;

  if (!place_tiles(job, placement, laid, encoded)) {
    return encoding_out_of_memory();
  }
  return check_max_tiles(job.settings, job.columns, encoded);
}

ReadOutcome encode_as_it_is(const Job &job, Encoded &encoded) noexcept {
  StoredTiles first;
  Indexed indexed;
  if (ReadOutcome failed = job.settings.keep_indices
                               ? encode_indices(job, first, indexed, encoded)
                               : encode_colours(job, first, indexed, encoded)) {
    return failed;
  }
  return finish(job, first, indexed, encoded);
}

// As it is when the picture fits so; else, with --reduce, reduced to fit.
ReadOutcome encode(const Job &job, Encoded &encoded) noexcept {
  ReadOutcome failed = encode_as_it_is(job, encoded);
  // A picture is reduced a tile of 8x8 at a time: one of 16x16 cells keeps its refusal, as the
  // command line says before it gets here.
  if (!failed || !job.settings.reduce || job.side != tile_side ||
      is_encoding_out_of_memory(*failed)) {
    return failed;
  }
  // What the attempt made (its warnings of the picture's colours too) is not what is written.
  Encoded reduced;
  StoredTiles first;
  Indexed indexed;
  if (ReadOutcome reduction_failed =
          reduce_to_fit(job.picture, job.settings, first, indexed, reduced)) {
    return reduction_failed;
  }
  failed = finish(job, first, indexed, reduced);
  encoded = std::move(reduced);
  return failed;
}

} // namespace

ReadOutcome encode_picture(const image::Picture &picture, const EncodeSettings &settings,
                           Encoded &encoded) noexcept {
  encoded = Encoded{};
  if (ReadOutcome failed = check_size(picture, settings)) {
    return failed;
  }
  const unsigned side = side_of(settings);
  const std::uint32_t columns = picture.width / side;
  const std::size_t count = std::size_t{columns} * (picture.height / side);
  const Job job{picture,
                settings,
                palette::packing_shares[static_cast<std::size_t>(settings.packing)],
                CellRules{&palette::packing_shares[static_cast<std::size_t>(settings.packing)],
                          settings.has_colour_zero, settings.colour_zero},
                columns,
                count,
                console::colours_per_palette(settings.format),
                settings.flips && settings.format != TileFormat::mode7,
                side,
                side == tile_side ? PieceNames{"tile", "tiles"} : PieceNames{"cell", "cells"}};
  ReadOutcome outcome = encode(job, encoded);
  if (outcome) {
    encoded = Encoded{};
  }
  return outcome;
}

} // namespace snes_color::tiles
