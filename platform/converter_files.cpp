/*
 * Sends output to standard output or to a file, which goes to replace_files() as a batch of one.
 */
#include "converter_files.hpp"

namespace snes_color::platform {

// The index in `failed` is dropped, since one file needs none.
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
