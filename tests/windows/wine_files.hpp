// What the Windows tests need around a program under wine: a folder of files for it, and the
// name that wine gives a path.
#ifndef SNES_COLOR_TESTS_WINDOWS_WINE_FILES_HPP
#define SNES_COLOR_TESTS_WINDOWS_WINE_FILES_HPP

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/process.hpp"

namespace snes_color::testing {

// A fresh directory that is removed with all it holds when the test ends.
class Folder {
public:
  Folder() {
    std::string name =
        (std::filesystem::temp_directory_path() / "snes-palette-wine-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
      std::abort();
    }
    path_ = name;
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;

  const std::filesystem::path &path() const { return path_; }

  void write(const std::string &name, std::string_view contents) const {
    std::ofstream(path_ / name, std::ios::binary) << contents;
  }

  // What the file holds; "(missing)" when there is none.
  std::string read(const std::string &name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    if (!file) {
      return "(missing)";
    }
    std::string contents;
    char chunk[4096];
    while (file.read(chunk, sizeof chunk) || file.gcount() != 0) {
      contents.append(chunk, static_cast<std::size_t>(file.gcount()));
    }
    return contents;
  }

  // The names of what it holds, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A run that starts in this directory, so that file names are given as a user in it gives
  // them.
  ProcessSetup inside(std::string input = {}) const {
    return ProcessSetup{.input = std::move(input), .working_directory = path_.string()};
  }

private:
  std::filesystem::path path_;
};

// The path under wine's drive Z:, which a fresh prefix maps to the root.
inline std::string windows_path(const std::filesystem::path &path) {
  std::string windows = "Z:" + path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_WINDOWS_WINE_FILES_HPP
