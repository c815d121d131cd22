// What a conversion reads in the names of its files: standard streams, and the file name and
// extension of a path, by which a format is chosen and a palette named.
#ifndef SNES_COLOR_IO_FILE_NAMES_HPP
#define SNES_COLOR_IO_FILE_NAMES_HPP

#include <cstddef>
#include <string_view>

#include "text.hpp"

namespace snes_color::io {

// Whether a file name given is "-", standard input or output: one byte looked at, where a
// compare of texts would call the C library.
constexpr bool is_standard_stream(std::string_view name) noexcept {
  return name.size() == 1 && name.front() == '-';
}

// The directory part ends at the last '/', and on Windows at a '\' or a drive's ':' too;
// neither occurs in a file name that a palette would have elsewhere.
constexpr std::string_view file_name(std::string_view path) noexcept {
  const std::size_t slash = path.find_last_of("/\\:");
  return slash == std::string_view::npos ? path : slice(path, slash + 1);
}

// ".GPL" of "dir/Palette.GPL"; empty for none, and for a name that only begins with a dot.
constexpr std::string_view extension_of(std::string_view path) noexcept {
  const std::string_view name = file_name(path);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view{} : slice(name, dot);
}

static_assert(extension_of("dir.x/A.GPL") == ".GPL");
static_assert(extension_of("C:palette.pal") == ".pal");
static_assert(extension_of("dir/.gpl").empty() && extension_of("noextension").empty());
static_assert(file_name("a\\b/c.bin") == "c.bin");

} // namespace snes_color::io

#endif // SNES_COLOR_IO_FILE_NAMES_HPP
