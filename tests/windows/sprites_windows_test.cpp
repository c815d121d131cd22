// snes-sprites.exe under wine as a script meets it: a sheet and every output through pipes and
// files, file names in any language among them, and the same bytes as the program built for
// Linux writes of the same sheet.
//
//   sprites_windows_test WINE SNES_SPRITES_EXE SNES_SPRITES
//
// The outputs of a run are replaced together, or, when it fails, none of them is.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/drawn_picture.hpp"
#include "support/expectations.hpp"
#include "support/process.hpp"
#include "wine_files.hpp"
#include "wine_program.hpp"

namespace snes_color::testing {
namespace {

using image::Rgba;

// Frames of 24x24 whose every pixel is a colour of its own among 15 a frame, so that the tile
// data holds bytes of every value, line feeds, carriage returns and Ctrl-Z among them; the
// second frame the first mirrored, the last empty.
Rgba noisy(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t frame = x / 24;
  const std::uint32_t fx = frame == 1 ? 23 - x % 24 : x % 24;
  if (frame == 3 || (fx * 7 + y * 3) % 11 == 0) {
    return {0, 0, 0, 0};
  }
  const std::uint32_t shape = frame == 1 ? 0 : frame;
  const std::uint32_t word = 1 + (fx * 5 + y * 9 + fx * y) % 15 + shape * 15;
  return {static_cast<std::uint8_t>((word & 31u) << 3u),
          static_cast<std::uint8_t>(((word * 3u) & 31u) << 3u),
          static_cast<std::uint8_t>(((word * 7u) & 31u) << 3u), 255};
}

const DrawnPicture sheet{96, 24, noisy};

const std::vector<std::string> frames = {"--frame", "24x24", "--origin", "12,23", "-q"};

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string> &more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The program built for Linux, run in the folder on the same arguments.
ProcessResult run_natively(const std::vector<std::string> &arguments, const ProcessSetup &setup) {
  std::vector<std::string> command{native_program()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_process(command, setup);
}

TEST(sprites_under_wine, passes_the_sheet_and_every_output_through_pipes_as_linux_does) {
  const std::string png = png_of(sheet);
  const std::vector<std::vector<std::string>> outputs = {{"-t", "-"},
                                                         {"-p", "-"},
                                                         {"-p", "-", "--palette-format", "gpl"},
                                                         {"-s", "-"},
                                                         {"-s", "-", "--metasprite-format", "asm"},
                                                         {"-s", "-", "--metasprite-format", "c"},
                                                         {"--preview", "-"}};
  for (const std::vector<std::string> &output : outputs) {
    SCOPED_TRACE(output.back());
    const std::vector<std::string> arguments = with(frames, output);
    const ProcessResult windows = run_under_wine(arguments, ProcessSetup{.input = png});
    expect_clean_exit(windows);
    const ProcessResult native = run_natively(arguments, ProcessSetup{.input = png});
    expect_clean_exit(native);
    EXPECT_FALSE(native.output.empty());
    EXPECT_EQ(windows.output, native.output);
  }
  // Bytes that text-mode I/O would have changed went through.
  const std::string tiles = run_under_wine(with(frames, {"-t", "-"}), {.input = png}).output;
  for (const char spoilt : {'\x0A', '\x0D', '\x1A', '\0'}) {
    EXPECT_NE(tiles.find(spoilt), std::string::npos) << static_cast<int>(spoilt);
  }
}

TEST(sprites_under_wine, writes_every_output_under_names_in_any_language_as_linux_does) {
  const std::vector<std::string> outputs = {"-t", "kacheln_ö.chr", "-p",        "farben_é.gpl",
                                            "-s", "figur_ü.inc",   "--preview", "bild_ä.png"};
  const std::vector<std::string> arguments = with(with(frames, outputs), {"held_ñ_東京.png"});
  const Folder windows;
  const Folder native;
  for (const Folder *folder : {&windows, &native}) {
    folder->write("held_ñ_東京.png", png_of(sheet));
  }
  expect_clean_exit(run_under_wine(arguments, windows.inside()));
  expect_clean_exit(run_natively(arguments, native.inside()));
  const std::vector<std::string> names = {"bild_ä.png", "farben_é.gpl", "figur_ü.inc",
                                          "held_ñ_東京.png", "kacheln_ö.chr"};
  EXPECT_EQ(windows.names(), names);
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(windows.read(name), native.read(name));
  }
  // The palette and the table are named after the sheet, so its name went through whole.
  EXPECT_TRUE(windows.read("farben_é.gpl").starts_with("GIMP Palette\nName: held_ñ_東京\n"))
      << windows.read("farben_é.gpl");

  expect_failure(run_under_wine({"-t", "-", "fehlt_ö.png"}, windows.inside()), 1,
                 "snes-sprites: fehlt_ö.png: cannot be opened: ");
}

TEST(sprites_under_wine, replaces_every_output_together_or_none) {
  const std::string kept("keep\r\n\x1A\x00 as it was\n", 19);
  struct Case {
    const char *name;
    std::string sheet;
    std::string table;
    std::string message;
  };
  const Case cases[] = {
      {"a sheet that is not a PNG", "GIF89a", "table.bin", "snes-sprites: sheet.png: byte 0: "},
      // A directory cannot be replaced by a file, and the others are then left too.
      {"a table that cannot be written", png_of(sheet), "folder",
       "snes-sprites: folder: cannot be written: "},
  };
  for (const Case &failing : cases) {
    SCOPED_TRACE(failing.name);
    const Folder folder;
    folder.write("sheet.png", failing.sheet);
    folder.write("tiles.bin", kept);
    folder.write("table.bin", kept);
    std::filesystem::create_directory(folder.path() / "folder");
    folder.write("folder/inside.bin", kept);
    expect_failure(
        run_under_wine(with(frames, {"sheet.png", "-t", "tiles.bin", "-s", failing.table}),
                       folder.inside()),
        1, failing.message);
    EXPECT_EQ(folder.read("tiles.bin"), kept);
    EXPECT_EQ(folder.read("table.bin"), kept);
    EXPECT_EQ(folder.read("folder/inside.bin"), kept);
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"folder", "sheet.png", "table.bin", "tiles.bin"}));
  }
  const Folder folder;
  folder.write("sheet.png", png_of(sheet));
  folder.write("tiles.bin", kept);
  folder.write("table.bin", kept);
  expect_clean_exit(run_under_wine(
      with(frames, {"sheet.png", "-t", "tiles.bin", "-s", "table.bin"}), folder.inside()));
  EXPECT_EQ(folder.read("tiles.bin"),
            run_natively(with(frames, {"sheet.png", "-t", "-"}), folder.inside()).output);
  EXPECT_EQ(folder.read("table.bin"),
            run_natively(with(frames, {"sheet.png", "-s", "-"}), folder.inside()).output);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"sheet.png", "table.bin", "tiles.bin"}));
}

TEST(sprites_under_wine, a_usage_error_ends_with_status_2_and_points_to_help) {
  expect_usage_errors("snes-sprites", {{"--bogus"},
                                       {"a.png", "b.png"},
                                       {"--frame", "0x8", "-t", "-"},
                                       {"--sizes", "8,8", "-t", "-"},
                                       {"a.png"},
                                       {"-s"}});
}

TEST(sprites_under_wine, tells_its_version_and_its_usage) {
  expect_version_and_help("snes-sprites", "--metasprites");
}

} // namespace
} // namespace snes_color::testing
