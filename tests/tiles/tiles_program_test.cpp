// snes-tiles as a user meets it: its command line, its files and pipes, its messages and exit
// statuses, and a pseudo-terminal, to which it writes no binary data. Each test makes its small
// pictures (with Pillow, or the image library's writer for indexed ones) and tile data in a
// fresh directory of its own, runs the program there, and reads what it wrote, its PNGs through
// Pillow.
//
//   tiles_program_test PROGRAM
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <png_picture.hpp>

#include "support/expectations.hpp"
#include "support/numbers.hpp"
#include "support/palette_formats.hpp"
#include "support/process.hpp"
#include "support/program_runs.hpp"
#include "support/scratch.hpp"
#include "support/stored_output.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::testing::expect_clean_exit;
using snes_color::testing::ProcessResult;
using snes_color::testing::ProcessSetup;
using snes_color::testing::run_process;

using snes_color::testing::Arguments;
using snes_color::testing::expect_status;
using snes_color::testing::le16;
using snes_color::testing::Numbers;
using snes_color::testing::run_in;
using Bytes = std::vector<std::uint8_t>;

// Binds the shared scratch directory to this program's name, so that a test can declare `const
// Scratch scratch;` with no argument. Inside this namespace the plain name means this class, while
// the base class has to be written with its namespace.
class Scratch : public snes_color::testing::Scratch {
public:
  Scratch() : snes_color::testing::Scratch("snes-tiles-test") {}
};

// Stands beside run_in, for the cases in which the program has to find a terminal at its output.
// It takes this file's Scratch, so callers use both in the same way.
ProcessResult run_on_terminal(const Scratch &scratch, const Arguments &arguments) {
  return snes_color::testing::run_on_terminal_in(scratch, arguments);
}

// `what` is the message without the program's name, which is supplied here. It stands for a
// command line that is refused, while expect_failure is for data that cannot be converted.
void expect_usage_error(const ProcessResult &result, const std::string &what) {
  snes_color::testing::expect_usage_error_of("snes-tiles", result, what);
}

void expect_failure(const ProcessResult &result, const std::string &line) {
  snes_color::testing::expect_failure_of("snes-tiles", result, line);
}

// The iterator pair picks the range constructor of std::string, so zero bytes in the data are
// kept. Bytes from 128 up become char values with the same bits, which is what the file writer and
// the comparisons with run output need.
std::string text_of(const Bytes &bytes) { return {bytes.begin(), bytes.end()}; }

// Runs Pillow's Python in the directory; its standard output.
std::string python(const Scratch &scratch, const std::string &script) {
  ProcessSetup setup;
  // The script runs inside the scratch directory, so it can open and save files by bare names, the
  // same ones that the program is given.
  setup.working_directory = scratch.path();
  const ProcessResult result = run_process({"/usr/bin/python3", "-c", script}, setup);
  // This check does not stop the test: after a failed script the caller still gets whatever was
  // printed, perhaps nothing. The script's error output is put in the message, because the checks
  // that fail later would not explain the cause.
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  return result.output;
}

// The members stand in the order of the bytes that write_colour_png hands to Pillow. Alpha
// defaults to 255, so a value made without it is opaque; opaque black is a colour of its own to
// the encoder, apart from transparent.
struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

// A picture of colours, saved by Pillow as a PNG of `mode` (RGB, RGBA, ...).
void write_colour_png(const Scratch &scratch, const std::string &name, std::uint32_t width,
                      std::uint32_t height, const std::vector<Rgba> &pixels,
                      const std::string &mode = "RGB") {
  // Four bytes a pixel, row by row. Appending a braced list adds exactly four characters, zeros
  // included, where a C string would end at the first zero component.
  std::string raw;
  for (const Rgba &pixel : pixels) {
    raw += {static_cast<char>(pixel.red), static_cast<char>(pixel.green),
            static_cast<char>(pixel.blue), static_cast<char>(pixel.alpha)};
  }
  // The raw pixels stay in the directory next to the PNG, under its name with .rgba added. Tests
  // that compare the whole directory listing have to count both files, as the list with four.png
  // and four.png.rgba does.
  scratch.write({name + ".rgba", raw});
  // Pillow refuses raw data that is not exactly width * height * 4 bytes, so a wrong pixel count
  // shows up as a failed script. The name is pasted between single quotes without escaping, so it
  // must hold no quote or backslash. Converting to RGB drops the alpha component.
  python(scratch, "from PIL import Image\n"
                  "Image.frombytes('RGBA', (" +
                      std::to_string(width) + ", " + std::to_string(height) + "), open('" + name +
                      ".rgba', 'rb').read()).convert('" + mode + "').save('" + name + "')\n");
}

// An indexed PNG, its PLTE exactly `palette`, made by the image library's writer.
void write_indexed_png(const Scratch &scratch, const std::string &name, std::uint32_t width,
                       std::uint32_t height, const Bytes &indices,
                       const std::vector<RgbColor> &palette) {
  // The buffer is given the size that indexed_png_bound names for this width and height; the check
  // of overflowed() below makes sure that the whole file went into it.
  snes_color::testing::StoredOutput output(snes_color::image::indexed_png_bound(width, height));
  // The indices are passed as a bare pointer with no length, so `indices` must hold at least width
  // * height bytes, one a pixel, row by row.
  const snes_color::image::IndexedPicture picture{width, height, indices.data(), palette};
  // A fatal assertion returns from this helper alone, and the test that called it goes on. It also
  // needs the function to return void, so a version that returns a value could not use it.
  ASSERT_TRUE(snes_color::image::write_indexed_png(picture, output));
  ASSERT_FALSE(output.overflowed());
  scratch.write({name, std::string(output.view())});
}

// A PNG as Pillow reads it: its mode, size, palette (three components an entry) and pixels
// (indices, or for other modes the components).
struct PngSeen {
  std::string mode;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Entry n starts at 3 * n, so 12 colours make 36 numbers. It is empty when Pillow reports no
  // palette.
  std::vector<int> palette;
  std::vector<int> pixels;
};

// The pixel at x, y.
int pixel_at(const PngSeen &seen, std::uint32_t x, std::uint32_t y) {
  // This holds for pictures with one number a pixel, such as indexed ones; with three components a
  // pixel the position would be wrong. The widening keeps the product out of 32 bits, and `at`
  // throws past the end of the picture. An x beyond the width is not caught: it lands in a later
  // row.
  return seen.pixels.at(std::size_t{y} * seen.width + x);
}

// Reads whole numbers until the first thing that is not one or the end of the line. An empty line
// gives an empty vector, which is how a picture without a palette comes through.
std::vector<int> numbers_of(const std::string &line) {
  std::vector<int> numbers;
  std::istringstream stream(line);
  for (int number = 0; stream >> number;) {
    numbers.push_back(number);
  }
  return numbers;
}

// The script and this reader share a layout of three lines: mode and size, palette, pixels. A
// picture without a palette still prints an empty second line, so the pixels stay on the third.
// Should the script fail, the lines are empty and the result has width and height 0, which the
// size checks of the callers then report.
PngSeen read_png(const Scratch &scratch, const std::string &name) {
  const std::string text = python(scratch, "from PIL import Image\n"
                                           "im = Image.open('" +
                                               name +
                                               "')\n"
                                               "print(im.mode, im.size[0], im.size[1])\n"
                                               "print(*(im.getpalette() or []))\n"
                                               "print(*im.tobytes())\n");
  std::istringstream lines(text);
  std::string header;
  std::string palette;
  std::string pixels;
  std::getline(lines, header);
  std::getline(lines, palette);
  std::getline(lines, pixels);
  PngSeen seen;
  // The three fields are separated by spaces as Python's print writes them, for example "P 24 8"
  // for an indexed sheet of three tiles.
  std::istringstream(header) >> seen.mode >> seen.width >> seen.height;
  seen.palette = numbers_of(palette);
  seen.pixels = numbers_of(pixels);
  return seen;
}

// Raw CGRAM data of words, low byte first.
std::string cgram(const std::vector<std::uint16_t> &words) {
  // Two bytes a colour, so a sub-palette of 4 colours takes 8 bytes. Words are written as given,
  // bit 15 included, which lets a test make a file with that bit set.
  std::string bytes;
  for (const std::uint16_t word : words) {
    bytes += le16(word);
  }
  return bytes;
}

// A map entry's word: tile, sub-palette, flips.
unsigned entry(unsigned tile, unsigned sub_palette = 0, bool flip_x = false, bool flip_y = false) {
  // The tile takes bits 0 to 9, the sub-palette bits 10 to 12 and the flips bits 14 and 15; bit
  // 13, the priority bit, stays clear. For example entry(1, 2, true, true) is 1 + $0800 + $4000 +
  // $8000 = $C801. Nothing is masked, so a tile above 1023 or a sub-palette above 7 would spill
  // into the next field.
  return tile | sub_palette << 10u | (flip_x ? 1u << 14u : 0u) | (flip_y ? 1u << 15u : 0u);
}

// The generator is taken by value, so a caller's own object is not advanced by the bytes drawn
// here. Each byte is the low 8 bits of one number.
Bytes random_bytes(Numbers numbers, std::size_t count) {
  Bytes bytes(count);
  std::generate(bytes.begin(), bytes.end(),
                [&] { return static_cast<std::uint8_t>(numbers.next()); });
  return bytes;
}

// The colour of SNES word `word` as the program unpacks it, 0..248.
Rgba colour_of_word(unsigned word) {
  // Red is in the lowest five bits, then green, then blue. Each level is shifted up by 3, so 31
  // becomes 248 and the low three bits are 0. Cutting such a component back to five bits gives the
  // same level, so these colours lose nothing when encoded; $7C00, for example, is 0, 0, 248.
  return {static_cast<std::uint8_t>((word & 31u) << 3u),
          static_cast<std::uint8_t>(((word >> 5u) & 31u) << 3u),
          static_cast<std::uint8_t>(((word >> 10u) & 31u) << 3u), 255};
}

// A flat picture of one colour, every pixel `colour`, with the pixels given set apart.
std::vector<Rgba> flat(std::uint32_t width, std::uint32_t height, Rgba colour) {
  // The pixels are stored row by row, so a caller sets x, y apart through position y * width + x.
  return std::vector<Rgba>(std::size_t{width} * height, colour);
}

const Rgba black{0, 0, 0, 255};
// Full 255 components are cut to level 31 by the encoder, so this red comes out as $001F and the
// blue below as $7C00. Unpacked again they read 248, or 255 with --full-range.
const Rgba red{255, 0, 0, 255};
const Rgba blue{0, 0, 255, 255};

// A small picture of two tiles: red and blue stripes, then its horizontal mirror.
void write_two_tiles(const Scratch &scratch, const std::string &name) {
  std::vector<Rgba> pixels = flat(16, 8, black);
  for (std::uint32_t y = 0; y != 8; ++y) {
    for (std::uint32_t x = 0; x != 8; ++x) {
      // Columns 0 and 1 are red, 2 to 4 blue, 5 to 7 black. With the transparent colour 0 these
      // three fill a 2 bpp sub-palette of four exactly.
      const Rgba colour = x < 2 ? red : x < 5 ? blue : black;
      pixels[y * 16 + x] = colour;
      // Column 15 - x mirrors the tile across into the second one: red lands in columns 15 and 14.
      // All rows are alike, so the mirror differs from the first tile by the horizontal flip
      // alone.
      pixels[y * 16 + 15 - x] = colour;
    }
  }
  write_colour_png(scratch, name, 16, 8, pixels);
}

TEST(tiles_program_command_line, takes_options_in_every_gnu_form) {
  const Scratch scratch;
  write_two_tiles(scratch, "two.png");
  // This spelling sets the standard for the rest. The second tile mirrors the first, so a single 2
  // bpp tile of 16 bytes is stored.
  const ProcessResult reference = run_in(scratch, {"-b", "2", "-t", "-", "two.png"});
  expect_clean_exit(reference);
  // Fixing the size first keeps the comparisons below from passing on output that is empty in both
  // runs.
  ASSERT_EQ(reference.output.size(), 16u);
  // The forms are a value after "=", a value as the next argument, a value joined to the short
  // option, options after the file name, shortened long names, "--" ending the options, and short
  // options run together. --bp and --qui work because each is the start of a single option's name.
  for (const Arguments &arguments :
       std::vector<Arguments>{{"--bpp=2", "--tiles=-", "two.png"},
                              {"--bpp", "2", "--tiles", "-", "two.png"},
                              {"-b2", "-t-", "two.png"},
                              {"two.png", "-b", "2", "-t", "-"},
                              {"--bp=2", "--qui", "--tiles", "-", "two.png"},
                              {"-b", "2", "-t", "-", "--", "two.png"},
                              {"-qb2", "-t", "-", "two.png"}}) {
    const ProcessResult result = run_in(scratch, arguments);
    EXPECT_EQ(result.output, reference.output) << arguments.front();
    expect_clean_exit(result);
  }
}

TEST(tiles_program_command_line, help_names_every_option_and_version_is_one_line) {
  const Scratch scratch;
  const ProcessResult help = run_in(scratch, {"--help"});
  expect_clean_exit(help);
  // Each short and long name is searched for as the help prints the pair, with the comma and space
  // between them, so the two have to stand together in one entry.
  for (const char *option :
       {"-b, --bpp",        "--mode7",      "-t, --tiles",  "-m, --map",      "-p, --palette",
        "--palette-format", "-o, --output", "--palettes",   "--palette-base", "--tile-base",
        "--priority",       "--no-flip",    "--no-dedup",   "--keep-indices", "--colour-zero",
        "--backdrop",       "--round",      "--full-range", "--columns",      "--width",
        "--offset",         "--count",      "-q, --quiet",  "-h, --help",     "-V, --version",
        "--decode",         "--tile-size"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  std::istringstream lines(help.output);
  // At most 79 characters a line, so that the text fits a terminal of 80 columns without wrapping.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 80u) << line;
  }
  // A bad option after -h still makes the run a usage error: the whole command line is checked
  // before the help is printed.
  EXPECT_EQ(run_in(scratch, {"-h", "--bogus-but-after"}).exit_status, 2);
  const ProcessResult version = run_in(scratch, {"-V"});
  expect_clean_exit(version);
  // The version macro has to expand to a string literal, since it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(version.output, "snes-tiles " SNES_COLOR_VERSION "\n");
  // --version wins even with --decode and no input named, where a decoding run would read standard
  // input.
  EXPECT_EQ(run_in(scratch, {"--decode", "--version"}).output, version.output);
}

// The help as it reads, byte for byte: the lines made from the option table are laid out as
// they always were, names that pass the column included.
constexpr std::string_view help_text =
    "Usage: snes-tiles [OPTION]... IMAGE\n"
    "  or:  snes-tiles --decode [OPTION]... TILES\n"
    "Encode a PNG picture to SNES tile data, a tile map and a palette; or decode\n"
    "tile data (and a map) to an indexed PNG picture. With no IMAGE or TILES, or\n"
    "when it is -, read standard input. Every file named is written only once the\n"
    "whole run has succeeded, and then all of them.\n"
    "\n"
    "  -d, --decode            decode TILES to a picture (default: encode IMAGE)\n"
    "  -b, --bpp=2|4|8         bits a pixel of the tiles (default: 4)\n"
    "      --mode7             mode 7 tiles and map (8 bpp linear, no flips)\n"
    "      --tile-size=8|16    backgrounds: 16 makes each map entry a 16x16 cell of\n"
    "                            four tiles (default: 8)\n"
    "  -t, --tiles=FILE        the tile data (encode: written; decode: read)\n"
    "  -m, --map=FILE          the map (encode: written; decode: read)\n"
    "  -p, --palette=FILE      the palette (encode: written; decode: read), in any\n"
    "                            format of snes-palette, told by FILE's extension,\n"
    "                            else bin\n"
    "      --palette-format=FORMAT\n"
    "                          the palette file's format, as snes-palette names it\n"
    "  -o, --output=FILE       decode: the PNG (default: standard output)\n"
    "      --palettes=N        encode: at most N sub-palettes, 1 to 8 (default: 8)\n"
    "      --palette-base=N    sub-palette of the first in map entries, 0 to 7\n"
    "      --tile-base=N       tile number of the first in map entries, 0 to 1023\n"
    "      --priority          encode: set the priority bit of every map entry\n"
    "      --no-flip           encode: store apart tiles that match only flipped\n"
    "      --no-dedup          encode: store every tile of the picture, in order\n"
    "      --keep-indices      encode an indexed PNG by its indices, without packing\n"
    "      --colour-zero=RRGGBB  encode: pixels of this colour are transparent too\n"
    "      --backdrop=RRGGBB   encode: colour 0 of each sub-palette (default 000000)\n"
    "      --round             encode: pack colours to the nearest level\n"
    "      --reduce            encode: make a picture that does not fit the console\n"
    "                            fit it, losing as little as it can\n"
    "      --dither[=ordered|diffusion]\n"
    "                          with --reduce: dither the colours it reduces (alone:\n"
    "                            ordered)\n"
    "      --max-tiles=N       encode: at most N stored tiles, 1 to 1024 (256 in\n"
    "                            mode 7); with --reduce the most alike are merged\n"
    "      --use-palette=FILE  encode: the sub-palettes are FILE's, in any format of\n"
    "                            snes-palette, not chosen from the picture\n"
    "      --preview=FILE      encode: also write the picture as the console shows\n"
    "                            it, an RGBA PNG\n"
    "      --full-range        unpack palette colours to 0..255 instead of 0..248\n"
    "      --columns=N         decode without a map: tiles a row (default: 16)\n"
    "      --width=N           decode with a map: entries a row (default: 32)\n"
    "      --offset=N          decode: skip the first N bytes of TILES\n"
    "      --count=N           decode: read at most N tiles\n"
    "  -q, --quiet             print no warnings\n"
    "  -h, --help              print this help and exit\n"
    "  -V, --version           print the version and exit\n"
    "\n"
    "Encode needs at least one of -t, -m, -p and --preview; one of them may be -,\n"
    "standard output. Binary data is not written to a terminal.\n"
    "\n"
    "Exit status: 0 converted (warnings allowed), 1 the data could not be read or\n"
    "converted or an output not written, 2 a usage error.\n";

// Any change to an option's wording, order or layout has to be made in help_text too. The
// comparison covers the complete text, including options that the search by name above leaves out,
// such as --reduce and --dither.
TEST(tiles_program_command_line, help_is_the_same_text_byte_for_byte) {
  const Scratch scratch;
  const ProcessResult help = run_in(scratch, {"--help"});
  expect_clean_exit(help);
  EXPECT_EQ(help.output, help_text);
}

TEST(tiles_program_command_line, usage_errors_say_what_is_wrong_and_point_to_help) {
  // None of the files named here exists, so each message has to come from the command line alone,
  // before an input is opened. Some cases give an option its default value, such as --backdrop
  // 000000, --columns=16 or --width=32: they are refused all the same, so what counts is that the
  // option was given. --pal is ambiguous because --palette, --palettes and others start with it. A
  // width of 257 cells of 16 pixels would be 4,112 pixels, just over the limit of 4,096.
  const struct {
    Arguments arguments;
    std::string what;
  } cases[] = {
      {{"-t", "t.bin", "--bogus"}, "unknown option \"--bogus\""},
      {{"-t", "t.bin", "-x"}, "unknown option \"-x\""},
      {{"-t", "t.bin", "--pal=3"}, "ambiguous option \"--pal=3\""},
      {{"-t"}, "option -t requires an argument"},
      {{"--tiles"}, "option --tiles requires an argument"},
      {{"--priority=1", "-t", "t.bin"}, "option --priority does not take an argument"},
      {{"-b", "3", "-t", "t.bin"}, "invalid bpp \"3\": 2, 4 or 8 expected"},
      {{"--palettes", "9", "-t", "t.bin"}, "--palettes must be from 1 to 8"},
      {{"--palettes", "x", "-t", "t.bin"},
       "invalid number \"x\" for --palettes: a whole number in decimal expected"},
      {{"--palette-base", "8", "-t", "t.bin"}, "--palette-base must be from 0 to 7"},
      {{"--tile-base", "1024", "-t", "t.bin"}, "--tile-base must be from 0 to 1023"},
      {{"-d", "--count", "0", "t.bin"}, "--count must be at least 1"},
      {{"-d", "--columns", "513", "t.bin"}, "--columns must be from 1 to 512"},
      {{"--backdrop", "12345", "-t", "t.bin"},
       "invalid colour \"12345\" for --backdrop: RRGGBB expected, 6 hex digits"},
      {{"--palette-format", "xyz", "-p", "p"},
       "unknown format \"xyz\" for --palette-format; the formats are gpl, jasc, riff, act, hex, "
       "png, bin, asm, c, words, shown"},
      {{"a.png", "b.png", "-t", "t.bin"}, R"(more than one input file: "a.png" and "b.png")"},
      {{"a.png"}, "nothing to write: name at least one of -t, -m, -p and --preview"},
      {{"a.png", "-t", "-", "-m", "-"},
       "-t and -m both write to standard output; only one of them may"},
      {{"a.png", "-t", "x.bin", "-p", "x.bin"}, "-t and -p both name \"x.bin\""},
      {{"a.png", "-p", "x.pal"},
       "x.pal: a .pal file may be jasc, riff or bin; name the format with --palette-format"},
      {{"--decode", "--priority", "t.bin"},
       "--priority is an option of encoding and does not go with --decode"},
      {{"--round", "--decode", "t.bin"},
       "--round is an option of encoding and does not go with --decode"},
      {{"a.png", "-t", "t.bin", "--offset", "4"},
       "--offset is an option of --decode and does not go with encoding"},
      {{"a.png", "-t", "t.bin", "-o", "x.png"},
       "--output is an option of --decode and does not go with encoding"},
      {{"--mode7", "--palettes", "2", "-t", "t.bin", "a.png"},
       "--palettes 2 does not go with --mode7: its tiles have one sub-palette of 256"},
      {{"-b", "8", "--palette-base", "1", "-t", "t.bin", "a.png"},
       "--palette-base 1 does not go with 8 bpp: its tiles have one sub-palette of 256"},
      {{"--mode7", "--priority", "-m", "m.bin", "a.png"},
       "--priority does not go with --mode7: its map has no priority bit"},
      {{"--mode7", "-b", "4", "-t", "t.bin", "a.png"},
       "--bpp 4 does not go with --mode7: mode 7 tiles are 8 bpp"},
      {{"-d", "--mode7", "--width", "64", "-m", "m.bin", "t.bin"},
       "--width does not go with --mode7: its map is 128 entries wide"},
      {{"-d", "--width", "64", "t.bin"},
       "--width needs -m: without a map the tiles are laid out --columns a row"},
      {{"-d", "--width=32", "-p", "p.bin", "t.bin"},
       "--width needs -m: without a map the tiles are laid out --columns a row"},
      {{"-d", "--columns", "8", "-m", "m.bin", "t.bin"},
       "--columns does not go with -m: with a map the picture is --width entries wide"},
      {{"--decode", "--map=m.bin", "--columns=16", "--width=64", "t.bin"},
       "--columns does not go with -m: with a map the picture is --width entries wide"},
      {{"--keep-indices", "--colour-zero", "FF00FF", "-t", "t.bin", "a.png"},
       "--colour-zero does not go with --keep-indices: the indices say which pixels are "
       "transparent"},
      {{"--keep-indices", "--backdrop", "#102030", "-t", "t.bin", "a.png"},
       "--backdrop does not go with --keep-indices: the palette written is the picture's own"},
      {{"--keep-indices", "--backdrop", "000000", "-t", "t.bin", "a.png"},
       "--backdrop does not go with --keep-indices: the palette written is the picture's own"},
      {{"-d", "-t", "a.bin", "b.bin"}, R"(the tile data named twice: -t "a.bin" and "b.bin")"},
      {{"-d", "-m", "-"}, "the tile data and -m both read standard input; only one of them may"},
      {{"-d", "--palette-base", "1", "t.bin"},
       "--palette-base 1 needs -p: without a palette the tiles are shown in one ramp of greys"},
      {{"--tile-size", "12", "-t", "t.bin"}, "invalid tile size \"12\": 8 or 16 expected"},
      {{"--mode7", "--tile-size", "16", "-t", "t.bin", "a.png"},
       "--tile-size 16 does not go with --mode7: mode 7 tiles are 8x8"},
      {{"-d", "--tile-size", "16", "t.bin"},
       "--tile-size 16 needs -m: without a map the tiles are laid out --columns a row"},
      {{"-d", "--tile-size=16", "-m", "m.bin", "--width", "257", "t.bin"},
       "--width 257 does not go with --tile-size 16: a picture is at most 4,096 pixels (256 "
       "cells) wide"},
  };
  // One directory serves all the cases, so that the listing at the end covers them together.
  const Scratch scratch;
  for (const auto &[arguments, what] : cases) {
    // The message is part of the trace because many cases begin with the same argument, which
    // alone would not tell them apart.
    SCOPED_TRACE(arguments.front() + " " + what);
    expect_usage_error(run_in(scratch, arguments), what);
  }
  // A refused command line must leave no output behind, not even an empty file.
  EXPECT_EQ(scratch.names(), std::vector<std::string>{});
}

// The messages of failures in the data, each as the program words it, with its place.
TEST(tiles_program_failures, name_the_file_and_the_place) {
  const Scratch scratch;
  // The width is a multiple of 8 and the height is not, since 100 is 12 * 8 + 4. One bad side is
  // enough for the picture to be refused.
  write_colour_png(scratch, "wide.png", 512, 100, flat(512, 100, black));

  // The picture is 3 tiles by 2, and the colours go into the last tile, at 16,8, so that the
  // message has to name a place other than 0,0. Its first pixel stays black, which counts as a
  // colour: 16 set pixels and black make 17.
  std::vector<Rgba> seventeen = flat(24, 16, black);
  for (std::uint32_t at = 1; at != 17; ++at) {
    // The 16 positions run on through the tile's rows. For example at = 9 is row 8 + 1 and column
    // 16 + 1.
    seventeen[(8 + at / 8) * 24 + 16 + at % 8] = colour_of_word(at);
  }
  write_colour_png(scratch, "seventeen.png", 24, 16, seventeen);

  // Nine tiles of 15 colours each, no colour in two: no two tiles share a sub-palette.
  std::vector<Rgba> nine = flat(72, 8, black);
  for (std::uint32_t tile = 0; tile != 9; ++tile) {
    for (std::uint32_t cell = 0; cell != 64; ++cell) {
      // Tile 0 uses words 1 to 15, tile 1 words 16 to 30, and tile 8 words 121 to 135. All 64
      // pixels of a tile are set, so no black is left over, and each tile fills the 15 places of a
      // 4 bpp sub-palette alone.
      nine[cell / 8 * 72 + tile * 8 + cell % 8] = colour_of_word(1 + tile * 15 + cell % 15);
    }
  }
  write_colour_png(scratch, "nine.png", 72, 8, nine);

  // Four tiles, each a white pixel in its own place: with the tiles numbered from 1021, the
  // fourth is tile 1,024.
  std::vector<Rgba> four = flat(32, 8, black);
  for (std::uint32_t tile = 0; tile != 4; ++tile) {
    // Tile t has its white pixel at t, t within the tile. A flip moves 0 to 7, 1 to 6 and so on,
    // so none of the four is a flip of another and all of them have to be stored, as 1021, 1022,
    // 1023 and 1024.
    four[tile * 32 + tile * 8 + tile] = Rgba{255, 255, 255, 255};
  }
  write_colour_png(scratch, "four.png", 32, 8, four);

  Bytes indices(std::size_t{16} * 24, 0);
  // Both pixels lie in the tile at 8,16: this one at its top-left corner, the next a row down and
  // a column right. Index 3 belongs to the sub-palette of indices 0 to 15 and index 20 to that of
  // 16 to 31.
  indices[16 * 16 + 8] = 3;
  indices[16 * 17 + 9] = 20;
  // The 32 colours are all the same, so the refusal can rest on the indices alone and not on
  // colours that differ.
  write_indexed_png(scratch, "two_palettes.png", 16, 24, indices,
                    std::vector<RgbColor>(32, RgbColor{8, 8, 8}));

  // 1,040 bytes are 32 whole 4 bpp tiles and 16 bytes over, from byte 1024. Read at 8 bpp from
  // offset 8, the 1,032 bytes left are 16 tiles and 8 bytes over, from byte 1032: places are
  // counted from the start of the file, not from the offset.
  scratch.write({"part.bin", std::string(1040, '\x11')});
  // 512 tiles of 32 bytes are 16,384 bytes. An offset of exactly that size reaches the end and
  // finds no tile, while 20,000 is past the end; the two have different messages.
  scratch.write({"tiles.bin", std::string(std::size_t{512} * 32, '\0')});
  // The last entry, at byte 6, names a tile beyond the 512. When the tiles are numbered from 2,
  // the first entry already fails, because tile 1 is below the base.
  scratch.write({"map.bin", le16(entry(1)) + le16(entry(2)) + le16(entry(3)) + le16(entry(900))});
  // 1,023 entries take 2,046 bytes, which leaves one byte that is half an entry.
  scratch.write({"odd.bin", std::string(2047, '\0')});
  // Three colours are a part sub-palette at 2 bpp and count as one, number 0. A palette base of 1
  // then has nothing to point to.
  scratch.write({"colours.bin", cgram({0, 0x1F, 0x3E0})});

  const struct {
    Arguments arguments;
    std::string line;
  } cases[] = {
      {{"wide.png", "-t", "t.bin"}, "wide.png: 512x100: width and height must be multiples of 8"},
      {{"seventeen.png", "-t", "t.bin"},
       "seventeen.png: 16,8: a tile with 17 colours; a sub-palette holds 15"},
      {{"nine.png", "-t", "t.bin"},
       "nine.png: the tiles need 9 sub-palettes of 15 colours; at most 8 (--palettes)"},
      {{"four.png", "-m", "m.bin", "--tile-base", "1021"}, "four.png: 24,0: more than 1,024 tiles"},
      {{"two_palettes.png", "--keep-indices", "-t", "t.bin"},
       "two_palettes.png: 8,16: colour indices 3 and 20 are in two sub-palettes of 16"},
      {{"-d", "part.bin", "-o", "x.png"},
       "part.bin: byte 1024: 16 bytes of a part tile at the end; a 4 bpp tile is 32"},
      {{"-d", "-b", "8", "--offset", "8", "part.bin", "-o", "x.png"},
       "part.bin: byte 1032: 8 bytes of a part tile at the end; an 8 bpp tile is 64"},
      {{"-d", "tiles.bin", "-m", "map.bin", "-o", "x.png"},
       "map.bin: byte 6: tile 900 of 512 tiles"},
      {{"-d", "tiles.bin", "-m", "map.bin", "--tile-base", "2", "-o", "x.png"},
       "map.bin: byte 0: tile 1 of 512 tiles numbered from 2"},
      {{"-d", "tiles.bin", "-m", "odd.bin", "-o", "x.png"},
       "odd.bin: byte 2046: 1 byte of a part entry at the end; an entry is 2"},
      {{"-d", "-b", "2", "tiles.bin", "-p", "colours.bin", "--palette-base", "1", "-o", "x.png"},
       "colours.bin: 1 sub-palette of 4 colours; no sub-palette 1 (--palette-base)"},
      {{"-d", "tiles.bin", "--offset", "20000", "-o", "x.png"},
       "tiles.bin: --offset 20,000 is past the end: the file holds 16,384 bytes"},
      {{"-d", "tiles.bin", "--offset", "16384", "-o", "x.png"},
       "tiles.bin: byte 16384: no tile found from --offset on"},
      {{"-d", "missing.bin", "-o", "x.png"},
       "missing.bin: cannot be opened: No such file or directory"},
  };
  // The cases share the directory. None may leave an output behind, or the listing below would
  // differ.
  for (const auto &[arguments, line] : cases) {
    SCOPED_TRACE(line);
    expect_failure(run_in(scratch, arguments), line);
  }
  // The inputs alone, in the order in which names() gives them. two_palettes.png has no .rgba file
  // beside it because the image library's writer made it, not Pillow.
  const std::vector<std::string> inputs{
      "colours.bin",   "four.png",         "four.png.rgba", "map.bin",       "nine.png",
      "nine.png.rgba", "odd.bin",          "part.bin",      "seventeen.png", "seventeen.png.rgba",
      "tiles.bin",     "two_palettes.png", "wide.png",      "wide.png.rgba"};
  EXPECT_EQ(scratch.names(), inputs);
}

// The map can number sub-palettes 0 to 7, so a base of b leaves room for 8 - b of them. The test
// fixes that this room is compared with what the picture uses and not with the number asked for by
// --palettes.
TEST(tiles_program_failures, palette_base_counts_against_the_sub_palettes_used) {
  const Scratch scratch;
  write_two_tiles(scratch, "one.png");
  // Three colours, one sub-palette of 2 bpp: base 7 leaves room for it, --palettes 8 or not.
  expect_clean_exit(run_in(
      scratch, {"-b", "2", "--palettes", "8", "--palette-base", "7", "one.png", "-m", "m.bin"}));
  // Two tiles of three colours each, none shared: two sub-palettes, one more than base 7 leaves.
  std::vector<Rgba> pixels = flat(16, 8, black);
  const Rgba green{0, 255, 0, 255};
  const Rgba white{255, 255, 255, 255};
  for (std::uint32_t y = 0; y != 8; ++y) {
    for (std::uint32_t x = 0; x != 8; ++x) {
      // The first tile has red, blue and black, the second green, white and yellow. A 2 bpp
      // sub-palette holds three colours beside the transparent one, so the two tiles cannot share.
      pixels[y * 16 + x] = x < 3 ? red : x < 6 ? blue : black;
      pixels[y * 16 + 8 + x] = x < 3 ? green : x < 6 ? white : Rgba{255, 255, 0, 255};
    }
  }
  write_colour_png(scratch, "two.png", 16, 8, pixels);
  // The message blames --palette-base and not --palettes: 8 sub-palettes are allowed, but from
  // base 7 on a single number is left.
  expect_failure(
      run_in(scratch,
             {"-b", "2", "--palettes", "8", "--palette-base", "7", "two.png", "-m", "m.bin"}),
      "two.png: the tiles need 2 sub-palettes of 3 colours; at most 1 (--palette-base 7)");
}

TEST(tiles_program_failures, a_map_entry_outside_the_sub_palettes_read_is_named) {
  const Scratch scratch;
  scratch.write({"tiles.bin", std::string(64, '\0')});
  // At 4 bpp, 20 colours are one sub-palette of 16 and a part of a second, which counts. Entry 0
  // may therefore name sub-palette 1, while the entry at byte 2 names number 2 and is the first to
  // be refused.
  scratch.write({"colours.bin", cgram(std::vector<std::uint16_t>(20, 0x7FFF))});
  scratch.write({"map.bin", le16(entry(1, 1)) + le16(entry(0, 2))});
  expect_failure(run_in(scratch, {"-d", "tiles.bin", "-m", "map.bin", "-p", "colours.bin"}),
                 "map.bin: byte 2: sub-palette 2 of 2 sub-palettes");
  // 8 bpp entries' sub-palette bits are ignored, as the console ignores them.
  scratch.write({"tiles8.bin", std::string(64, '\0')});
  // 64 bytes are a single 8 bpp tile, with one palette of 256 colours. The sub-palettes 5 and 7
  // named here would be out of range if they were looked at.
  scratch.write({"map8.bin", le16(entry(0, 5)) + le16(entry(0, 7))});
  const ProcessResult ignored = run_in(scratch, {"-d", "-b", "8", "tiles8.bin", "-m", "map8.bin"});
  expect_clean_exit(ignored);
}

// Outputs that exist before a run, and the pictures to run on: what the directory holds.
std::vector<std::string> write_existing_outputs(const Scratch &scratch) {
  // The old contents are short texts that no conversion would produce, so expect_unchanged can
  // tell an output left alone from one written again.
  scratch.write({"t.bin", "old tiles"});
  scratch.write({"m.bin", "old map"});
  scratch.write({"p.gpl", "old palette"});
  std::vector<Rgba> seventeen = flat(8, 8, black);
  for (std::uint32_t at = 1; at != 17; ++at) {
    // The 16 coloured pixels follow the black one at 0,0 in the only tile, which makes 17 colours
    // and a failure at place 0,0.
    seventeen[at] = colour_of_word(at);
  }
  write_colour_png(scratch, "seventeen.png", 8, 8, seventeen);
  write_two_tiles(scratch, "two.png");
  // The listing is taken last, so it includes the pictures and their raw .rgba files. Callers
  // compare it with the listing after the run.
  return scratch.names();
}

void expect_unchanged(const Scratch &scratch, const std::vector<std::string> &before) {
  EXPECT_EQ(scratch.read("t.bin"), "old tiles");
  EXPECT_EQ(scratch.read("m.bin"), "old map");
  EXPECT_EQ(scratch.read("p.gpl"), "old palette");
  // An extra name here would be a temporary file left by the run, and a missing one an output that
  // was removed.
  EXPECT_EQ(scratch.names(), before);
}

// The conversion itself fails, before there is anything to write, and all three kinds of output
// are named at once.
TEST(tiles_program_outputs, a_failing_conversion_leaves_every_one_as_it_was) {
  const Scratch scratch;
  const std::vector<std::string> before = write_existing_outputs(scratch);
  expect_failure(run_in(scratch, {"seventeen.png", "-t", "t.bin", "-m", "m.bin", "-p", "p.gpl"}),
                 "seventeen.png: 0,0: a tile with 17 colours; a sub-palette holds 15");
  expect_unchanged(scratch, before);
}

TEST(tiles_program_outputs, one_that_cannot_be_written_leaves_the_others_as_they_were) {
  const Scratch scratch;
  const std::vector<std::string> before = write_existing_outputs(scratch);
  // The conversion succeeds here, and the palette cannot be written because there is no directory
  // `missing`. The tiles and the map could be written on their own, which is what makes the check
  // of their old contents meaningful.
  const ProcessResult result =
      run_in(scratch, {"two.png", "-t", "t.bin", "-m", "m.bin", "-p", "missing/p.gpl"});
  expect_status(result, 1);
  // rfind with position 0 asks whether the text starts with this. The rest of the line is left
  // open, since it gives the reason for the failure.
  EXPECT_EQ(result.error_output.rfind("snes-tiles: missing/p.gpl: cannot be written: ", 0), 0u)
      << result.error_output;
  expect_unchanged(scratch, before);
}

TEST(tiles_program_outputs, a_failing_run_writes_nothing_to_standard_output_either) {
  const Scratch scratch;
  const std::vector<std::string> before = write_existing_outputs(scratch);
  // Of the two outputs one is a file and one is the pipe. Bytes already sent to a pipe cannot be
  // taken back, so the conversion has to be finished before the first of them goes out.
  expect_failure(run_in(scratch, {"seventeen.png", "-t", "t.bin", "-p", "-"}),
                 "seventeen.png: 0,0: a tile with 17 colours; a sub-palette holds 15");
  expect_unchanged(scratch, before);
}

TEST(tiles_program_outputs, a_successful_run_replaces_every_one_and_leaves_nothing_beside) {
  const Scratch scratch;
  const std::vector<std::string> before = write_existing_outputs(scratch);
  expect_clean_exit(run_in(scratch, {"two.png", "-t", "t.bin", "-m", "m.bin", "-p", "p.gpl"}));
  // One 4 bpp tile of 32 bytes, since the second is its mirror. The map is a whole screen of 32 x
  // 32 entries of 2 bytes, although the picture covers two of them.
  EXPECT_EQ(scratch.read("t.bin").size(), 32u);
  EXPECT_EQ(scratch.read("m.bin").size(), 2048u);
  // The palette takes its name from the picture's file name without the extension.
  EXPECT_EQ(scratch.read("p.gpl").rfind("GIMP Palette\nName: two\n", 0), 0u);
  // The same names as before mean that the outputs were replaced in place and that no temporary
  // file stayed beside them.
  EXPECT_EQ(scratch.names(), before);
}

TEST(tiles_program_on_a_terminal, refuses_binary_data_and_says_what_to_do) {
  const Scratch scratch;
  write_two_tiles(scratch, "two.png");
  scratch.write({"tiles.bin", std::string(32, '\0')});
  // The message names what would have been written, for a palette its format, and the option that
  // takes a file instead. The plain palette case has no format given and so is bin; decoding
  // without -o goes to standard output as a PNG.
  const struct {
    Arguments arguments;
    std::string what;
  } cases[] = {
      {{"two.png", "-t", "-"},
       "tile data is binary data and is not written to a terminal; use "
       "-t FILE or a pipe"},
      {{"two.png", "-m", "-"},
       "map data is binary data and is not written to a terminal; use "
       "-m FILE or a pipe"},
      {{"two.png", "-p", "-"},
       "bin is binary data and is not written to a terminal; use -p FILE or a pipe"},
      {{"two.png", "-p", "-", "--palette-format", "act"},
       "act is binary data and is not written to a terminal; use -p FILE or a pipe"},
      {{"-d", "tiles.bin"},
       "png is binary data and is not written to a terminal; use -o FILE or a pipe"},
  };
  for (const auto &[arguments, what] : cases) {
    SCOPED_TRACE(what);
    const ProcessResult result = run_on_terminal(scratch, arguments);
    expect_usage_error(result, what);
  }
  // A text format is allowed on a terminal, so the refusal depends on the format and not on the
  // option. The four words are colour 0, red, blue and black; the black of the picture has a place
  // apart from colour 0 although both are 0000.
  const ProcessResult text =
      run_on_terminal(scratch, {"two.png", "-b", "2", "-p", "-", "--palette-format", "words"});
  expect_clean_exit(text);
  EXPECT_EQ(text.output, "0000\n001F\n7C00\n0000\n");
}

TEST(tiles_program_palettes, are_written_in_the_format_of_the_name_or_the_option) {
  const Scratch scratch;
  write_two_tiles(scratch, "my-tiles.png");
  // The extension picks the format, and one that is not known, such as .data, falls back to bin. A
  // .pal file needs --palette-format, because several formats use that extension. In C and
  // assembly the hyphen of my-tiles becomes an underscore, as a hyphen cannot stand in an
  // identifier. Level 31 is written as f8, or as ff with --full-range.
  const struct {
    Arguments arguments;
    std::string file;
    std::string bytes;
  } cases[] = {
      {{"-p", "p.bin"}, "p.bin", cgram({0, 0x1F, 0x7C00, 0})},
      {{"-p", "p.cgr"}, "p.cgr", cgram({0, 0x1F, 0x7C00, 0})},
      {{"-p", "p.data"}, "p.data", cgram({0, 0x1F, 0x7C00, 0})},
      {{"-p", "p.PAL", "--palette-format", "bin"}, "p.PAL", cgram({0, 0x1F, 0x7C00, 0})},
      {{"-p", "p.hex"}, "p.hex", "000000\nf80000\n0000f8\n000000\n"},
      {{"-p", "p.hex", "--full-range"}, "p.hex", "000000\nff0000\n0000ff\n000000\n"},
      {{"-p", "p.txt"}, "p.txt", "0000\n001F\n7C00\n0000\n"},
      {{"-p", "p.gpl"},
       "p.gpl",
       "GIMP Palette\nName: my-tiles\nColumns: 16\n#\n  0   0   0\t$0000\n248   0   0\t$001F\n"
       "  0   0 248\t$7C00\n  0   0   0\t$0000\n"},
      {{"-p", "p.c"},
       "p.c",
       "#include <stdint.h>\n\nconst uint16_t my_tiles[4] = {\n    0x0000, 0x001F, 0x7C00, "
       "0x0000,\n};\n"},
      {{"-p", "p.asm"}, "p.asm", "my_tiles:\n\t.word $0000, $001F, $7C00, $0000\n"},
      {{"-p", "p.pal", "--palette-format", "jasc"},
       "p.pal",
       "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n248 0 0\r\n0 0 248\r\n0 0 0\r\n"},
  };
  for (const auto &[arguments, file, bytes] : cases) {
    SCOPED_TRACE(file);
    // At 2 bpp the picture's three colours and colour 0 make a palette of exactly four, so whole
    // files are short enough to compare.
    Arguments command{"-b", "2", "my-tiles.png"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    expect_clean_exit(run_in(scratch, command));
    // p.hex is written by two cases with different levels, so the second also shows that the older
    // file is replaced.
    EXPECT_EQ(scratch.read(file), bytes);
  }
  // From standard input the palette is named "palette".
  const ProcessResult piped = run_in(scratch, {"-b", "2", "-p", "-", "--palette-format", "c"},
                                     scratch.read("my-tiles.png"));
  expect_clean_exit(piped);
  EXPECT_EQ(piped.output, "#include <stdint.h>\n\nconst uint16_t palette[4] = {\n    0x0000, "
                          "0x001F, 0x7C00, 0x0000,\n};\n");
}

TEST(tiles_program_pipes, take_the_picture_and_give_any_one_output) {
  const Scratch scratch;
  write_two_tiles(scratch, "two.png");
  // These files, made by a run with named input and outputs, are what the piped runs below have to
  // match byte for byte.
  expect_clean_exit(run_in(scratch, {"two.png", "-t", "t.bin", "-m", "m.bin"}));
  const std::string picture = scratch.read("two.png");
  // With no operand the picture is read from standard input; the run for the map below names it
  // "-" instead. One output can go to the pipe while another goes to a file in the same run.
  const ProcessResult tiles = run_in(scratch, {"-t", "-", "-m", "m2.bin"}, picture);
  expect_clean_exit(tiles);
  EXPECT_EQ(tiles.output, scratch.read("t.bin"));
  EXPECT_EQ(scratch.read("m2.bin"), scratch.read("m.bin"));
  const ProcessResult map = run_in(scratch, {"-", "-m", "-"}, picture);
  expect_clean_exit(map);
  EXPECT_EQ(map.output, scratch.read("m.bin"));
  // The mirrored tile is the first one flipped: one tile stored, the second entry flips it.
  EXPECT_EQ(scratch.read("t.bin").size(), 32u);
  EXPECT_EQ(map.output.substr(0, 4), le16(entry(0)) + le16(entry(0, 0, true)));
  // The two entries take 4 bytes, and the other 1,022 of the 1,024 entries of a screen are padding
  // of zeros.
  EXPECT_EQ(map.output.substr(4), std::string(2044, '\0'));
  const ProcessResult decoded = run_in(scratch, {"-d"}, scratch.read("t.bin"));
  expect_clean_exit(decoded);
  // A PNG file starts with a byte outside ASCII and then these three letters, so the comparison
  // begins at the second byte.
  EXPECT_EQ(decoded.output.substr(1, 3), "PNG");
}

TEST(tiles_program_warnings, tell_of_colours_that_became_one_word_and_of_lost_precision) {
  const Scratch scratch;
  std::vector<Rgba> pixels = flat(8, 8, black);
  // 255, 250 and 251 all become level 31 when cut to five bits, as does any value from 248 up. The
  // warning names the first two pixels, at 1,0 and 2,0, and counts the third, at 1,1, as one more.
  pixels[1] = Rgba{255, 0, 0, 255};
  pixels[2] = Rgba{250, 0, 0, 255};
  pixels[9] = Rgba{251, 0, 0, 255};
  write_colour_png(scratch, "close.png", 8, 8, pixels);
  const ProcessResult result = run_in(scratch, {"close.png", "-t", "t.bin"});
  // Warnings do not change the status. The status alone is checked here, because this run is meant
  // to print something.
  expect_status(result, 0);
  EXPECT_EQ(result.error_output,
            "snes-tiles: close.png: warning: pixels 1,0 and 2,0 are different colours that both "
            "become $001F (and 1 more such colour)\n"
            "snes-tiles: close.png: warning: colours were truncated to the console's 32 levels a "
            "component (--round rounds them)\n");
  const ProcessResult quiet = run_in(scratch, {"close.png", "-q", "-t", "t2.bin"});
  expect_clean_exit(quiet);
  // -q silences the messages and must not change the data written.
  EXPECT_EQ(scratch.read("t2.bin"), scratch.read("t.bin"));

  // Colours that the console shows exactly give no warning.
  pixels[2] = colour_of_word(0x10);
  pixels[1] = colour_of_word(0x1F);
  pixels[9] = colour_of_word(0x7C00);
  write_colour_png(scratch, "exact.png", 8, 8, pixels);
  expect_clean_exit(run_in(scratch, {"exact.png", "-t", "t3.bin"}));
}

// Decoding says what snes-palette says of the palette file it reads, in snes-tiles' name, once
// the picture is written; not with -q, and not when the run fails.
TEST(tiles_program_warnings, tell_of_the_palette_read_as_snes_palette_does) {
  const Scratch scratch;
  // At 8 bpp this is a single tile, number 0, so the map entry for tile 2 written next can be used
  // to make a run fail.
  scratch.write({"tiles.bin", std::string(64, '\0')});
  scratch.write({"map.bin", le16(entry(2))});
  // Two of the four words have bit 15 set, colours 1 and 2. The message names the first and counts
  // the other.
  scratch.write({"high.bin", cgram({0x0000, 0x801F, 0xFFFF, 0x03E0})});
  // 0 and 7 both become level 0, which gives the pair that is named. The three reds all become
  // $001F, so the second and the third are the two more such colours.
  scratch.write({"close.gpl", "GIMP Palette\n0 0 0\n7 7 7\n255 0 0\n248 0 0\n250 1 1\n"});
  // 256 colours of three bytes, without the four bytes that can follow them in this format. Byte 5
  // is the blue component of colour 1, set so that the palette is not black throughout.
  std::string act_without_count(768, '\0');
  act_without_count[5] = '\x40';
  scratch.write({"old.act", act_without_count});
  scratch.write({"plain.bin", cgram({0x0000, 0x001F})});
  const struct {
    std::string palette;
    std::string warnings;
  } cases[] = {
      {"high.bin", "snes-tiles: high.bin: warning: colour 1 is $801F, with bit 15 set; it is "
                   "cleared (and 1 more such colour)\n"},
      {"close.gpl", "snes-tiles: close.gpl: warning: colours 0 and 1 both become $0000 (and 2 "
                    "more such colours)\n"},
      {"old.act", "snes-tiles: old.act: warning: no count after the 256 colours (768 bytes, not "
                  "772); 256 colours assumed\n"},
      {"plain.bin", ""},
  };
  for (const auto &[palette, warnings] : cases) {
    SCOPED_TRACE(palette);
    // 8 bpp lets the palette file of 256 colours be used in full, and the same command serves all
    // four palettes.
    const Arguments arguments{"-d", "-b", "8", "tiles.bin", "-p", palette, "-o", "x.png"};
    const ProcessResult result = run_in(scratch, arguments);
    expect_status(result, 0);
    EXPECT_EQ(result.error_output, warnings);
    // Sixteen columns of 8 pixels, the default, even though there is a single tile. Reading the
    // picture back also shows that the warning did not keep it from being written.
    EXPECT_EQ(read_png(scratch, "x.png").width, 128u);

    Arguments quiet = arguments;
    quiet.emplace_back("-q");
    expect_clean_exit(run_in(scratch, quiet));

    // The map names tile 2 of the one read: the run fails, and says that alone.
    expect_failure(run_in(scratch, {"-d", "-b", "8", "tiles.bin", "-m", "map.bin", "-p", palette,
                                    "-o", "y.png"}),
                   "map.bin: byte 0: tile 2 of 1 tile");
  }
}

TEST(tiles_program_decode, shows_a_sheet_of_tiles_columns_a_row_in_the_palette_read) {
  const Scratch scratch;
  // 2 bpp: row 0 of tile 0 has index 1 at its left and 2 at its right; tile 1 is all index 3.
  std::string tiles(16, '\0');
  // At 2 bpp each row is two bytes, first the low bits of its eight pixels and then the high bits,
  // with the leftmost pixel in the top bit. $80 in the first byte gives index 1 at x = 0, and $01
  // in the second gives index 2 at x = 7.
  tiles[0] = '\x80';
  tiles[1] = '\x01';
  tiles += std::string(16, '\xFF');
  // The four letters in front are what --offset 4 has to skip. If they were read, the tiles would
  // be shifted and the file would end in a part tile.
  scratch.write({"tiles.bin", "junk" + tiles});
  // One whole sub-palette of four and two colours of a second.
  scratch.write({"colours.bin", cgram({0, 0x1F, 0x3E0, 0x7C00, 0x7FFF, 0x001F})});

  expect_clean_exit(run_in(scratch, {"-d", "-b", "2", "--offset", "4", "tiles.bin", "-p",
                                     "colours.bin", "--columns", "3", "-o", "sheet.png"}));
  const PngSeen sheet = read_png(scratch, "sheet.png");
  EXPECT_EQ(sheet.mode, "P");
  EXPECT_EQ(sheet.width, 24u);
  EXPECT_EQ(sheet.height, 8u);
  // Six colours read, the last part sub-palette filled with black.
  EXPECT_EQ(sheet.palette, (std::vector<int>{0,   0,   0,   248, 0, 0, 0, 248, 0, 0, 0, 248,
                                             248, 248, 248, 248, 0, 0, 0, 0,   0, 0, 0, 0}));
  // Both ends of row 0 check the order of bits and planes. Tile 1 fills columns 8 to 15 with index
  // 3, and the third column of the sheet, from x = 16, has no tile and shows index 0.
  EXPECT_EQ(pixel_at(sheet, 0, 0), 1);
  EXPECT_EQ(pixel_at(sheet, 7, 0), 2);
  EXPECT_EQ(pixel_at(sheet, 1, 0), 0);
  EXPECT_EQ(pixel_at(sheet, 0, 1), 0);
  EXPECT_EQ(pixel_at(sheet, 8, 0), 3);
  EXPECT_EQ(pixel_at(sheet, 15, 7), 3);
  EXPECT_EQ(pixel_at(sheet, 16, 0), 0);
  EXPECT_EQ(pixel_at(sheet, 23, 7), 0);

  // In sub-palette 1, the colours of full range; --count reads one tile; no palette: greys.
  expect_clean_exit(
      run_in(scratch, {"-d", "-b", "2", "--offset=4", "--count=1", "tiles.bin", "-p", "colours.bin",
                       "--palette-base=1", "--full-range", "-o", "one.png"}));
  const PngSeen one = read_png(scratch, "one.png");
  EXPECT_EQ(one.width, 128u);
  // Sub-palette 1 starts at index 4, so the tile's 1 and 2 are shown as 5 and 6. The cell after
  // the only tile read stays 0 and is not moved to index 4.
  EXPECT_EQ(pixel_at(one, 0, 0), 5);
  EXPECT_EQ(pixel_at(one, 7, 0), 6);
  EXPECT_EQ(pixel_at(one, 8, 0), 0);
  // The first two entries of the palette are enough to see the range: red is 255 here and was 248
  // in the sheet above.
  EXPECT_EQ(std::vector<int>(one.palette.begin(), one.palette.begin() + 6),
            (std::vector<int>{0, 0, 0, 255, 0, 0}));
  expect_clean_exit(
      run_in(scratch, {"-d", "-b", "2", "--offset", "4", "tiles.bin", "-o", "grey.png"}));
  // Four greys evenly spaced over 0 to 255, in steps of 255 / 3 = 85.
  EXPECT_EQ(read_png(scratch, "grey.png").palette,
            (std::vector<int>{0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}));
}

TEST(tiles_program_decode, shows_a_map_in_screens_with_flips_and_sub_palettes) {
  const Scratch scratch;
  // Tile 0 blank, tile 1 index 1 at the top-left pixel alone (2 bpp).
  std::string tiles(32, '\0');
  // Byte 16 is the first of tile 1, as a 2 bpp tile takes 16 bytes.
  tiles[16] = '\x80';
  scratch.write({"tiles.bin", tiles});
  // Three sub-palettes of four, all of one colour: this test compares indices, and the colours do
  // not matter to it.
  scratch.write({"colours.bin", cgram(std::vector<std::uint16_t>(12, 0x1F))});
  // Two screens side by side: entry (0,0) tile 1; (1,0) tile 1 flipped both ways in
  // sub-palette 2; (33,1), in the right screen, tile 1 flipped horizontally in sub-palette 1.
  std::string map(4096, '\0');
  map.replace(0, 2, le16(entry(1)));
  map.replace(2, 2, le16(entry(1, 2, true, true)));
  map.replace(2048 + (32 + 1) * 2, 2, le16(entry(1, 1, true)));
  scratch.write({"map.bin", map});
  expect_clean_exit(run_in(scratch, {"-d", "-b", "2", "tiles.bin", "-m", "map.bin", "-p",
                                     "colours.bin", "--width", "64", "-o", "map.png"}));
  const PngSeen seen = read_png(scratch, "map.png");
  EXPECT_EQ(seen.width, 512u);
  EXPECT_EQ(seen.height, 256u);
  // The 12 colours read, at three components each.
  EXPECT_EQ(seen.palette.size(), 36u);
  // Every pixel of a tile shown in sub-palette p is an index of it, colour 0 included.
  std::vector<int> expected(std::size_t{512} * 256, 0);
  for (std::size_t cell = 0; cell != 64; ++cell) {
    // The cell at column 1, row 0 is in sub-palette 2, whose colour 0 is index 2 * 4 = 8. The next
    // line fills column 33, row 1 with 4, the colour 0 of sub-palette 1.
    expected[cell / 8 * 512 + 8 + cell % 8] = 8;
    expected[(8 + cell / 8) * 512 + std::size_t{33} * 8 + cell % 8] = 4;
  }
  expected[0] = 1;
  // Flipped both ways, the tile's top-left pixel moves to its bottom-right corner, at 15,7, and is
  // 8 + 1. Flipped across alone, on the next line, it stays in the top row and moves to the right
  // end, as 4 + 1.
  expected[7 * 512 + 15] = 9;
  expected[8 * 512 + 33 * 8 + 7] = 5;
  EXPECT_EQ(seen.pixels, expected);

  // With one screen's width the second screen is shown below the first.
  expect_clean_exit(run_in(scratch, {"-d", "-b", "2", "tiles.bin", "-m", "map.bin", "-p",
                                     "colours.bin", "-o", "tall.png"}));
  const PngSeen tall = read_png(scratch, "tall.png");
  EXPECT_EQ(tall.width, 256u);
  EXPECT_EQ(tall.height, 512u);
  // The entry for column 1, row 1 of the second screen is now 32 rows further down, so its top row
  // is at y = 33 * 8 = 264. The flipped pixel is at the right end of the cell, x = 15.
  EXPECT_EQ(pixel_at(tall, 1 * 8 + 7, (32 + 1) * 8), 5);
}

TEST(tiles_program_decode, shows_a_mode7_map) {
  const Scratch scratch;
  std::string tiles(std::size_t{64} * 3, '\0');
  // Mode 7 tiles hold one byte a pixel, so byte 9 of tile 1 is column 1 of row 1, and byte 63 of
  // tile 2 is its bottom-right pixel.
  tiles[64 + 9] = '\x07';
  tiles[128 + 63] = '\xFF';
  scratch.write({"tiles.bin", tiles});
  // The map is 128 x 128 entries of one byte, just the tile number. Setting its second and its
  // last byte checks the direction of the rows and the far corner.
  std::string map(16384, '\0');
  map[1] = '\x01';
  map[128 * 127 + 127] = '\x02';
  scratch.write({"map.bin", map});
  expect_clean_exit(
      run_in(scratch, {"-d", "--mode7", "tiles.bin", "-m", "map.bin", "-o", "m7.png"}));
  const PngSeen seen = read_png(scratch, "m7.png");
  EXPECT_EQ(seen.width, 1024u);
  EXPECT_EQ(seen.height, 1024u);
  // No palette was named, and the picture still has 256 entries of three components.
  EXPECT_EQ(seen.palette.size(), 768u);
  EXPECT_EQ(pixel_at(seen, 8 + 1, 1), 7);
  EXPECT_EQ(pixel_at(seen, 1023, 1023), 255);
  // All pixels but the two checked above must be 0, so neither tile may appear in another cell as
  // well.
  EXPECT_EQ(std::count(seen.pixels.begin(), seen.pixels.end(), 0), 1024 * 1024 - 2);
}

// The pixels of the first picture (4 bpp, decoded) that the second shows otherwise: transparent
// where the first is not or the other way, or in another colour.
std::size_t differences_shown(const PngSeen &first, const PngSeen &second) {
  std::size_t differences = 0;
  for (std::size_t at = 0; at != first.pixels.size(); ++at) {
    // An index that is a multiple of 16 is colour 0 of some sub-palette and so transparent.
    // Indices 0 and 16 count as the same here, because a transparent pixel looks alike in
    // whichever sub-palette its tile ends up.
    const bool transparent = first.pixels[at] % 16 == 0;
    // Opaque pixels are compared by index, which means the same as by colour as long as both
    // palettes are equal; the callers check that first. The pictures need the same width. The
    // second may have more rows, which are not looked at, and `at` throws if it has fewer.
    if (transparent != (second.pixels.at(at) % 16 == 0) ||
        (!transparent && second.pixels[at] != first.pixels[at])) {
      ++differences;
    }
  }
  return differences;
}

// decode then encode --keep-indices --no-dedup gives TILES back, then a blank tile for each
// empty cell of the sheet's last row.
TEST(tiles_program_round_trips, a_sheet_gives_its_tiles_back) {
  // The tile size and the number of colours go with the format: 2 bpp is 16 bytes and 4 colours, 8
  // bpp and mode 7 both 64 bytes and 256 colours.
  const struct {
    Arguments format;
    std::size_t tile_bytes;
    std::size_t colours;
  } formats[] = {
      {{"-b", "2"}, 16, 4}, {{"-b", "4"}, 32, 16}, {{"-b", "8"}, 64, 256}, {{"--mode7"}, 64, 256}};
  for (const auto &[format, tile_bytes, colours] : formats) {
    SCOPED_TRACE(format.back());
    const Scratch scratch;
    // 21 tiles do not fill a sheet of 16 columns: they take two rows of 32 cells, so 11 cells stay
    // empty. The seed is the tile size, so 8 bpp and mode 7 start from the same one.
    const Bytes tiles =
        random_bytes(Numbers(static_cast<std::uint32_t>(tile_bytes)), 21 * tile_bytes);
    scratch.write({"tiles.bin", text_of(tiles)});
    std::vector<std::uint16_t> words(colours);
    for (std::size_t at = 0; at != colours; ++at) {
      // The step of 127 keeps the colours apart: the largest product, 255 * 127 = 32,385, is below
      // $8000, so no two words are equal and bit 15 stays clear. A repeated colour or a set bit
      // could bring a warning and spoil the clean run.
      words[at] = static_cast<std::uint16_t>(at * 127u % 0x8000u);
    }
    scratch.write({"colours.bin", cgram(words)});
    Arguments decode{"--decode", "tiles.bin", "-p", "colours.bin", "-o", "sheet.png"};
    decode.insert(decode.end(), format.begin(), format.end());
    expect_clean_exit(run_in(scratch, decode));
    // --no-dedup keeps repeated or flipped tiles and their order, and --keep-indices keeps the
    // numbers of the colours; without either, the bytes could come back arranged in another way.
    // The .pal name needs the format given.
    Arguments encode{"--keep-indices", "--no-dedup",       "sheet.png", "-t", "again.bin", "-p",
                     "again.pal",      "--palette-format", "bin"};
    encode.insert(encode.end(), format.begin(), format.end());
    expect_clean_exit(run_in(scratch, encode));
    // The 11 empty cells of the second row are encoded as blank tiles after the 21 that were read.
    EXPECT_EQ(scratch.read("again.bin"), text_of(tiles) + std::string(11 * tile_bytes, '\0'));
    // The words survive the way through the picture because each level unpacked to a multiple of 8
    // is cut back to the same level.
    EXPECT_EQ(scratch.read("again.pal"), cgram(words));
  }
}

// decode with a map, then encode --keep-indices: the new tiles, map and palette show the
// picture that the old ones showed, transparent where it was.
TEST(tiles_program_round_trips, a_map_shows_the_same_picture_again) {
  const Scratch scratch;
  scratch.write({"tiles.bin", text_of(random_bytes(Numbers(7), std::size_t{40} * 32))});
  std::vector<std::uint16_t> words(48);
  for (std::size_t at = 0; at != words.size(); ++at) {
    // The product and the remainder are worked out before the subtraction. The words run down from
    // $7FFF in steps of 331, and 47 * 331 = 15,557 stays below the modulus, so all 48 are
    // different.
    words[at] = static_cast<std::uint16_t>(0x7FFF - at * 331u % 0x7FFF);
  }
  scratch.write({"colours.bin", cgram(words)});
  Numbers numbers(11);
  std::string map;
  // 32 x 28 entries, four rows short of a full screen, so that the first picture is 224 pixels
  // high and the second run has something to pad.
  for (std::size_t at = 0; at != std::size_t{32} * 28; ++at) {
    // One number gives the whole entry: the remainder by 40 the tile, the quotient's remainder by
    // 3 the sub-palette, and bits 20 and 21 the flips.
    const unsigned word = numbers.next();
    map +=
        le16(entry(word % 40u, word / 40u % 3u, (word >> 20u & 1u) != 0, (word >> 21u & 1u) != 0));
  }
  scratch.write({"map.bin", map});
  expect_clean_exit(run_in(
      scratch, {"-d", "tiles.bin", "-m", "map.bin", "-p", "colours.bin", "-o", "shown.png"}));
  expect_clean_exit(run_in(
      scratch, {"--keep-indices", "shown.png", "-t", "t2.bin", "-m", "m2.bin", "-p", "p2.bin"}));
  // Tiles seen again, flipped or in another sub-palette, must be stored once. 40 different tiles
  // can be named, and the limit allows one more: 41 * 32 = 1,312 bytes.
  EXPECT_LE(scratch.read("t2.bin").size(), 40u * 32u + 32u);
  expect_clean_exit(
      run_in(scratch, {"-d", "t2.bin", "-m", "m2.bin", "-p", "p2.bin", "-o", "again.png"}));
  const PngSeen shown = read_png(scratch, "shown.png");
  const PngSeen again = read_png(scratch, "again.png");
  ASSERT_EQ(shown.width, 256u);
  ASSERT_EQ(shown.height, 224u);
  // The new map is a whole screen, its last 4 rows padding.
  ASSERT_EQ(again.width, shown.width);
  ASSERT_EQ(again.height, 256u);
  // With equal palettes, equal indices mean equal colours, on which the comparison below relies.
  EXPECT_EQ(again.palette, shown.palette);
  EXPECT_EQ(differences_shown(shown, again), 0u);
}

TEST(tiles_program_round_trips, a_map_encoded_with_bases_decodes_with_the_same_bases) {
  const Scratch scratch;
  write_two_tiles(scratch, "two.png");
  // Kept in one place because both commands must get the same values: the entries written carry
  // the numbers with the bases added, and decoding has to take them off again.
  const Arguments bases = {"--tile-base", "5", "--palette-base", "2"};
  Arguments encode = {"two.png", "-t", "t.bin", "-m", "m.bin", "-p", "p.bin"};
  encode.insert(encode.end(), bases.begin(), bases.end());
  expect_clean_exit(run_in(scratch, encode));
  Arguments decode = {"-d", "t.bin", "-m", "m.bin", "-p", "p.bin", "-o", "shown.png"};
  decode.insert(decode.end(), bases.begin(), bases.end());
  // The map's padding, entries 0, names no tile numbered from 5: it shows as empty cells.
  expect_clean_exit(run_in(scratch, decode));
  const PngSeen shown = read_png(scratch, "shown.png");
  ASSERT_EQ(shown.width, 256u);
  ASSERT_EQ(shown.height, 256u);
  // Every pixel of the picture is opaque, black included; red, blue and black are three colours.
  for (std::uint32_t y = 0; y != 8; ++y) {
    for (std::uint32_t x = 0; x != 8; ++x) {
      // An index other than 0 shows that the entry found its tile and its sub-palette. A tile
      // number read without the base would leave the cell empty or show other pixels.
      EXPECT_NE(pixel_at(shown, x, y), 0) << x << "," << y;
      // The second cell is the flipped first one, so column 15 - x must repeat column x.
      EXPECT_EQ(pixel_at(shown, 15 - x, y), pixel_at(shown, x, y)) << x << "," << y;
    }
  }
  // Columns 0, 2 and 5 are the first of the red, the blue and the black stripe.
  EXPECT_NE(pixel_at(shown, 0, 0), pixel_at(shown, 2, 0));
  EXPECT_NE(pixel_at(shown, 2, 0), pixel_at(shown, 5, 0));
  // The first pixels to the right of the picture and below it belong to padding.
  EXPECT_EQ(pixel_at(shown, 16, 0), 0);
  EXPECT_EQ(pixel_at(shown, 0, 8), 0);
}

TEST(tiles_program_cells, failures_name_the_file_and_the_place) {
  const Scratch scratch;
  // 24 is a multiple of 8 and not of 16, so this size would do for tiles and does not for cells.
  write_colour_png(scratch, "wide.png", 24, 16, flat(24, 16, black));

  // The cell at 16,16 has 17 colours, its tiles 5, 4, 4 and 4.
  std::vector<Rgba> seventeen = flat(32, 32, black);
  for (std::uint32_t y = 0; y != 16; ++y) {
    for (std::uint32_t x = 0; x != 16; ++x) {
      // The four tiles of the cell take words 1 to 4, 5 to 8, 9 to 12 and 13 to 16 by quarter, and
      // the corner pixel gets word 17. Word 1 is still there at x = 4, so the cell has 17 colours
      // while its fullest tile has 5.
      const unsigned word = x + y == 0 ? 17 : 1 + (y / 8 * 2 + x / 8) * 4 + x % 4;
      seventeen[(16 + y) * 32 + 16 + x] = colour_of_word(word);
    }
  }
  write_colour_png(scratch, "seventeen.png", 32, 32, seventeen);

  // Five cells, each a white pixel in its own place: from tile 1000, four blocks fill what is
  // left of the last two rows of tiles.
  std::vector<Rgba> five = flat(80, 16, black);
  for (std::uint32_t cell = 0; cell != 5; ++cell) {
    // Cell c has its white pixel at c, c. A flip would move it to 15 - c, so no two of the five
    // cells match and all of them need a block.
    five[cell * 80 + cell * 16 + cell] = Rgba{255, 255, 255, 255};
  }
  write_colour_png(scratch, "five.png", 80, 16, five);

  // The last tile is number 511. A cell of tile n takes n, n + 1, n + 16 and n + 17, so 494 just
  // fits, reaching 511, and 500 does not, reaching 517. Numbered from 2 the last tile is 513, and
  // the result is the same.
  scratch.write({"tiles.bin", std::string(std::size_t{512} * 32, '\0')});
  scratch.write({"map.bin", le16(entry(494)) + le16(entry(500))});

  // From tile 1000 the blocks start at 1000, 1002, 1004 and 1006, the last of them reaching 1006 +
  // 17 = 1023. The lower half of a fifth would lie past the limit, so five.png is refused at its
  // fifth cell, 64,0.
  const struct {
    Arguments arguments;
    std::string line;
  } cases[] = {
      {{"wide.png", "--tile-size", "16", "-t", "t.bin"},
       "wide.png: 24x16: width and height must be multiples of 16"},
      {{"seventeen.png", "--tile-size", "16", "-t", "t.bin"},
       "seventeen.png: 16,16: a cell with 17 colours; a sub-palette holds 15"},
      {{"five.png", "--tile-size", "16", "-m", "m.bin", "--tile-base", "1000"},
       "five.png: 64,0: more than 1,024 tiles"},
      {{"-d", "--tile-size", "16", "tiles.bin", "-m", "map.bin", "-o", "x.png"},
       "map.bin: byte 2: the cell of tile 500 reaches tile 517 of 512 tiles"},
      {{"-d", "--tile-size", "16", "tiles.bin", "-m", "map.bin", "--tile-base", "2", "-o", "x.png"},
       "map.bin: byte 2: the cell of tile 500 reaches tile 517 of 512 tiles numbered from 2"},
  };
  for (const auto &[arguments, line] : cases) {
    SCOPED_TRACE(line);
    expect_failure(run_in(scratch, arguments), line);
  }
  // Each picture is refused only as cells: as tiles it fits.
  expect_clean_exit(run_in(scratch, {"seventeen.png", "-t", "t.bin"}));
  expect_clean_exit(run_in(scratch, {"five.png", "-m", "m.bin", "--tile-base", "1000"}));
  // --tile-size 8 names what mode 7 has anyway and is accepted, while 16 is refused as a usage
  // error.
  expect_clean_exit(run_in(scratch, {"--mode7", "--tile-size", "8", "five.png", "-t", "m7.bin"}));
}

TEST(tiles_program_cells, encode_stores_a_cell_once_however_flipped) {
  // Three cells: red and blue stripes, their mirror across, and the first upside down.
  std::vector<Rgba> pixels = flat(48, 16, black);
  for (std::uint32_t y = 0; y != 16; ++y) {
    for (std::uint32_t x = 0; x != 16; ++x) {
      // The blue corner marks the top of the cell. With the stripes alone, the cell upside down
      // would equal the first one, and the vertical flip would not be seen in the map.
      const Rgba colour = y == 0 && x == 0 ? blue : x < 3 ? red : black;
      pixels[y * 48 + x] = colour;
      // The second cell takes columns 16 to 31, filled from the right. The next line fills columns
      // 32 to 47 from the bottom row up.
      pixels[y * 48 + 31 - x] = colour;
      pixels[(15 - y) * 48 + 32 + x] = colour;
    }
  }
  const Scratch scratch;
  write_colour_png(scratch, "cells.png", 48, 16, pixels);
  expect_clean_exit(
      run_in(scratch, {"--tile-size", "16", "cells.png", "-t", "t.bin", "-m", "m.bin"}));
  // One cell stored: tiles 0, 1, 16 and 17, the tiles between blank.
  const std::string tiles = scratch.read("t.bin");
  // The lower half of a cell lies 16 tile numbers after the upper one, so a single cell reaches
  // tile 17 and the file holds 18 tiles, 14 of them between the two halves.
  ASSERT_EQ(tiles.size(), std::size_t{18} * 32);
  EXPECT_EQ(tiles.substr(std::size_t{2} * 32, std::size_t{14} * 32),
            std::string(std::size_t{14} * 32, '\0'));
  const std::string map = scratch.read("m.bin");
  ASSERT_EQ(map.size(), 2048u);
  // All three entries name tile 0: as it is, flipped across, and flipped upside down.
  EXPECT_EQ(map.substr(0, 6),
            le16(entry(0)) + le16(entry(0, 0, true)) + le16(entry(0, 0, false, true)));
  EXPECT_EQ(map.substr(6), std::string(2042, '\0'));
}

TEST(tiles_program_cells, decode_shows_each_entry_as_four_tiles_flipped_whole) {
  const Scratch scratch;
  // 2 bpp, 18 tiles, blank but for one pixel each of tiles 0 (index 1 at 0,0), 1 (2 at 0,0),
  // 16 (3 at 0,0) and 17 (1 at 7,7).
  constexpr std::size_t tile_bytes = 16;
  std::string tiles(18 * tile_bytes, '\0');
  tiles[0] = '\x80';
  // The second byte of a row holds the high bits, so this pixel is index 2. Tile 16 sets both
  // bytes and gets index 3, and byte 14 of tile 17 is the low bits of its last row. The different
  // indices tell which tile a pixel came from.
  tiles[tile_bytes + 1] = '\x80';
  tiles[16 * tile_bytes] = '\x80';
  tiles[16 * tile_bytes + 1] = '\x80';
  tiles[17 * tile_bytes + 14] = '\x01';
  scratch.write({"tiles.bin", tiles});
  // Two sub-palettes of four, since the map below uses numbers 0 and 1.
  scratch.write({"colours.bin", cgram(std::vector<std::uint16_t>(8, 0x1F))});
  // The cell of tile 0 as it is, flipped across in sub-palette 1, and flipped both ways.
  scratch.write(
      {"map.bin", le16(entry(0)) + le16(entry(0, 1, true)) + le16(entry(0, 0, true, true))});
  expect_clean_exit(run_in(scratch, {"-d", "-b", "2", "--tile-size", "16", "tiles.bin", "-m",
                                     "map.bin", "-p", "colours.bin", "-o", "cells.png"}));
  const PngSeen seen = read_png(scratch, "cells.png");
  // The default width of 32 entries at 16 pixels each. Three entries make one row, and the 29
  // cells without an entry show index 0.
  ASSERT_EQ(seen.width, 512u);
  ASSERT_EQ(seen.height, 16u);
  // Every pixel of the cell in sub-palette 1 is an index of it, colour 0 included.
  std::vector<int> expected(std::size_t{512} * 16, 0);
  const auto set = [&expected](std::uint32_t x, std::uint32_t y, int index) {
    expected[std::size_t{y} * 512 + x] = index;
  };
  // The second cell, columns 16 to 31, is filled with index 4, the colour 0 of sub-palette 1,
  // before its three marked tiles and the fourth are set apart below.
  for (std::uint32_t y = 0; y != 16; ++y) {
    for (std::uint32_t x = 16; x != 32; ++x) {
      set(x, y, 4);
    }
  }
  set(0, 0, 1);
  set(8, 0, 2);
  set(0, 8, 3);
  set(15, 15, 1);
  // Across: tile 1 on the left and tile 0 on the right, each mirrored; 17 below left.
  set(16 + 7, 0, 4 + 2);
  set(16 + 15, 0, 4 + 1);
  set(16 + 8 + 7, 8, 4 + 3);
  set(16, 15, 4 + 1);
  // Both ways: tile 17 at the top-left, 0 at the bottom-right.
  set(32, 0, 1);
  set(32 + 15, 7, 3);
  set(32 + 7, 15, 2);
  set(32 + 15, 15, 1);
  // The flip has to move the four tiles among themselves as well as mirror each of them. Comparing
  // the whole picture also shows that none of the tiles between, 2 to 15, is drawn.
  EXPECT_EQ(seen.pixels, expected);
}

// decode with a map of cells, then encode --keep-indices --tile-size 16: the new tiles, map
// and palette show the picture that the old ones showed, transparent where it was.
TEST(tiles_program_cells, a_map_of_cells_shows_the_same_picture_again) {
  const Scratch scratch;
  scratch.write({"tiles.bin", text_of(random_bytes(Numbers(5), std::size_t{64} * 32))});
  std::vector<std::uint16_t> words(48);
  for (std::size_t at = 0; at != words.size(); ++at) {
    // The largest product, 47 * 673 = 31,631, is below the modulus, so the 48 words are all
    // different and bit 15 is clear.
    words[at] = static_cast<std::uint16_t>(at * 673u % 0x7FFF);
  }
  scratch.write({"colours.bin", cgram(words)});
  // 32x14 entries, each naming one of 16 cells of the 64 tiles, in any sub-palette of three,
  // flipped or not.
  Numbers numbers(13);
  std::string map;
  for (std::size_t at = 0; at != std::size_t{32} * 14; ++at) {
    const unsigned word = numbers.next();
    // The first tile is an even number from 0 to 14, plus 0 or 32, so the 16 cells do not overlap
    // and the furthest, 46, reaches tile 63, the last one. For example word 13 gives 5 * 2 + 32 =
    // 42 and so tiles 42, 43, 58 and 59, in sub-palette 0.
    map += le16(entry(word % 8u * 2u + word / 8u % 2u * 32u, word / 16u % 3u,
                      (word >> 20u & 1u) != 0, (word >> 21u & 1u) != 0));
  }
  scratch.write({"map.bin", map});
  const Arguments cells{"--tile-size", "16"};
  // The arguments are taken by value and returned with the tile size added, so one list serves the
  // decoding and the encoding runs. They have to agree on it, or the map entries would be read as
  // single tiles.
  const auto with_cells = [&cells](Arguments arguments) {
    arguments.insert(arguments.end(), cells.begin(), cells.end());
    return arguments;
  };
  expect_clean_exit(run_in(scratch, with_cells({"-d", "tiles.bin", "-m", "map.bin", "-p",
                                                "colours.bin", "-o", "shown.png"})));
  expect_clean_exit(run_in(scratch, with_cells({"--keep-indices", "shown.png", "-t", "t2.bin", "-m",
                                                "m2.bin", "-p", "p2.bin"})));
  expect_clean_exit(run_in(
      scratch, with_cells({"-d", "t2.bin", "-m", "m2.bin", "-p", "p2.bin", "-o", "again.png"})));
  const PngSeen shown = read_png(scratch, "shown.png");
  const PngSeen again = read_png(scratch, "again.png");
  // 32 cells of 16 pixels across and 14 down.
  ASSERT_EQ(shown.width, 512u);
  ASSERT_EQ(shown.height, 224u);
  // The new map is a whole screen of cells, its last 2 rows padding.
  ASSERT_EQ(again.width, 512u);
  // A screen has 32 rows of cells, 512 pixels; the picture compared below takes up the first 224
  // of them.
  ASSERT_EQ(again.height, 512u);
  EXPECT_EQ(again.palette, shown.palette);
  EXPECT_EQ(differences_shown(shown, again), 0u);
  // At most the 16 cells named, stored once each however flipped: 64 tiles.
  EXPECT_LE(scratch.read("t2.bin").size(), std::size_t{64} * 32);
}

} // namespace
