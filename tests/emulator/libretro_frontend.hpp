// A libretro frontend of the tests' own: loads a core, runs one game in memory for a number of
// frames with no input and no sound, and keeps the last picture the core sent.
#ifndef SNES_COLOR_TESTS_EMULATOR_LIBRETRO_FRONTEND_HPP
#define SNES_COLOR_TESTS_EMULATOR_LIBRETRO_FRONTEND_HPP

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace snes_color::testing {

// A picture as the core sent it: `height` rows of `pitch` bytes, each row `width` pixels in the
// format in force, then whatever padding the pitch adds.
struct CoreFrame {
  unsigned width = 0;
  unsigned height = 0;
  std::size_t pitch = 0;
  std::vector<std::uint8_t> rows;
};

// What a run came to. `failure` is empty when the core loaded the game and ran every frame.
struct CoreRun {
  std::string failure;
  std::string library_name;
  bool need_fullpath = false;
  // The format the core asked for through SET_PIXEL_FORMAT, if it asked.
  std::optional<int> pixel_format_asked;
  unsigned frames_sent = 0;
  CoreFrame last_frame;
  // What the core logged through the log interface, a line a message.
  std::string log;
};

// Loads the core at `core_path`, gives it `rom` (in memory, or as a file in `scratch` when the
// core needs a path; `scratch` is also its system and save directory), runs `frames` frames
// and unloads everything again. Never throws; a core that cannot be loaded or refuses the
// game gives a run with `failure` set.
CoreRun run_core(const std::filesystem::path &core_path, const std::string &rom, unsigned frames,
                 const std::filesystem::path &scratch);

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_EMULATOR_LIBRETRO_FRONTEND_HPP
