// Builds the test ROMs with ca65 and ld65: show_background.s around one background's data, and
// show_objects.s around objects' tiles, palette and object table.
#ifndef SNES_COLOR_TESTS_EMULATOR_BACKGROUND_ROM_HPP
#define SNES_COLOR_TESTS_EMULATOR_BACKGROUND_ROM_HPP

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace snes_color::testing {

// What the console is to show: BG1 in `mode` (0, 1 or 3) with these tiles (from VRAM word 0),
// this map (one 32x32 screen, 2,048 bytes) and this palette (from CGRAM colour 0); its map
// entries 8x8 tiles, or with `large_tiles` 16x16 cells (bit 4 of BGMODE).
struct Background {
  unsigned mode = 0;
  std::string tiles;
  std::string map;
  std::string palette;
  bool large_tiles = false;
};

// What the console is to show: objects of the size pair `sizes` (OBSEL's 0 to 5), these tiles
// loaded from table tile `tile_start` on, this palette from CGRAM colour 128 (at most 256
// bytes), the backdrop word as CGRAM colour 0, and this object table (544 bytes).
struct Objects {
  unsigned sizes = 0;
  unsigned tile_start = 0;
  std::string tiles;
  std::string palette;
  std::uint16_t backdrop = 0;
  std::string table;
};

struct RomBuild {
  std::string rom;     // 32 KiB of LoROM, its checksum filled in
  std::string failure; // what the assembler or linker said when either failed; empty otherwise
};

// The tools and the folder of the sources they assemble.
struct RomTools {
  std::filesystem::path ca65;
  std::filesystem::path ld65;
  std::filesystem::path sources; // show_background.s, show_objects.s and what they include
  std::filesystem::path config;  // lorom.cfg
};

// Writes the data beside the objects in `directory` and assembles and links the ROM there.
RomBuild build_background_rom(const RomTools &tools, const Background &background,
                              const std::filesystem::path &directory);
RomBuild build_objects_rom(const RomTools &tools, const Objects &objects,
                           const std::filesystem::path &directory);

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_EMULATOR_BACKGROUND_ROM_HPP
