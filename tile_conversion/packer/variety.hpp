// A deterministic source of variety for the local search: SplitMix64 from a fixed seed, so
// that the ties it breaks, and so a packing, still depend only on the sets.
#ifndef SNES_COLOR_TILES_PACKER_VARIETY_HPP
#define SNES_COLOR_TILES_PACKER_VARIETY_HPP

#include "split_mix.hpp"

namespace snes_color::tiles::packer {

class Variety : public search::SplitMix {
public:
  constexpr Variety() noexcept : SplitMix(0x5EED5EED5EED5EEDu) {}
};

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_VARIETY_HPP
