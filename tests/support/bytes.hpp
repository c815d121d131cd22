// What the tests of every reader share: an input that comes in pieces as a pipe gives it, the
// places of failures printed by name, and integers as the bytes of a file.
#ifndef SNES_COLOR_TESTS_BYTES_HPP
#define SNES_COLOR_TESTS_BYTES_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <snes_color.hpp>

#include "failure.hpp"

namespace snes_color::io {

inline std::ostream &operator<<(std::ostream &out, Place place) {
  switch (place) {
  case Place::file:
    return out << "file";
  case Place::line:
    return out << "line";
  case Place::byte:
    return out << "byte";
  case Place::pixel:
    return out << "pixel";
  }
  return out;
}

} // namespace snes_color::io

namespace snes_color::testing {

// Hands out the bytes `chunk` at a time, as a pipe may; then the end of the input, or, with
// fail_at_end, a read error, as a broken pipe or a bad disk gives.
struct ChunkedSource {
  std::string_view rest;
  std::size_t chunk = std::string_view::npos;
  bool fail_at_end = false;
};

// Input's refill function over a ChunkedSource.
inline std::ptrdiff_t refill_from(void *opaque, char *into, std::size_t capacity) noexcept {
  auto &source = *static_cast<ChunkedSource *>(opaque);
  if (source.rest.empty()) {
    return source.fail_at_end ? -1 : 0;
  }
  const std::size_t count = std::min({source.rest.size(), source.chunk, capacity});
  source.rest.copy(into, count);
  source.rest.remove_prefix(count);
  return static_cast<std::ptrdiff_t>(count);
}

inline std::string le16(unsigned value) {
  return {static_cast<char>(value & 0xFFu), static_cast<char>(value >> 8u & 0xFFu)};
}

inline std::string be16(unsigned value) {
  return {static_cast<char>(value >> 8u & 0xFFu), static_cast<char>(value & 0xFFu)};
}

inline std::string le32(std::uint32_t value) { return le16(value & 0xFFFFu) + le16(value >> 16u); }

inline std::string be32(std::uint32_t value) { return be16(value >> 16u) + be16(value & 0xFFFFu); }

// The colours as R G B bytes, as act and PNG's PLTE hold them.
inline std::string rgb_bytes(const std::vector<RgbColor> &colours) {
  std::string bytes;
  for (const RgbColor colour : colours) {
    bytes += static_cast<char>(colour.red);
    bytes += static_cast<char>(colour.green);
    bytes += static_cast<char>(colour.blue);
  }
  return bytes;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_BYTES_HPP
