// The image data of the PNG swatch, as the zlib stream that its IDAT chunk holds, written
// directly rather than compressed by searching: the swatch is so regular that its deflate form
// is known beforehand. One block of deflate's fixed Huffman codes holds, for each band of 16
// pixel rows, the first row as each cell's index once and a copy of it for the cell's other 15
// pixels, then each further row as one copy of the row above. A general compressor would spend
// some thirty times a whole run of the program finding those copies; this costs next to nothing
// and compresses as well.
#ifndef SNES_COLOR_PALETTE_FORMATS_SWATCH_IMAGE_HPP
#define SNES_COLOR_PALETTE_FORMATS_SWATCH_IMAGE_HPP

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output.hpp"
#include "text.hpp"

namespace snes_color::palette::swatch_image {

inline constexpr unsigned cells_a_row = 16;
inline constexpr unsigned cell_size = 16;

// The swatch of `count` colours (1 to 256): as many columns of cells as colours up to 16, and
// as many bands of cells as it takes.
constexpr unsigned columns_of(std::size_t count) noexcept {
  return static_cast<unsigned>(count < cells_a_row ? count : cells_a_row);
}
constexpr unsigned bands_of(std::size_t count) noexcept {
  return static_cast<unsigned>((count + cells_a_row - 1u) / cells_a_row);
}

// A string of bits as deflate packs them, least significant first: a code (whose bits go
// from the most significant down, so it is stored reversed here) with any extra bits after it.
struct Bits {
  std::uint32_t value = 0;
  unsigned count = 0;
};

constexpr Bits then(Bits first, Bits second) noexcept {
  return Bits{first.value | (second.value << first.count), first.count + second.count};
}

constexpr Bits huffman_code(std::uint32_t code, unsigned length) noexcept {
  std::uint32_t reversed = 0;
  for (unsigned bit = 0; bit != length; ++bit) {
    reversed |= ((code >> bit) & 1u) << (length - 1u - bit);
  }
  return Bits{reversed, length};
}

// A byte as a literal of the fixed code: 0 to 143 in 8 bits from 0x30, 144 to 255 in 9 bits
// from 0x190.
constexpr Bits literal(unsigned value) noexcept {
  return value < 144u ? huffman_code(0x30u + value, 8) : huffman_code(0x190u + (value - 144u), 9);
}

// Every byte's literal, worked out once when the program is compiled.
struct LiteralTable {
  Bits codes[256];
};

constexpr LiteralTable literals = [] {
  LiteralTable table{};
  for (unsigned value = 0; value != 256u; ++value) {
    table.codes[value] = literal(value);
  }
  return table;
}();

// A copy of `length` bytes (3 to 258) from `distance` back (1 to 32,768): a length code with
// its extra bits, then a distance code with its extra bits.
constexpr Bits copy(unsigned length, unsigned distance) noexcept {
  constexpr std::uint16_t length_base[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr std::uint8_t length_extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  constexpr std::uint16_t distance_base[] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  constexpr std::uint8_t distance_extra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  unsigned code = sizeof length_base / sizeof length_base[0] - 1u;
  while (length_base[code] > length) {
    --code;
  }
  // Length symbols 257 to 279 have 7-bit codes from 0, 280 to 285 8-bit codes from 0xC0.
  const unsigned symbol = 257u + code;
  const Bits length_code =
      symbol < 280u ? huffman_code(symbol - 256u, 7) : huffman_code(0xC0u + (symbol - 280u), 8);
  unsigned distance_code = sizeof distance_base / sizeof distance_base[0] - 1u;
  while (distance_base[distance_code] > distance) {
    --distance_code;
  }
  return then(then(length_code, Bits{length - length_base[code], length_extra[code]}),
              then(huffman_code(distance_code, 5),
                   Bits{distance - distance_base[distance_code], distance_extra[distance_code]}));
}

// The end of the block: symbol 256, 7 bits of 0.
constexpr Bits end_of_block{0, 7};

// Bits into bytes, least significant first, as deflate packs them. Whole 32-bit words are
// gathered and go to the output a block at a time. The members are of other types than the
// words, so that storing a word cannot change them as far as the compiler knows, and they stay
// in registers.
class BitWriter {
public:
  explicit BitWriter(Output &output) noexcept : output_(output) {}
  BitWriter(const BitWriter &) = delete;
  BitWriter &operator=(const BitWriter &) = delete;
  ~BitWriter() = default;

  // At most 32 bits at a time.
  void put(Bits bits) noexcept {
    pending_ |= std::uint64_t{bits.value} << filled_;
    filled_ += bits.count;
    if (filled_ >= 32u) {
      if (used_ == block_words) {
        flush();
      }
      words_[used_++] = static_cast<std::uint32_t>(pending_);
      pending_ >>= 32u;
      filled_ -= 32u;
    }
  }

  // Fills the last byte with zeros and hands every byte to the output.
  void finish() noexcept {
    flush();
    char last[4] = {};
    std::size_t count = 0;
    for (; filled_ > count * 8u; ++count) {
      last[count] = static_cast<char>((pending_ >> (8u * count)) & 0xFFu);
    }
    output_.append({last, count});
  }

private:
  static constexpr std::size_t block_words = 64;

  void flush() noexcept {
    char bytes[block_words * 4];
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes, words_, used_ * 4u);
    } else {
      for (std::size_t word = 0; word != used_; ++word) {
        for (unsigned byte = 0; byte != 4u; ++byte) {
          bytes[word * 4u + byte] = static_cast<char>((words_[word] >> (8u * byte)) & 0xFFu);
        }
      }
    }
    output_.append({bytes, used_ * 4u});
    used_ = 0;
  }

  Output &output_;
  std::uint64_t pending_ = 0;
  std::size_t filled_ = 0;
  std::size_t used_ = 0;
  std::uint32_t words_[block_words] = {};
};

// Adler-32 as zlib keeps it: the sum of the bytes plus 1, and the sum of those sums, each
// modulo 65,521.
class Adler32 {
public:
  constexpr Adler32() noexcept = default;
  constexpr Adler32(std::uint32_t first, std::uint32_t second) noexcept
      : first_(first % modulus), second_(second % modulus) {}

  // Bytes whose own checksum (begun at 1 and 0) is `bytes`, carried on from here, as zlib's
  // adler32_combine() does.
  void append(const Adler32 &bytes, std::uint32_t length) noexcept {
    second_ = (second_ + bytes.second_ + (first_ + modulus - 1u) % modulus * (length % modulus)) %
              modulus;
    first_ = (first_ + bytes.first_ + modulus - 1u) % modulus;
  }
  std::uint32_t value() const noexcept { return second_ << 16u | first_; }

private:
  static constexpr std::uint32_t modulus = 65521;
  std::uint32_t first_ = 1;
  std::uint32_t second_ = 0;
};

// The zlib stream of a swatch of `count` colours (1 to 256): rows of a filter byte 0 and then
// a byte a pixel, 16 x min(count, 16) pixels wide and 16 x ceil(count / 16) high, each 16 by 16
// square the index of its colour; the squares of the last band past the last colour show index
// 0. The stream ends with the Adler-32 of those rows.
inline void append_zlib_stream(Output &output, std::size_t count) noexcept {
  const unsigned columns = columns_of(count);
  const unsigned bands = bands_of(count);
  const unsigned row_length = 1u + columns * cell_size;
  // A window of 32 KiB and the "maximum compression" level, whose check bits make the
  // header a multiple of 31.
  append_byte(output, 0x78u);
  append_byte(output, 0xDAu);
  BitWriter bits(output);
  // The last block, and of fixed Huffman codes.
  bits.put(Bits{0b011u, 3});
  static_assert(cell_size == 16u, "a band's 16 rows are doubled into one checksum 4 times");
  const Bits rest_of_cell = copy(cell_size - 1u, 1);
  const Bits row_above = copy(row_length, row_length);
  Adler32 checksum;
  for (unsigned band = 0; band != bands; ++band) {
    bits.put(literals.codes[0]);
    // The row's checksum in closed form: a byte at 1-based place k of a row of L bytes counts
    // L - k + 1 times in the second sum, so a cell's 16 pixels count 16 (L - 1 - 16 c) - 120
    // times its index. Below 2^32 before the modulo: 255 x 16 x 257 x 16 at most.
    std::uint32_t sum = 0;
    std::uint32_t weighted = 0;
    for (unsigned column = 0; column != columns; ++column) {
      const std::size_t colour = std::size_t{band} * cells_a_row + column;
      const unsigned index = colour < count ? static_cast<unsigned>(colour) : 0u;
      bits.put(then(literals.codes[index], rest_of_cell));
      sum += cell_size * index;
      weighted += index * (cell_size * (row_length - 1u - cell_size * column) - 120u);
    }
    for (unsigned copy_of_row = 1; copy_of_row != cell_size; ++copy_of_row) {
      bits.put(row_above);
    }
    const Adler32 row(1u + sum, row_length + weighted);
    // The band's 16 equal rows: the row, doubled four times.
    Adler32 band_rows = row;
    std::uint32_t length = row_length;
    for (unsigned doubling = 0; doubling != 4u; ++doubling) {
      const Adler32 half = band_rows;
      band_rows.append(half, length);
      length *= 2u;
    }
    checksum.append(band_rows, length);
  }
  bits.put(end_of_block);
  bits.finish();
  append_be32(output, checksum.value());
}

} // namespace snes_color::palette::swatch_image

#endif // SNES_COLOR_PALETTE_FORMATS_SWATCH_IMAGE_HPP
