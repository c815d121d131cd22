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

// The data files beside the objects, each a name and its bytes.
using DataFiles = std::vector<std::pair<std::string, std::string>>;

// Assembles `source` of the tools' folder with the symbols defined, the files written into
// `directory` for its .incbin, and links the ROM there.
RomBuild build_rom(const RomTools &tools, const std::string &source,
                   const std::vector<std::string> &definitions, const DataFiles &files,
                   const std::filesystem::path &directory) {
  for (const auto &[name, bytes] : files) {
    write_file(directory / name, bytes);
  }
  const std::string stem = std::filesystem::path(source).stem().string();
  const std::string object = (directory / (stem + ".o")).string();
  const std::string rom = (directory / (stem + ".sfc")).string();
  std::vector<std::string> assemble{tools.ca65.string()};
  for (const std::string &definition : definitions) {
    assemble.insert(assemble.end(), {"-D", definition});
  }
  assemble.insert(assemble.end(),
                  {"--include-dir", tools.sources.string(), "--bin-include-dir", directory.string(),
                   "-o", object, (tools.sources / source).string()});

  RomBuild build;
  build.failure = failure_of("ca65", run_process(assemble, ProcessSetup{}));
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

} // namespace

RomBuild build_background_rom(const RomTools &tools, const Background &background,
                              const std::filesystem::path &directory) {
  return build_rom(tools, "show_background.s",
                   {"BG_MODE=" + std::to_string(background.mode),
                    std::string("BG1_LARGE_TILES=") + (background.large_tiles ? "1" : "0")},
                   {{"tiles.bin", background.tiles},
                    {"map.bin", background.map},
                    {"palette.bin", background.palette}},
                   directory);
}

RomBuild build_objects_rom(const RomTools &tools, const Objects &objects,
                           const std::filesystem::path &directory) {
  const std::string backdrop{static_cast<char>(objects.backdrop & 0xFFu),
                             static_cast<char>(objects.backdrop >> 8u)};
  return build_rom(tools, "show_objects.s",
                   {"OBJ_SIZES=" + std::to_string(objects.sizes),
                    "TILE_START=" + std::to_string(objects.tile_start)},
                   {{"tiles.bin", objects.tiles},
                    {"backdrop.bin", backdrop},
                    {"palette.bin", objects.palette},
                    {"oam.bin", objects.table}},
                   directory);
}

} // namespace snes_color::testing
