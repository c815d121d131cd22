// A fresh directory for a test of a program, with the files it is given and makes: written,
// read back byte for byte and listed, and removed with everything in it when the test is done.
#ifndef SNES_COLOR_TESTS_SCRATCH_HPP
#define SNES_COLOR_TESTS_SCRATCH_HPP

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace snes_color::testing {

// A file of the test's directory, by name and content.
struct File {
  std::string name;
  std::string bytes;
};

// A fresh directory of its own, removed with everything in it when the test is done.
class Scratch {
public:
  // The directory's name begins with `prefix`.
  explicit Scratch(const std::string &prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "no temporary directory";
    }
    path_ = name;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  std::string path() const { return path_.string(); }

  void write(const File &file) const {
    std::ofstream stream(path_ / file.name, std::ios::binary);
    stream << file.bytes;
    EXPECT_TRUE(stream.good()) << "cannot write " << file.name;
  }

  // Read with read(2): GCC takes istreambuf_iterator's inlined buffer pointers for possibly
  // null under -Wnull-dereference.
  std::string read(const std::string &name) const {
    std::string bytes;
    const int descriptor = ::open((path_ / name).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(descriptor, 0) << "no file " << name;
    std::array<char, 65536> chunk{};
    for (ssize_t count = 0;
         descriptor >= 0 && (count = ::read(descriptor, chunk.data(), chunk.size())) > 0;) {
      bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
    if (descriptor >= 0) {
      ::close(descriptor);
    }
    return bytes;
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
