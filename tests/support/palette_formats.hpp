// Runs one format's reader on bytes in memory, or its writer on a list of words, so that the
// format tests are tables of inputs and what comes of them.
#ifndef SNES_COLOR_TESTS_PALETTE_FORMATS_HPP
#define SNES_COLOR_TESTS_PALETTE_FORMATS_HPP

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "colour_list.hpp"
#include "formats.hpp"

namespace snes_color::palette {

inline std::ostream &operator<<(std::ostream &out, Place place) {
  switch (place) {
  case Place::file:
    return out << "file";
  case Place::line:
    return out << "line";
  case Place::byte:
    return out << "byte";
  case Place::colour:
    return out << "colour";
  }
  return out;
}

} // namespace snes_color::palette

namespace snes_color::testing {

struct ReadResult {
  std::vector<std::uint16_t> words;
  std::optional<palette::Failure> failure;
  // The whole list, for the warnings that it notes.
  std::unique_ptr<palette::ColourList> list;
};

inline ReadResult read_with(palette::ReadFunction read, std::string_view bytes,
                            palette::Packing packing = palette::Packing::truncate) {
  ReadResult result{{}, {}, std::make_unique<palette::ColourList>(packing)};
  palette::Input input(bytes);
  result.failure = read(input, *result.list);
  const auto words = result.list->words();
  result.words.assign(words.begin(), words.end());
  return result;
}

// The same input, but read through a refill function that hands out `chunk` bytes at a time,
// as a pipe may.
inline ReadResult read_in_chunks_with(palette::ReadFunction read, std::string_view bytes,
                                      std::size_t chunk) {
  struct Source {
    std::string_view rest;
    std::size_t chunk;
  } source{bytes, chunk};
  const auto refill = [](void *opaque, char *into, std::size_t capacity) noexcept {
    auto &from = *static_cast<Source *>(opaque);
    std::size_t count = from.rest.size() < from.chunk ? from.rest.size() : from.chunk;
    count = count < capacity ? count : capacity;
    from.rest.copy(into, count);
    from.rest.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
  };
  std::vector<char> buffer(palette::max_line_length + 4096);
  ReadResult result{{}, {}, std::make_unique<palette::ColourList>()};
  palette::Input input(refill, &source, buffer.data(), buffer.size());
  result.failure = read(input, *result.list);
  const auto words = result.list->words();
  result.words.assign(words.begin(), words.end());
  return result;
}

inline std::string write_with(palette::WriteFunction write, const std::vector<std::uint16_t> &words,
                              const palette::WriteSettings &settings = {}) {
  std::vector<char> storage(std::size_t{8} << 20);
  palette::Output output(storage.data(), storage.size());
  write(words, settings, output);
  return std::string(output.view());
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_PALETTE_FORMATS_HPP
