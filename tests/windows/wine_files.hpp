// What the Windows tests need around a program under wine: a folder of files for it, and the
// name that wine gives a path.
#ifndef SNES_COLOR_TESTS_WINDOWS_WINE_FILES_HPP
#define SNES_COLOR_TESTS_WINDOWS_WINE_FILES_HPP

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "support/process.hpp"
#include "support/scratch.hpp"

namespace snes_color::testing {

// A fresh directory that is removed with all it holds when the test ends.
class Folder : public Scratch {
public:
  Folder() : Scratch("snes-palette-wine") {}

  // A run that starts in this directory, so that file names are given as a user in it gives
  // them.
  ProcessSetup inside(std::string input = {}) const {
    return ProcessSetup{.input = std::move(input), .working_directory = path().string()};
  }
};

// The path under wine's drive Z:, which a fresh prefix maps to the root.
inline std::string windows_path(const std::filesystem::path &path) {
  std::string windows = "Z:" + path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_WINDOWS_WINE_FILES_HPP
