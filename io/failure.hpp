// What a reader or the conversion says when it cannot go on: what was found and where.
#ifndef SNES_COLOR_IO_FAILURE_HPP
#define SNES_COLOR_IO_FAILURE_HPP

#include <cstdint>
#include <optional>

#include "text.hpp"

namespace snes_color::io {

// How the place of a failure is told after the file's name.
enum class Place : std::uint8_t {
  file,  // the file as a whole: "FILE: WHAT"
  line,  // a line of text, from 1: "FILE:LINE: WHAT"
  byte,  // an offset into binary data, from 0: "FILE: byte N: WHAT"
  pixel, // a pixel of a picture, or the top-left one of a tile: "FILE: X,Y: WHAT"
};

struct Failure {
  Place place = Place::file;
  std::uint64_t at = 0;
  Message what;
  // The row of a pixel place; `at` is its column.
  std::uint32_t y = 0;
};

// A reader's result: nothing when the whole input was read, else the first fault found.
// Reading stops there.
using ReadOutcome = std::optional<Failure>;

inline Failure failure_at_line(std::uint64_t line, const Message &what) noexcept {
  return Failure{Place::line, line, what};
}
inline Failure failure_at_byte(std::uint64_t offset, const Message &what) noexcept {
  return Failure{Place::byte, offset, what};
}
inline Failure failure_at_pixel(std::uint32_t x, std::uint32_t y, const Message &what) noexcept {
  return Failure{Place::pixel, x, what, y};
}
inline Failure failure_of_file(const Message &what) noexcept {
  return Failure{Place::file, 0, what};
}

// The failure of an input that could not be read, which the program tells in the system's
// own words.
inline Failure read_error() noexcept { return failure_of_file(message("read error")); }

} // namespace snes_color::io

#endif // SNES_COLOR_IO_FAILURE_HPP
