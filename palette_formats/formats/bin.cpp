// Raw CGRAM data, as the console loads it and emulators dump it: a little-endian word a colour,
// nothing else.
#include "formats.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace snes_color::palette::bin {

namespace {

constexpr std::size_t piece_words = 512;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a word in memory is its two bytes, in one order or the other");

// A word as the file holds it, low byte first, from its place in memory, and back.
constexpr std::uint16_t file_order(std::uint16_t word) noexcept {
  return std::endian::native == std::endian::little ? word : swap_bytes(word);
}

// Reads every word of the input, a piece at a time; bit 15 is cleared and noted by the list.
// An empty input is an empty list. Stops at the first word past a full list, and refuses an
// odd length at its lone last byte.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  // The piece's bytes go straight into words, so that each is taken with one load.
  std::uint16_t piece[piece_words];
  for (;;) {
    const std::uint64_t start = input.offset();
    const std::size_t got =
        input.read(static_cast<unsigned char *>(static_cast<void *>(piece)), sizeof piece);
    if (input.failed()) {
      return io::read_error();
    }
    const std::size_t words = got / 2u;
    for (std::size_t at = 0; at != words; ++at) {
      piece[at] = file_order(piece[at]);
    }
    // Only as many as the list still takes: one more is the failure.
    const std::size_t taken = list.add_words({piece, words});
    if (taken != words) {
      return too_many_colours(io::Place::byte, start + taken * 2u);
    }
    if (got % 2u != 0) {
      const std::uint64_t length = start + got;
      return io::failure_at_byte(
          length - 1, message("even number of bytes expected (2 a colour), found ", length));
    }
    if (got != sizeof piece) {
      return std::nullopt;
    }
  }
}

// Writes each word low byte first, with bit 15 clear.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  (void)settings;
  // A block of words at a time, laid out as the file has them, so that the output takes few,
  // large appends and the compiler clears bit 15 of many words at once.
  std::uint16_t block[piece_words];
  for (std::size_t done = 0; done != words.size();) {
    const std::size_t left = words.size() - done;
    const std::size_t count = left < piece_words ? left : piece_words;
    for (std::size_t at = 0; at != count; ++at) {
      block[at] = file_order(static_cast<std::uint16_t>(words[done + at] & 0x7FFFu));
    }
    output.append({static_cast<const char *>(static_cast<const void *>(block)), count * 2u});
    done += count;
  }
}

} // namespace

} // namespace snes_color::palette::bin

namespace snes_color::palette {

extern const Format bin_format{.name = "bin",
                               .extensions = {".bin", ".cgr"},
                               .summary = "raw CGRAM data, low byte first (binary)",
                               .side = Side::snes,
                               .binary = true,
                               .read = bin::read,
                               .write = bin::write,
                               .content = "raw CGRAM data",
                               .also_in = ".pal"};

} // namespace snes_color::palette
