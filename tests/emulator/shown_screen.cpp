/*
 * Turns the last frame of a core's run into the console's 15-bit colour words and compares such
 * screens for the tests. screen_of first checks the frame's format and dimensions, on which its
 * later pointer arithmetic relies, then reduces each pixel with word_of. same_screen takes two
 * finished screens and describes where they differ.
 */
#include "shown_screen.hpp"

#include "libretro_abi.hpp"

#include <cstddef>
#include <cstdio>

namespace snes_color::testing {

namespace {

constexpr unsigned xrgb8888_bytes = 4;
// Dropping three of eight bits leaves the five that a colour word holds.
constexpr unsigned field_drop = 3;

std::string hex_word(std::uint16_t word) {
  // Four digits, the dollar sign and the terminating zero need six bytes.
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", word);
  return text;
}

// The word of the XRGB8888 pixel at `bytes`, in the host's order (blue first on x86).
std::uint32_t pixel_at(const std::uint8_t *bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8u | std::uint32_t{bytes[2]} << 16u |
         std::uint32_t{bytes[3]} << 24u;
}

std::uint16_t word_of(std::uint32_t pixel) {
  // The pixel 0x00FF8040 gives red 31, green 16 and blue 8, which pack into 0x221F. The top byte
  // is ignored.
  const unsigned red = ((pixel >> 16u) & 0xFFu) >> field_drop;
  const unsigned green = ((pixel >> 8u) & 0xFFu) >> field_drop;
  const unsigned blue = (pixel & 0xFFu) >> field_drop;
  return static_cast<std::uint16_t>(blue << 10u | green << 5u | red);
}

} // namespace

::testing::AssertionResult screen_of(const CoreRun &run, Screen &screen) {
  const CoreFrame &frame = run.last_frame;
  // A run that never asked for a format passes here and is judged by its pitch below.
  if (run.pixel_format_asked.has_value() && *run.pixel_format_asked != libretro::pixel_xrgb8888) {
    return ::testing::AssertionFailure()
           << "the core asked for pixel format " << *run.pixel_format_asked << ", not XRGB8888";
  }
  // A run that sent no picture still has width 0 and fails here.
  if (frame.width != Screen::width && frame.width != 2 * Screen::width) {
    return ::testing::AssertionFailure()
           << "the core sent frames " << frame.width << " pixels wide";
  }
  if (frame.height != Screen::height) {
    return ::testing::AssertionFailure()
           << "the core sent frames " << frame.height << " lines tall";
  }
  // Without asking, the API's format would be 0RGB1555 at 2 bytes a pixel; this core sends 4.
  if (frame.pitch != std::size_t{frame.width} * xrgb8888_bytes ||
      frame.rows.size() != frame.pitch * frame.height) {
    return ::testing::AssertionFailure() << "the core sent rows of " << frame.pitch << " bytes for "
                                         << frame.width << " pixels, not XRGB8888 unpadded";
  }
  // Either 1 or 2, as the width check allows nothing else.
  const unsigned repeat = frame.width / Screen::width;
  for (unsigned y = 0; y < Screen::height; ++y) {
    const std::uint8_t *row = frame.rows.data() + frame.pitch * y;
    for (unsigned x = 0; x < Screen::width; ++x) {
      const std::uint32_t pixel = pixel_at(row + std::size_t{x} * repeat * xrgb8888_bytes);
      // Compares all four bytes, so even a difference that word_of would drop counts as one.
      if (repeat == 2 && pixel_at(row + (std::size_t{x} * 2 + 1) * xrgb8888_bytes) != pixel) {
        return ::testing::AssertionFailure()
               << "the core's pixel " << x << "," << y << " is not sent twice";
      }
      // Written as the loop goes, so a failure at a later pixel leaves `screen` partly filled.
      word_at(screen, x, y) = word_of(pixel);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_screen(const Screen &shown, const Screen &expected) {
  std::size_t differing = 0;
  std::string first;
  constexpr std::size_t listed = 8;
  for (unsigned y = 0; y < Screen::height; ++y) {
    for (unsigned x = 0; x < Screen::width; ++x) {
      // The increment runs only for a mismatch, and for every one: all are counted, but just the
      // first eight are listed.
      if (word_at(shown, x, y) != word_at(expected, x, y) && ++differing <= listed) {
        first += "\n  " + std::to_string(x) + "," + std::to_string(y) + ": shown " +
                 hex_word(word_at(shown, x, y)) + ", expected " + hex_word(word_at(expected, x, y));
      }
    }
  }
  if (differing == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << differing << " pixels differ, the first:" << first;
}

} // namespace snes_color::testing
