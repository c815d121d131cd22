// Runs the sub-palette packer once on the colour sets of a file, so that callgrind can count
// what packing alone costs on an instance (measure_tiles.sh), apart from reading a picture.
//
//   pack_sets CAPACITY FILE
//
// FILE holds a tile's colours a line: distinct SNES words in hexadecimal, ascending, separated
// by blanks. Prints the sub-palettes found and whether they are proven the fewest, as
// "palettes 9 proven"; status 1 for a file it cannot read or memory it cannot have.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include <unistd.h>

#include "heap_array.hpp"
#include "packer.hpp"
#include "reading/text_scanning.hpp"
#include "whole_file.hpp"

namespace {

using snes_color::HeapArray;
using snes_color::tiles::ColourSet;
namespace text_scanning = snes_color::palette::text_scanning;

void say(const char *text) noexcept {
  if (write(STDERR_FILENO, text, std::strlen(text)) < 0) {
    return;
  }
}

// The sets of the text: their words one after the other in `words`, each set a span of them,
// the first `count` of `sets`.
// False for a text that is not sets of words.
bool parse_sets(std::span<const char> text, HeapArray<std::uint16_t> &words,
                HeapArray<ColourSet> &sets, std::size_t &count) noexcept {
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // A word is at least a digit and a blank, so a text has at most half as many words as bytes.
  if (!words.allocate(text.size() / 2 + 1) || !sets.allocate(lines + 1) || words.empty() ||
      sets.empty()) {
    return false;
  }
  std::size_t word_count = 0;
  std::size_t set_count = 0;
  std::size_t set_start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      if (word_count > set_start) {
        sets[set_count++] = ColourSet(words.data() + set_start, word_count - set_start);
      }
      set_start = word_count;
      ++at;
    } else if (text[at] == ' ' || text[at] == '\t') {
      ++at;
    } else {
      unsigned word = 0;
      std::size_t digits = 0;
      for (; at < text.size() && text_scanning::digit_value(text[at]) < 16u; ++at, ++digits) {
        word = word * 16u + text_scanning::digit_value(text[at]);
      }
      if (digits == 0 || digits > 4 || word > 0x7FFFu) {
        return false;
      }
      words[word_count++] = static_cast<std::uint16_t>(word);
    }
  }
  if (word_count > set_start) {
    sets[set_count++] = ColourSet(words.data() + set_start, word_count - set_start);
  }
  count = set_count;
  return true;
}

bool print(const char *text, std::size_t count, bool proven) noexcept {
  char line[64] = {};
  std::size_t length = std::strlen(text);
  std::memcpy(line, text, length);
  char digits[24] = {};
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + count % 10u);
    count /= 10u;
  } while (count > 0);
  std::memcpy(line + length, digits + at, sizeof digits - at);
  length += sizeof digits - at;
  const char *ending = proven ? " proven\n" : " not proven\n";
  std::memcpy(line + length, ending, std::strlen(ending));
  length += std::strlen(ending);
  return write(STDOUT_FILENO, line, length) >= 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3 || (std::strcmp(argv[1], "3") != 0 && std::strcmp(argv[1], "15") != 0 &&
                    std::strcmp(argv[1], "255") != 0)) {
    say("usage: pack_sets 3|15|255 FILE\n");
    return 2;
  }
  const std::size_t capacity = argv[1][0] == '3' ? 3u : argv[1][0] == '1' ? 15u : 255u;
  HeapArray<char> text;
  HeapArray<std::uint16_t> words;
  HeapArray<ColourSet> sets;
  std::size_t count = 0;
  if (!snes_color::bench::read_whole_file(argv[2], text) ||
      !parse_sets(text.span(), words, sets, count)) {
    say("pack_sets: the file cannot be read as colour sets\n");
    return 1;
  }
  HeapArray<std::uint16_t> group;
  if (!group.allocate(count + 1)) {
    say("pack_sets: out of memory\n");
    return 1;
  }
  const snes_color::tiles::PackResult result =
      snes_color::tiles::pack_sub_palettes(sets.span().first(count), capacity, group.data());
  if (!result.ok) {
    say("pack_sets: out of memory\n");
    return 1;
  }
  return print("palettes ", result.palettes, result.proven) ? 0 : 1;
}
