// The picture reader on PNG files that real programs write: Pillow and ImageMagick make
// pictures of every colour type and bit depth, interlaced and not, with tRNS of each kind, at
// sizes of 1x1, 3x5 and 33x17 (whose Adam7 passes include some with no pixels), and Pillow
// says what each holds: its RGBA bytes and, for a palette picture, its indices.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_bytes.hpp"
#include "support/scratch.hpp"
#include "support/shell.hpp"

namespace {

using snes_color::image_testing::indices_of;
using snes_color::image_testing::read_picture;
using snes_color::image_testing::rgba_of;
using snes_color::testing::Finished;
using snes_color::testing::run;
using snes_color::testing::Scratch;

const std::string python = "/usr/bin/python3";
const std::string convert = "/usr/bin/convert";

// Pillow's own pictures, from a source of random colours and alphas (some 0, some 255): each
// of its modes that PNG has, and tRNS for greyscale, RGB and palette pictures.
const char *const pillow_pictures = R"(
import random, sys
from PIL import Image
folder = sys.argv[1]
rnd = random.Random(7)
for w, h in ((1, 1), (3, 5), (33, 17)):
    name = lambda kind: '%s/pillow_%s_%dx%d.png' % (folder, kind, w, h)
    source = Image.new('RGBA', (w, h))
    source.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256),
                     rnd.choice((0, 255, rnd.randrange(256)))) for _ in range(w * h)])
    source.save(name('source'))
    rgb = source.convert('RGB')
    rgb.save(name('rgb'))
    rgb.save(name('rgb_trns'), transparency=rgb.getpixel((w // 2, h // 2)))
    grey = source.convert('L')
    grey.save(name('grey'))
    grey.save(name('grey_trns'), transparency=grey.getpixel((w - 1, h - 1)))
    source.convert('LA').save(name('grey_alpha'))
    source.convert('1').save(name('grey1'))
    wide = Image.new('I;16', (w, h))
    wide.putdata([rnd.randrange(65536) for _ in range(w * h)])
    wide.save(name('grey16'))
    for bits in (1, 2, 4, 8):
        indexed = rgb.quantize(colors=1 << bits)
        indexed.save(name('indexed%d' % bits), bits=bits)
        alphas = bytes(rnd.randrange(256) for _ in range(1 << (bits - 1)))
        indexed.save(name('indexed%d_trns' % bits), bits=bits, transparency=alphas)
)";

// What Pillow reads in each picture of the folder: NAME.rgba, its R G B A bytes (a 16-bit
// greyscale picture's samples by their high byte, which Pillow's own conversion clips instead),
// and for a palette picture NAME.indices.
const char *const pillow_expectations = R"(
import glob, sys
from PIL import Image
for path in glob.glob(sys.argv[1] + '/*.png'):
    im = Image.open(path)
    im.load()
    if im.mode in ('I', 'I;16', 'I;16B'):
        key = im.info.get('transparency')
        rgba = bytearray()
        for value in im.getdata():
            level = value >> 8
            rgba += bytes((level, level, level, 0 if value == key else 255))
    else:
        rgba = im.convert('RGBA').tobytes()
    open(path[:-4] + '.rgba', 'wb').write(rgba)
    if im.mode == 'P':
        open(path[:-4] + '.indices', 'wb').write(im.tobytes())
)";

// ImageMagick's pictures of each colour type and depth, from Pillow's RGBA sources, and how
// each must come out: colour type, bit depth, interlacing.
struct MagickPicture {
  std::string kind;
  std::string options;
  std::string format; // the prefix of the file name that names a PNG format, if any
  unsigned colour_type;
  unsigned depth;
};

const std::vector<MagickPicture> magick_pictures{
    {"grey1",
     "-alpha off -colorspace Gray -depth 1 -define png:color-type=0 -define png:bit-depth=1", "", 0,
     1},
    {"grey2",
     "-alpha off -colorspace Gray -depth 2 -define png:color-type=0 -define png:bit-depth=2", "", 0,
     2},
    {"grey4",
     "-alpha off -colorspace Gray -depth 4 -define png:color-type=0 -define png:bit-depth=4", "", 0,
     4},
    {"grey8",
     "-alpha off -colorspace Gray -depth 8 -define png:color-type=0 -define png:bit-depth=8", "", 0,
     8},
    {"grey16",
     "-alpha off -colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16", "",
     0, 16},
    {"rgb8", "-alpha off", "PNG24:", 2, 8},
    {"rgb16", "-alpha off -depth 16", "PNG48:", 2, 16},
    {"indexed1", "-alpha off -colors 2 -depth 1 -define png:bit-depth=1", "PNG8:", 3, 1},
    {"indexed2", "-alpha off -colors 4 -depth 2 -define png:bit-depth=2", "PNG8:", 3, 2},
    {"indexed4", "-alpha off -colors 16 -depth 4 -define png:bit-depth=4", "PNG8:", 3, 4},
    {"indexed8", "-alpha off -colors 200", "PNG8:", 3, 8},
    {"indexed8_trns", "-colors 60", "PNG8:", 3, 8},
    {"grey_alpha8", "-colorspace Gray -depth 8 -define png:color-type=4 -define png:bit-depth=8",
     "", 4, 8},
    {"grey_alpha16", "-colorspace Gray -depth 16 -define png:color-type=4 -define png:bit-depth=16",
     "", 4, 16},
    {"rgba8", "", "PNG32:", 6, 8},
    {"rgba16", "-depth 16", "PNG64:", 6, 16},
};

const char *const sizes[] = {"1x1", "3x5", "33x17"};

std::string contents_of(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The folder of pictures, made once for all the tests.
class Pictures : public testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<Scratch>("image_png_tools_test.");
    made_ = run(python + " -c 'import PIL'").status == 0;
    if (!made_) {
      return;
    }
    const std::string path = folder_->path().string();
    std::ofstream(folder_->path() / "make.py") << pillow_pictures;
    std::ofstream(folder_->path() / "expect.py") << pillow_expectations;
    const Finished pillow = run(python + " '" + path + "/make.py' '" + path + "'");
    ASSERT_EQ(pillow.status, 0) << pillow.output;
    magick_ = std::filesystem::exists(convert) && run(convert + " -version").status == 0;
    if (magick_) {
      make_with_magick(path);
    }
    const Finished expected = run(python + " '" + path + "/expect.py' '" + path + "'");
    ASSERT_EQ(expected.status, 0) << expected.output;
  }

  // Each of ImageMagick's pictures, from each of Pillow's sources.
  static void make_with_magick(const std::string &path) {
    for (const char *size : sizes) {
      const std::string source = path + "/pillow_source_" + size + ".png";
      for (const MagickPicture &picture : magick_pictures) {
        for (const bool interlaced : {false, true}) {
          std::string command = convert;
          for (const std::string &part :
               {std::string(" '"), source, std::string("' "),
                std::string(interlaced ? "-interlace PNG " : ""), picture.options,
                std::string(" '"), picture.format, path, std::string("/"),
                magick_name(picture, size, interlaced), std::string("'")}) {
            command += part;
          }
          const Finished made = run(command);
          ASSERT_EQ(made.status, 0) << made.output;
        }
      }
    }
  }

  static void TearDownTestSuite() { folder_.reset(); }

  static std::string magick_name(const MagickPicture &picture, const std::string &size,
                                 bool interlaced) {
    return "magick_" + picture.kind + (interlaced ? "_interlaced_" : "_") + size + ".png";
  }

  // Reads the picture and compares it with what Pillow saw in it.
  static void expect_as_pillow_reads(const std::string &name) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = folder_->path() / name;
    const std::string file = contents_of(path);
    ASSERT_FALSE(file.empty());
    if (name.find("trns") != std::string::npos) {
      EXPECT_NE(file.find("tRNS"), std::string::npos);
    }
    const auto read = read_picture(file);
    ASSERT_FALSE(read.failure.has_value()) << read.failure->what.view();
    const std::string rgba =
        contents_of(path.string().substr(0, path.string().size() - 4) + ".rgba");
    EXPECT_EQ(rgba.size(), std::size_t{read.picture.width} * read.picture.height * 4);
    EXPECT_TRUE(rgba_of(read.picture) == rgba);
    const std::filesystem::path indices =
        path.string().substr(0, path.string().size() - 4) + ".indices";
    EXPECT_EQ(read.picture.indexed, std::filesystem::exists(indices));
    if (read.picture.indexed) {
      EXPECT_TRUE(indices_of(read.picture) == contents_of(indices));
    }
  }

  // The picture is of the kind asked for, and reads as Pillow reads it.
  static void expect_of_kind(const std::string &name, unsigned colour_type, unsigned depth,
                             bool interlaced) {
    const std::string file = contents_of(folder_->path() / name);
    ASSERT_GT(file.size(), 29u) << name;
    EXPECT_EQ(static_cast<unsigned char>(file[24]), depth) << name;
    EXPECT_EQ(static_cast<unsigned char>(file[25]), colour_type) << name;
    EXPECT_EQ(file[28], interlaced ? 1 : 0) << name;
    expect_as_pillow_reads(name);
  }

  static std::unique_ptr<Scratch> folder_;
  static bool made_;
  static bool magick_;
};

std::unique_ptr<Scratch> Pictures::folder_;
bool Pictures::made_ = false;
bool Pictures::magick_ = false;

TEST_F(Pictures, read_as_pillow_reads_those_pillow_writes) {
  if (!made_) {
    GTEST_SKIP() << "no Python with Pillow (python3-pil)";
  }
  struct Kind {
    const char *name;
    unsigned colour_type;
    unsigned depth;
  };
  const Kind kinds[] = {{"source", 6, 8},        {"rgb", 2, 8},           {"rgb_trns", 2, 8},
                        {"grey", 0, 8},          {"grey_trns", 0, 8},     {"grey_alpha", 4, 8},
                        {"grey1", 0, 1},         {"grey16", 0, 16},       {"indexed1", 3, 1},
                        {"indexed2", 3, 2},      {"indexed4", 3, 4},      {"indexed8", 3, 8},
                        {"indexed1_trns", 3, 1}, {"indexed2_trns", 3, 2}, {"indexed4_trns", 3, 4},
                        {"indexed8_trns", 3, 8}};
  for (const char *size : sizes) {
    for (const Kind &kind : kinds) {
      const std::string name = std::string("pillow_") + kind.name + "_" + size + ".png";
      expect_of_kind(name, kind.colour_type, kind.depth, false);
    }
  }
}

TEST_F(Pictures, read_as_pillow_reads_those_imagemagick_writes) {
  if (!made_ || !magick_) {
    GTEST_SKIP() << "no Python with Pillow (python3-pil) or no ImageMagick (imagemagick)";
  }
  for (const char *size : sizes) {
    for (const MagickPicture &picture : magick_pictures) {
      for (const bool interlaced : {false, true}) {
        expect_of_kind(magick_name(picture, size, interlaced), picture.colour_type, picture.depth,
                       interlaced);
      }
    }
  }
}

} // namespace
