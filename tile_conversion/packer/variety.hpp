// A deterministic source of variety for the local search: splitmix64 from a fixed seed, so that
// the ties it breaks, and so a packing, still depend only on the sets.
#ifndef SNES_COLOR_TILES_PACKER_VARIETY_HPP
#define SNES_COLOR_TILES_PACKER_VARIETY_HPP

#include <cstddef>
#include <cstdint>

namespace snes_color::tiles::packer {

class Variety {
public:
  std::uint64_t next() noexcept {
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30u)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27u)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31u);
  }
  std::size_t below(std::size_t bound) noexcept { return static_cast<std::size_t>(next() % bound); }

private:
  std::uint64_t state_ = 0x5EED5EED5EED5EEDu;
};

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_VARIETY_HPP
