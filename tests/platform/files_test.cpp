// The platform's replacing of files, on real files in a fresh directory: every file in place, or
// on failure the one at fault named and no file changed or left beside its target.
#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter_files.hpp"
#include "support/scratch.hpp"

namespace {

namespace platform = snes_color::platform;

using snes_color::testing::Scratch;

TEST(replace_files, puts_every_file_in_place) {
  const Scratch directory("snes-files-test");
  directory.write("old.bin", "old content");
  // The paths are kept in named strings because c_str() points into them; taken from temporaries,
  // the pointers would dangle before replace_files is called.
  const std::string old_path = (directory.path() / "old.bin").string();
  const std::string new_path = (directory.path() / "new.bin").string();
  const std::array files{platform::FileToWrite{old_path.c_str(), "first"},
                         platform::FileToWrite{new_path.c_str(), "second"}};
  // 99 is no index into files. Success is judged by the result and the files, and failed is not
  // looked at here.
  std::size_t failed = 99;
  platform::Reason why;
  ASSERT_TRUE(platform::replace_files(files, failed, why)) << why.view();
  EXPECT_EQ(directory.read("old.bin"), "first");
  EXPECT_EQ(directory.read("new.bin"), "second");
  // The exact listing also shows that no temporary file is left behind. It is in order of name,
  // not in the order of files.
  EXPECT_EQ(directory.names(), (std::vector<std::string>{"new.bin", "old.bin"}));
}

TEST(replace_files, names_the_file_at_fault_and_changes_none) {
  // The reasons are the system's own texts for ENOENT and EISDIR, so they hold on platforms that
  // word those errors this way.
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
    const Scratch directory("snes-files-test");
    directory.write("first.bin", "old content");
    std::filesystem::create_directory(directory.path() / "sub");
    const std::string first_path = (directory.path() / "first.bin").string();
    const std::string new_path = (directory.path() / "new.bin").string();
    const std::string second_path = (directory.path() / second).string();
    // The file at fault comes last, after one that exists and one that does not, so a replacement
    // made too early would show as changed content or as a new name.
    const std::array files{platform::FileToWrite{first_path.c_str(), "first"},
                           platform::FileToWrite{new_path.c_str(), "new"},
                           platform::FileToWrite{second_path.c_str(), "second"}};
    std::size_t failed = 99;
    platform::Reason why;
    EXPECT_FALSE(platform::replace_files(files, failed, why));
    // The index counts from 0, so 2 is the third file; the 99 set before shows that the call wrote
    // it.
    EXPECT_EQ(failed, 2u);
    EXPECT_EQ(why.view(), reason);
    EXPECT_EQ(directory.read("first.bin"), "old content");
    EXPECT_EQ(directory.names(), (std::vector<std::string>{"first.bin", "sub"}));
  }
}

// More files than a call usually writes: all in place, or, when the last cannot be, none.
TEST(replace_files, puts_many_files_in_place_or_none) {
  const Scratch directory("snes-files-test");
  std::vector<std::string> names;
  std::vector<std::string> paths;
  // Single digits keep the order of creation equal to the order of name, which the listing at the
  // end is compared with; file10.bin would sort before file2.bin.
  for (int at = 0; at != 9; ++at) {
    names.push_back("file" + std::to_string(at) + ".bin");
    paths.push_back((directory.path() / names.back()).string());
  }
  std::vector<platform::FileToWrite> files;
  files.reserve(paths.size());
  // The path is taken by reference so that c_str() points into paths and not into a copy that ends
  // with the lambda. Each file's content is its own path, so content written to the wrong file
  // would show.
  std::ranges::transform(paths, std::back_inserter(files), [](const std::string &path) {
    return platform::FileToWrite{path.c_str(), path};
  });
  std::size_t failed = 99;
  platform::Reason why;
  // ASSERT, because the second half needs these files in place to show that they stay unchanged.
  ASSERT_TRUE(platform::replace_files(files, failed, why)) << why.view();
  for (std::size_t at = 0; at != files.size(); ++at) {
    EXPECT_EQ(directory.read(names[at]), paths[at]);
  }

  const std::string missing = (directory.path() / "missing/last.bin").string();
  // Only the last target moves to a missing directory. The eight before it could be replaced, and
  // file8.bin from the first call has to stay as well.
  files.back().path = missing.c_str();
  for (platform::FileToWrite &file : files) {
    file.data = "new";
  }
  EXPECT_FALSE(platform::replace_files(files, failed, why));
  EXPECT_EQ(failed, files.size() - 1);
  EXPECT_EQ(why.view(), "No such file or directory");
  // The old content is expected everywhere, although the data given this time was new for all
  // nine.
  for (std::size_t at = 0; at != files.size(); ++at) {
    EXPECT_EQ(directory.read(names[at]), paths[at]);
  }
  EXPECT_EQ(directory.names(), names);
}

TEST(replace_file, is_replace_files_of_one) {
  const Scratch directory("snes-files-test");
  const std::string path = (directory.path() / "one.bin").string();
  platform::Reason why;
  ASSERT_TRUE(platform::replace_file(path.c_str(), "one", why)) << why.view();
  EXPECT_EQ(directory.read("one.bin"), "one");
  const std::string missing = (directory.path() / "missing/one.bin").string();
  // The same fault as in the cases above, but there is no index to report, as the one file is the
  // one at fault.
  EXPECT_FALSE(platform::replace_file(missing.c_str(), "one", why));
  EXPECT_EQ(why.view(), "No such file or directory");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"one.bin"});
}

} // namespace
