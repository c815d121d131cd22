// The binary formats act, riff and bin: what each reader takes and where it stops, each
// writer's exact bytes, and the same results whether the input comes whole or a few bytes at
// a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats.hpp"
#include "support/palette_formats.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::palette::ReadFunction;
using snes_color::palette::WriteSettings;
using snes_color::testing::at_byte;
using snes_color::testing::be16;
using snes_color::testing::expect_high_bit;
using snes_color::testing::expect_read;
using snes_color::testing::expect_read_error;
using snes_color::testing::expect_same_in_chunks;
using snes_color::testing::Fault;
using snes_color::testing::format_row;
using snes_color::testing::le16;
using snes_color::testing::le32;
using snes_color::testing::packed;
using snes_color::testing::read_with;
using snes_color::testing::recognised_as;
using snes_color::testing::rgb_bytes;
using snes_color::testing::write_with;

// Colours that differ in every component from entry to entry.
std::vector<RgbColor> ramp(std::size_t count) {
  // Entry 0 is 0, 255, 0 and entry 1 is 1, 254, 37. Each component takes all 256 values before it
  // repeats, as 37 is odd, so entry 256 equals entry 0.
  std::vector<RgbColor> colours;
  colours.reserve(count);
  for (std::size_t index = 0; index != count; ++index) {
    colours.push_back(RgbColor{static_cast<std::uint8_t>(index),
                               static_cast<std::uint8_t>(255u - index % 256u),
                               static_cast<std::uint8_t>(index * 37u % 256u)});
  }
  return colours;
}

// A colour table of 256 entries, the first ones these colours and the rest black.
std::string act_table(const std::vector<RgbColor> &colours) {
  // Three bytes a colour make 256 * 3 = 768 bytes. Twenty colours fill 60 of them and zeros the
  // other 708; more than 256 colours would be cut off.
  std::string bytes = rgb_bytes(colours);
  bytes.resize(768, '\0');
  return bytes;
}

// A table with the trailer: the count and the transparent entry, both big-endian.
std::string act_file(const std::vector<RgbColor> &colours, unsigned count,
                     unsigned transparent = 0xFFFFu) {
  // The count is passed apart from the colours so that a case can state one that the table does
  // not bear out, such as 0 or 257.
  return act_table(colours) + be16(count) + be16(transparent);
}

// The body is given without its pad byte, which riff_file adds.
struct Chunk {
  std::string id;
  std::string body;
  // The size field, when it does not tell the body's size.
  std::optional<std::uint32_t> size = std::nullopt;
};

// A RIFF file of form "PAL " holding the chunks, each padded to even; its RIFF size the file's
// length less 8 unless given.
std::string riff_file(const std::vector<Chunk> &chunks,
                      std::optional<std::uint32_t> riff_size = std::nullopt) {
  // The form is part of what the RIFF size counts, so it goes in before the chunks. One data chunk
  // with one colour gives 4 + 8 + 8 = 20, in a file of 28 bytes.
  std::string rest = "PAL ";
  for (const Chunk &chunk : chunks) {
    rest += chunk.id;
    // The size leaves the pad byte out: a body "abc" states 3 and still takes 4 bytes in the file.
    rest += le32(chunk.size.value_or(static_cast<std::uint32_t>(chunk.body.size())));
    rest += chunk.body;
    // The pad follows the body's real length, even where the case states another size, so the next
    // chunk still starts at an even offset.
    if (chunk.body.size() % 2u != 0) {
      rest += '\0';
    }
  }
  return "RIFF" + le32(riff_size.value_or(static_cast<std::uint32_t>(rest.size()))) + rest;
}

// A data chunk's body: the version, the count (that of the colours unless given) and an entry
// R G B flags a colour.
std::string palette_data(const std::vector<RgbColor> &colours,
                         std::optional<unsigned> count = std::nullopt,
                         std::string_view version = std::string_view("\x00\x03", 2),
                         char flags = '\0') {
  // The default version holds a zero byte, so it comes as a view with an explicit length; a plain
  // literal would end at that zero.
  std::string body(version);
  // The count takes 16 bits, so 65,535 colours are the most that a data chunk can state.
  body += le16(count.value_or(static_cast<unsigned>(colours.size())));
  for (const RgbColor colour : colours) {
    // Each entry takes four bytes, so four colours make a body of 4 + 4 * 4 = 20 bytes.
    body += rgb_bytes({colour});
    body += flags;
  }
  return body;
}

// A palette of n colours takes 24 + 4n bytes: 12 of RIFF header, 8 of chunk header, 4 of version
// and count, then the entries. Four colours give the 40 bytes that the cases of cut files count
// from.
std::string riff_palette(const std::vector<RgbColor> &colours) {
  return riff_file({{"data", palette_data(colours)}});
}

// Bit 15 is written as given, so that a case can hand the reader words that have it set.
std::string cgram(const std::vector<std::uint16_t> &words) {
  std::string bytes;
  for (const std::uint16_t word : words) {
    bytes += le16(word);
  }
  return bytes;
}

// Words that use every bit but the 15th.
std::vector<std::uint16_t> word_ramp(std::size_t count) {
  std::vector<std::uint16_t> words;
  words.reserve(count);
  for (std::size_t index = 0; index != count; ++index) {
    // The remainder keeps bit 15 clear, so the bin reader gives these words back unchanged: word 7
    // is 0x7F73 and word 8 is 0x91A8 less 0x8000, 0x11A8. The factor is odd, so the first 32,768
    // words all differ.
    words.push_back(static_cast<std::uint16_t>(index * 0x1235u % 0x8000u));
  }
  return words;
}

// Without a fault the read must succeed with exactly these words. The cases with a fault leave the
// words empty.
struct ReadCase {
  std::string name;
  std::string input;
  std::vector<std::uint16_t> words;
  std::optional<Fault> fault = std::nullopt;
};

void expect_read(ReadFunction read, const ReadCase &row) {
  SCOPED_TRACE(row.name);
  // Four arguments select the helper from the test support, not this overload, so the call does
  // not recurse.
  expect_read(read, row.input, row.words, row.fault);
}

// A bad count is placed at 768, where the trailer starts. A bad length is placed where the input
// ended, or at 772 when more follows; that message gives no total, so 773 and 1000 bytes read
// alike.
TEST(act_read, takes_the_counted_colours_and_refuses_other_lengths) {
  const std::vector<RgbColor> primaries = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {8, 16, 24}};
  // Red takes the low five bits, then green, then blue, each component divided by 8: 8, 16, 24
  // become 1, 2, 3, and 1 + 2 * 32 + 3 * 1024 is 0x0C41.
  const std::vector<std::uint16_t> primary_words = {0x001F, 0x03E0, 0x7C00, 0x0C41};
  const auto all = ramp(256);
  std::vector<std::uint16_t> primaries_and_black = primary_words;
  // Without a trailer the black fill counts as colours too, so 252 zero words follow the four.
  primaries_and_black.resize(256, 0);
  const ReadCase rows[] = {
      {"768 bytes: all 256", act_table(primaries), primaries_and_black},
      {"768 bytes of a full table", act_table(all), packed(all)},
      {"count 1", act_file(primaries, 1), {0x001F}},
      {"count 4, transparent entry ignored", act_file(primaries, 4, 2), primary_words},
      {"count 16", act_file(all, 16), packed(ramp(16))},
      {"count 256", act_file(all, 256), packed(all)},
      {"count 0", act_file(all, 0), {}, at_byte(768, "colour count 1 to 256 expected, found 0")},
      {"count 257",
       act_file(all, 257),
       {},
       at_byte(768, "colour count 1 to 256 expected, found 257")},
      {"count FFFF",
       act_file(all, 0xFFFF),
       {},
       at_byte(768, "colour count 1 to 256 expected, found 65535")},
      {"empty", "", {}, at_byte(0, "768 or 772 bytes expected, found 0")},
      {"767 bytes",
       act_table(all).substr(0, 767),
       {},
       at_byte(767, "768 or 772 bytes expected, found 767")},
      {"770 bytes",
       act_table(all) + be16(1),
       {},
       at_byte(770, "768 or 772 bytes expected, found 770")},
      {"773 bytes",
       act_file(all, 1) + "x",
       {},
       at_byte(772, "768 or 772 bytes expected, found more than 772")},
      {"1000 bytes",
       std::string(1000, '\x10'),
       {},
       at_byte(772, "768 or 772 bytes expected, found more than 772")},
  };
  for (const ReadCase &row : rows) {
    expect_read(format_row("act").read, row);
  }
}

TEST(act_read, notes_the_assumed_count_only_without_a_trailer) {
  // The table is filled up to 256 entries, so nothing in it tells that only three colours were
  // meant. A trailer settles the count, even when it states 256 as well.
  EXPECT_EQ(read_with(format_row("act").read, act_table(ramp(3))).list->note(),
            "no count after the 256 colours (768 bytes, not 772); 256 colours assumed");
  EXPECT_TRUE(read_with(format_row("act").read, act_file(ramp(3), 256)).list->note().empty());
  EXPECT_TRUE(read_with(format_row("act").read, act_file(ramp(3), 3)).list->note().empty());
}

// The sizes are held against each other. A file of 40 bytes whose RIFF size says 28 has its data
// end at 36; the chunk's body starts at 20, which leaves 16 bytes, so its stated 20 is refused at
// byte 16, where the size field lies. A data chunk of 20 bytes has room for (20 - 4) / 4 = 4
// colours, so a count of 5 is refused at byte 22.
TEST(riff_read, takes_the_data_chunk_and_checks_every_size) {
  const std::vector<RgbColor> primaries = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {8, 16, 24}};
  const std::vector<std::uint16_t> primary_words = {0x001F, 0x03E0, 0x7C00, 0x0C41};
  // These 28 bytes are cut and rejoined to spoil one field at a time: the signature at 0 to 3 or
  // the form at 8 to 11. The RIFF size between them stays right, so the fault is the spoiled
  // field's own.
  const std::string minimal = riff_palette({{255, 255, 255}});
  // The data chunk's header is at 12, its version at 20, its count at 22, its entries from 24.
  const ReadCase rows[] = {
      {"minimal", minimal, {0x7FFF}},
      {"four colours", riff_palette(primaries), primary_words},
      {"flags ignored", riff_file({{"data", palette_data(primaries, {}, {"\x00\x03", 2}, '\x05')}}),
       primary_words},
      {"odd chunk before data, padded",
       riff_file({{"LIST", "abc"}, {"data", palette_data(primaries)}}), primary_words},
      {"chunks before and after data",
       riff_file({{"fmt ", "ab"}, {"data", palette_data(primaries)}, {"INFO", "xyz"}}),
       primary_words},
      {"data chunk larger than its count", riff_file({{"data", palette_data(primaries) + "spare"}}),
       primary_words},
      {"data chunk of 65,535 colours", riff_palette(ramp(65535)), packed(ramp(65535))},
      {"empty", "", {}, at_byte(0, R"("RIFF" expected, found "")")},
      {"bad signature",
       "RIFX" + minimal.substr(4),
       {},
       at_byte(0, R"("RIFF" expected, found "RIFX")")},
      {"signature of control bytes",
       std::string("\x7F\x01RI", 4) + minimal.substr(4),
       {},
       at_byte(0, R"("RIFF" expected, found "\x7F\x01RI")")},
      {"header cut short",
       std::string("RIFF\x10\x00", 6),
       {},
       at_byte(6, "12-byte RIFF header expected, found 6 bytes")},
      {"bad form",
       minimal.substr(0, 8) + "AVI " + minimal.substr(12),
       {},
       at_byte(8, R"("PAL " expected, found "AVI ")")},
      {"RIFF size below 4",
       "RIFF" + le32(3) + "PAL ",
       {},
       at_byte(4, "RIFF size 4 or more expected, found 3")},
      {"wrong version",
       riff_file({{"data", palette_data(primaries, {}, {"\x01\x00", 2})}}),
       {},
       at_byte(20, "palette data version 00 03 expected, found 01 00")},
      {"version in the other byte order",
       riff_file({{"data", palette_data(primaries, {}, {"\x03\x00", 2})}}),
       {},
       at_byte(20, "palette data version 00 03 expected, found 03 00")},
      {"count 0",
       riff_file({{"data", palette_data({}, 0)}}),
       {},
       at_byte(22, "colour count 1 to 65,535 expected, found 0")},
      {"count beyond the data chunk",
       riff_file({{"data", palette_data(primaries, 5)}}),
       {},
       at_byte(22, "colour count at most 4 expected (data chunk of 20 bytes), found 5")},
      {"data chunk below 4 bytes",
       riff_file({{"data", std::string("\x00\x03", 2)}}),
       {},
       at_byte(16, "data chunk size 4 or more expected, found 2")},
      {"truncated data",
       riff_palette(primaries).substr(0, 30),
       {},
       at_byte(30, "file length 40 expected (RIFF size + 8), found 30")},
      {"truncated chunk header",
       riff_palette(primaries).substr(0, 15),
       {},
       at_byte(15, "file length 40 expected (RIFF size + 8), found 15")},
      {"RIFF size too large",
       riff_file({{"data", palette_data(primaries)}}, 40),
       {},
       at_byte(40, "file length 48 expected (RIFF size + 8), found 40")},
      {"trailing bytes",
       riff_palette(primaries) + "xy",
       {},
       at_byte(40, "file length 40 expected (RIFF size + 8), found more")},
      {"RIFF size too small",
       riff_file({{"data", palette_data(primaries)}}, 28),
       {},
       at_byte(16, "chunk size at most 16 expected (the rest of the RIFF data), found 20")},
      {"chunk past the RIFF size",
       riff_file({{"LIST", "abcd", 1000}, {"data", palette_data(primaries)}}),
       {},
       at_byte(16, "chunk size at most 32 expected (the rest of the RIFF data), found 1000")},
      {"chunk header past the RIFF size",
       riff_file({{"LIST", "abcd"}, {"data", palette_data(primaries)}}, 20),
       {},
       at_byte(24, "8-byte chunk header expected, found the end of the RIFF data at byte 28")},
      {"no data chunk",
       riff_file({{"LIST", "abcd"}}),
       {},
       at_byte(24, R"("data" chunk expected, found the end of the RIFF data)")},
      {"odd last chunk before data, pad left out",
       "RIFF" + le32(15) + "PAL LIST" + le32(3) + "abc",
       {},
       at_byte(23, R"("data" chunk expected, found the end of the RIFF data)")},
      {"no chunk at all",
       riff_file({}),
       {},
       at_byte(12, R"("data" chunk expected, found the end of the RIFF data)")},
      {"last chunk cut short",
       riff_file({{"LIST", "abcd"}}).substr(0, 23),
       {},
       at_byte(23, "file length 24 expected (RIFF size + 8), found 23")},
  };
  // A missing pad after the last chunk is no fault in itself: with a RIFF size of 15 the data ends
  // at 23, right after "abc", and the case fails only for want of a data chunk.
  for (const ReadCase &row : rows) {
    expect_read(format_row("riff").read, row);
  }
}

TEST(riff_read, passes_over_whatever_follows_the_data_chunk) {
  // Not even a whole chunk: an odd one whose pad the writer left out, then a stray byte.
  const std::string file = riff_file({{"data", palette_data({{0, 0, 255}})}, {"INFO", "abc"}});
  // This drops the pad of the "INFO" chunk, leaving 39 bytes.
  std::string cut = file.substr(0, file.size() - 1);
  // The RIFF size must shrink with the file, here from 32 to 31, or the reader would refuse the
  // length before this case tested anything.
  cut.replace(4, 4, le32(static_cast<std::uint32_t>(cut.size() - 8)));
  // The third input has its spare byte inside the data chunk: 9 bytes with a count of 1, and a pad
  // after them.
  for (const std::string &input :
       {file, cut, riff_file({{"data", palette_data({{0, 0, 255}}) + "x"}})}) {
    const auto result = read_with(format_row("riff").read, input);
    EXPECT_FALSE(result.failure.has_value());
    EXPECT_EQ(result.words, std::vector<std::uint16_t>{0x7C00});
  }
}

// An odd length is placed at the byte without a partner: 2 for 3 bytes, 1024 for 1025. The limit
// is placed at 65,536 * 2 = 131,072, and it comes before the odd length when an input breaks both
// rules. Unlike act and riff, an empty input is a valid palette with no colours.
TEST(bin_read, takes_every_word_and_refuses_an_odd_length) {
  const std::string too_many = "more than 65,536 colours; a palette holds at most 65,536";
  const ReadCase rows[] = {
      {"empty", "", {}},
      {"one colour", cgram({0x001F}), {0x001F}},
      {"a whole CGRAM", cgram(word_ramp(256)), word_ramp(256)},
      {"across reading pieces", cgram(word_ramp(1500)), word_ramp(1500)},
      {"bit 15 cleared", cgram({0xFFFF, 0x801F, 0x7C00}), {0x7FFF, 0x001F, 0x7C00}},
      {"65,536 colours", cgram(word_ramp(65536)), word_ramp(65536)},
      {"a lone byte",
       "\x1F",
       {},
       at_byte(0, "even number of bytes expected (2 a colour), found 1")},
      {"odd length",
       cgram({0x001F}) + "\x03",
       {},
       at_byte(2, "even number of bytes expected (2 a colour), found 3")},
      {"odd length past a piece",
       cgram(word_ramp(512)) + "\x03",
       {},
       at_byte(1024, "even number of bytes expected (2 a colour), found 1025")},
      {"65,537 colours", cgram(word_ramp(65537)), {}, at_byte(131072, too_many)},
      {"65,537 colours and more", cgram(word_ramp(70000)) + "\x01", {}, at_byte(131072, too_many)},
  };
  for (const ReadCase &row : rows) {
    expect_read(format_row("bin").read, row);
  }
}

TEST(bin_read, notes_the_first_word_with_bit_15) {
  // The value is the word as it stood in the input, before bit 15 was cleared, and more counts the
  // later ones without the first: here 0xFFFF alone.
  expect_high_bit(read_with(format_row("bin").read, cgram({0x001F, 0x8000, 0xFFFF})),
                  {.index = 1, .value = 0x8000, .more = 1});
}

TEST(act_write, writes_772_bytes_with_the_count_and_no_transparent_entry) {
  const std::vector<std::uint16_t> words = {0x001F, 0x7FFF, 0x0C41};
  // The explicit length keeps the zero bytes, at the first of which the literal would otherwise
  // end. By default a component is multiplied by 8, so 31 becomes 248, F8.
  std::string shown = std::string("\xF8\x00\x00\xF8\xF8\xF8\x08\x10\x18", 9);
  shown.resize(768, '\0');
  EXPECT_EQ(write_with(format_row("act").write, words), shown + std::string("\x00\x03\xFF\xFF", 4));
  // At full range 31 becomes 255, while the small components 1, 2 and 3 still give 8, 16 and 24.
  std::string full = std::string("\xFF\x00\x00\xFF\xFF\xFF\x08\x10\x18", 9);
  full.resize(768, '\0');
  WriteSettings full_range;
  full_range.full_range = true;
  EXPECT_EQ(write_with(format_row("act").write, words, full_range),
            full + std::string("\x00\x03\xFF\xFF", 4));
  // A full palette shows the count's byte order: 256 is 01 00, high byte first.
  EXPECT_EQ(write_with(format_row("act").write, word_ramp(256)).substr(768),
            std::string("\x01\x00\xFF\xFF", 4));
}

TEST(riff_write, writes_one_data_chunk_with_flags_0) {
  const std::vector<std::uint16_t> words = {0x001F, 0x7FFF};
  // The RIFF size 0x18 is 4 for the form, 8 for the chunk header and 12 for the body; the body's
  // 0x0C is 4 for version and count and 8 for two entries. The count 02 00 has its low byte first,
  // unlike the one in an act file.
  const std::string head =
      std::string("RIFF\x18\x00\x00\x00PAL data\x0C\x00\x00\x00\x00\x03\x02\x00", 24);
  EXPECT_EQ(write_with(format_row("riff").write, words),
            head + std::string("\xF8\x00\x00\x00\xF8\xF8\xF8\x00", 8));
  WriteSettings full_range;
  full_range.full_range = true;
  EXPECT_EQ(write_with(format_row("riff").write, words, full_range),
            head + std::string("\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 8));
}

TEST(bin_write, writes_low_byte_first_with_bit_15_clear) {
  // The last word shows the clearing: 0x8001 comes out as 01 00, not 01 80.
  EXPECT_EQ(write_with(format_row("bin").write, {0x001F, 0x7C00, 0x7FFF, 0x8001}),
            std::string("\x1F\x00\x00\x7C\xFF\x7F\x01\x00", 8));
}

// Written a block at a time: palettes of several blocks and of a part of one more, with every
// word, bit 15 set or not.
TEST(bin_write, writes_every_block_low_byte_first_with_bit_15_clear) {
  for (const std::size_t count : {513u, 1500u, 65536u}) {
    SCOPED_TRACE(count);
    std::vector<std::uint16_t> words;
    std::string expected;
    for (std::size_t i = 0; i != count; ++i) {
      // The factor is odd, so 65,536 steps reach each 16-bit value once; the shorter palettes hold
      // only some of them. Word 1 is 0x9E37, expected as the bytes 37 1E.
      const auto word = static_cast<std::uint16_t>(i * 0x9E37u);
      words.push_back(word);
      expected += static_cast<char>(word & 0xFFu);
      expected += static_cast<char>((word >> 8u) & 0x7Fu);
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of up to 131,072
    // bytes.
    EXPECT_TRUE(write_with(format_row("bin").write, words) == expected);
  }
}

TEST(binary_formats, read_back_what_they_write) {
  const std::vector<std::uint16_t> palettes[] = {{0x0000}, word_ramp(16), word_ramp(256)};
  for (const auto &words : palettes) {
    SCOPED_TRACE(words.size());
    std::vector<std::uint16_t> shown_again;
    shown_again.reserve(words.size());
    // act and riff store 8-bit components, so their words are expected as they come back from a
    // conversion to RGB and back. bin stores the words themselves and is held to the originals.
    std::ranges::transform(words, std::back_inserter(shown_again), [](std::uint16_t word) {
      return snes_color::rgb_to_snes(snes_color::snes_to_rgb(word));
    });
    EXPECT_EQ(read_with(format_row("act").read, write_with(format_row("act").write, words)).words,
              shown_again);
    EXPECT_EQ(read_with(format_row("riff").read, write_with(format_row("riff").write, words)).words,
              shown_again);
    EXPECT_EQ(read_with(format_row("bin").read, write_with(format_row("bin").write, words)).words,
              words);
  }
}

// Faults have to agree as well as words, so inputs that the readers refuse stand beside those they
// take. The riff palette of 20 colours has 104 bytes; cut at 50 it ends two bytes into its seventh
// entry.
TEST(binary_formats, read_the_same_a_few_bytes_at_a_time) {
  struct Row {
    std::string name;
    ReadFunction read;
    std::string input;
  };
  const std::vector<RgbColor> colours = ramp(20);
  const Row rows[] = {
      {"act 768", format_row("act").read, act_table(colours)},
      {"act 772", format_row("act").read, act_file(colours, 20)},
      {"act 770", format_row("act").read, act_file(colours, 20).substr(0, 770)},
      {"act 773", format_row("act").read, act_file(colours, 20) + "x"},
      {"riff with chunks", format_row("riff").read,
       riff_file({{"LIST", "abc"}, {"data", palette_data(colours)}, {"INFO", "xyz"}})},
      {"riff truncated", format_row("riff").read, riff_palette(colours).substr(0, 50)},
      {"riff with trailing bytes", format_row("riff").read, riff_palette(colours) + "x"},
      {"riff header cut short", format_row("riff").read, "RIFF\x10"},
      {"bin", format_row("bin").read, cgram(word_ramp(1500))},
      {"bin of odd length", format_row("bin").read, cgram(word_ramp(600)) + "\x01"},
      {"bin of 65,537 colours", format_row("bin").read, cgram(word_ramp(65537))},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Pieces of one byte split every field, and pieces of three fall across the 2-byte words and
    // 4-byte entries at changing places.
    expect_same_in_chunks(row.read, row.input, {1, 3});
  }
}

// The bytes are handed out, and then the input fails, as a broken pipe or a bad disk would.
TEST(binary_formats, report_a_read_error_as_the_file_s) {
  struct Row {
    std::string name;
    ReadFunction read;
    std::string input;
  };
  const Row rows[] = {
      {"act table", format_row("act").read, act_table(ramp(4))},
      {"act with its trailer", format_row("act").read, act_file(ramp(4), 4)},
      {"riff header", format_row("riff").read, "RIFF"},
      {"riff data", format_row("riff").read, riff_palette(ramp(4)).substr(0, 30)},
      {"riff to its end", format_row("riff").read, riff_palette(ramp(4))},
      {"bin", format_row("bin").read, cgram(word_ramp(600))},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    expect_read_error(row.read, row.input);
  }
}

// Its signature is RIFF alone: a cut header or another form is a RIFF file that the reader then
// refuses, with the place of its fault.
TEST(binary_formats, recognise_a_riff_file_by_its_signature) {
  // The RIFF header takes the first 12 bytes, so a cut at 11 leaves the form incomplete and the
  // signature whole.
  const std::string palette = riff_palette(ramp(2));
  EXPECT_TRUE(recognised_as(format_row("riff"), palette));
  EXPECT_TRUE(recognised_as(format_row("riff"), palette.substr(0, 12)));
  EXPECT_TRUE(recognised_as(format_row("riff"), palette.substr(0, 11)));
  EXPECT_FALSE(recognised_as(format_row("riff"), "RIFX" + palette.substr(4)));
  EXPECT_TRUE(
      recognised_as(format_row("riff"), palette.substr(0, 8) + "WAVE" + palette.substr(12)));
  EXPECT_FALSE(recognised_as(format_row("riff"), act_file(ramp(2), 2)));
  // act and bin are not recognised even from their own files: neither layout begins with a
  // signature, only with colour data.
  EXPECT_FALSE(recognised_as(format_row("act"), act_file(ramp(2), 2)));
  EXPECT_FALSE(recognised_as(format_row("act"), palette));
  EXPECT_FALSE(recognised_as(format_row("bin"), cgram(word_ramp(256))));
  EXPECT_FALSE(recognised_as(format_row("bin"), palette));
}

} // namespace
