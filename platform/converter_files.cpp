/*
 * Thin forms of read_file(), replace_files() and write_standard_output() that hold no
 * system-specific code.
 */
#include "converter_files.hpp"

namespace snes_color::platform {

// `file` must point to an InputFile, as the cast checks nothing.
std::ptrdiff_t refill_from_file(void *file, char *into, std::size_t capacity) noexcept {
  return read_file(*static_cast<InputFile *>(file), into, capacity);
}

// A batch of one, so the index in `failed` tells nothing and is dropped.
bool replace_file(const char *path, std::string_view data, Reason &why) noexcept {
  std::size_t failed = 0;
  const FileToWrite file{path, data};
  return replace_files({&file, 1}, failed, why);
}

bool write_output(bool to_standard_output, const char *path, std::string_view data,
                  Reason &why) noexcept {
  return to_standard_output ? write_standard_output(data, why) : replace_file(path, data, why);
}

} // namespace snes_color::platform
