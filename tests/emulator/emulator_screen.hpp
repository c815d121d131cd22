// What every test of the console shares: the tools that build its ROMs and the core that runs
// them, found where the build says they are, and a fixture that builds a ROM of backgrounds or
// objects in a directory of its own, runs it in the core and reads the screen it shows.
#ifndef SNES_COLOR_TESTS_EMULATOR_EMULATOR_SCREEN_HPP
#define SNES_COLOR_TESTS_EMULATOR_EMULATOR_SCREEN_HPP

#include "background_rom.hpp"
#include "libretro_frontend.hpp"
#include "shown_screen.hpp"

#include "support/process.hpp"
#include "support/scratch.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace snes_color::testing {

inline const RomTools rom_tools{SNES_COLOR_CA65, SNES_COLOR_LD65, SNES_COLOR_ROM_SOURCES,
                                SNES_COLOR_ROM_CONFIG};
inline const std::filesystem::path snes_core = SNES_COLOR_SNES_CORE;

// Enough for the ROM to have loaded everything and for the picture to have been drawn whole
// with the screen on, several times over.
inline constexpr unsigned frames_to_run = 10;

// What is missing to run these tests here, and the Debian package that brings it.
inline std::optional<std::string> missing_tool() {
  if (!std::filesystem::exists(rom_tools.ca65) || !std::filesystem::exists(rom_tools.ld65)) {
    return "ca65 and ld65 are not installed: install cc65";
  }
  if (!std::filesystem::exists(snes_core)) {
    return snes_core.string() + " is not installed: install libretro-bsnes-mercury-accuracy";
  }
  return std::nullopt;
}

class EmulatorScreen : public ::testing::Test {
protected:
  void SetUp() override {
    if (const auto why = missing_tool()) {
      GTEST_SKIP() << *why;
    }
    ASSERT_FALSE(directory_.path().empty());
  }

  // What the console shows of the background.
  void show(const Background &background, Screen &screen) {
    run_rom(build_background_rom(rom_tools, background, directory_.path()), screen);
  }

  // What the console shows of the objects.
  void show(const Objects &objects, Screen &screen) {
    run_rom(build_objects_rom(rom_tools, objects, directory_.path()), screen);
  }

  // Runs a built program in the test's directory; it must succeed.
  void run_program(const std::vector<std::string> &command) {
    ProcessSetup setup;
    setup.working_directory = directory_.path().string();
    const ProcessResult result = run_process(command, setup);
    ASSERT_TRUE(result.exited && result.exit_status == 0)
        << command[0] << " ended with status " << result.exit_status << ": " << result.error_output;
  }

  std::string file(const std::string &name) const {
    return file_contents(directory_.path() / name);
  }
  void write(const std::string &name, const std::string &bytes) const {
    std::ofstream(directory_.path() / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

private:
  void run_rom(const RomBuild &build, Screen &screen) {
    ASSERT_EQ(build.failure, "");
    const CoreRun core_run = run_core(snes_core, build.rom, frames_to_run, directory_.path());
    ASSERT_EQ(core_run.failure, "");
    ASSERT_EQ(core_run.frames_sent, frames_to_run);
    ASSERT_TRUE(screen_of(core_run, screen));
  }

  Scratch directory_{"snes-color-emulator-"};
};

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_EMULATOR_EMULATOR_SCREEN_HPP
