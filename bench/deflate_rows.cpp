// The yardstick for snes-tiles' decode: deflating a raw picture, its rows already filtered, as
// a PNG writer must, with zlib at a level given, and nothing else. Reads the whole file of rows,
// deflates it in one stream to standard output, and so costs what the compression of a
// picture costs with the start of a process around it. Built and linked as the programs are.
//
//   deflate_rows LEVEL FILE > rows.zlib
//
// LEVEL is zlib's, 0 to 9. Status 1, with a line on standard error, when the file cannot be
// read or the output written.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <unistd.h>

#include <zlib.h>

#include "heap_array.hpp"
#include "whole_file.hpp"

namespace {

constexpr std::size_t block_size = std::size_t{64} << 10;

void say(const char *text) noexcept {
  if (write(STDERR_FILENO, text, std::strlen(text)) < 0) {
    return;
  }
}

bool write_all(const unsigned char *bytes, std::size_t count) noexcept {
  while (count > 0) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes, count);
    if (wrote <= 0) {
      return false;
    }
    bytes += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// The whole regular file into `rows`.
bool deflate_to_output(const snes_color::HeapArray<unsigned char> &rows, int level) noexcept {
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) {
    return false;
  }
  static unsigned char block[block_size];
  // Fed in pieces that fit zlib's counter, which is 32 bits.
  const unsigned char *next = rows.data();
  std::size_t left = rows.size();
  bool written = true;
  int status = Z_OK;
  while (written && status != Z_STREAM_END) {
    if (stream.avail_in == 0 && left > 0) {
      const std::size_t piece = left < block_size ? left : block_size;
      stream.next_in = next;
      stream.avail_in = static_cast<uInt>(piece);
      next += piece;
      left -= piece;
    }
    stream.next_out = block;
    stream.avail_out = sizeof block;
    status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    written = (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) &&
              write_all(block, sizeof block - stream.avail_out);
  }
  deflateEnd(&stream);
  return written;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3 || argv[1][0] < '0' || argv[1][0] > '9' || argv[1][1] != '\0') {
    say("usage: deflate_rows LEVEL FILE\n");
    return 2;
  }
  snes_color::HeapArray<unsigned char> rows;
  if (!snes_color::bench::read_whole_file(argv[2], rows)) {
    say("deflate_rows: the file cannot be read\n");
    return 1;
  }
  if (!deflate_to_output(rows, argv[1][0] - '0')) {
    say("deflate_rows: the output cannot be written\n");
    return 1;
  }
  return 0;
}
