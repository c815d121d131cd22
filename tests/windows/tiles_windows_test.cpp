// snes-tiles.exe under wine as a script meets it: tile data and pictures through pipes and files,
// file names in any language among them.
//
//   tiles_windows_test WINE SNES_TILES
//
// Binary data goes byte for byte both ways, through standard input and output and through
// files; the outputs of a run are replaced together, or, when it fails, none of them is.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/expectations.hpp"
#include "support/process.hpp"
#include "wine_files.hpp"
#include "wine_program.hpp"

namespace snes_color::testing {
namespace {

// 64 tiles of 4 bpp, 2,048 bytes, that text-mode I/O would spoil: line feeds, carriage returns,
// the two together either way round, Ctrl-Z (the end of a text file to the C runtime) and zero
// bytes, then bytes of every value. A multiple of 16 tiles, so that a sheet of them 16 tiles a
// row, encoded again, gives them back exactly.
std::string tile_data() {
  std::string bytes("\x0A\x0D\x0D\x0A\x1A\x00\x0A\x1A\x0D\x00\x1A\x1A\x0A\x0A", 14);
  for (unsigned at = 0; bytes.size() < 2048; ++at) {
    bytes += static_cast<char>(((at * 7u) ^ (at >> 3u)) & 0xFFu);
  }
  return bytes;
}

// A sheet of the tiles, as decode writes it to standard output.
std::string sheet_of(const std::string &tiles) {
  const ProcessResult decoded =
      run_under_wine({"--decode", "-q", "-b", "4"}, ProcessSetup{.input = tiles});
  expect_clean_exit(decoded);
  return decoded.output;
}

TEST(tiles_under_wine, passes_tile_data_and_pictures_through_pipes_unchanged) {
  const std::string tiles = tile_data();
  const std::string sheet = sheet_of(tiles);
  // The PNG signature holds CR LF, Ctrl-Z and LF: text mode would have changed them.
  ASSERT_TRUE(sheet.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8))) << sheet.substr(0, 16);

  const ProcessResult encoded = run_under_wine(
      {"-q", "-b", "4", "--keep-indices", "--no-dedup", "-t", "-"}, ProcessSetup{.input = sheet});
  EXPECT_EQ(encoded.output, tiles);
  expect_clean_exit(encoded);
}

TEST(tiles_under_wine, reads_a_rom_and_writes_every_output_under_names_in_any_language) {
  const std::string tiles = tile_data();
  const Folder folder;
  // A ROM dump: the tiles after 512 bytes of something else, and more after them.
  const std::string rom = std::string(512, '\x0A') + tiles + std::string(1000, '\x1A');
  folder.write("spiel_ñ_東京.sfc", rom);

  const ProcessResult decoded =
      run_under_wine({"--decode", "-q", "-b", "4", "--offset", "512", "--count", "64",
                      "spiel_ñ_東京.sfc", "-o", "bild_ä.png"},
                     folder.inside());
  expect_clean_exit(decoded);
  EXPECT_EQ(folder.read("bild_ä.png"), sheet_of(tiles));

  const ProcessResult encoded =
      run_under_wine({"-q", "-b", "4", "--keep-indices", "--no-dedup", "bild_ä.png", "-t",
                      "kacheln_ö.bin", "-m", "karte_ü.bin", "-p", "farben_é.gpl"},
                     folder.inside());
  expect_clean_exit(encoded);
  EXPECT_EQ(folder.read("kacheln_ö.bin"), tiles);
  // 16 tiles a row, numbered in order, in one screen of 32x32 entries padded with entry 0.
  const std::string map = folder.read("karte_ü.bin");
  ASSERT_EQ(map.size(), 2048u);
  EXPECT_EQ(map.substr(0, 4), std::string("\x00\x00\x01\x00", 4));
  EXPECT_EQ(map.substr(64, 2), std::string("\x10\x00", 2));
  EXPECT_EQ(map.substr(32, 2), std::string("\x00\x00", 2));
  // The palette is named after the picture, so its name went through whole.
  EXPECT_TRUE(folder.read("farben_é.gpl").starts_with("GIMP Palette\nName: bild_ä\n"))
      << folder.read("farben_é.gpl");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"bild_ä.png", "farben_é.gpl", "kacheln_ö.bin",
                                                      "karte_ü.bin", "spiel_ñ_東京.sfc"}));

  expect_failure(run_under_wine({"-t", "-", "fehlt_ö.png"}, folder.inside()), 1,
                 "snes-tiles: fehlt_ö.png: cannot be opened: ");
}

TEST(tiles_under_wine, replaces_every_output_together_or_none) {
  const std::string tiles = tile_data();
  const std::string sheet = sheet_of(tiles);
  const std::string kept("keep\r\n\x1A\x00 as it was\n", 19);
  const std::vector<std::string> encode = {"-q", "-b", "4", "--keep-indices", "--no-dedup"};

  {
    SCOPED_TRACE("a run that succeeds replaces all of them");
    const Folder folder;
    folder.write("sheet.png", sheet);
    for (const char *name : {"tiles.bin", "map.bin", "palette.bin"}) {
      folder.write(name, kept);
    }
    std::vector<std::string> arguments = encode;
    arguments.insert(arguments.end(),
                     {"sheet.png", "-t", "tiles.bin", "-m", "map.bin", "-p", "palette.bin"});
    expect_clean_exit(run_under_wine(arguments, folder.inside()));
    EXPECT_EQ(folder.read("tiles.bin"), tiles);
    EXPECT_EQ(folder.read("map.bin").size(), 2048u);
    // The grey ramp of the sheet: 16 levels, each 17 x i, truncated to 5 bits a component.
    std::string words;
    for (unsigned level = 0; level < 16; ++level) {
      const unsigned five = level * 17u >> 3u;
      const unsigned word = five | five << 5u | five << 10u;
      words += static_cast<char>(word & 0xFFu);
      words += static_cast<char>(word >> 8u);
    }
    EXPECT_EQ(folder.read("palette.bin"), words);
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"map.bin", "palette.bin", "sheet.png", "tiles.bin"}));
  }

  struct Case {
    const char *name;
    std::string picture;
    std::string map;
    std::string message;
  };
  const Case cases[] = {
      {"a picture that is not a PNG", "GIF89a", "map.bin", "snes-tiles: sheet.png: byte 0: "},
      // A directory cannot be replaced by a file, and the others are then left too.
      {"a map that cannot be written", sheet, "folder", "snes-tiles: folder: cannot be written: "},
  };
  for (const Case &failing : cases) {
    SCOPED_TRACE(failing.name);
    const Folder folder;
    folder.write("sheet.png", failing.picture);
    folder.write("tiles.bin", kept);
    folder.write("map.bin", kept);
    std::filesystem::create_directory(folder.path() / "folder");
    folder.write("folder/inside.bin", kept);
    std::vector<std::string> arguments = encode;
    arguments.insert(arguments.end(), {"sheet.png", "-t", "tiles.bin", "-m", failing.map});
    expect_failure(run_under_wine(arguments, folder.inside()), 1, failing.message);
    EXPECT_EQ(folder.read("tiles.bin"), kept);
    EXPECT_EQ(folder.read("map.bin"), kept);
    EXPECT_EQ(folder.read("folder/inside.bin"), kept);
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"folder", "map.bin", "sheet.png", "tiles.bin"}));
  }
}

// A picture reduced under wine gives the bytes that the Linux build gives, error line and
// preview included: the reduction decides nothing by a floating-point result.
TEST(tiles_under_wine, reduces_a_picture_to_the_bytes_of_the_linux_build) {
  const Folder folder;
  // 64 tiles of 8 bpp in a palette of 256 colours: no tile of them fits 15 colours.
  folder.write("tiles.bin", tile_data() + tile_data());
  std::string colours;
  for (unsigned at = 0; at < 256; ++at) {
    const unsigned word = (at * 2654435761u >> 7u) & 0x7FFFu;
    colours += {static_cast<char>(word & 0xFFu), static_cast<char>(word >> 8u)};
  }
  folder.write("colours.bin", colours);
  expect_clean_exit(run_process({SNES_COLOR_LINUX_TILES, "-d", "-q", "-b", "8", "tiles.bin", "-p",
                                 "colours.bin", "-o", "noise.png"},
                                folder.inside()));
  const std::vector<std::vector<std::string>> options = {
      {}, {"--dither"}, {"--dither=diffusion", "-b", "2", "--palettes", "3", "--max-tiles", "40"}};
  for (const std::vector<std::string> &more : options) {
    SCOPED_TRACE(more.empty() ? "none" : more.front());
    std::vector<std::string> arguments = {"noise.png", "--reduce", "-t",    "t.bin",     "-m",
                                          "m.bin",     "-p",       "p.bin", "--preview", "v.png"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::vector<std::string> linux_command = {SNES_COLOR_LINUX_TILES};
    linux_command.insert(linux_command.end(), arguments.begin(), arguments.end());
    const ProcessResult on_linux = run_process(linux_command, folder.inside());
    EXPECT_EQ(on_linux.exit_status, 0);
    EXPECT_NE(on_linux.error_output.find("snes-tiles: noise.png: reduced to "), std::string::npos)
        << on_linux.error_output;
    const std::string written[] = {folder.read("t.bin"), folder.read("m.bin"), folder.read("p.bin"),
                                   folder.read("v.png")};
    const ProcessResult on_windows = run_under_wine(arguments, folder.inside());
    EXPECT_EQ(on_windows.exit_status, 0);
    EXPECT_EQ(on_windows.error_output, on_linux.error_output);
    EXPECT_EQ(folder.read("t.bin"), written[0]);
    EXPECT_EQ(folder.read("m.bin"), written[1]);
    EXPECT_EQ(folder.read("p.bin"), written[2]);
    EXPECT_EQ(folder.read("v.png"), written[3]);
  }
}

TEST(tiles_under_wine, reads_tile_data_from_a_file_given_by_its_windows_path) {
  const std::string tiles = tile_data();
  const Folder folder;
  folder.write("tiles.bin", tiles);
  const ProcessResult decoded =
      run_under_wine({"--decode", "-q", "-b", "4", windows_path(folder.path() / "tiles.bin")});
  expect_clean_exit(decoded);
  EXPECT_EQ(decoded.output, sheet_of(tiles));
}

TEST(tiles_under_wine, a_usage_error_ends_with_status_2_and_points_to_help) {
  expect_usage_errors(
      "snes-tiles",
      {{"--bogus"}, {"a.png", "b.png"}, {"-b", "3", "-t", "-"}, {"a.png"}, {"--decode", "-t"}});
}

TEST(tiles_under_wine, tells_its_version_and_its_usage) {
  expect_version_and_help("snes-tiles", "--decode");
}

} // namespace
} // namespace snes_color::testing
