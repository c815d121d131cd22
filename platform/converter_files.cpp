#include "converter_files.hpp"

namespace snes_color::platform {

bool replace_file(const char *path, std::string_view data, Reason &why) noexcept {
  std::size_t failed = 0;
  const FileToWrite file{path, data};
  return replace_files({&file, 1}, failed, why);
}

} // namespace snes_color::platform
