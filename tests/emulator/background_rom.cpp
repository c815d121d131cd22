#include "background_rom.hpp"

#include "support/palette_formats.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <numeric>
#include <vector>

namespace snes_color::testing {

namespace {

void write_file(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The failure of a tool's run, or nothing when it succeeded.
std::string failure_of(const std::string &tool, const ProcessResult &result) {
  if (result.exited && result.exit_status == 0) {
    return {};
  }
  return tool + " failed (status " + std::to_string(result.exit_status) +
         "): " + result.error_output + result.output;
}

// The header's checksum is the sum of every byte of the ROM, its complement the sum's ones'
// complement; the source leaves $FFFF and $0000 in their place, whose bytes add up as the
// final pair's do, so the sum can be taken over the ROM as it is.
constexpr std::size_t rom_size = 0x8000;
constexpr std::size_t complement_offset = 0x7FDC;
constexpr std::size_t checksum_offset = 0x7FDE;

void fill_in_checksum(std::string &rom) {
  const std::uint16_t sum =
      std::accumulate(rom.begin(), rom.end(), std::uint16_t{0}, [](std::uint16_t total, char byte) {
        return static_cast<std::uint16_t>(total + static_cast<unsigned char>(byte));
      });
  const auto complement = static_cast<std::uint16_t>(sum ^ 0xFFFFu);
  rom[complement_offset] = static_cast<char>(complement & 0xFFu);
  rom[complement_offset + 1] = static_cast<char>(complement >> 8u);
  rom[checksum_offset] = static_cast<char>(sum & 0xFFu);
  rom[checksum_offset + 1] = static_cast<char>(sum >> 8u);
}

} // namespace

RomBuild build_background_rom(const RomTools &tools, const Background &background,
                              const std::filesystem::path &directory) {
  write_file(directory / "tiles.bin", background.tiles);
  write_file(directory / "map.bin", background.map);
  write_file(directory / "palette.bin", background.palette);
  const std::string object = (directory / "show_background.o").string();
  const std::string rom = (directory / "show_background.sfc").string();

  RomBuild build;
  build.failure = failure_of(
      "ca65",
      run_process({tools.ca65.string(), "-D", "BG_MODE=" + std::to_string(background.mode),
                   "--bin-include-dir", directory.string(), "-o", object, tools.source.string()},
                  ProcessSetup{}));
  if (build.failure.empty()) {
    build.failure = failure_of(
        "ld65", run_process({tools.ld65.string(), "-C", tools.config.string(), "-o", rom, object},
                            ProcessSetup{}));
  }
  if (build.failure.empty()) {
    build.rom = file_contents(rom);
    if (build.rom.size() != rom_size) {
      build.failure = "ld65 made " + std::to_string(build.rom.size()) + " bytes, not 32 KiB";
    } else {
      fill_in_checksum(build.rom);
    }
  }
  return build;
}

} // namespace snes_color::testing
