// A whole regular file read into memory, for the yardsticks and drivers of measure_tiles.sh.
#ifndef SNES_COLOR_BENCH_WHOLE_FILE_HPP
#define SNES_COLOR_BENCH_WHOLE_FILE_HPP

#include <cstddef>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "heap_array.hpp"

namespace snes_color::bench {

// Reads the file at `path` whole into `bytes`, one element a byte. False when it cannot be
// opened or read, is empty, or memory for it cannot be had.
template <class Byte> bool read_whole_file(const char *path, HeapArray<Byte> &bytes) noexcept {
  static_assert(sizeof(Byte) == 1);
  const int descriptor = open(path, O_RDONLY);
  if (descriptor < 0) {
    return false;
  }
  struct stat status {};
  bool read_whole = fstat(descriptor, &status) == 0 && status.st_size > 0 &&
                    bytes.allocate(static_cast<std::size_t>(status.st_size));
  std::size_t at = 0;
  while (read_whole && at < bytes.size()) {
    const ssize_t got = read(descriptor, bytes.data() + at, bytes.size() - at);
    read_whole = got > 0;
    at += read_whole ? static_cast<std::size_t>(got) : 0u;
  }
  close(descriptor);
  return read_whole;
}

} // namespace snes_color::bench

#endif // SNES_COLOR_BENCH_WHOLE_FILE_HPP
