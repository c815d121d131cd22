// snes-sprites as a user meets it: its command line, its files and pipes, its messages and exit
// statuses, and a pseudo-terminal, to which it writes no binary data. Each test draws its small
// sheets (written by the image library's RGBA writer) in a fresh directory of its own, runs the
// program there, and reads what it wrote, its preview through Pillow.
//
//   sprites_program_test PROGRAM
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/drawn_picture.hpp"
#include "support/expectations.hpp"
#include "support/png_readers.hpp"
#include "support/process.hpp"
#include "support/program_runs.hpp"
#include "support/scratch.hpp"

namespace {

using snes_color::image::Rgba;
using snes_color::testing::pixels_of;
using snes_color::testing::png_of;
using Drawn = snes_color::testing::DrawnPicture;
using snes_color::testing::Arguments;
using snes_color::testing::expect_clean_exit;
using snes_color::testing::expect_status;
using snes_color::testing::le16;
using snes_color::testing::ProcessResult;
using snes_color::testing::run_in;

// Compares what the program writes, byte for byte where it can, with values worked out by hand or
// with a second run that must agree. Drawing functions give the colour of a pixel from its place,
// png_of turns them into sheets, and the scratch directory carries the files between the test and
// the program. The tests share constant drawings and option lists but no files, so they can run in
// any order. Inside a test the order counts: inputs are written first, a listing of the directory
// is taken before the runs, and it is compared after them to find outputs that should not be
// there.
class Scratch : public snes_color::testing::Scratch {
public:
  Scratch() : snes_color::testing::Scratch("snes-sprites-test") {}
};

// Binds the program's name, so that a test gives just the text of the complaint. Use it for a
// command line that is refused; a failure of the data or of a file goes to expect_failure instead.
void expect_usage_error(const ProcessResult &result, const std::string &what) {
  snes_color::testing::expect_usage_error_of("snes-sprites", result, what);
}

// The line is given without the program's name, which is passed apart; it starts with the file at
// fault, as in "wide.png: 100x64: ...".
void expect_failure(const ProcessResult &result, const std::string &line) {
  snes_color::testing::expect_failure_of("snes-sprites", result, line);
}

// Alpha 0 makes the pixel transparent, so it asks for no object and takes no palette entry. Opaque
// black, exact(0), is a different thing and does count as a colour.
constexpr Rgba clear{0, 0, 0, 0};

// The opaque colour that the console shows for the word as the palettes write it, 0..248, so
// that it packs back to the word with no warning.
Rgba exact(unsigned word) {
  // Red is bits 0 to 4 of the word, green 5 to 9 and blue 10 to 14; bit 15 is dropped by the
  // masks. Shifting left by 3 leaves the low three bits clear, so truncating to five bits loses
  // nothing: 0x7C00 gives blue 31 << 3 = 248 and packs back to 0x7C00.
  return {static_cast<std::uint8_t>((word & 31u) << 3u),
          static_cast<std::uint8_t>(((word >> 5u) & 31u) << 3u),
          static_cast<std::uint8_t>(((word >> 10u) & 31u) << 3u), 255};
}

// A figure of a few colours in 32x32 frames, four of them: the first, the first mirrored, one
// of its own, and an empty frame.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a pixel's place, as a drawing takes it.
Rgba hero(std::uint32_t x, std::uint32_t y) {
  // The drawing does not limit y, so the height is that of the sheet that uses it, and a caller
  // may shift the rows it asks for.
  const std::uint32_t frame = x / 32;
  // Frame 1 reads the columns of frame 0 from right to left: x = 32 gives column 31 and x = 63
  // gives column 0. The two frames therefore differ by a horizontal flip alone.
  const std::uint32_t fx = frame == 1 ? 31 - x % 32 : x % 32;
  // The figure keeps to columns 5 to 26 and starts at row 3, with diagonal holes wherever column
  // plus row is a multiple of 9. The uneven margins and the holes make a wrong offset or a missed
  // flip visible.
  if (frame == 3 || fx < 5 || fx > 26 || y < 3 || (fx + y) % 9 == 0) {
    return clear;
  }
  // Frame 2 takes five words, 0x03E0 to 0x03E4. The others take seven, 1 plus 0 to 6 times 0x0421:
  // column 5, row 3 gives 13 % 7 = 6, hence 0x18C7. That is 12 colours together, few enough for
  // one sub-palette of 15.
  return exact(frame == 2 ? 0x03E0u + (fx + y) % 5u : 1u + (fx * 2u + y) % 7u * 0x0421u);
}

// 128 pixels are four frames of 32, so the runs on this sheet pass --frame 32x32; without it the
// whole sheet would be one frame.
const Drawn heroes{128, 32, hero};

// One 8x8 object of two colours, its top-left pixel apart, in a 16x16 frame at 4,2, and in a
// second frame mirrored at 2,6.
Rgba marked(std::uint32_t x, std::uint32_t y) {
  // The 8x8 square does not start on a multiple of 8 in either frame, so an object must be placed
  // at the figure itself for one tile to be enough.
  const bool second = x >= 16;
  const std::uint32_t left = second ? 16 + 2 : 4;
  const std::uint32_t top = second ? 6 : 2;
  if (x < left || x >= left + 8 || y < top || y >= top + 8) {
    return clear;
  }
  // The second square spans x 18 to 25 and is read backwards, so its column 0 is at x = 25. The
  // red pixel is thus the top right one there, at 25,6, against 4,2 in the first frame.
  const std::uint32_t ox = second ? 7 - (x - left) : x - left;
  return ox == 0 && y == top ? exact(0x001F) : exact(0x7C00);
}

// Takes the first list by value and appends to that copy, so a list shared by several runs stays
// as it was. The order is kept: the arguments of the first list come before those of the second.
Arguments with(Arguments arguments, const Arguments &more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Each spelling must give the same tile data as the plain one: long options with = or a separate
// argument, a shortened long name, short options run together with their argument, options after
// the sheet, -- before it, and - for standard input.
TEST(sprites_program_command_line, takes_options_in_every_gnu_form) {
  const Scratch scratch;
  scratch.write("heroes.png", png_of(heroes));
  const ProcessResult reference = run_in(scratch, {"--frame", "32x32", "-t", "-", "heroes.png"});
  expect_clean_exit(reference);
  // Were the reference empty, the comparisons below would also hold for a program that writes
  // nothing.
  ASSERT_FALSE(reference.output.empty());
  for (const Arguments &arguments :
       std::vector<Arguments>{{"--frame=32x32", "--tiles=-", "heroes.png"},
                              {"--fr=32x32", "-t-", "heroes.png"},
                              {"heroes.png", "-t", "-", "--frame", "32x32"},
                              {"-qt-", "--frame", "32x32", "heroes.png"},
                              {"--frame", "32x32", "-t", "-", "--", "heroes.png"},
                              {"--frame", "32x32", "-t", "-", "-"}}) {
    SCOPED_TRACE(arguments.front());
    // The sheet is offered on standard input in every run, because the last case names it as -.
    // The other cases name the file, and their output must be the same with the pipe filled.
    const ProcessResult result = run_in(scratch, arguments, scratch.read("heroes.png"));
    EXPECT_EQ(result.output, reference.output);
    expect_clean_exit(result);
  }
}

// The help as it reads, byte for byte.
constexpr std::string_view help_text =
    "Usage: snes-sprites [OPTION]... SHEET\n"
    "Convert a PNG sprite sheet to the SNES objects' tile data, their palette and a\n"
    "table of metasprites, one a frame, each frame with the fewest objects it can\n"
    "have. With no SHEET, or when it is -, read standard input. Every file named is\n"
    "written only once the whole run has succeeded, and then all of them.\n"
    "\n"
    "      --frame=WxH         the size of a frame, 1 to 256 each; the sheet is cut\n"
    "                            into frames row by row (default: the whole sheet is\n"
    "                            one frame)\n"
    "      --origin=X,Y        every frame's origin from its top-left, -256 to 511\n"
    "                            each (default: 0,0)\n"
    "      --sizes=S,L         the object sizes of the screen: 8,16 (default), 8,32,\n"
    "                            8,64, 16,32, 16,64 or 32,64\n"
    "  -t, --tiles=FILE        write the objects' tile data\n"
    "  -p, --palette=FILE      write the objects' palette, in any format of\n"
    "                            snes-palette, told by FILE's extension, else bin\n"
    "      --palette-format=FORMAT\n"
    "                          the palette files' format, as snes-palette names it\n"
    "  -s, --metasprites=FILE  write the table of metasprites, a frame each, in the\n"
    "                            format that FILE's extension tells (.s, .asm, .inc:\n"
    "                            asm; .c, .h: c), else bin\n"
    "      --metasprite-format=asm|c|bin  the table's format\n"
    "      --palettes=N        at most N sub-palettes, 1 to 8 (default: 8)\n"
    "      --palette-base=N    sub-palette number of the first sub-palette, 0 to 7\n"
    "      --tile-base=N       tile number of the first tile of the data, 0 to 511\n"
    "      --priority=N        the priority bits of every object, 0 to 3 (default:\n"
    "                            2)\n"
    "      --no-flip           store apart objects that match only flipped\n"
    "      --colour-zero=RRGGBB  pixels of this colour are transparent too\n"
    "      --round             pack colours to the nearest level\n"
    "      --full-range        unpack palette colours to 0..255 instead of 0..248\n"
    "      --use-palette=FILE  take the sub-palettes from FILE (any format of\n"
    "                            snes-palette) instead of packing them\n"
    "      --preview=FILE      also write the sheet as the objects show it, an RGBA\n"
    "                            PNG\n"
    "  -q, --quiet             print no warnings\n"
    "  -h, --help              print this help and exit\n"
    "  -V, --version           print the version and exit\n"
    "\n"
    "It needs at least one of -t, -p, -s and --preview; one of them may be -,\n"
    "standard output. Binary data is not written to a terminal.\n"
    "\n"
    "Exit status: 0 converted (warnings allowed), 1 the data could not be read or\n"
    "converted or an output not written, 2 a usage error.\n";

// Help and version are tried alone and beside other options, and neither needs a sheet or a
// complete set of options to be printed.
TEST(sprites_program_command_line, help_is_the_same_text_byte_for_byte_and_version_is_one_line) {
  const Scratch scratch;
  const ProcessResult help = run_in(scratch, {"--help"});
  expect_clean_exit(help);
  EXPECT_EQ(help.output, help_text);
  // -h wins although -t names an output: the text is the same as for --help alone.
  EXPECT_EQ(run_in(scratch, {"-t", "x", "-h"}).output, help_text);
  // An unknown option after -h still gives status 2, so the command line is parsed to its end
  // before the help is acted on.
  EXPECT_EQ(run_in(scratch, {"-h", "--bogus-but-after"}).exit_status, 2);
  const ProcessResult version = run_in(scratch, {"-V"});
  expect_clean_exit(version);
  // SNES_COLOR_VERSION must be a string literal from the build, since it is joined to its
  // neighbours by literal concatenation.
  EXPECT_EQ(version.output, "snes-sprites " SNES_COLOR_VERSION "\n");
  EXPECT_EQ(run_in(scratch, {"--version", "--frame", "8x8"}).output, version.output);
}

// No a.png exists here, yet cases that name it expect a complaint about the options or the
// palette. These checks therefore come before the sheet is opened, and moving them after it would
// change the messages.
TEST(sprites_program_command_line, usage_errors_say_what_is_wrong_and_point_to_help) {
  // The ranges are tried just past their ends, such as 0 and 257 for a frame, -257 and 512 for an
  // origin and 512 for a tile base. A text that is not a number or a pair at all has a message of
  // its own, apart from one out of range.
  const struct {
    Arguments arguments;
    std::string what;
  } cases[] = {
      {{"-t", "t.bin", "--bogus"}, "unknown option \"--bogus\""},
      {{"-t", "t.bin", "-x"}, "unknown option \"-x\""},
      {{"-t", "t.bin", "--pal=3"}, "ambiguous option \"--pal=3\""},
      {{"-t"}, "option -t requires an argument"},
      {{"--frame"}, "option --frame requires an argument"},
      {{"--no-flip=1", "-t", "t.bin"}, "option --no-flip does not take an argument"},
      {{"--frame", "0x8", "-t", "t.bin"}, "--frame must be from 1 to 256 each"},
      {{"--frame", "16x257", "-t", "t.bin"}, "--frame must be from 1 to 256 each"},
      {{"--frame", "16", "-t", "t.bin"},
       "invalid pair \"16\" for --frame: WxH expected, two whole numbers in decimal"},
      {{"--frame", "16,16", "-t", "t.bin"},
       "invalid pair \"16,16\" for --frame: WxH expected, two whole numbers in decimal"},
      {{"--origin", "-257,0", "-t", "t.bin"}, "--origin must be from -256 to 511 each"},
      {{"--origin=0,512", "-t", "t.bin"}, "--origin must be from -256 to 511 each"},
      {{"--origin", "1x2", "-t", "t.bin"},
       "invalid pair \"1x2\" for --origin: X,Y expected, two whole numbers in decimal"},
      {{"--sizes", "8,8", "-t", "t.bin"},
       "invalid size pair \"8,8\": 8,16, 8,32, 8,64, 16,32, 16,64 or 32,64 expected"},
      {{"--sizes", "16,8", "-t", "t.bin"},
       "invalid size pair \"16,8\": 8,16, 8,32, 8,64, 16,32, 16,64 or 32,64 expected"},
      {{"--metasprite-format", "xyz", "-s", "m.bin"},
       "invalid metasprite format \"xyz\": asm, c or bin expected"},
      {{"--metasprite-format", "asm", "-t", "t.bin"},
       "--metasprite-format needs -s: it names the format of the table that -s writes"},
      {{"--priority", "4", "-t", "t.bin"}, "--priority must be from 0 to 3"},
      {{"--tile-base", "512", "-t", "t.bin"}, "--tile-base must be from 0 to 511"},
      {{"--palettes", "0", "-t", "t.bin"}, "--palettes must be from 1 to 8"},
      {{"--palette-base", "8", "-t", "t.bin"}, "--palette-base must be from 0 to 7"},
      {{"--palette-base", "x", "-t", "t.bin"},
       "invalid number \"x\" for --palette-base: a whole number in decimal expected"},
      {{"--colour-zero", "12345", "-t", "t.bin"},
       "invalid colour \"12345\" for --colour-zero: RRGGBB expected, 6 hex digits"},
      {{"--palette-format", "xyz", "-p", "p"},
       "unknown format \"xyz\" for --palette-format; the formats are gpl, jasc, riff, act, hex, "
       "png, bin, asm, c, words, shown"},
      {{"a.png", "b.png", "-t", "t.bin"}, R"(more than one input file: "a.png" and "b.png")"},
      {{"a.png"}, "nothing to write: name at least one of -t, -p, -s and --preview"},
      {{"a.png", "-t", "-", "-s", "-"},
       "-t and -s both write to standard output; only one of them may"},
      {{"a.png", "-p", "-", "--preview", "-"},
       "-p and --preview both write to standard output; only one of them may"},
      {{"a.png", "-s", "x.bin", "--preview", "x.bin"}, "-s and --preview both name \"x.bin\""},
      {{"-t", "t.bin", "--use-palette", "-"},
       "the sheet and --use-palette both read standard input; only one of them may"},
      {{"a.png", "-p", "x.pal"},
       "x.pal: a .pal file may be jasc, riff or bin; name the format with --palette-format"},
      {{"a.png", "-t", "t.bin", "--use-palette", "odd.pal"},
       "odd.pal: neither a JASC-PAL nor a RIFF palette; for raw CGRAM data use --palette-format "
       "bin"},
  };
  const Scratch scratch;
  // 32 bytes of 0x11 carry neither header that a .pal file may have, so the program must ask for
  // the format instead of taking them as raw words.
  scratch.write("odd.pal", std::string(32, '\x11'));
  for (const auto &[arguments, what] : cases) {
    SCOPED_TRACE(what);
    expect_usage_error(run_in(scratch, arguments), what);
  }
  // The cases name outputs such as t.bin, m.bin and x.bin. Finding odd.pal alone shows that a
  // refused command line creates none of them.
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"odd.pal"});
}

// A sheet that each failure of the data is made of.
struct Failing {
  // The name is both the file written and the start of the message expected, so a change here
  // needs the same change in the cases.
  std::string name;
  Drawn sheet;
};

// Nine 8x8 frames of 15 colours each, no colour in two: no two share a sub-palette.
Rgba nine_frames(std::uint32_t x, std::uint32_t y) {
  // Row 0 gives eight pixels and row 1 the first seven, which makes 15 colours. The word is 16x +
  // 1 in row 0 and 16x + 9 in row 1, so no two pixels of the sheet share one: x = 8 gives 129 and
  // 137. The largest, 71 * 16 + 9 = 1145, fits the 15 bits.
  return y == 0 || (y == 1 && x % 8 < 7) ? exact(x * 16 + y * 8 + 1) : clear;
}

// Where a pixel is at fault, the message gives its place in the whole sheet, not in its frame, and
// then the frame's number, counted from 0.
TEST(sprites_program_failures, name_the_sheet_and_the_place) {
  const Scratch scratch;
  // The sheets are made so that the fault expected is the one met: huge.png is cut into frames 1
  // pixel wide, for example, so that its 4097 columns are a multiple of the frame and the size
  // limit is what it breaks.
  const Failing sheets[] = {
      {"wide.png", {100, 64, [](auto, auto) { return exact(1); }}},
      {"whole.png", {300, 40, [](auto, auto) { return exact(1); }}},
      {"huge.png", {4097, 8, [](auto, auto) { return clear; }}},
      // Frame 2 of 16x16 holds a colour a pixel: no place of an object holds 15 of them.
      {"crowded.png",
       {64, 16,
        [](std::uint32_t x, std::uint32_t y) {
          // The first pixel that cannot be shown is 39,1, which is 7,1 in its frame. An object
          // hanging over the frame's edge covers fewer colours, but over that pixel it still takes
          // at least 8 columns and 2 rows, 16 colours. Its left neighbour can be had with 7
          // columns and 2 rows, 14 colours, and row 0 with 8.
          return x >= 32 && x < 48 ? exact(y * 16 + x) : clear;
        }}},
      {"nine.png", {72, 8, nine_frames}},
      // Nine frames of 64x64, each of five colours and a pixel of its own: 9 x 64 tiles.
      {"many.png",
       {576, 64,
        [](std::uint32_t x, std::uint32_t y) {
          // The pixel apart has word 8 and stands in row 0 at the column of its frame's number, so
          // no frame equals another, even mirrored. The rest take words 1 to 5. Eight frames of 64
          // tiles fill the 512 exactly, and frame 8 is the first with no room.
          return exact(1 + (x % 64 == x / 64 && y == 0 ? 7 : (x + y) % 5));
        }}},
      {"far.png",
       {300, 8, [](std::uint32_t x, auto) { return x >= 200 && x < 208 ? exact(3) : clear; }}},
      {"unheld.png", {8, 8, [](auto, auto) { return exact(0x1234); }}},
  };
  for (const Failing &failing : sheets) {
    scratch.write(failing.name, png_of(failing.sheet));
  }
  // Black and white are the colours on offer, and the sheet's 0x1234 is neither, so its object
  // fits no sub-palette.
  scratch.write("white.gpl", "GIMP Palette\n0 0 0\n255 255 255\n");
  // The six bytes of this text are the 47 49 46 38 39 61 that the message quotes as found.
  scratch.write("notpng.png", "GIF89a");
  // The limits in the messages follow from the options. Sub-palettes are at most 8, or the 3 of
  // --palettes, or 8 - 7 = 1 with --palette-base 7. An offset is the object's place in the frame
  // less the origin: in far.png the object starts at column 0 of frame 2, and 0 - (-130) = 130 is
  // past 127.
  const struct {
    Arguments arguments;
    std::string line;
  } cases[] = {
      {{"wide.png", "--frame", "48x32", "-t", "t.bin"},
       "wide.png: 100x64: width and height must be multiples of the frame's 48x32"},
      {{"whole.png", "-t", "t.bin"},
       "whole.png: 300x40: a frame is at most 256x256; name the frames with --frame"},
      {{"huge.png", "--frame", "1x8", "-t", "t.bin"},
       "huge.png: 4097x8: width and height must be at most 4,096"},
      {{"crowded.png", "--frame", "16x16", "-t", "t.bin"},
       "crowded.png: 39,1: frame 2: no object can show this pixel; each place of one here holds "
       "more than 15 colours"},
      {{"nine.png", "--frame", "8x8", "-t", "t.bin"},
       "nine.png: the objects need 9 sub-palettes of 15 colours; at most 8 (--palettes)"},
      {{"nine.png", "--frame", "8x8", "--palettes", "3", "-t", "t.bin"},
       "nine.png: the objects need 9 sub-palettes of 15 colours; at most 3 (--palettes)"},
      {{"nine.png", "--frame", "8x8", "--palette-base", "7", "-t", "t.bin"},
       "nine.png: the objects need 9 sub-palettes of 15 colours; at most 1 (--palette-base 7)"},
      {{"many.png", "--frame", "64x64", "--sizes", "32,64", "-t", "t.bin"},
       "many.png: more than 512 tiles (frame 8)"},
      {{"far.png", "--frame", "100x8", "--origin", "-130,0", "-t", "t.bin"},
       "far.png: 200,0: frame 2: an object at offset 130,0 from the origin; offsets are -128 to "
       "127"},
      {{"unheld.png", "--use-palette", "white.gpl", "-t", "t.bin"},
       "unheld.png: 0,0: no sub-palette of white.gpl holds this object's colours"},
      {{"missing.png", "-t", "t.bin"}, "missing.png: cannot be opened: No such file or directory"},
      {{"wide.png", "--use-palette", "missing.gpl", "-t", "t.bin"},
       "missing.gpl: cannot be opened: No such file or directory"},
      {{"notpng.png", "-t", "t.bin"},
       "notpng.png: byte 0: PNG signature expected (89 50 4E 47 0D 0A 1A 0A), found 47 49 46 38 "
       "39 61"},
  };
  // Taken after the inputs are written and before the first run, so that an output such as t.bin,
  // left by a failed run, would show as a difference.
  const std::vector<std::string> inputs = scratch.names();
  for (const auto &[arguments, line] : cases) {
    SCOPED_TRACE(line);
    expect_failure(run_in(scratch, arguments), line);
  }
  // cppcheck-suppress knownConditionTrueFalse ; the runs may have left files beside the inputs
  EXPECT_EQ(scratch.names(), inputs);
}

// The bytes of a table of metasprites for the sheet of two marked frames, the origin at 8,15,
// with the bases and the priority given, and the tiles and palette that go with it.
TEST(sprites_program_outputs, hold_the_objects_as_the_console_takes_them) {
  // The sheet, the bases and the origin are chosen so that the fields of an entry have distinct
  // values, which lets the bytes show a field in the wrong place.
  const Scratch scratch;
  scratch.write("marked.png", png_of({32, 16, marked}));
  // These options serve both runs below. The second run writes p.bin again, but the palette is
  // compared before that.
  const Arguments common{"marked.png",  "--frame", "16x16",          "--origin", "8,15",
                         "--tile-base", "300",     "--palette-base", "2",        "--priority",
                         "1",           "-p",      "p.bin"};
  expect_clean_exit(run_in(scratch, with(common, {"-t", "t.bin", "-s", "m.bin"})));
  // Frame 0: the object at 4,2, offset -4,-13, tile 300 (low byte 44, bit 8 in the attribute),
  // sub-palette 2, priority 1, small. Frame 1: the same object at 2,6, flipped horizontally.
  EXPECT_EQ(scratch.read("m.bin"), std::string("\x01\xFC\xF3\x2C\x15\x00"
                                               "\x01\xFA\xF7\x2C\x55\x00",
                                               12));
  // One tile: index 1 at its top-left pixel, 2 everywhere else; planes 2 and 3 empty.
  std::string tile;
  // A tile stores its rows for planes 0 and 1 first, two bytes a row with the leftmost pixel in
  // bit 7. Index 1 sets plane 0 and index 2 sets plane 1, so row 0 is 80 7F and the rows of index
  // 2 alone are 00 FF.
  for (unsigned row = 0; row < 8; ++row) {
    // The length is given because the second literal starts with a zero byte, at which a plain C
    // string would end.
    tile += row == 0 ? std::string("\x80\x7F", 2) : std::string("\x00\xFF", 2);
  }
  tile += std::string(16, '\0');
  EXPECT_EQ(scratch.read("t.bin"), tile);
  // Entry 0 is the transparent one, so the two colours are indices 1 and 2. The file starts at the
  // first sub-palette packed: --palette-base 2 changes the entries of the table, not the place of
  // the words here.
  std::string palette = le16(0) + le16(0x001F) + le16(0x7C00);
  // Three words are 6 bytes, and 26 more make the 32 of a full sub-palette of 16 words.
  palette += std::string(26, '\0');
  EXPECT_EQ(scratch.read("p.bin"), palette);

  // With --no-flip the mirrored object is stored apart, as tile 301, and shown unflipped.
  expect_clean_exit(run_in(scratch, with(common, {"--no-flip", "-t", "t2.bin", "-s", "m2.bin"})));
  // The attribute $15 is bit 8 of the tile number (1), sub-palette 2 shifted left by 1 (4) and
  // priority 1 shifted left by 4 ($10). The first run's $55 has bit 6 as well, the horizontal
  // flip. Tile 301 is 256 + 45, hence the low byte $2D.
  EXPECT_EQ(scratch.read("m2.bin"), std::string("\x01\xFC\xF3\x2C\x15\x00"
                                                "\x01\xFA\xF7\x2D\x15\x00",
                                                12));
  // Two tiles of 32 bytes, where sharing the flipped object needed one.
  EXPECT_EQ(scratch.read("t2.bin").size(), 64u);
}

// The table is first written to standard output in each format by name, and these three texts are
// then the reference for every choice made by extension.
TEST(sprites_program_outputs, tables_take_the_format_of_the_option_or_the_extension) {
  const Scratch scratch;
  scratch.write("hero-sheet.png", png_of(heroes));
  const Arguments sheet{"hero-sheet.png", "--frame", "32x32", "--origin", "16,31"};
  // Indexed as names is: 0 for bin, 1 for asm and 2 for c. The format field of the cases below
  // uses the same numbers, so the order must be kept in all three places.
  std::string formats[3];
  const char *names[] = {"bin", "asm", "c"};
  for (std::size_t at = 0; at != 3; ++at) {
    const ProcessResult table =
        run_in(scratch, with(sheet, {"-s", "-", "--metasprite-format", names[at]}));
    expect_clean_exit(table);
    formats[at] = table.output;
  }
  // rfind with position 0 can match at the start alone, so this tests a prefix. The hyphen of
  // hero-sheet becomes an underscore in the label, as neither language takes it in a name.
  EXPECT_EQ(formats[1].rfind(".segment \"RODATA\"\nhero_sheet_frame_0:\n", 0), 0u) << formats[1];
  EXPECT_NE(formats[1].find("\nhero_sheet_frames:\n\t.addr hero_sheet_frame_0\n"),
            std::string::npos);
  EXPECT_EQ(formats[2].rfind("const unsigned char hero_sheet_frame_0[] = {\n", 0), 0u)
      << formats[2];
  // The empty frame is a count of 0.
  EXPECT_NE(formats[2].find("const unsigned char hero_sheet_frame_3[] = {\n    0x00,\n};\n"),
            std::string::npos);
  // The last frame is empty, so the binary table ends with its count of 0 and no entries.
  EXPECT_EQ(formats[0].back(), '\0');
  // Standard output has no extension to tell a format by, so with no option the table is bin.
  EXPECT_EQ(run_in(scratch, with(sheet, {"-s", "-"})).output, formats[0]);

  // The extension is matched whatever its case, an unknown or absent one gives bin, and the option
  // overrides it: o.c with bin is binary and o.bin with asm is source.
  const struct {
    Arguments arguments;
    std::string file;
    std::size_t format;
  } cases[] = {
      {{"-s", "m.s"}, "m.s", 1},
      {{"-s", "m.asm"}, "m.asm", 1},
      {{"-s", "m.inc"}, "m.inc", 1},
      {{"-s", "m.ASM"}, "m.ASM", 1},
      {{"-s", "m.c"}, "m.c", 2},
      {{"-s", "m.h"}, "m.h", 2},
      {{"-s", "m.bin"}, "m.bin", 0},
      {{"-s", "m.dat"}, "m.dat", 0},
      {{"-s", "table"}, "table", 0},
      {{"-s", "o.c", "--metasprite-format", "bin"}, "o.c", 0},
      {{"-s", "o.bin", "--metasprite-format=asm"}, "o.bin", 1},
  };
  for (const auto &[arguments, file, format] : cases) {
    SCOPED_TRACE(file);
    expect_clean_exit(run_in(scratch, with(sheet, arguments)));
    // Whole tables are compared. The labels agree too, since they come from the sheet's name and
    // not from the output's.
    EXPECT_EQ(scratch.read(file), formats[format]);
  }
  // From standard input the table is named "palette", as snes-palette names a palette.
  const ProcessResult piped =
      run_in(scratch, {"--frame", "32x32", "-s", "-", "--metasprite-format", "asm"},
             scratch.read("hero-sheet.png"));
  expect_clean_exit(piped);
  EXPECT_EQ(piped.output.rfind(".segment \"RODATA\"\npalette_frame_0:\n", 0), 0u) << piped.output;
}

// A tool run in the directory, which must succeed.
void expect_runs(const Scratch &scratch, const Arguments &command) {
  // The commands name their files without a path, so they must run in the scratch directory to
  // find them and to leave their results there.
  snes_color::testing::ProcessSetup setup;
  setup.working_directory = scratch.path().string();
  const ProcessResult result = snes_color::testing::run_process(command, setup);
  // A tool that did not exit by itself fails here as well, not just one with a status other than
  // 0. What it printed is added to the failure, so that an assembler's or compiler's complaint can
  // be read.
  EXPECT_TRUE(result.exited && result.exit_status == 0)
      << command.front() << ": " << result.error_output << result.output;
}

// The tables as their readers take them: ca65 and ld65 assemble the asm table, and gcc compiles
// the C table, into the bytes of bin, with labels made identifiers from sheets whose names are
// a register of the 65816 and a keyword of C.
TEST(sprites_program_tables, are_the_bytes_of_bin_to_ca65_and_gcc) {
  // The binary table is the reference: both source tables, once built, must give its bytes back.
  const Scratch scratch;
  const std::string sheet = png_of(heroes);
  scratch.write("a.png", sheet);
  scratch.write("int.png", sheet);
  const Arguments frames{"--frame", "32x32", "--origin", "16,31"};
  expect_clean_exit(run_in(scratch, with(frames, {"a.png", "-s", "table.bin"})));
  const std::string bin = scratch.read("table.bin");
  // An empty reference would let an empty compiled output pass at the end.
  ASSERT_FALSE(bin.empty());

  const std::string ca65 = SNES_COLOR_CA65;
  const std::string ld65 = SNES_COLOR_LD65;
  // A missing assembler or linker fails the test instead of skipping it, but the branch lets the C
  // table still be checked below.
  if (std::string(SNES_COLOR_CA65).empty() || std::string(SNES_COLOR_LD65).empty()) {
    ADD_FAILURE() << "ca65 or ld65 is not installed (Debian package cc65)";
  } else {
    expect_clean_exit(run_in(scratch, with(frames, {"a.png", "-s", "table.s"})));
    // The linker is told to put RODATA, the segment that the table opens, at the start of a ROM at
    // $8000. The addresses assembled into the list of frames then have known values.
    scratch.write("table.cfg", "MEMORY { ROM: start = $8000, size = $8000, file = %O; }\n"
                               "SEGMENTS { RODATA: load = ROM, type = ro; }\n");
    expect_runs(scratch, {ca65, "table.s", "-o", "table.o"});
    expect_runs(scratch, {ld65, "-C", "table.cfg", "table.o", "-o", "assembled.bin"});
    const std::string assembled = scratch.read("assembled.bin");
    // The frames' bytes, then the address of each of the four, from $8000 on.
    ASSERT_EQ(assembled.size(), bin.size() + 8);
    // The frames must come first and in order, with nothing between them, for this part to equal
    // the binary table.
    EXPECT_EQ(assembled.substr(0, bin.size()), bin);
    // The first address is that of frame 0, at the very start of the segment: $8000, low byte
    // first.
    EXPECT_EQ(assembled.substr(bin.size(), 2), std::string("\x00\x80", 2));
  }

  // The sheet int.png gives a table whose names start with int__, as main.c below uses them; plain
  // int would not name a variable in C.
  expect_clean_exit(run_in(scratch, with(frames, {"int.png", "-s", "table.c"})));
  // The program prints the table as bin holds it: for each frame the count and then 5 bytes an
  // object. A frame of 2 objects is 1 + 5 * 2 = 11 bytes, and the empty frame is its count alone.
  scratch.write("main.c", "#include <stdio.h>\n#include \"table.c\"\n"
                          "int main(void) {\n"
                          "  for (unsigned f = 0; f < sizeof int__frames / sizeof int__frames[0]; "
                          "++f) {\n"
                          "    fwrite(int__frames[f], 1, 1u + 5u * int__frames[f][0], stdout);\n"
                          "  }\n  return 0;\n}\n");
  // With -Werror a mere warning about the table fails the build, so the table must compile in
  // strict C99 without one.
  expect_runs(scratch, {"/usr/bin/gcc", "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic",
                        "main.c", "-o", "table"});
  snes_color::testing::ProcessSetup setup;
  setup.working_directory = scratch.path().string();
  const ProcessResult compiled =
      snes_color::testing::run_process({(scratch.path() / "table").string()}, setup);
  expect_clean_exit(compiled);
  // The four frames are written one after another with no separator, so the output can be compared
  // with the binary table directly.
  EXPECT_EQ(compiled.output, bin);
}

// One run writes all four outputs to files; then a run for each writes it alone to standard
// output. Equality shows that an output depends neither on where it goes nor on which others are
// asked for.
TEST(sprites_program_outputs, each_goes_to_standard_output_as_to_its_file) {
  const Scratch scratch;
  scratch.write("heroes.png", png_of(heroes));
  const Arguments sheet{"--frame", "32x32", "--sizes", "16,32"};
  expect_clean_exit(run_in(scratch, with(sheet, {"heroes.png", "-t", "t.bin", "-p", "p.gpl", "-s",
                                                 "m.c", "--preview", "v.png"})));
  // The palette and the table need their format named here, since - has no extension, while the
  // files of the first run took theirs from .gpl and .c. Tile data and the preview have one
  // format.
  const struct {
    Arguments arguments;
    std::string file;
  } cases[] = {
      {{"-t", "-"}, "t.bin"},
      {{"-p", "-", "--palette-format", "gpl"}, "p.gpl"},
      {{"-s", "-", "--metasprite-format", "c"}, "m.c"},
      {{"--preview", "-"}, "v.png"},
  };
  for (const auto &[arguments, file] : cases) {
    SCOPED_TRACE(file);
    const ProcessResult result = run_in(scratch, with(sheet, with(arguments, {"heroes.png"})));
    expect_clean_exit(result);
    EXPECT_EQ(result.output, scratch.read(file));
  }
  // The gpl is named after the sheet, and the C table too; from standard input they would
  // be named "palette".
  EXPECT_EQ(scratch.read("p.gpl").rfind("GIMP Palette\nName: heroes\n", 0), 0u);
  EXPECT_EQ(scratch.read("m.c").rfind("const unsigned char heroes_frame_0[]", 0), 0u);
}

// A sheet's preview as Pillow reads it: its mode and size, then its RGBA bytes in hex.
std::string pillow_sees(const Scratch &scratch, const std::string &name) {
  // With no such Python the result is empty, which would not match any preview, so a caller must
  // check for it first and skip.
  const std::optional<std::string> &python = snes_color::testing::python_with_pillow();
  if (!python) {
    return {};
  }
  // The script and the path are each put in single quotes for a shell. The script therefore uses
  // no single quote itself, and the path must hold none either.
  const snes_color::testing::Finished result = snes_color::testing::run(
      *python +
      " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "print(im.mode, im.size[0], im.size[1], im.tobytes().hex())' '" +
      (scratch.path() / name).string() + "'");
  EXPECT_EQ(result.status, 0) << result.output;
  return result.output;
}

// What the preview is to hold: each opaque pixel the colour the console shows for its word,
// each other one 0,0,0,0.
std::string shown_by_the_console(const Drawn &sheet) {
  // Works from the drawing alone, without the program's tiles or palette, so that a fault in them
  // cannot hide in the expected value too.
  std::string bytes;
  for (const Rgba pixel : pixels_of(sheet)) {
    // Alpha 128 is the first that counts as opaque: 127 gives four zero bytes, whatever the
    // colour, and 128 gives the colour with full alpha.
    if (pixel.alpha < 128) {
      bytes += std::string(4, '\0');
      continue;
    }
    for (const std::uint8_t component : {pixel.red, pixel.green, pixel.blue}) {
      // Dropping the low three bits is the packing done without --round, so the sheets compared
      // here must be converted without that option.
      const unsigned five = component >> 3u;
      // The top three of the five bits are repeated below them, which spreads 0..31 over 0..255:
      // 31 gives 248 | 7 = 255 and 4 gives 32 | 1 = 33. A palette file's default range ends at 248
      // instead.
      bytes += static_cast<char>(five << 3u | five >> 2u);
    }
    bytes += '\xFF';
  }
  // Laid out as the Python line prints it: mode, width, height and hex, a space between them and a
  // newline at the end.
  return "RGBA " + std::to_string(sheet.width) + " " + std::to_string(sheet.height) + " " +
         snes_color::testing::hex_of(bytes) + "\n";
}

// The preview must be the same picture whatever the frames, sizes, origin or bases, because these
// change how the objects are stored and placed, not what they show.
TEST(sprites_program_preview, shows_the_frames_as_their_objects_show_them) {
  if (!snes_color::testing::python_with_pillow()) {
    GTEST_SKIP() << "no Python with Pillow (python3-pil)";
  }
  const Scratch scratch;
  // Colours with low bits that the console drops, and semi-transparent pixels on both sides of
  // the line.
  const Drawn sheet{96, 24, [](std::uint32_t x, std::uint32_t y) {
                      // Columns 32 to 63 ask for the mirrored frame, and the first and last 32 for
                      // the plain one. Rows start at 4, past the empty top rows of the figure.
                      // Transparent pixels take alpha 0 to 95 from their column and opaque ones
                      // 128 to 151 from their row. The bits set in red and blue are below the five
                      // that are kept.
                      const Rgba base = hero(x % 32 + (x / 32 == 1 ? 32 : 0), y + 4);
                      return base.alpha == 0
                                 ? Rgba{9, 9, 9, static_cast<std::uint8_t>(x % 128)}
                                 : Rgba{static_cast<std::uint8_t>(base.red | 7u), base.green,
                                        static_cast<std::uint8_t>(base.blue | 3u),
                                        static_cast<std::uint8_t>(128 + y)};
                    }};
  scratch.write("sheet.png", png_of(sheet));
  // The last case cuts the sheet into 6 by 3 frames of 16x8, across the figures, so objects must
  // also cover parts of a figure. The second uses a 32-pixel object on frames 24 high, which
  // reaches past the frame.
  const struct {
    Arguments options;
  } cases[] = {
      {{"--frame", "32x24"}},
      {{"--frame", "32x24", "--sizes", "32,64", "--origin", "-20,100", "--tile-base", "77"}},
      {{"--frame", "16x8", "--sizes", "8,32", "--no-flip", "--palette-base", "5"}},
  };
  for (const auto &[options] : cases) {
    SCOPED_TRACE(options.back());
    // -q is needed for a quiet run, since the low bits set in the sheet would bring the warning
    // about truncated colours.
    expect_status(run_in(scratch, with(options, {"sheet.png", "-q", "--preview", "shown.png"})), 0);
    EXPECT_EQ(pillow_sees(scratch, "shown.png"), shown_by_the_console(sheet));
  }
}

// Outputs that exist before a run, and the sheets to run on: what the directory holds.
std::vector<std::string> write_existing_outputs(const Scratch &scratch) {
  // The old contents are recognisable text that no conversion would write, so a replaced file
  // cannot be taken for an untouched one. The names must match those in every_output and
  // expect_unchanged.
  for (const char *name : {"t.bin", "p.gpl", "m.s", "v.png"}) {
    scratch.write(name, std::string("old ") + name);
  }
  scratch.write("heroes.png", png_of(heroes));
  // 256 different words in a single 16x16 frame, which is the whole sheet, so no --frame is needed
  // to make it fail. The sheet is readable and fails in the conversion, after the options have
  // been accepted.
  scratch.write("crowded.png", png_of({16, 16, [](std::uint32_t x, std::uint32_t y) {
                                         return exact(y * 16 + x);
                                       }}));
  // The listing is returned after the last write, so it holds the sheets as well as the outputs
  // and can be compared whole after a run.
  return scratch.names();
}

// Contents and names are both compared: the first finds an output overwritten or cut short, the
// second a temporary file left beside it or an output removed.
void expect_unchanged(const Scratch &scratch, const std::vector<std::string> &before) {
  for (const char *name : {"t.bin", "p.gpl", "m.s", "v.png"}) {
    EXPECT_EQ(scratch.read(name), std::string("old ") + name);
  }
  EXPECT_EQ(scratch.names(), before);
}

// Holds no sheet and no --frame, so each test adds its own before it.
const Arguments every_output{"-t", "t.bin", "-p", "p.gpl", "-s", "m.s", "--preview", "v.png"};

// The fault lies in the data, so it is found with all outputs already named and existing. A
// program that opened or emptied its files at the start would fail here.
TEST(sprites_program_outputs, a_failing_conversion_leaves_every_one_as_it_was) {
  const Scratch scratch;
  const std::vector<std::string> before = write_existing_outputs(scratch);
  expect_failure(run_in(scratch, with({"crowded.png"}, every_output)),
                 "crowded.png: 7,1: frame 0: no object can show this pixel; each place of one here "
                 "holds more than 15 colours");
  expect_unchanged(scratch, before);
  // Nothing goes to standard output either.
  expect_failure(run_in(scratch, {"crowded.png", "-t", "t.bin", "-s", "-"}),
                 "crowded.png: 7,1: frame 0: no object can show this pixel; each place of one here "
                 "holds more than 15 colours");
  expect_unchanged(scratch, before);
}

// The directory missing does not exist, so the preview cannot be written although the conversion
// succeeds. The other three could be, and must still keep their old contents: the outputs are
// replaced together or not at all.
TEST(sprites_program_outputs, one_that_cannot_be_written_leaves_the_others_as_they_were) {
  const Scratch scratch;
  const std::vector<std::string> before = write_existing_outputs(scratch);
  const ProcessResult result =
      run_in(scratch, {"heroes.png", "--frame", "32x32", "-t", "t.bin", "-p", "p.gpl", "-s", "m.s",
                       "--preview", "missing/v.png"});
  expect_status(result, 1);
  // The comparison ends at the colon, as the reason that follows is not fixed by this test.
  EXPECT_EQ(result.error_output.rfind("snes-sprites: missing/v.png: cannot be written: ", 0), 0u)
      << result.error_output;
  expect_unchanged(scratch, before);
}

// The counterpart of the two tests before it: the same four files, with a sheet that converts,
// must now all be new.
TEST(sprites_program_outputs, a_successful_run_replaces_every_one_and_leaves_nothing_beside) {
  const Scratch scratch;
  const std::vector<std::string> before = write_existing_outputs(scratch);
  expect_clean_exit(run_in(scratch, with({"heroes.png", "--frame", "32x32"}, every_output)));
  // Tiles are 32 bytes each. The old text was 9 bytes long, so the remainder also tells that it is
  // gone.
  EXPECT_EQ(scratch.read("t.bin").size() % 32, 0u);
  EXPECT_EQ(scratch.read("p.gpl").rfind("GIMP Palette\nName: heroes\n", 0), 0u);
  EXPECT_EQ(scratch.read("m.s").rfind(".segment \"RODATA\"\n", 0), 0u);
  // The first byte of a PNG signature is not a letter, so the three after it are compared.
  EXPECT_EQ(scratch.read("v.png").substr(1, 3), "PNG");
  // The same names as before the run: the four files were replaced in place and no temporary file
  // is left.
  EXPECT_EQ(scratch.names(), before);
}

// The refusal is a usage error, and its message names the kind of data and the option to change.
// For a palette the format is named, because another format of the same option would be allowed.
TEST(sprites_program_on_a_terminal, refuses_binary_data_and_says_what_to_do) {
  const Scratch scratch;
  scratch.write("heroes.png", png_of(heroes));
  // The outputs are tried with the format left out and with a binary one named, since bin is what
  // standard output gets by default for both the palette and the table.
  const struct {
    Arguments arguments;
    std::string what;
  } cases[] = {
      {{"-t", "-"},
       "tile data is binary data and is not written to a terminal; use -t FILE or a pipe"},
      {{"-p", "-"}, "bin is binary data and is not written to a terminal; use -p FILE or a pipe"},
      {{"-p", "-", "--palette-format", "act"},
       "act is binary data and is not written to a terminal; use -p FILE or a pipe"},
      {{"-s", "-"},
       "metasprite data is binary data and is not written to a terminal; use -s FILE or a pipe"},
      {{"-s", "-", "--metasprite-format", "bin"},
       "metasprite data is binary data and is not written to a terminal; use -s FILE or a pipe"},
      {{"--preview", "-"},
       "png is binary data and is not written to a terminal; use --preview FILE or a pipe"},
  };
  for (const auto &[arguments, what] : cases) {
    SCOPED_TRACE(what);
    expect_usage_error(snes_color::testing::run_on_terminal_in(
                           scratch, with({"heroes.png", "--frame", "32x32"}, arguments)),
                       what);
  }
  // Text goes to a terminal: a table as source, a palette as words.
  const ProcessResult table = snes_color::testing::run_on_terminal_in(
      scratch, {"heroes.png", "--frame", "32x32", "-s", "-", "--metasprite-format", "asm"});
  expect_clean_exit(table);
  // The list of frames comes after the frames themselves, so finding its label shows that the
  // source was written past the first of them.
  EXPECT_NE(table.output.find("heroes_frames:"), std::string::npos);
  scratch.write("marked.png", png_of({32, 16, marked}));
  const ProcessResult words = snes_color::testing::run_on_terminal_in(
      scratch, {"marked.png", "--frame", "16x16", "-p", "-", "--palette-format", "words"});
  expect_clean_exit(words);
  // Words are printed one a line in hex for the whole sub-palette: the transparent entry, the two
  // colours of the sheet, then 13 unused entries as 0000 to make 16.
  std::string lines = "0000\n001F\n7C00\n";
  for (unsigned at = 3; at < 16; ++at) {
    lines += "0000\n";
  }
  EXPECT_EQ(words.output, lines);
}

// The colours keep the places they have in the file, so the tile's indices depend on its order and
// unused entries are not dropped.
TEST(sprites_program_palettes, a_palette_given_is_used_and_written_as_read) {
  const Scratch scratch;
  scratch.write("marked.png", png_of({32, 16, marked}));
  // Two sub-palettes: red and blue only in the second, after a colour the sheet does not use;
  // words out of order, and a last part sub-palette.
  const std::string given = le16(0) + le16(0x03E0) + std::string(28, '\0') + le16(0) +
                            le16(0x7FFF) + le16(0x7C00) + le16(0x001F);
  scratch.write("given.bin", given);
  // With no origin given the offsets are the places in the frames, 4,2 and 2,6. The attribute $22
  // is sub-palette 1 shifted left by 1 and the default priority 2 shifted left by 4; the mirrored
  // object adds the flip bit, $62.
  expect_clean_exit(run_in(scratch, {"marked.png", "--frame", "16x16", "--use-palette", "given.bin",
                                     "-t", "t.bin", "-s", "m.bin", "-p", "p.bin"}));
  // Sub-palette 1; red is index 3 and blue index 2.
  EXPECT_EQ(scratch.read("m.bin"), std::string("\x01\x04\x02\x00\x22\x00"
                                               "\x01\x02\x06\x00\x62\x00",
                                               12));
  std::string tile;
  for (unsigned row = 0; row < 8; ++row) {
    // Red is index 3 and sets both planes, blue is index 2 and sets plane 1 alone. Row 0 is
    // therefore 80 FF, where the packed palette of the earlier test gave 80 7F.
    tile += row == 0 ? std::string("\x80\xFF", 2) : std::string("\x00\xFF", 2);
  }
  tile += std::string(16, '\0');
  EXPECT_EQ(scratch.read("t.bin"), tile);
  // The file written has the 40 bytes of the one read: 16 words and then 4. The part sub-palette
  // is not filled up to 16.
  EXPECT_EQ(scratch.read("p.bin"), given);
  // --palettes 1 takes the first sub-palette alone, which holds neither colour.
  expect_failure(run_in(scratch, {"marked.png", "--frame", "16x16", "--use-palette", "given.bin",
                                  "--palettes", "1", "-t", "t.bin"}),
                 "marked.png: 4,2: no sub-palette of given.bin holds this object's colours");
}

// Warnings leave the status at 0. Their text and order are fixed: those about the palette file
// come before those about the sheet.
TEST(sprites_program_warnings, tell_of_colours_and_of_the_palette_read) {
  const Scratch scratch;
  // Red 255 and red 250 both give 31 when their low three bits are dropped, so two colours of the
  // sheet become $001F. The blue 248 has no low bits to lose and must bring no warning.
  scratch.write("close.png", png_of({16, 8, [](std::uint32_t x, std::uint32_t y) {
                                       return y != 0 || x > 3 ? clear
                                              : x == 0        ? Rgba{255, 0, 0, 255}
                                              : x == 1        ? Rgba{250, 0, 0, 255}
                                                              : Rgba{0, 0, 248, 255};
                                     }}));
  // Holds the same pair of reds as entries 1 and 2, so the palette has a clash of its own. The
  // sheet still converts with it, as the status of 0 below shows.
  scratch.write("twice.gpl", "GIMP Palette\n0 0 0\n255 0 0\n250 0 0\n0 0 248\n");
  const struct {
    Arguments arguments;
    std::string warnings;
  } cases[] = {
      {{"-t", "t.bin"},
       "snes-sprites: close.png: warning: pixels 0,0 and 1,0 are different colours that both "
       "become $001F\n"
       "snes-sprites: close.png: warning: colours were truncated to the console's 32 levels a "
       "component (--round rounds them)\n"},
      {{"-t", "t.bin", "--use-palette", "twice.gpl"},
       "snes-sprites: twice.gpl: warning: colours 1 and 2 both become $001F\n"
       "snes-sprites: close.png: warning: pixels 0,0 and 1,0 are different colours that both "
       "become $001F\n"
       "snes-sprites: close.png: warning: colours were truncated to the console's 32 levels a "
       "component (--round rounds them)\n"},
  };
  for (const auto &[arguments, warnings] : cases) {
    SCOPED_TRACE(arguments.back());
    const ProcessResult result = run_in(scratch, with({"close.png"}, arguments));
    expect_status(result, 0);
    // The whole error output is compared, so an additional warning or a repeated one fails as
    // well.
    EXPECT_EQ(result.error_output, warnings);
    // The same conversion with -q must end as cleanly as one that has nothing to warn of.
    expect_clean_exit(run_in(scratch, with({"close.png", "-q"}, arguments)));
  }
}

} // namespace
