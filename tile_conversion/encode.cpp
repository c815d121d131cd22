#include "encode.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "map_entry.hpp"
#include "mode7_map.hpp"
#include "packer.hpp"
#include "picture_size.hpp"
#include "screens.hpp"
#include "text.hpp"
#include "tile_flip.hpp"
#include "tile_set.hpp"

namespace snes_color::tiles {

namespace {

using console::tile_cells;
using console::tile_side;
using console::TileFormat;
using io::failure_at_pixel;
using io::failure_of_file;
using io::ReadOutcome;

// Every word a colour can pack to.
inline constexpr std::size_t word_count = 0x8000;
inline constexpr std::size_t max_sub_palettes = 8;
inline constexpr std::uint8_t opaque_from = 128;
inline constexpr std::uint16_t no_number = 0xFFFF;

// What stays the same through a run: the picture's tiles and the rules they are encoded by.
struct Job {
  const image::Picture &picture;
  const EncodeSettings &settings;
  const palette::ComponentShares &shares;
  std::uint32_t columns = 0; // tiles a row
  std::size_t count = 0;     // tiles of the picture
  unsigned colours = 0;      // K
  bool flips = true;         // mode 7 tiles cannot be flipped
};

// The top-left pixel of a tile of the picture.
std::uint32_t left_of(const Job &job, std::size_t tile) noexcept {
  return static_cast<std::uint32_t>(tile % job.columns) * tile_side;
}
std::uint32_t top_of(const Job &job, std::size_t tile) noexcept {
  return static_cast<std::uint32_t>(tile / job.columns) * tile_side;
}

ReadOutcome failure_at_tile(const Job &job, std::size_t tile, const Message &what) noexcept {
  return failure_at_pixel(left_of(job, tile), top_of(job, tile), what);
}

// 8 bpp and mode 7: every tile in the one sub-palette.
bool one_palette(const Job &job) noexcept { return job.colours == 256u; }

ReadOutcome out_of_memory() noexcept {
  return failure_of_file(message("not enough memory to encode the picture"));
}

RgbColor rgb_of(image::Rgba pixel) noexcept { return RgbColor{pixel.red, pixel.green, pixel.blue}; }

bool is_transparent(image::Rgba pixel, const EncodeSettings &settings) noexcept {
  return pixel.alpha < opaque_from ||
         (settings.has_colour_zero && rgb_of(pixel) == settings.colour_zero);
}

// The picture's own indices of a tile.
void index_cells(const Job &job, std::size_t tile, std::uint8_t *cells) noexcept {
  const std::size_t width = job.picture.width;
  const std::size_t first = std::size_t{top_of(job, tile)} * width + left_of(job, tile);
  for (std::size_t y = 0; y < tile_side; ++y) {
    const std::uint8_t *row = job.picture.indices.data() + first + y * width;
    cells = std::copy(row, row + tile_side, cells);
  }
}

// A colour is kept when its word unpacks to it in either range, so that a picture the program
// decoded, with --full-range or without, encodes again without a warning.
bool changed_by_packing(RgbColor colour, SnesColor word) noexcept {
  return snes_to_rgb(word) != colour && snes_to_rgb_full_range(word) != colour;
}

// What the warnings of the picture's colours have seen: each colour a bit, and per word
// 1 + the pixel where the first colour that became it appears.
struct ColourNotes {
  HeapArray<std::uint64_t> seen;
  HeapArray<std::uint32_t> first_pixel;
  std::uint32_t width = 0;
};

// Notes the colour of pixel `here` (row-major), which packs to `word`, for the warnings. Each
// colour is looked at once, when it first appears in row-major order of the pixels, so a word
// already taken is taken by another colour.
void note_colour(ColourNotes &notes, std::uint32_t here, image::Rgba pixel, SnesColor word,
                 Encoded &encoded) noexcept {
  const std::uint32_t rgb = std::uint32_t{pixel.red} | std::uint32_t{pixel.green} << 8u |
                            std::uint32_t{pixel.blue} << 16u;
  std::uint64_t &bits = notes.seen[rgb / 64u];
  const std::uint64_t bit = std::uint64_t{1} << (rgb % 64u);
  if ((bits & bit) != 0) {
    return;
  }
  bits |= bit;
  encoded.colours_changed = encoded.colours_changed || changed_by_packing(rgb_of(pixel), word);
  std::uint32_t &first = notes.first_pixel[word];
  if (first == 0) {
    first = here + 1u;
  } else if (encoded.collision) {
    ++encoded.more_collisions;
  } else {
    const std::uint32_t width = notes.width;
    encoded.collision = true;
    encoded.collision_word = word;
    encoded.collision_pixels =
        PixelPair{(first - 1u) % width, (first - 1u) / width, here % width, here / width};
  }
}

// Makes `cells` the colour cells of every tile, each a word or transparent_cell, tile t at
// cells[t * 64], in one pass over the picture's rows with the warnings of its colours noted.
// Returns false when memory cannot be had.
bool make_colour_cells(const Job &job, HeapArray<std::uint16_t> &cells, Encoded &encoded) noexcept {
  ColourNotes notes;
  notes.width = job.picture.width;
  if (!notes.seen.allocate((std::size_t{1} << 24u) / 64u) ||
      !notes.first_pixel.allocate(word_count) || !cells.allocate(job.count * tile_cells)) {
    return false;
  }
  const image::Picture &picture = job.picture;
  // Held apart from the picture, so that the loop can be made once for each kind of picture.
  const bool indexed = picture.indexed;
  const std::uint8_t *const indices = picture.indices.data();
  const image::Rgba *const pixels = picture.pixels.data();
  const image::Rgba *const entries = picture.palette;
  const EncodeSettings &settings = job.settings;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint16_t *tile_row = cells.data() + std::size_t{y / tile_side} * job.columns * tile_cells +
                              std::size_t{y % tile_side} * tile_side;
    const std::size_t row = std::size_t{y} * picture.width;
    for (std::uint32_t left = 0; left < picture.width; left += tile_side) {
      for (std::uint32_t x = left; x < left + tile_side; ++x) {
        const image::Rgba pixel = indexed ? entries[indices[row + x]] : pixels[row + x];
        if (is_transparent(pixel, settings)) {
          tile_row[x - left] = transparent_cell;
          continue;
        }
        const SnesColor word = pack(rgb_of(pixel), job.shares);
        tile_row[x - left] = word;
        note_colour(notes, static_cast<std::uint32_t>(row + x), pixel, word, encoded);
      }
      tile_row += tile_cells;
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
  if (width % tile_side != 0 || height % tile_side != 0) {
    return failure_of_file(
        message(width, "x", height, ": width and height must be multiples of 8"));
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

// The tiles to store and how each tile of the picture is one of them (see deduplicate()).
// With dedup off every tile is stored as it is.
struct StoredTiles {
  std::size_t count = 0;
  HeapArray<TileMatch> matches; // a tile of the input each
  HeapArray<std::uint32_t> first_tile;
};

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
  const std::optional<std::size_t> found =
      deduplicate(cells, count, job.flips, stored.matches.data(), stored.first_tile.data());
  stored.count = found.value_or(0);
  return found.has_value();
}

// The stored tiles as colour indices, each in its sub-palette, and the palette written.
struct Indexed {
  HeapArray<std::uint8_t> indices;  // 64 a stored tile
  HeapArray<std::uint8_t> palettes; // a stored tile's sub-palette, from 0
  std::size_t palettes_used = 1;
  bool proven = true;
};

// One stored tile's colours: distinct, ascending, none transparent.
struct TileColours {
  std::array<std::uint16_t, tile_cells> words{};
  std::size_t count = 0;
};

TileColours colours_of(std::span<const std::uint16_t, tile_cells> cells) noexcept {
  TileColours colours;
  std::copy(cells.begin(), cells.end(), colours.words.begin());
  std::sort(colours.words.begin(), colours.words.end());
  colours.count = static_cast<std::size_t>(std::unique(colours.words.begin(), colours.words.end()) -
                                           colours.words.begin());
  // transparent_cell sorts after every word.
  if (colours.words[colours.count - 1] == transparent_cell) {
    --colours.count;
  }
  return colours;
}

// The sub-palettes that hold the stored tiles' colour sets, and which one each set goes to.
struct Packed {
  std::size_t palettes = 0;
  bool proven = true;
  HeapArray<std::uint16_t> group; // a stored tile each; only those with colours count
  HeapArray<std::uint8_t> has_colours;
};

ReadOutcome too_many_colours(const Job &job, std::size_t tile, std::size_t colours) noexcept {
  return failure_at_tile(
      job, tile,
      message("a tile with ", colours, " colours; a sub-palette holds ", job.colours - 1u));
}

// The most sub-palettes the settings allow, and the option that sets that bound.
struct PaletteLimit {
  std::size_t most = 0;
  Message option;
};

PaletteLimit palette_limit(const EncodeSettings &settings) noexcept {
  const std::size_t left =
      settings.palette_base < max_sub_palettes ? max_sub_palettes - settings.palette_base : 0;
  if (left < settings.max_palettes) {
    return PaletteLimit{left, message("--palette-base ", settings.palette_base)};
  }
  return PaletteLimit{settings.max_palettes, message("--palettes")};
}

// The colour sets of the stored tiles that have colours, for the packer; with one sub-palette
// only how many colours they have in all.
struct ColourSets {
  HeapArray<std::uint16_t> words;
  HeapArray<ColourSet> sets;
  std::size_t count = 0;
  HeapArray<std::uint64_t> in_union;
  std::size_t union_count = 0;
};

void add_to_union(const TileColours &colours, ColourSets &sets) noexcept {
  for (std::size_t at = 0; at < colours.count; ++at) {
    const std::uint16_t word = colours.words[at];
    std::uint64_t &bits = sets.in_union[word / 64u];
    const std::uint64_t bit = std::uint64_t{1} << (word % 64u);
    sets.union_count += (bits & bit) == 0 ? 1u : 0u;
    bits |= bit;
  }
}

// The colour cells of tile `tile` of the picture, among `cells`, every tile's.
std::span<const std::uint16_t, tile_cells> cells_of(std::span<const std::uint16_t> cells,
                                                    std::size_t tile) noexcept {
  return cells.subspan(tile * tile_cells).first<tile_cells>();
}

ReadOutcome collect_sets(const Job &job, std::span<const std::uint16_t> all_cells,
                         const StoredTiles &stored, Packed &packed, ColourSets &sets) noexcept {
  const std::size_t capacity = job.colours - 1u;
  if (!packed.group.allocate(stored.count) || !packed.has_colours.allocate(stored.count) ||
      !sets.words.allocate(one_palette(job) ? 0 : stored.count * capacity) ||
      !sets.sets.allocate(stored.count) || !sets.in_union.allocate(word_count / 64u)) {
    return out_of_memory();
  }
  for (std::size_t tile = 0; tile < stored.count; ++tile) {
    const std::size_t first = stored.first_tile[tile];
    const TileColours colours = colours_of(cells_of(all_cells, first));
    if (colours.count > capacity) {
      return too_many_colours(job, first, colours.count);
    }
    packed.has_colours[tile] = colours.count != 0 ? 1 : 0;
    if (one_palette(job)) {
      add_to_union(colours, sets);
    } else if (colours.count != 0) {
      std::uint16_t *set = sets.words.data() + sets.count * capacity;
      std::copy(colours.words.begin(),
                colours.words.begin() + static_cast<std::ptrdiff_t>(colours.count), set);
      sets.sets[sets.count++] = ColourSet(set, colours.count);
    }
  }
  return std::nullopt;
}

ReadOutcome too_many_palettes(const PackResult &result, std::size_t capacity,
                              const PaletteLimit &limit) noexcept {
  Message what =
      message("the tiles need ", result.palettes, " sub-palettes of ", capacity, " colours");
  if (!result.proven) {
    what.append(" (the fewest found; not proven the fewest)");
  }
  what.append("; at most ");
  append_decimal(what, limit.most);
  what.append(" (").append(limit.option.view()).append(")");
  return failure_of_file(what);
}

// The packer's groups, numbered in order of their first tile.
void number_groups(const StoredTiles &stored, std::span<const std::uint16_t> set_group,
                   Packed &packed) noexcept {
  std::array<std::uint16_t, max_sub_palettes> number{};
  std::fill(number.begin(), number.end(), no_number);
  std::size_t numbered = 0;
  std::size_t set = 0;
  for (std::size_t tile = 0; tile < stored.count; ++tile) {
    if (packed.has_colours[tile] == 0) {
      continue;
    }
    std::uint16_t &palette = number[std::min<std::size_t>(set_group[set++], max_sub_palettes - 1)];
    if (palette == no_number) {
      palette = static_cast<std::uint16_t>(numbered++);
    }
    packed.group[tile] = palette;
  }
  packed.palettes = numbered;
}

// Groups the stored tiles of 2 and 4 bpp by their colour sets into the fewest sub-palettes;
// with 8 bpp and mode 7 all share the one.
ReadOutcome pack_colours(const Job &job, const StoredTiles &stored, const ColourSets &sets,
                         Packed &packed) noexcept {
  const std::size_t capacity = job.colours - 1u;
  if (one_palette(job)) {
    if (sets.union_count > capacity) {
      return failure_of_file(
          message("the tiles have ", sets.union_count, " colours; a sub-palette holds ", capacity));
    }
    packed.palettes = sets.union_count != 0 ? 1 : 0;
    return std::nullopt;
  }
  HeapArray<std::uint16_t> set_group;
  if (!set_group.allocate(sets.count)) {
    return out_of_memory();
  }
  const PackResult result = pack_sub_palettes(sets.sets.span().first(sets.count), capacity,
                                              set_group.data(), job.settings.pack_work);
  if (!result.ok) {
    return out_of_memory();
  }
  packed.proven = result.proven;
  const PaletteLimit limit = palette_limit(job.settings);
  if (result.palettes > limit.most) {
    return too_many_palettes(result, capacity, limit);
  }
  number_groups(stored, std::as_const(set_group).span(), packed);
  return std::nullopt;
}

// The sub-palettes numbered in order of their first tile, their colours in order of first
// appearance, and the stored tiles' indices into them. Stored tiles come in the order the
// picture first shows them, and a tile that matches an earlier one shows no colour the earlier
// one does not, so the stored tiles' own pixels give that order.
ReadOutcome index_colours(const Job &job, std::span<const std::uint16_t> all_cells,
                          const StoredTiles &stored, const Packed &packed, Indexed &indexed,
                          Encoded &encoded) noexcept {
  const std::size_t palettes = std::max<std::size_t>(packed.palettes, 1);
  HeapArray<std::uint8_t> lookup;
  if (!indexed.indices.allocate(stored.count * tile_cells) ||
      !indexed.palettes.allocate(stored.count) || !lookup.allocate(palettes * word_count) ||
      !encoded.palette.allocate(palettes * job.colours)) {
    return out_of_memory();
  }
  std::array<unsigned, max_sub_palettes> used{};
  const SnesColor backdrop = pack(job.settings.backdrop, job.shares);
  for (std::size_t palette = 0; palette < palettes; ++palette) {
    encoded.palette[palette * job.colours] = backdrop;
  }
  for (std::size_t tile = 0; tile < stored.count; ++tile) {
    if (packed.has_colours[tile] == 0) {
      continue;
    }
    const std::size_t palette = packed.group[tile];
    indexed.palettes[tile] = static_cast<std::uint8_t>(palette);
    const std::span<const std::uint16_t, tile_cells> cells =
        cells_of(all_cells, stored.first_tile[tile]);
    std::uint8_t *indices = indexed.indices.data() + tile * tile_cells;
    std::uint8_t *colour_index = lookup.data() + palette * word_count;
    SnesColor *colours = encoded.palette.data() + palette * job.colours;
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      const std::uint16_t word = cells[cell];
      if (word == transparent_cell) {
        continue;
      }
      std::uint8_t &index = colour_index[word];
      if (index == 0 && used[palette] + 1u < job.colours) {
        index = static_cast<std::uint8_t>(++used[palette]);
        colours[index] = word;
      }
      indices[cell] = index;
    }
  }
  indexed.palettes_used = palettes;
  indexed.proven = packed.proven;
  return std::nullopt;
}

ReadOutcome encode_colours(const Job &job, StoredTiles &stored, Indexed &indexed,
                           Encoded &encoded) noexcept {
  // The colour cells of every tile, made once: the largest part of the work's memory after
  // the picture, kept through the packing and the indexing, which read the stored tiles' cells.
  HeapArray<std::uint16_t> cells;
  if (!make_colour_cells(job, cells, encoded)) {
    return out_of_memory();
  }
  const std::span<const std::uint16_t> all_cells = std::as_const(cells).span();
  if (!find_stored_tiles(all_cells, job.count, job, stored)) {
    return out_of_memory();
  }
  Packed packed;
  // The colour sets are gone before the indexing takes its memory.
  {
    ColourSets sets;
    if (ReadOutcome failed = collect_sets(job, all_cells, stored, packed, sets)) {
      return failed;
    }
    if (ReadOutcome failed = pack_colours(job, stored, sets, packed)) {
      return failed;
    }
  }
  return index_colours(job, all_cells, stored, packed, indexed, encoded);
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
  for (std::size_t cell = 0; cell < tile_cells; ++cell) {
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
  if (!cells.allocate(job.count * tile_cells)) {
    return out_of_memory();
  }
  for (std::size_t tile = 0; tile < job.count; ++tile) {
    index_cells(job, tile, cells.data() + tile * tile_cells);
  }
  if (!find_stored_tiles(std::as_const(cells).span(), job.count, job, stored) ||
      !indexed.indices.allocate(stored.count * tile_cells) ||
      !indexed.palettes.allocate(stored.count) ||
      !encoded.palette.allocate(job.picture.palette_size)) {
    return out_of_memory();
  }
  unsigned highest = 0;
  for (std::size_t tile = 0; tile < stored.count; ++tile) {
    const std::size_t first = stored.first_tile[tile];
    const std::uint8_t *own = cells.data() + first * tile_cells;
    unsigned palette = 0;
    if (ReadOutcome failed = sub_palette_of(job, first, own, palette)) {
      return failed;
    }
    indexed.palettes[tile] = static_cast<std::uint8_t>(palette);
    highest = std::max(highest, palette);
    std::uint8_t *indices = indexed.indices.data() + tile * tile_cells;
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      indices[cell] = static_cast<std::uint8_t>(own[cell] % job.colours);
    }
  }
  indexed.palettes_used = highest + 1u;
  for (std::size_t entry = 0; entry < job.picture.palette_size; ++entry) {
    encoded.palette[entry] = pack(rgb_of(job.picture.palette[entry]), job.shares);
  }
  return std::nullopt;
}

// Where a tile of the picture ends up: the stored tile written, its sub-palette and its flip.
struct Placed {
  std::uint32_t tile = 0;
  std::uint8_t palette = 0;
  unsigned flip = 0;
};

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
  return Placed{by_index.stored, placement.indexed.palettes[by_colour.stored],
                static_cast<unsigned>(by_colour.flip ^ by_index.flip)};
}

ReadOutcome check_tile_count(const Job &job, const Placement &placement) noexcept {
  if (!job.settings.with_map) {
    return std::nullopt;
  }
  const std::size_t most =
      job.settings.format == TileFormat::mode7 ? console::mode7_max_tiles : std::size_t{1024};
  if (placement.second.count + job.settings.tile_base <= most) {
    return std::nullopt;
  }
  for (std::size_t tile = 0; tile < job.count; ++tile) {
    if (placed_of(placement, tile).tile + std::size_t{job.settings.tile_base} >= most) {
      Message what = message("more than ");
      append_count(what, most);
      what.append(" tiles");
      return failure_at_tile(job, tile, what);
    }
  }
  return std::nullopt;
}

bool write_tiles(const Job &job, const Placement &placement, Encoded &encoded) noexcept {
  const std::size_t bytes = console::bytes_per_tile(job.settings.format);
  const StoredTiles &written = placement.second;
  if (!encoded.tile_data.allocate(written.count * bytes)) {
    return false;
  }
  for (std::size_t tile = 0; tile < written.count; ++tile) {
    console::TileIndices indices{};
    const std::span<const std::uint8_t> from = placement.indexed.indices.span().subspan(
        std::size_t{written.first_tile[tile]} * tile_cells, tile_cells);
    std::copy(from.begin(), from.end(), indices.begin());
    console::encode_tile(indices, job.settings.format, encoded.tile_data.data() + tile * bytes);
  }
  return true;
}

bool write_map(const Job &job, const Placement &placement, Encoded &encoded) noexcept {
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
    const unsigned number = placed.tile + settings.tile_base;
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

ReadOutcome encode(const Job &job, Encoded &encoded) noexcept {
  StoredTiles first;
  Indexed indexed;
  if (ReadOutcome failed = job.settings.keep_indices
                               ? encode_indices(job, first, indexed, encoded)
                               : encode_colours(job, first, indexed, encoded)) {
    return failed;
  }
  // Tiles that differ only in their sub-palette are one tile of indices.
  StoredTiles second;
  if (!find_stored_tiles(std::as_const(indexed.indices).span(), first.count, job, second)) {
    return out_of_memory();
  }
  const Placement placement{first, second, indexed};
  if (ReadOutcome failed = check_tile_count(job, placement)) {
    return failed;
  }
  if (!write_tiles(job, placement, encoded) ||
      (job.settings.with_map && !write_map(job, placement, encoded))) {
    return out_of_memory();
  }
  encoded.stored_tiles = second.count;
  encoded.palettes_used = indexed.palettes_used;
  encoded.proven = indexed.proven;
  return std::nullopt;
}

} // namespace

ReadOutcome encode_picture(const image::Picture &picture, const EncodeSettings &settings,
                           Encoded &encoded) noexcept {
  encoded = Encoded{};
  if (ReadOutcome failed = check_size(picture, settings)) {
    return failed;
  }
  const std::uint32_t columns = picture.width / tile_side;
  const std::size_t count = std::size_t{columns} * (picture.height / tile_side);
  const Job job{picture,
                settings,
                palette::packing_shares[static_cast<std::size_t>(settings.packing)],
                columns,
                count,
                console::colours_per_palette(settings.format),
                settings.flips && settings.format != TileFormat::mode7};
  ReadOutcome outcome = encode(job, encoded);
  if (outcome) {
    encoded = Encoded{};
  }
  return outcome;
}

} // namespace snes_color::tiles
