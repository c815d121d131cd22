// PNG files as the tests make and take them apart: chunks with their CRC, right or wrong, and a
// file split back into its chunks, each CRC checked.
#ifndef SNES_COLOR_TESTS_SUPPORT_PNG_FILE_HPP
#define SNES_COLOR_TESTS_SUPPORT_PNG_FILE_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include <snes_color.hpp>

#include "support/bytes.hpp"

namespace snes_color::testing {

inline const std::string png_signature("\x89PNG\r\n\x1A\n", 8);

inline std::uint32_t crc_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, static_cast<const Bytef *>(static_cast<const void *>(bytes.data())),
            static_cast<uInt>(bytes.size())));
}

inline std::uint32_t read_be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i != 4; ++i) {
    value = value << 8u | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}

// A chunk with the CRC given, right or wrong.
inline std::string chunk_with_crc(std::string_view type, std::string_view data, std::uint32_t crc) {
  return be32(static_cast<std::uint32_t>(data.size())) + std::string(type) + std::string(data) +
         be32(crc);
}

inline std::string chunk(std::string_view type, std::string_view data) {
  return chunk_with_crc(type, data, crc_of(std::string(type) + std::string(data)));
}

// `count` colours for a PLTE, each differing from the one before in every component; most
// components are no multiple of 8, so that packing them loses their low bits.
inline std::vector<RgbColor> varied_colours(std::size_t count) {
  std::vector<RgbColor> colours;
  colours.reserve(count);
  for (std::size_t i = 0; i != count; ++i) {
    colours.push_back(RgbColor{static_cast<std::uint8_t>(i * 7u + 3u),
                               static_cast<std::uint8_t>(255u - i),
                               static_cast<std::uint8_t>(i * 13u + 101u)});
  }
  return colours;
}

struct Chunk {
  std::string type;
  std::string data;
};

// The file's chunks after its signature, each CRC checked.
inline std::vector<Chunk> chunks_of(const std::string &file) {
  EXPECT_EQ(file.substr(0, 8), png_signature);
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = read_be32(file, at);
    Chunk part{file.substr(at + 4, 4), file.substr(at + 8, length)};
    EXPECT_EQ(read_be32(file, at + 8 + length), crc_of(part.type + part.data)) << part.type;
    chunks.push_back(part);
    at += 12u + length;
  }
  EXPECT_EQ(at, file.size());
  return chunks;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_SUPPORT_PNG_FILE_HPP
