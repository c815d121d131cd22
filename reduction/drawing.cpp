// Ordered dithering here mixes the two colours nearest to a pixel: with c1 the nearest and c2 the
// next, and r how far the pixel lies from c1 towards c2 (its projection on the segment, as a
// fraction of it), the pixel takes c2 where r exceeds the threshold of its place, (t + 1/2) / 64
// with t Bayer's 0 to 63 there; which is the threshold pattern added along the line between the
// two colours before the nearest is taken. So a pixel halfway between two colours shows each in
// half the places, and one on a colour shows it everywhere. Diffusion is Floyd and Steinberg's
// spreading (7/16 right, 3/16 below left, 5/16 below, 1/16 below right), kept within the tile.
// All in integers.
#include "drawing.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace snes_color::reduction {

namespace {

using console::tile_cells;
using console::tile_side;

constexpr std::array<std::uint8_t, tile_cells> bayer = [] {
  std::array<std::uint8_t, tile_cells> pattern{};
  for (unsigned y = 0; y < tile_side; ++y) {
    for (unsigned x = 0; x < tile_side; ++x) {
      // Bit-reversed interleaving of x ^ y and y: the recursive Bayer matrix.
      const unsigned v = x ^ y;
      unsigned t = 0;
      for (unsigned bit = 0; bit < 3; ++bit) {
        t |= ((v >> bit) & 1u) << (5u - 2u * bit);
        t |= ((y >> bit) & 1u) << (4u - 2u * bit);
      }
      pattern[y * tile_side + x] = static_cast<std::uint8_t>(t);
    }
  }
  return pattern;
}();

struct TwoNearest {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

TwoNearest two_nearest(const SubPalette &palette, const Point &x) noexcept {
  TwoNearest found;
  std::int32_t best = std::numeric_limits<std::int32_t>::max();
  std::int32_t next = best;
  for (std::uint32_t c = 0; c < palette.size; ++c) {
    const std::int32_t gap = distance(palette.point(c), x);
    if (gap < best) {
      next = best;
      found.second = found.first;
      best = gap;
      found.first = c;
    } else if (gap < next) {
      next = gap;
      found.second = c;
    }
  }
  return found;
}

std::uint32_t ordered_colour(const SubPalette &palette, const Point &x,
                             unsigned threshold) noexcept {
  const TwoNearest near = two_nearest(palette, x);
  if (near.first == near.second) {
    return near.first;
  }
  const Point c1 = palette.point(near.first);
  const Point c2 = palette.point(near.second);
  const std::int64_t dl = c2.l - c1.l;
  const std::int64_t da = c2.a - c1.a;
  const std::int64_t db = c2.b - c1.b;
  const std::int64_t length = dl * dl + da * da + db * db;
  const std::int64_t along = (x.l - c1.l) * dl + (x.a - c1.a) * da + (x.b - c1.b) * db;
  const std::int64_t bar = (2 * static_cast<std::int64_t>(threshold) + 1) * length;
  return 128 * along > bar ? near.second : near.first;
}

// The most a diffused error may carry a pixel's target outside the gamut's box.
constexpr std::int32_t target_low = -6000;
constexpr std::int32_t target_high = 17000;

} // namespace

std::uint64_t draw_tile(const TileCells &cells, const Point *points, const SubPalette &palette,
                        Dithering dithering, std::uint8_t *indices) noexcept {
  std::uint64_t cost = 0;
  std::array<Point, tile_cells> carried{};
  for (std::size_t cell = 0; cell < tile_cells; ++cell) {
    if (!is_opaque(cells[cell])) {
      indices[cell] = 0;
      continue;
    }
    const Point x = points[cell];
    std::uint32_t colour = 0;
    if (dithering == Dithering::ordered) {
      colour = ordered_colour(palette, x, bayer[cell]);
    } else if (dithering == Dithering::diffusion) {
      const Point target{std::clamp(x.l + carried[cell].l, target_low, target_high),
                         std::clamp(x.a + carried[cell].a, target_low, target_high),
                         std::clamp(x.b + carried[cell].b, target_low, target_high)};
      colour = nearest_colour(palette, target).colour;
      const Point shown = palette.point(colour);
      const Point error{target.l - shown.l, target.a - shown.a, target.b - shown.b};
      const std::size_t column = cell % tile_side;
      const auto spread = [&](std::size_t to, std::int32_t sixteenths) {
        carried[to].l += error.l * sixteenths / 16;
        carried[to].a += error.a * sixteenths / 16;
        carried[to].b += error.b * sixteenths / 16;
      };
      if (column + 1 < tile_side) {
        spread(cell + 1, 7);
      }
      if (cell + tile_side < tile_cells) {
        if (column > 0) {
          spread(cell + tile_side - 1, 3);
        }
        spread(cell + tile_side, 5);
        if (column + 1 < tile_side) {
          spread(cell + tile_side + 1, 1);
        }
      }
    } else {
      colour = nearest_colour(palette, x).colour;
    }
    indices[cell] = static_cast<std::uint8_t>(colour + 1u);
    cost += static_cast<std::uint64_t>(distance(palette.point(colour), x));
  }
  return cost;
}

std::uint64_t nearest_cost(const TileCells &cells, const Point *points,
                           const SubPalette &palette) noexcept {
  std::array<std::int16_t, tile_cells> l{};
  std::array<std::int16_t, tile_cells> a{};
  std::array<std::int16_t, tile_cells> b{};
  for (std::size_t cell = 0; cell < tile_cells; ++cell) {
    l[cell] = static_cast<std::int16_t>(points[cell].l);
    a[cell] = static_cast<std::int16_t>(points[cell].a);
    b[cell] = static_cast<std::int16_t>(points[cell].b);
  }
  std::array<std::int32_t, tile_cells> best{};
  nearest_distances(palette, l.data(), a.data(), b.data(), tile_cells, best.data());
  std::uint64_t cost = 0;
  for (std::size_t cell = 0; cell < tile_cells; ++cell) {
    cost += is_opaque(cells[cell]) ? static_cast<std::uint32_t>(best[cell]) : 0u;
  }
  return cost;
}

} // namespace snes_color::reduction
