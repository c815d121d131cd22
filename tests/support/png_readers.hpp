// The real programs that read the PNGs the tests write, run through the shell as a user runs
// them: Pillow, ImageMagick's identify and pngcheck, each on palette pictures written as files,
// and each required to read every one as the picture it is to hold.
#ifndef SNES_COLOR_TESTS_SUPPORT_PNG_READERS_HPP
#define SNES_COLOR_TESTS_SUPPORT_PNG_READERS_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch.hpp"
#include "support/shell.hpp"

namespace snes_color::testing {

// The palette picture that a PNG is to hold.
struct PalettePicture {
  std::uint32_t width;
  std::uint32_t height;
  unsigned depth;      // bits an index
  std::string palette; // R G B bytes an entry
  std::string indices; // a byte a pixel, row after row
};

// A PNG that a test wrote, and the picture it is to hold.
struct WrittenPng {
  std::string path;
  PalettePicture picture;
};

// PNGs written as files into a directory of their own under the system's temporary one,
// removed with all it holds.
class WrittenPngs {
public:
  // The directory's name begins with `prefix`.
  explicit WrittenPngs(const std::string &prefix) : directory_(prefix) {}

  // Writes the file `name` of these bytes, which are to hold `picture`. Where the directory
  // could not be made, the test has failed already, and nothing is written.
  void add(const std::string &name, std::string_view bytes, PalettePicture picture) {
    if (directory_.path().empty()) {
      return;
    }
    directory_.write(name, bytes);
    files_.push_back({(directory_.path() / name).string(), std::move(picture)});
  }

  const std::vector<WrittenPng> &files() const { return files_; }

private:
  Scratch directory_;
  std::vector<WrittenPng> files_;
};

// A Python that has Pillow: the first on the path, or the system's, which has it with
// python3-pil where one's own may not; none when neither has it.
inline const std::optional<std::string> &python_with_pillow() {
  static const std::optional<std::string> found = []() -> std::optional<std::string> {
    for (const char *python : {"python3", "/usr/bin/python3"}) {
      if (run(std::string(python) + " -c 'import PIL'").status == 0) {
        return python;
      }
    }
    return std::nullopt;
  }();
  return found;
}

// The bytes in lower-case hex, two digits a byte, as Python's bytes.hex() writes them.
inline std::string hex_of(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += digits[byte >> 4u];
    text += digits[byte & 15u];
  }
  return text;
}

// Pillow reads each file as a palette picture (mode P) of its size, its palette and its
// indices. Where no Python has Pillow, the test is skipped.
inline void expect_pillow_reads(const WrittenPngs &pngs) {
  const std::optional<std::string> &python = python_with_pillow();
  if (!python) {
    GTEST_SKIP() << "no Python with Pillow (python3-pil)";
  }
  for (const WrittenPng &png : pngs.files()) {
    SCOPED_TRACE(png.path);
    const Finished result =
        run(*python +
            " -c 'import sys; from PIL import Image; n = int(sys.argv[2]); "
            "im = Image.open(sys.argv[1]); im.load(); "
            "print(im.mode, im.size[0], im.size[1], bytes(im.getpalette()[:3 * n]).hex(), "
            "im.tobytes().hex())' '" +
            png.path + "' " + std::to_string(png.picture.palette.size() / 3));
    ASSERT_EQ(result.status, 0) << result.output;
    // The pixels of a large picture make a line too long to be worth printing whole.
    EXPECT_TRUE(result.output == "P " + std::to_string(png.picture.width) + " " +
                                     std::to_string(png.picture.height) + " " +
                                     hex_of(png.picture.palette) + " " +
                                     hex_of(png.picture.indices) + "\n")
        << "Pillow read: " << result.output.substr(0, 200);
  }
}

// ImageMagick (the system's identify; what /usr/local/bin holds is no ImageMagick) reads each
// file as a PNG palette picture of its size, with the colour type (3) and bit depth of its
// IHDR. Where it is not installed, the test is skipped.
inline void expect_identify_reads(const WrittenPngs &pngs) {
  const std::string identify = "/usr/bin/identify";
  if (!tool_found(identify)) {
    GTEST_SKIP() << "no ImageMagick (imagemagick)";
  }
  for (const WrittenPng &png : pngs.files()) {
    SCOPED_TRACE(png.path);
    const Finished result = run(identify +
                                " -format '%m %[type] %w %h %[png:IHDR.color-type-orig] "
                                "%[png:IHDR.bit-depth-orig]\\n' '" +
                                png.path + "'");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "PNG Palette " + std::to_string(png.picture.width) + " " +
                                 std::to_string(png.picture.height) + " 3 " +
                                 std::to_string(png.picture.depth) + "\n");
  }
}

// pngcheck finds no fault in any of the files. Where it is not installed, the test is
// skipped.
inline void expect_pngcheck_passes(const WrittenPngs &pngs) {
  if (!tool_found("pngcheck")) {
    GTEST_SKIP() << "no pngcheck";
  }
  for (const WrittenPng &png : pngs.files()) {
    const Finished result = run("pngcheck -v '" + png.path + "'");
    EXPECT_EQ(result.status, 0) << result.output;
  }
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_SUPPORT_PNG_READERS_HPP
