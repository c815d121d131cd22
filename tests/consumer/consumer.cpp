// Uses the colour core as an outside program would: checked at compile time, then swept at run
// time over every word. Returns 0 when all holds, 1 after naming the first word that does not.
#include <snes_color.hpp>

#include <cstdio>

namespace {

using snes_color::rgb_to_snes;
using snes_color::RgbColor;
using snes_color::snes_to_rgb;
using snes_color::swap_bytes;

static_assert(rgb_to_snes(RgbColor{255, 0, 0}) == 0x001F);
static_assert(swap_bytes(rgb_to_snes(RgbColor{100, 150, 200})) == 0x4C66);
static_assert(snes_to_rgb(swap_bytes(0xFF7F)) == RgbColor{248, 248, 248});
static_assert(snes_to_rgb(0x8000) == RgbColor{0, 0, 0});

// A word survives the trip to a colour and back except for its unused bit 15; its shown form
// turns back into it.
bool round_trips(unsigned word) {
  const auto value = static_cast<snes_color::SnesColor>(word);
  return rgb_to_snes(snes_to_rgb(value)) == (word & 0x7FFFu) &&
         swap_bytes(swap_bytes(value)) == value;
}

} // namespace

int main() {
  for (unsigned word = 0; word <= 0xFFFFu; ++word) {
    if (!round_trips(word)) {
      std::printf("word %04X does not round-trip\n", word);
      return 1;
    }
  }
  std::printf("snes_color core: every word round-trips\n");
  return 0;
}
