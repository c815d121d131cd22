// A deterministic source of variety for the searches: SplitMix64 from a fixed seed, so that the
// ties it breaks and the starts it draws, and so a search's answer, depend only on its input.
#ifndef SNES_COLOR_SEARCH_SPLIT_MIX_HPP
#define SNES_COLOR_SEARCH_SPLIT_MIX_HPP

#include <cstddef>
#include <cstdint>

namespace snes_color::search {

class SplitMix {
public:
  explicit constexpr SplitMix(std::uint64_t seed) noexcept : state_(seed) {}

  constexpr std::uint64_t next() noexcept {
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30u)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27u)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31u);
  }

  // A number below `bound`, which is not 0.
  constexpr std::size_t below(std::size_t bound) noexcept {
    return static_cast<std::size_t>(next() % bound);
  }

private:
  std::uint64_t state_;
};

} // namespace snes_color::search

#endif // SNES_COLOR_SEARCH_SPLIT_MIX_HPP
