// Builds the ROM of show_background.s around one background's data with ca65 and ld65.
#ifndef SNES_COLOR_TESTS_EMULATOR_BACKGROUND_ROM_HPP
#define SNES_COLOR_TESTS_EMULATOR_BACKGROUND_ROM_HPP

#include <filesystem>
#include <string>

namespace snes_color::testing {

// What the console is to show: BG1 in `mode` (0, 1 or 3) with these tiles (from VRAM word 0),
// this map (one 32x32 screen, 2,048 bytes) and this palette (from CGRAM colour 0).
struct Background {
  unsigned mode = 0;
  std::string tiles;
  std::string map;
  std::string palette;
};

struct RomBuild {
  std::string rom;     // 32 KiB of LoROM, its checksum filled in
  std::string failure; // what the assembler or linker said when either failed; empty otherwise
};

// The tools and the source they assemble.
struct RomTools {
  std::filesystem::path ca65;
  std::filesystem::path ld65;
  std::filesystem::path source; // show_background.s
  std::filesystem::path config; // lorom.cfg
};

// Writes the data beside the objects in `directory` and assembles and links the ROM there.
RomBuild build_background_rom(const RomTools &tools, const Background &background,
                              const std::filesystem::path &directory);

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_EMULATOR_BACKGROUND_ROM_HPP
