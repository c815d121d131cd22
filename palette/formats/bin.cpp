// Raw CGRAM data, as the console loads it and emulators dump it: a little-endian word a colour,
// nothing else.
#include "formats.hpp"

#include <cstddef>
#include <cstdint>

namespace snes_color::palette::bin {

namespace {

// Even, so that a colour never straddles two pieces.
constexpr std::size_t piece_size = 1024;

} // namespace

// Reads every word of the input, a piece at a time; bit 15 is cleared and noted by the list.
// An empty input is an empty list. Stops at the first word past a full list, and refuses an
// odd length at its lone last byte.
ReadOutcome read(Input &input, ColourList &list) noexcept {
  unsigned char piece[piece_size];
  for (;;) {
    const std::uint64_t start = input.offset();
    const std::size_t got = input.read(piece, piece_size);
    if (input.failed()) {
      return read_error();
    }
    const std::size_t whole = got - got % 2u;
    // Only as many as the list still takes: one more is the failure.
    const std::size_t room = (max_colours - list.size()) * 2u;
    for (std::size_t at = 0; at != whole && at != room; at += 2) {
      (void)list.add_word(static_cast<std::uint16_t>(piece[at] | piece[at + 1] << 8u));
    }
    if (whole > room) {
      return too_many_colours(Place::byte, start + room);
    }
    if (whole != got) {
      const std::uint64_t length = start + got;
      return failure_at_byte(length - 1,
                             message("even number of bytes expected (2 a colour), found ", length));
    }
    if (got != piece_size) {
      return std::nullopt;
    }
  }
}

// Writes each word low byte first, with bit 15 clear.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept {
  (void)settings;
  // A block at a time: the output takes fewer, larger appends.
  char block[1024];
  std::size_t used = 0;
  for (const SnesColor word : words) {
    block[used++] = static_cast<char>(word & 0xFFu);
    block[used++] = static_cast<char>((word >> 8u) & 0x7Fu);
    if (used == sizeof block) {
      output.append({block, used});
      used = 0;
    }
  }
  output.append({block, used});
}

// Raw data has no signature, so it is never recognised.
bool recognise(std::string_view first_bytes) noexcept {
  (void)first_bytes;
  return false;
}

} // namespace snes_color::palette::bin
