// The platform's replacing of files, on real files in a fresh directory: every file in place, or
// on failure the one at fault named and no file changed or left beside its target.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "files.hpp"

namespace {

namespace platform = snes_color::platform;

// Drives replace_file and replace_files against real files and checks both the reason they give
// and what the directory holds afterwards. Directory gives each test, or each case of a loop, a
// temporary directory: write prepares the old content, operator/ turns a name into the path handed
// to the platform, and read and names look at the outcome. The list of names matters as much as
// the contents, since a file forgotten beside its target shows only there. The destructor removes
// the tree, so a path is of use only while its Directory lives.
class Directory {
public:
  Directory() {
    std::string name = (std::filesystem::temp_directory_path() / "snes-files-test-XXXXXX").string();
    // mkdtemp puts the unique letters over the six X's in place, so it needs a writable buffer,
    // and name is the real path only after the call.
    if (::mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "no temporary directory";
    }
    path_ = name;
  }
  ~Directory() {
    // With an error_code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Directory(const Directory &) = delete;
  Directory &operator=(const Directory &) = delete;

  std::string operator/(const std::string &name) const { return (path_ / name).string(); }

  void write(const std::string &name, const std::string &bytes) const {
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // code under test looks at the file.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }

  // With stdio: GCC takes istreambuf_iterator's inlined buffer pointers for possibly null under
  // -Wnull-dereference.
  std::string read(const std::string &name) const {
    std::string bytes;
    std::FILE *file = std::fopen((path_ / name).c_str(), "rb");
    // ASSERT cannot be used in a function that returns a value, so the run goes on after a null
    // file and the lines below test for it.
    EXPECT_NE(file, nullptr) << "no file " << name;
    std::array<char, 4096> chunk{};
    for (std::size_t count = 0;
         file != nullptr && (count = std::fread(chunk.data(), 1, chunk.size(), file)) != 0;) {
      bytes.append(chunk.data(), count);
    }
    if (file != nullptr) {
      std::fclose(file); // NOLINT(cppcoreguidelines-owning-memory): the test's own handle
    }
    return bytes;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(path_)) {
      found.push_back(entry.path().filename().string());
    }
    // The iterator gives entries in no specified order; sorted, they compare with a fixed list.
    std::sort(found.begin(), found.end());
    return found;
  }

private:
  std::filesystem::path path_;
};

TEST(replace_files, puts_every_file_in_place) {
  const Directory directory;
  directory.write("old.bin", "old content");
  // The paths are named variables because FileToWrite is built from their c_str(), which must stay
  // valid until the call.
  const std::string old_path = directory / "old.bin";
  const std::string new_path = directory / "new.bin";
  const std::array files{platform::FileToWrite{old_path.c_str(), "first"},
                         platform::FileToWrite{new_path.c_str(), "second"}};
  std::size_t failed = 99;
  platform::Reason why;
  ASSERT_TRUE(platform::replace_files(files, failed, why)) << why.view();
  EXPECT_EQ(directory.read("old.bin"), "first");
  EXPECT_EQ(directory.read("new.bin"), "second");
  EXPECT_EQ(directory.names(), (std::vector<std::string>{"new.bin", "old.bin"}));
}

TEST(replace_files, names_the_file_at_fault_and_changes_none) {
  const struct {
    const char *name;
    const char *second;
    const char *reason;
  } cases[] = {
      {"in a missing directory", "missing/out.bin", "No such file or directory"},
      {"a directory", "sub", "Is a directory"},
  };
  for (const auto &[name, second, reason] : cases) {
    SCOPED_TRACE(name);
    const Directory directory;
    directory.write("first.bin", "old content");
    std::filesystem::create_directory(directory / "sub");
    const std::string first_path = directory / "first.bin";
    const std::string new_path = directory / "new.bin";
    const std::string second_path = directory / second;
    // The file at fault comes last, after one that exists and one that does not, so that replacing
    // them one by one would already have changed the directory.
    const std::array files{platform::FileToWrite{first_path.c_str(), "first"},
                           platform::FileToWrite{new_path.c_str(), "new"},
                           platform::FileToWrite{second_path.c_str(), "second"}};
    // 99 is no index of the three files, so the 2 expected below must come from the call.
    std::size_t failed = 99;
    platform::Reason why;
    EXPECT_FALSE(platform::replace_files(files, failed, why));
    EXPECT_EQ(failed, 2u);
    EXPECT_EQ(why.view(), reason);
    EXPECT_EQ(directory.read("first.bin"), "old content");
    EXPECT_EQ(directory.names(), (std::vector<std::string>{"first.bin", "sub"}));
  }
}

TEST(replace_file, is_replace_files_of_one) {
  const Directory directory;
  const std::string path = directory / "one.bin";
  platform::Reason why;
  ASSERT_TRUE(platform::replace_file(path.c_str(), "one", why)) << why.view();
  EXPECT_EQ(directory.read("one.bin"), "one");
  const std::string missing = directory / "missing/one.bin";
  EXPECT_FALSE(platform::replace_file(missing.c_str(), "one", why));
  EXPECT_EQ(why.view(), "No such file or directory");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"one.bin"});
}

} // namespace
