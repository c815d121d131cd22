// The three conversions of the colour core, each over all 65,536 inputs of a 16-bit word per
// iteration. A run of the program does one of them once; this shows that, next to starting a
// process, they cost nothing.
#include <array>
#include <cstddef>
#include <cstdint>

#include <benchmark/benchmark.h>
#include <snes_color.hpp>

namespace {

constexpr std::size_t word_count = 65536;

using snes_color::RgbColor;
using snes_color::SnesColor;

// 65,536 colours: an index's low byte, its high byte and their sum as red, green and blue, so
// that every component takes every value.
const std::array<RgbColor, word_count> &colours() {
  static const auto table = [] {
    std::array<RgbColor, word_count> made{};
    for (std::size_t word = 0; word != word_count; ++word) {
      const auto low = static_cast<std::uint8_t>(word & 0xFFu);
      const auto high = static_cast<std::uint8_t>(word >> 8u);
      made[word] = RgbColor{low, high, static_cast<std::uint8_t>(low + high)};
    }
    return made;
  }();
  return table;
}

// Runs convert on every word or colour of one sweep, folding the results into one value that
// the compiler must produce, so that no conversion can be left out.
template <class Convert> void sweep(benchmark::State &state, Convert convert) {
  for (auto _ : state) {
    unsigned folded = 0;
    for (std::size_t index = 0; index != word_count; ++index) {
      folded ^= convert(index);
    }
    benchmark::DoNotOptimize(folded);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(word_count));
}

void rgb_to_snes(benchmark::State &state) {
  const auto &table = colours();
  sweep(state,
        [&table](std::size_t index) -> unsigned { return snes_color::rgb_to_snes(table[index]); });
}

void snes_to_rgb(benchmark::State &state) {
  sweep(state, [](std::size_t index) -> unsigned {
    const RgbColor colour = snes_color::snes_to_rgb(static_cast<SnesColor>(index));
    return static_cast<unsigned>(colour.red) | static_cast<unsigned>(colour.green) << 8u |
           static_cast<unsigned>(colour.blue) << 16u;
  });
}

void swap_bytes(benchmark::State &state) {
  sweep(state, [](std::size_t index) -> unsigned {
    return snes_color::swap_bytes(static_cast<std::uint16_t>(index));
  });
}

} // namespace

BENCHMARK(rgb_to_snes);
BENCHMARK(snes_to_rgb);
BENCHMARK(swap_bytes);
