// A fresh directory for a test, with the files it is given and makes: written, read back byte
// for byte and listed, and removed with everything in it when the test is done.
#ifndef SNES_COLOR_TESTS_SCRATCH_HPP
#define SNES_COLOR_TESTS_SCRATCH_HPP

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace snes_color::testing {

// The whole of a file's bytes; none when it cannot be read.
inline std::string file_contents(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes;
  char block[4096];
  while (file.read(block, sizeof block) || file.gcount() != 0) {
    bytes.append(block, static_cast<std::size_t>(file.gcount()));
  }
  return bytes;
}

// A file of the test's directory, by name and content.
struct File {
  std::string name;
  std::string bytes;
};

// A fresh directory of its own under the system's temporary one, removed with everything in
// it when the test is done. When it cannot be made, the test fails and its path is empty.
class Scratch {
public:
  // The directory's name begins with `prefix`.
  explicit Scratch(const std::string &prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "no temporary directory";
    } else {
      path_ = name;
    }
  }
  ~Scratch() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  const std::filesystem::path &path() const { return path_; }

  // `name` may lead into a directory of the scratch one.
  void write(const std::string &name, std::string_view bytes) const {
    std::ofstream stream(path_ / name, std::ios::binary);
    stream << bytes;
    EXPECT_TRUE(stream.good()) << "cannot write " << name;
  }
  void write(const File &file) const { write(file.name, file.bytes); }

  // The file's bytes; the test fails when there is no such file.
  std::string read(const std::string &name) const {
    EXPECT_TRUE(std::filesystem::exists(path_ / name)) << "no file " << name;
    return file_contents(path_ / name);
  }

  // The names of everything in the directory, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    const std::filesystem::directory_iterator entries(path_);
    std::transform(begin(entries), end(entries), std::back_inserter(found),
                   [](const std::filesystem::directory_entry &entry) {
                     return entry.path().filename().string();
                   });
    std::sort(found.begin(), found.end());
    return found;
  }

private:
  std::filesystem::path path_;
};

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_SCRATCH_HPP
