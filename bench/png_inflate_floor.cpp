// The floor for a whole run of snes-tiles on a PNG: the least that any reader of the picture
// must do, which is to read the file and inflate its image data. It walks the chunks, feeds
// every IDAT's data to zlib's inflate() into a scratch buffer of one row, and throws the rows
// away: no CRC, no filter, no pixel. Built and linked as the programs are, so that what a run
// of snes-tiles costs beyond a run of this is the conversion's own.
//
//   png_inflate_floor FILE
//
// Prints the number of bytes inflated; status 1, with a line on standard error, for a file
// that is not a PNG it can walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

namespace {

constexpr std::size_t block_size = std::size_t{64} << 10;
// The longest row: 4,096 pixels of 16-bit RGBA, and the filter byte.
constexpr std::size_t longest_row = 4096u * 8u + 1u;

// The file, a block at a time.
struct Source {
  int descriptor = -1;
  unsigned char block[block_size] = {};
  std::size_t at = 0;
  std::size_t end = 0;
};

// Makes at least one byte available; false at the end of the file or on a failed read.
bool fill(Source &source) noexcept {
  if (source.at < source.end) {
    return true;
  }
  const ssize_t got = read(source.descriptor, source.block, sizeof source.block);
  if (got <= 0) {
    return false;
  }
  source.at = 0;
  source.end = static_cast<std::size_t>(got);
  return true;
}

// Copies the next `count` bytes into `into`.
bool take(Source &source, unsigned char *into, std::size_t count) noexcept {
  while (count > 0) {
    if (!fill(source)) {
      return false;
    }
    const std::size_t piece = count < source.end - source.at ? count : source.end - source.at;
    std::memcpy(into, source.block + source.at, piece);
    source.at += piece;
    into += piece;
    count -= piece;
  }
  return true;
}

// Passes over the next `count` bytes.
bool skip(Source &source, std::uint64_t count) noexcept {
  while (count > 0) {
    if (!fill(source)) {
      return false;
    }
    const std::size_t available = source.end - source.at;
    const std::size_t piece = count < available ? static_cast<std::size_t>(count) : available;
    source.at += piece;
    count -= piece;
  }
  return true;
}

std::uint32_t big_endian(const unsigned char *bytes) noexcept {
  return std::uint32_t{bytes[0]} << 24u | std::uint32_t{bytes[1]} << 16u |
         std::uint32_t{bytes[2]} << 8u | std::uint32_t{bytes[3]};
}

// The bytes of a row with its filter byte, from IHDR's width, bit depth and colour type.
std::size_t row_bytes(const unsigned char *header) noexcept {
  constexpr unsigned channels[7] = {1, 0, 3, 1, 2, 0, 4};
  const std::uint64_t width = big_endian(header);
  const unsigned depth = header[8];
  const unsigned colour_type = header[9] < 7 ? header[9] : 1;
  const std::uint64_t bits = width * channels[colour_type] * depth;
  return static_cast<std::size_t>((bits + 7u) / 8u) + 1u;
}

// Inflates `length` bytes of image data from the source, the rows into `row`, one after the
// other over the same bytes. Adds the bytes inflated to `total`.
bool inflate_data(Source &source, z_stream &stream, std::uint32_t length, unsigned char *row,
                  std::size_t row_size, std::uint64_t &total) noexcept {
  while (length > 0) {
    if (!fill(source)) {
      return false;
    }
    const std::size_t available = source.end - source.at;
    const std::size_t piece = length < available ? length : available;
    stream.next_in = source.block + source.at;
    stream.avail_in = static_cast<uInt>(piece);
    while (stream.avail_in > 0) {
      stream.next_out = row;
      stream.avail_out = static_cast<uInt>(row_size);
      const int status = inflate(&stream, Z_NO_FLUSH);
      total += row_size - stream.avail_out;
      if (status == Z_STREAM_END) {
        break;
      }
      if (status != Z_OK && status != Z_BUF_ERROR) {
        return false;
      }
    }
    source.at += piece;
    length -= static_cast<std::uint32_t>(piece);
  }
  return true;
}

void say(const char *text) noexcept {
  const std::size_t length = std::strlen(text);
  if (write(STDERR_FILENO, text, length) < 0) {
    return;
  }
}

// The decimal digits of a count, and a line feed, to standard output.
bool print_count(std::uint64_t count) noexcept {
  char digits[24] = {};
  std::size_t at = sizeof digits;
  digits[--at] = '\n';
  do {
    digits[--at] = static_cast<char>('0' + count % 10u);
    count /= 10u;
  } while (count > 0);
  return write(STDOUT_FILENO, digits + at, sizeof digits - at) >= 0;
}

// The walk itself; false for anything that is not a PNG it can go through to IEND.
bool inflate_png(Source &source, std::uint64_t &total) noexcept {
  unsigned char signature[8] = {};
  if (!take(source, signature, sizeof signature) ||
      std::memcmp(signature, "\x89PNG\r\n\x1A\n", sizeof signature) != 0) {
    return false;
  }
  static unsigned char row[longest_row];
  std::size_t row_size = 0;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    return false;
  }
  bool walked = false;
  for (;;) {
    unsigned char start[8] = {};
    if (!take(source, start, sizeof start)) {
      break;
    }
    const std::uint32_t length = big_endian(start);
    if (std::memcmp(start + 4, "IHDR", 4) == 0 && length == 13) {
      unsigned char header[13] = {};
      if (!take(source, header, sizeof header)) {
        break;
      }
      row_size = row_bytes(header);
      if (row_size > sizeof row) {
        break;
      }
    } else if (std::memcmp(start + 4, "IDAT", 4) == 0 && row_size > 0) {
      if (!inflate_data(source, stream, length, row, row_size, total)) {
        break;
      }
    } else if (!skip(source, length)) {
      break;
    }
    // The CRC.
    if (!skip(source, 4)) {
      break;
    }
    if (std::memcmp(start + 4, "IEND", 4) == 0) {
      walked = true;
      break;
    }
  }
  inflateEnd(&stream);
  return walked;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    say("usage: png_inflate_floor FILE\n");
    return 2;
  }
  static Source source;
  source.descriptor = open(argv[1], O_RDONLY);
  if (source.descriptor < 0) {
    say("png_inflate_floor: the file cannot be opened\n");
    return 1;
  }
  std::uint64_t total = 0;
  const bool walked = inflate_png(source, total);
  close(source.descriptor);
  if (!walked) {
    say("png_inflate_floor: not a PNG that can be walked to its end\n");
    return 1;
  }
  return print_count(total) ? 0 : 1;
}
