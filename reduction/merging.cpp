// Merging stored tiles down to a limit. It aims at the least growth of the picture's error:
// merging group A into group B (every picture tile of A then shows B's tile) costs about the
// picture tiles of A times the squared difference of the two tiles as shown, so the cheapest
// merges are of few tiles that look alike. The tiles are compared by the mean colours of their
// 4x4 blocks as shown, and only tiles whose transparent pixels are the same (under a flip,
// where flips are allowed) are ever merged, so that transparency never changes.
//
// It works in rounds, so that it scales without comparing all pairs: the groups are ordered by
// their transparent pixels, then by the Z-order code of their mean colour; each group's
// cheapest partner is looked for among the next few in that order; the pairs are merged
// cheapest first, a group once a round, until the limit is met; and again. A round at least
// halves what is left to merge wherever partners exist, so there are about log(tiles / limit)
// rounds, each linear in the tiles but for a sort. A merged group keeps the tile of its larger
// part. Then every picture tile is shown by its group's tile in the sub-palette and flip that
// show its own pixels best. Ties are broken by tile numbers throughout.
#include "merging.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "colour_space.hpp"
#include "heap_array.hpp"
#include "sub_palette.hpp"
#include "tile_colours.hpp"
#include "tile_flip.hpp"
#include "z_order.hpp"

namespace snes_color::reduction {

namespace {

using console::flipped_cell;
using console::tile_cells;
using console::tile_side;

constexpr std::size_t blocks = 16;
constexpr std::size_t partners_looked_at = 8;

// A tile as merging compares it: its 4x4 blocks' mean shown colours, an eighth of the search's
// precision in 8 bits each, in the orientation that makes its transparent pixels canonical.
struct Look {
  std::array<std::int8_t, blocks * 3> block{};
};

std::uint64_t opaque_mask(const std::uint8_t *indices, unsigned flip) noexcept {
  std::uint64_t mask = 0;
  for (std::size_t cell = 0; cell < tile_cells; ++cell) {
    if (indices[flipped_cell(cell, flip)] != 0) {
      mask |= std::uint64_t{1} << cell;
    }
  }
  return mask;
}

std::int32_t look_distance(const Look &x, const Look &y) noexcept {
  std::int32_t sum = 0;
  for (std::size_t at = 0; at < x.block.size(); ++at) {
    const std::int32_t d = x.block[at] - y.block[at];
    sum += d * d;
  }
  return sum;
}

struct Group {
  std::uint64_t mask = 0;   // canonical transparent pixels
  std::uint64_t weight = 0; // picture tiles shown by it
  std::uint32_t tile = 0;   // the stored tile that shows it
  std::uint32_t code = 0;   // Z-order code of its mean colour
};

struct Pair {
  std::uint64_t cost = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

class Merging {
public:
  Merging(const image::Picture &picture, const ReduceSettings &settings, Reduced &reduced) noexcept
      : picture_(picture), settings_(settings), reduced_(reduced) {}

  io::ReadOutcome run(std::size_t limit) noexcept {
    const std::size_t n = reduced_.stored_tiles;
    if (!words_.make() || !groups_.allocate(n) || !looks_.allocate(n) || !parent_.allocate(n) ||
        !order_.allocate(n) || !pairs_.allocate(n) || !merged_.allocate(n) || !describe()) {
      return out_of_memory();
    }
    std::size_t alive = n;
    while (alive > limit) {
      const std::size_t made = round(alive - limit);
      if (made == 0) {
        return io::failure_of_file(
            message("the tiles differ in their transparent pixels in more than ", limit, " ways"));
      }
      alive -= made;
    }
    return show(alive) ? std::nullopt : io::ReadOutcome{out_of_memory()};
  }

private:
  static io::Failure out_of_memory() noexcept {
    return io::failure_of_file(message("not enough memory to merge the tiles"));
  }

  const std::uint8_t *indices_of(std::size_t stored) const noexcept {
    return reduced_.indices.data() + stored * tile_cells;
  }

  std::size_t find(std::size_t g) noexcept {
    while (parent_[g] != g) {
      parent_[g] = parent_[parent_[g]];
      g = parent_[g];
    }
    return g;
  }

  // The flip whose transparent pixels make the least mask, the tile's canonical orientation.
  static unsigned canonical_turn(const std::uint8_t *indices, unsigned flips,
                                 std::uint64_t &mask) noexcept {
    unsigned turn = 0;
    mask = opaque_mask(indices, 0);
    for (unsigned flip = 1; flip < flips; ++flip) {
      const std::uint64_t flipped = opaque_mask(indices, flip);
      if (flipped < mask) {
        mask = flipped;
        turn = flip;
      }
    }
    return turn;
  }

  // A stored tile's look, turned by `turn`, in the sub-palette of K words from `base`, and the
  // Z-order code of its mean colour.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a tile, a flip, a palette's start.
  void look_at(std::size_t s, unsigned turn, std::size_t base) noexcept {
    const std::uint8_t *const indices = indices_of(s);
    std::int64_t sums[blocks][3] = {};
    std::int64_t counts[blocks] = {};
    std::int64_t mean[3] = {};
    std::int64_t opaque = 0;
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      const std::uint8_t index = indices[flipped_cell(cell, turn)];
      if (index == 0) {
        continue;
      }
      const std::size_t at = base + index;
      const Point p = words_[at < reduced_.palette.size() ? reduced_.palette[at] : SnesColor{0}];
      const std::size_t b = (cell / tile_side / 2) * 4 + (cell % tile_side) / 2;
      const std::int64_t coordinates[3] = {p.l, p.a, p.b};
      for (std::size_t c = 0; c < 3; ++c) {
        sums[b][c] += coordinates[c];
        mean[c] += coordinates[c];
      }
      ++counts[b];
      ++opaque;
    }
    for (std::size_t b = 0; b < blocks; ++b) {
      for (std::size_t c = 0; c < 3; ++c) {
        // L from 0 to 16,384, a and b within about +-5,200, each to 8 bits.
        const std::int64_t value = counts[b] == 0 ? 0 : sums[b][c] / counts[b];
        const std::int64_t centred = c == 0 ? value - 8192 : value;
        looks_[s].block[b * 3 + c] =
            static_cast<std::int8_t>(std::clamp<std::int64_t>(centred / 64, -128, 127));
      }
    }
    const auto unit = [&](std::int64_t sum, std::int64_t low) {
      const std::int64_t value = opaque == 0 ? 0 : sum / opaque;
      return static_cast<std::uint32_t>(std::clamp<std::int64_t>((value - low) / 64, 0, 255));
    };
    groups_[s].code = spread_bits<8>(unit(mean[0], 0)) << 2u |
                      spread_bits<8>(unit(mean[1], -8192)) << 1u |
                      spread_bits<8>(unit(mean[2], -8192));
  }

  // Each stored tile's group of its own: its transparent pixels made canonical, its look in
  // that orientation, in the sub-palette of its first picture tile.
  bool describe() noexcept {
    const std::size_t n = reduced_.stored_tiles;
    HeapArray<std::uint8_t> palette_of;
    if (!palette_of.allocate(n)) {
      return false;
    }
    for (std::size_t tile = reduced_.tiles.size(); tile-- > 0;) {
      palette_of[reduced_.tiles[tile].stored] = reduced_.tiles[tile].palette;
      ++groups_[reduced_.tiles[tile].stored].weight;
    }
    const unsigned flips = settings_.flips ? console::flip_count : 1u;
    for (std::size_t s = 0; s < n; ++s) {
      parent_[s] = static_cast<std::uint32_t>(s);
      groups_[s].tile = static_cast<std::uint32_t>(s);
      const unsigned turn = canonical_turn(indices_of(s), flips, groups_[s].mask);
      look_at(s, turn, std::size_t{palette_of[s]} * settings_.colours);
    }
    return true;
  }

  // The cheapest partner of the group at `at` of the order among the next ones of its kind.
  Pair best_partner(std::size_t at, std::size_t live) const noexcept {
    const std::uint32_t g = order_[at];
    Pair best{std::numeric_limits<std::uint64_t>::max(), 0, 0};
    for (std::size_t other = at + 1; other < live && other <= at + partners_looked_at; ++other) {
      const std::uint32_t h = order_[other];
      if (groups_[h].mask != groups_[g].mask) {
        break;
      }
      const std::uint64_t lighter = std::min(groups_[g].weight, groups_[h].weight);
      const std::uint64_t cost = lighter * static_cast<std::uint64_t>(look_distance(
                                               looks_[groups_[g].tile], looks_[groups_[h].tile]));
      if (cost < best.cost) {
        best = Pair{cost, g, h};
      }
    }
    return best;
  }

  // The heavier group's tile shows both; the merged group lives on in the lower number.
  void merge(const Pair &pair) noexcept {
    merged_[pair.first] = merged_[pair.second] = 1;
    const Group &x = groups_[pair.first];
    const Group &y = groups_[pair.second];
    const bool keep_x = x.weight != y.weight ? x.weight > y.weight : x.tile < y.tile;
    const Group both{x.mask, x.weight + y.weight, keep_x ? x.tile : y.tile,
                     keep_x ? x.code : y.code};
    groups_[std::min(pair.first, pair.second)] = both;
    parent_[std::max(pair.first, pair.second)] = std::min(pair.first, pair.second);
  }

  // One round: every live group's cheapest partner among the next ones of its kind, the pairs
  // merged cheapest first, each group once, at most `wanted` merges. Returns the merges made.
  std::size_t round(std::size_t wanted) noexcept {
    const std::size_t n = reduced_.stored_tiles;
    std::size_t live = 0;
    for (std::size_t g = 0; g < n; ++g) {
      if (parent_[g] == g) {
        order_[live++] = static_cast<std::uint32_t>(g);
      }
    }
    std::sort(order_.data(), order_.data() + live, [&](std::uint32_t x, std::uint32_t y) {
      const Group &gx = groups_[x];
      const Group &gy = groups_[y];
      if (gx.mask != gy.mask) {
        return gx.mask < gy.mask;
      }
      return gx.code != gy.code ? gx.code < gy.code : x < y;
    });
    std::size_t count = 0;
    for (std::size_t at = 0; at < live; ++at) {
      const Pair best = best_partner(at, live);
      if (best.cost != std::numeric_limits<std::uint64_t>::max()) {
        pairs_[count++] = best;
      }
    }
    return merge_pairs(count, wanted);
  }

  // The round's pairs merged cheapest first, each group once, at most `wanted` of them.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): pairs found, then merges wanted.
  std::size_t merge_pairs(std::size_t count, std::size_t wanted) noexcept {
    std::sort(pairs_.data(), pairs_.data() + count, [](const Pair &x, const Pair &y) {
      if (x.cost != y.cost) {
        return x.cost < y.cost;
      }
      return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
    std::fill(merged_.data(), merged_.data() + reduced_.stored_tiles, std::uint8_t{0});
    std::size_t made = 0;
    for (std::size_t at = 0; at < count && made < wanted; ++at) {
      const Pair &pair = pairs_[at];
      if (merged_[pair.first] == 0 && merged_[pair.second] == 0) {
        merge(pair);
        ++made;
      }
    }
    return made;
  }

  // The sub-palette and flip that show picture tile `tile` best with stored tile `shown`, its
  // transparent pixels kept.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a picture tile, then a stored one.
  TilePlacement best_placement(std::size_t tile, std::uint32_t shown) const noexcept {
    std::array<Point, tile_cells> points{};
    const TileCells cells = tile_cells_of(picture_, settings_.transparency, tile);
    points_of(cells, points.data());
    std::uint64_t mask = 0;
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      mask |= is_opaque(cells[cell]) ? std::uint64_t{1} << cell : 0u;
    }
    const std::uint8_t *const indices = indices_of(shown);
    const unsigned flips = settings_.flips ? console::flip_count : 1u;
    std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
    TilePlacement chosen{};
    for (unsigned flip = 0; flip < flips; ++flip) {
      for (std::size_t p = 0; p < palette_count_ && opaque_mask(indices, flip) == mask; ++p) {
        const std::uint64_t cost = shown_cost(points.data(), indices, flip, palettes_[p]);
        if (cost < best) {
          best = cost;
          chosen.flip = static_cast<std::uint8_t>(flip);
          chosen.palette = static_cast<std::uint8_t>(p);
        }
      }
    }
    return chosen;
  }

  // The squared distances of a tile's pixels (`points`) to what `indices`, flipped, show in
  // `palette`.
  static std::uint64_t shown_cost(const Point *points, const std::uint8_t *indices, unsigned flip,
                                  const SubPalette &palette) noexcept {
    std::uint64_t cost = 0;
    for (std::size_t cell = 0; cell < tile_cells; ++cell) {
      const std::uint8_t index = indices[flipped_cell(cell, flip)];
      if (index != 0) {
        cost += static_cast<std::uint64_t>(distance(points[cell], palette.point(index)));
      }
    }
    return cost;
  }

  void make_palettes() noexcept {
    const std::size_t k = settings_.colours;
    palette_count_ = std::min(reduced_.palettes, max_sub_palettes);
    for (std::size_t p = 0; p < palette_count_; ++p) {
      palettes_[p].size = static_cast<std::uint32_t>(k);
      for (std::size_t c = 0; c < k; ++c) {
        const SnesColor word = reduced_.palette[p * k + c];
        palettes_[p].set(c, word, words_[word]);
      }
    }
  }

  // The groups' tiles become the stored tiles, in order of first appearance, and each picture
  // tile not shown by its own tile any more takes the sub-palette and flip that show it best.
  bool show(std::size_t alive) noexcept {
    const std::size_t n = reduced_.stored_tiles;
    HeapArray<std::uint32_t> number;
    HeapArray<std::uint8_t> kept;
    if (!number.allocate(n) || !kept.allocate(alive * tile_cells)) {
      return false;
    }
    make_palettes();
    std::size_t stored = 0;
    for (std::size_t tile = 0; tile < reduced_.tiles.size(); ++tile) {
      TilePlacement &placement = reduced_.tiles[tile];
      const std::size_t group = find(placement.stored);
      const std::uint32_t shown = groups_[group].tile;
      if (number[group] == 0) {
        number[group] = static_cast<std::uint32_t>(++stored);
        std::copy(indices_of(shown), indices_of(shown) + tile_cells,
                  kept.data() + (stored - 1) * tile_cells);
      }
      if (shown != placement.stored) {
        placement = best_placement(tile, shown);
      }
      placement.stored = number[group] - 1u;
    }
    reduced_.indices = std::move(kept);
    reduced_.stored_tiles = stored;
    return true;
  }

  SubPalette palettes_[max_sub_palettes];
  const image::Picture &picture_;
  const ReduceSettings &settings_;
  Reduced &reduced_;
  WordPoints words_;
  HeapArray<Group> groups_;
  HeapArray<Look> looks_;
  HeapArray<std::uint32_t> parent_;
  HeapArray<std::uint32_t> order_;
  HeapArray<Pair> pairs_;
  HeapArray<std::uint8_t> merged_;
  std::size_t palette_count_ = 0;
};

} // namespace

io::ReadOutcome merge_tiles(const image::Picture &picture, const ReduceSettings &settings,
                            std::size_t limit, Reduced &reduced) noexcept {
  if (reduced.stored_tiles <= limit) {
    return std::nullopt;
  }
  Merging merging(picture, settings, reduced);
  return merging.run(std::max<std::size_t>(limit, 1));
}

} // namespace snes_color::reduction
