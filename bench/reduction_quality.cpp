// The quality bench of colour reduction: for each picture of a list, the two floors that no
// answer of P sub-palettes of K - 1 colours can go much below, the error that reduce_picture()
// reaches, and its ratio to the larger floor; then the average and the worst ratio.
//
//   reduction_quality LIST            every picture of LIST ("FILE BPP SUB-PALETTES" a line,
//                                     FILE relative to LIST's folder), floors and all
//   reduction_quality --reduce FILE BPP SUB-PALETTES [none|ordered|diffusion [MAX-TILES]]
//                                     one reduction alone (for callgrind and peak memory): its
//                                     error and a digest of its bytes, which must be the same
//                                     on every platform
//
// The floors: (a) every tile given K - 1 colours of its own, (b) the whole picture P (K - 1)
// colours to use anywhere; each by k-means in Oklab (doubles) from k-means++ starts, the best
// of three seeds, the centres snapped to words. The error is the program's own (integers).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "colour_space.hpp"
#include "input.hpp"
#include "png_picture.hpp"
#include "reduce.hpp"
#include "tile_flip.hpp"

// A file opened to read its bytes as they are: on Windows, with the flag that only it has.
int open_bytes(const std::string &path) {
#ifdef O_BINARY
  return open(path.c_str(), O_RDONLY | O_BINARY);
#else
  return open(path.c_str(), O_RDONLY);
#endif
}

namespace {

using namespace snes_color;
using reduction::Dithering;

struct Colour3 {
  double l = 0, a = 0, b = 0;
};

double linear(unsigned v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Colour3 oklab(RgbColor colour) {
  const double r = linear(colour.red);
  const double g = linear(colour.green);
  const double b = linear(colour.blue);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double gap(const Colour3 &x, const Colour3 &y) {
  return (x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b);
}

struct Weighted {
  Colour3 at;
  double weight;
};

class Floors {
public:
  Floors() {
    if (!words_.make()) {
      std::abort();
    }
    shown_.resize(reduction::word_count);
    for (std::size_t w = 0; w < shown_.size(); ++w) {
      shown_[w] = oklab(snes_to_rgb_full_range(static_cast<SnesColor>(w)));
    }
  }

  // The word nearest to a point: the program's own descent to start, then the exact nearest of
  // the words within two steps of it, in doubles.
  Colour3 snapped(const Colour3 &x) const {
    const auto word = reduction::nearest_word(
        words_, reduction::Point{static_cast<std::int32_t>(std::lround(x.l * 16384)),
                                 static_cast<std::int32_t>(std::lround(x.a * 16384)),
                                 static_cast<std::int32_t>(std::lround(x.b * 16384))});
    const int r0 = word & 31;
    const int g0 = (word >> 5) & 31;
    const int b0 = word >> 10;
    Colour3 best = shown_[word];
    double best_gap = gap(best, x);
    for (int r = std::max(0, r0 - 2); r <= std::min(31, r0 + 2); ++r) {
      for (int g = std::max(0, g0 - 2); g <= std::min(31, g0 + 2); ++g) {
        for (int b = std::max(0, b0 - 2); b <= std::min(31, b0 + 2); ++b) {
          const Colour3 &c = shown_[static_cast<std::size_t>(r | g << 5 | b << 10)];
          if (gap(c, x) < best_gap) {
            best_gap = gap(c, x);
            best = c;
          }
        }
      }
    }
    return best;
  }

  // The least sum of weighted squared distances to k snapped centres found by k-means.
  double kmeans(const std::vector<Weighted> &points, std::size_t k) const {
    std::size_t distinct = points.size();
    if (distinct <= k) {
      return std::accumulate(points.begin(), points.end(), 0.0, [&](double sum, const Weighted &p) {
        return sum + p.weight * gap(p.at, snapped(p.at));
      });
    }
    double best = INFINITY;
    for (unsigned seed = 1; seed <= 3; ++seed) {
      best = std::min(best, kmeans_once(points, k, seed));
    }
    return best;
  }

private:
  // k-means++ seeds: each next one drawn with a chance in proportion to weight times squared
  // distance to the seeds so far.
  static std::vector<Colour3> seeds(const std::vector<Weighted> &points, std::size_t k,
                                    std::mt19937_64 &random) {
    std::vector<Colour3> centres;
    std::vector<double> nearest(points.size(), 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    while (centres.size() < k) {
      double sum = 0;
      for (std::size_t i = 0; i < points.size(); ++i) {
        sum += points[i].weight * nearest[i];
      }
      double at = unit(random) * sum;
      std::size_t chosen = points.size() - 1;
      for (std::size_t i = 0; i < points.size(); ++i) {
        at -= points[i].weight * nearest[i];
        if (at <= 0) {
          chosen = i;
          break;
        }
      }
      const Colour3 c = points[chosen].at;
      const bool first = centres.empty();
      centres.push_back(c);
      for (std::size_t i = 0; i < points.size(); ++i) {
        nearest[i] = first ? gap(points[i].at, c) : std::min(nearest[i], gap(points[i].at, c));
      }
    }
    return centres;
  }

  static std::size_t nearest_centre(const Colour3 &x, const std::vector<Colour3> &centres) {
    std::size_t chosen = 0;
    double least = INFINITY;
    for (std::size_t c = 0; c < centres.size(); ++c) {
      const double d = gap(x, centres[c]);
      if (d < least) {
        least = d;
        chosen = c;
      }
    }
    return chosen;
  }

  // One step of Lloyd's method; false when no centre moved.
  static bool lloyd_step(const std::vector<Weighted> &points, std::vector<Colour3> &centres) {
    std::vector<Colour3> sums(centres.size());
    std::vector<double> weights(centres.size());
    for (const Weighted &p : points) {
      const std::size_t c = nearest_centre(p.at, centres);
      sums[c].l += p.weight * p.at.l;
      sums[c].a += p.weight * p.at.a;
      sums[c].b += p.weight * p.at.b;
      weights[c] += p.weight;
    }
    bool moved = false;
    for (std::size_t c = 0; c < centres.size(); ++c) {
      if (weights[c] > 0) {
        const Colour3 mean{sums[c].l / weights[c], sums[c].a / weights[c], sums[c].b / weights[c]};
        moved = moved || gap(mean, centres[c]) > 1e-12;
        centres[c] = mean;
      }
    }
    return moved;
  }

  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the centres, then a seed.
  double kmeans_once(const std::vector<Weighted> &points, std::size_t k, unsigned seed) const {
    std::mt19937_64 random(seed);
    std::vector<Colour3> centres = seeds(points, k, random);
    for (int round = 0; round < 40 && lloyd_step(points, centres); ++round) {
    }
    std::transform(centres.begin(), centres.end(), centres.begin(),
                   [&](const Colour3 &c) { return snapped(c); });
    return std::accumulate(points.begin(), points.end(), 0.0, [&](double sum, const Weighted &p) {
      return sum + p.weight * gap(p.at, centres[nearest_centre(p.at, centres)]);
    });
  }

  reduction::WordPoints words_;
  std::vector<Colour3> shown_;
};

// Equal colours as one weighted point.
std::vector<Weighted> weighted(std::vector<std::uint32_t> cells) {
  std::sort(cells.begin(), cells.end());
  std::vector<Weighted> points;
  for (std::size_t i = 0; i < cells.size();) {
    std::size_t j = i;
    while (j < cells.size() && cells[j] == cells[i]) {
      ++j;
    }
    points.push_back({oklab(reduction::colour_of(cells[i])), static_cast<double>(j - i)});
    i = j;
  }
  return points;
}

// 100 times the root of the mean.
double error_of(double sum, double pixels) {
  return pixels == 0 ? 0 : 100 * std::sqrt(sum / pixels);
}

struct FloorPair {
  double tiles = 0;
  double whole = 0;
};

FloorPair floors_of(const Floors &floors, const image::Picture &picture, std::size_t k,
                    std::size_t palettes) {
  const reduction::Transparency transparency;
  const std::size_t count = std::size_t{picture.width / 8} * (picture.height / 8);
  std::vector<std::uint32_t> all;
  double tile_sum = 0;
  for (std::size_t t = 0; t < count; ++t) {
    const auto cells = reduction::tile_cells_of(picture, transparency, t);
    std::vector<std::uint32_t> opaque;
    for (const auto cell : cells) {
      if (reduction::is_opaque(cell)) {
        opaque.push_back(cell);
      }
    }
    all.insert(all.end(), opaque.begin(), opaque.end());
    tile_sum += floors.kmeans(weighted(opaque), k);
  }
  const auto pixels = static_cast<double>(all.size());
  const double whole_sum = floors.kmeans(weighted(all), k * palettes);
  return {error_of(tile_sum, pixels), error_of(whole_sum, pixels)};
}

// The whole file at `path`; false when it cannot be read.
// The error of a result computed again in doubles, from the picture and the words its tiles name.
double double_error(const image::Picture &picture, const reduction::Reduced &reduced,
                    unsigned colours) {
  const reduction::Transparency transparency;
  double sum = 0;
  double pixels = 0;
  for (std::size_t tile = 0; tile < reduced.tiles.size(); ++tile) {
    const auto cells = reduction::tile_cells_of(picture, transparency, tile);
    const reduction::TilePlacement placement = reduced.tiles[tile];
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
      if (reduction::is_opaque(cells[cell])) {
        const std::uint8_t index = reduced.indices[std::size_t{placement.stored} * 64 +
                                                   console::flipped_cell(cell, placement.flip)];
        const SnesColor word = reduced.palette[std::size_t{placement.palette} * colours + index];
        sum += gap(oklab(reduction::colour_of(cells[cell])), oklab(snes_to_rgb_full_range(word)));
        pixels += 1;
      }
    }
  }
  return error_of(sum, pixels);
}

bool read_file(const std::string &path, std::string &bytes) {
  const int descriptor = open_bytes(path);
  if (descriptor < 0) {
    return false;
  }
  char piece[1 << 16];
  bool read_whole = true;
  for (;;) {
    const auto got = read(descriptor, piece, sizeof piece);
    if (got <= 0) {
      read_whole = got == 0;
      break;
    }
    bytes.append(piece, static_cast<std::size_t>(got));
  }
  close(descriptor);
  return read_whole;
}

// A PNG read a piece at a time from its file, as the program reads one.
bool read_picture(const std::string &path, image::Picture &picture) {
  const int descriptor = open_bytes(path);
  if (descriptor < 0) {
    return false;
  }
  std::vector<char> buffer(std::size_t{1} << 16);
  int source = descriptor;
  io::Input input(
      [](void *from, char *into, std::size_t capacity) noexcept -> std::ptrdiff_t {
        const auto got = read(*static_cast<int *>(from), into, static_cast<unsigned>(capacity));
        return static_cast<std::ptrdiff_t>(got);
      },
      &source, buffer.data(), buffer.size());
  const io::ReadOutcome failure = image::read_png_picture(input, picture, image::PictureLimits{});
  close(descriptor);
  return !failure;
}

reduction::ReduceSettings settings_for(unsigned bpp, std::size_t palettes, Dithering dithering) {
  reduction::ReduceSettings settings;
  settings.colours = 1u << bpp;
  settings.palettes = bpp == 8 ? 1 : palettes;
  settings.dithering = dithering;
  return settings;
}

// FNV-1a over the result's palette, placements and indices.
std::uint64_t digest(const reduction::Reduced &reduced) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  const auto add = [&](const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash = (hash ^ bytes[i]) * 0x100000001B3u;
    }
  };
  for (std::size_t i = 0; i < reduced.palette.size(); ++i) {
    const SnesColor word = reduced.palette[i];
    const unsigned char bytes[2] = {static_cast<unsigned char>(word),
                                    static_cast<unsigned char>(word >> 8)};
    add(bytes, 2);
  }
  for (std::size_t i = 0; i < reduced.tiles.size(); ++i) {
    const reduction::TilePlacement p = reduced.tiles[i];
    const unsigned char bytes[6] = {static_cast<unsigned char>(p.stored),
                                    static_cast<unsigned char>(p.stored >> 8),
                                    static_cast<unsigned char>(p.stored >> 16),
                                    static_cast<unsigned char>(p.stored >> 24),
                                    p.flip,
                                    p.palette};
    add(bytes, 6);
  }
  add(reduced.indices.data(), reduced.indices.size());
  return hash;
}

std::string error_text(const reduction::Loss &loss) {
  Text<16> text;
  reduction::append_error(text, loss);
  return std::string(text.view());
}

int reduce_one(const char *path, unsigned bpp, std::size_t palettes, Dithering dithering,
               std::size_t max_tiles) {
  image::Picture picture;
  if (!read_picture(path, picture)) {
    std::fprintf(stderr, "reduction_quality: %s: cannot read\n", path);
    return 1;
  }
  reduction::Reduced reduced;
  reduction::ReduceSettings settings = settings_for(bpp, palettes, dithering);
  settings.max_tiles = max_tiles;
  if (const io::ReadOutcome failure = reduction::reduce_picture(picture, settings, reduced)) {
    std::fprintf(stderr, "reduction_quality: %s: failed\n", path);
    return 1;
  }
  std::printf("%s: %zu sub-palettes, %zu tiles; error %s; digest %016llx\n", path, reduced.used,
              reduced.stored_tiles, error_text(reduced.loss).c_str(),
              static_cast<unsigned long long>(digest(reduced)));
  return 0;
}

int bench(const char *list_path) {
  std::string list;
  if (!read_file(list_path, list)) {
    std::fprintf(stderr, "reduction_quality: %s: cannot read\n", list_path);
    return 1;
  }
  std::string folder(list_path);
  folder = folder.find('/') == std::string::npos ? "." : folder.substr(0, folder.rfind('/'));
  const Floors floors;
  std::printf("%-14s %3s %2s %7s %7s %7s %6s\n", "picture", "bpp", "P", "tiles", "whole", "error",
              "ratio");
  double ratios = 0;
  double worst = 0;
  unsigned count = 0;
  double most_apart = 0;
  std::istringstream lines(list);
  std::string name;
  unsigned bpp = 0;
  std::size_t palettes = 0;
  while (lines >> name >> bpp >> palettes) {
    image::Picture picture;
    std::string path = folder;
    path.append("/").append(name);
    if (!read_picture(path, picture)) {
      std::fprintf(stderr, "reduction_quality: %s: cannot read\n", path.c_str());
      return 1;
    }
    const auto settings = settings_for(bpp, palettes, Dithering::none);
    reduction::Reduced reduced;
    if (reduction::reduce_picture(picture, settings, reduced)) {
      std::fprintf(stderr, "reduction_quality: %s: failed\n", path.c_str());
      return 1;
    }
    const FloorPair floor = floors_of(floors, picture, settings.colours - 1u, settings.palettes);
    const double error = static_cast<double>(reduction::error_hundredths(reduced.loss)) / 100.0;
    const double ratio = error / std::max(floor.tiles, floor.whole);
    most_apart =
        std::max(most_apart, std::fabs(error - double_error(picture, reduced, settings.colours)));
    ratios += ratio;
    worst = std::max(worst, ratio);
    ++count;
    std::printf("%-14s %3u %2zu %7.2f %7.2f %7.2f %6.3f\n", name.c_str(), bpp, settings.palettes,
                floor.tiles, floor.whole, error, ratio);
    std::fflush(stdout);
  }
  std::printf("%u pictures: ratio %.3f on average, %.3f at worst; the error printed at most "
              "%.4f from its computation in doubles\n",
              count, count == 0 ? 0.0 : ratios / count, worst, most_apart);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--reduce") == 0) {
    Dithering dithering = Dithering::none;
    if (argc >= 6 && std::strcmp(argv[5], "none") != 0) {
      dithering =
          std::strcmp(argv[5], "diffusion") == 0 ? Dithering::diffusion : Dithering::ordered;
    }
    const std::size_t max_tiles = argc >= 7 ? std::strtoull(argv[6], nullptr, 10) : 0;
    return reduce_one(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)),
                      static_cast<std::size_t>(std::strtoul(argv[4], nullptr, 10)), dithering,
                      max_tiles);
  }
  if (argc == 2) {
    return bench(argv[1]);
  }
  std::fprintf(
      stderr,
      "usage: reduction_quality LIST | --reduce FILE BPP SUB-PALETTES [DITHERING [MAX-TILES]]\n");
  return 2;
}
