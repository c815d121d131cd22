/*
 * Encodes a picture in memory as a complete PNG file, returned as a string of bytes. rgba_png lays
 * out the header and the raw rows, compresses the rows with zlib, and append_chunk frames each
 * part with its length and checksum.
 */
#include "rgba_png.hpp"

#include <string_view>

#include <zlib.h>

namespace snes_color::testing {

namespace {

const Bytef *bytes_of(const std::string &text) {
  return static_cast<const Bytef *>(static_cast<const void *>(text.data()));
}

void append_be32(std::string &to, std::uint32_t value) {
  // The shift is unsigned and could never test below zero, so the loop leaves from inside after
  // shift 0. The value 256 becomes 00 00 01 00.
  for (unsigned shift = 24;; shift -= 8) {
    to += static_cast<char>((value >> shift) & 0xFFu);
    if (shift == 0) {
      break;
    }
  }
}

void append_chunk(std::string &to, std::string_view type, const std::string &data) {
  // The length counts the data alone, whereas the checksum below covers the type as well; IEND has
  // length 0 but a checksum over its four letters.
  append_be32(to, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type) + data;
  to += typed;
  const auto crc = crc32(0, bytes_of(typed), static_cast<uInt>(typed.size()));
  append_be32(to, static_cast<std::uint32_t>(crc));
}

} // namespace

std::string rgba_png(const RgbaPicture &picture) {
  std::string header;
  append_be32(header, picture.width);
  append_be32(header, picture.height);
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x06\x00\x00\x00", 5); // depth 8, RGBA, deflate, filters, no interlace

  std::string rows;
  for (unsigned y = 0; y < picture.height; ++y) {
    rows += '\0'; // filter type None
    for (unsigned x = 0; x < picture.width; ++x) {
      const Rgba &pixel = pixel_at(picture, x, y);
      rows += {static_cast<char>(pixel.red), static_cast<char>(pixel.green),
               static_cast<char>(pixel.blue), static_cast<char>(pixel.alpha)};
    }
  }
  // The worst-case size; compress replaces it with the size really used, to which the string is
  // then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packed_size, '\0');
  compress(static_cast<Bytef *>(static_cast<void *>(packed.data())), &packed_size, bytes_of(rows),
           static_cast<uLong>(rows.size()));
  packed.resize(packed_size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  append_chunk(png, "IHDR", header);
  append_chunk(png, "IDAT", packed);
  append_chunk(png, "IEND", "");
  return png;
}

} // namespace snes_color::testing
