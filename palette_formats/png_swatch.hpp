// The image data of the PNG swatch, as the zlib stream that its IDAT chunk holds, written
// directly rather than compressed by searching: the swatch is so regular that its deflate form
// is known beforehand. One block of deflate's fixed Huffman codes holds, for each band of 16
// pixel rows, the first row as each cell's index once and a copy of it for the cell's other 15
// pixels, then each further row as one copy of the row above. A general compressor would spend
// some thirty times a whole run of the program finding those copies; this costs next to nothing
// and compresses as well.
//
// A cell shows the index of its colour, not the colour, so a band of 16 cells is the same bits
// in every swatch that has it: the stream of all 16 full bands is made when the program is
// compiled, and a swatch takes as many of them as it has, leaving only a last band of fewer
// cells and the end of the block to be coded when it is written.
#ifndef SNES_COLOR_PALETTE_PNG_SWATCH_HPP
#define SNES_COLOR_PALETTE_PNG_SWATCH_HPP

#include <cstddef>
#include <cstdint>

#include "output.hpp"
#include "text.hpp"

namespace snes_color::palette::png_swatch {

inline constexpr unsigned cells_a_row = 16;
inline constexpr unsigned cell_size = 16;
// As many colours as a PLTE holds.
inline constexpr unsigned most_colours = 256;
inline constexpr unsigned most_bands = most_colours / cells_a_row;

// The swatch of `count` colours (1 to 256): as many columns of cells as colours up to 16, and
// as many bands of cells as it takes.
constexpr unsigned columns_of(std::size_t count) noexcept {
  return static_cast<unsigned>(count < cells_a_row ? count : cells_a_row);
}
constexpr unsigned bands_of(std::size_t count) noexcept {
  return static_cast<unsigned>((count + cells_a_row - 1u) / cells_a_row);
}

// A string of bits as deflate packs them, least significant first: a code (whose bits go
// from the most significant down, so it is stored reversed here) with any extra bits after it,
// or several such one after another, up to BitWriter::most_bits.
struct Bits {
  std::uint64_t value = 0;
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

// The filter type that begins each row, 0 (none), as a literal.
inline constexpr Bits no_filter = literal(0);

// The end of the block: symbol 256, 7 bits of 0.
inline constexpr Bits end_of_block{0, 7};

// Each index's cell in the first row of its band: the index once, then a copy of it for the
// cell's other 15 pixels.
struct CellTable {
  Bits codes[most_colours];
};

inline constexpr CellTable cells = [] {
  CellTable table{};
  for (unsigned index = 0; index != most_colours; ++index) {
    table.codes[index] = then(literal(index), copy(cell_size - 1u, 1));
  }
  return table;
}();

// For each number of columns, the copy of the row above that each further row of a band is.
struct RowCopyTable {
  Bits codes[cells_a_row + 1];
};

inline constexpr RowCopyTable row_copies = [] {
  RowCopyTable table{};
  for (unsigned columns = 1; columns <= cells_a_row; ++columns) {
    const unsigned row_length = 1u + columns * cell_size;
    table.codes[columns] = copy(row_length, row_length);
  }
  return table;
}();

// Bits into bytes, least significant first, as deflate packs them, in a buffer of the caller's.
// The bits short of a whole byte wait in an accumulator; each put() stores all 8 of its bytes
// at once, and moves on past the whole ones, so that a long run of bits costs no more than a
// short one. Works as well when the program is compiled, to make the table of full bands.
class BitWriter {
public:
  // The most bits that put() takes at a time: with up to 7 waiting, they fill at most 63 of
  // the accumulator's 64.
  static constexpr unsigned most_bits = 56;
  // Room that put() may write past the bytes made so far.
  static constexpr std::size_t room = 8;

  constexpr explicit BitWriter(char *bytes) noexcept : bytes_(bytes) {}
  BitWriter(const BitWriter &) = delete;
  BitWriter &operator=(const BitWriter &) = delete;
  ~BitWriter() = default;

  constexpr void put(Bits bits) noexcept {
    pending_ |= bits.value << filled_;
    filled_ += bits.count;
    // Eight single bytes, not a memcpy, so that it runs when compiled too: compilers store
    // them as one word, in either byte order.
    for (unsigned byte = 0; byte != 8u; ++byte) {
      bytes_[size_ + byte] = static_cast<char>((pending_ >> (8u * byte)) & 0xFFu);
    }
    const unsigned whole = filled_ / 8u;
    size_ += whole;
    pending_ >>= 8u * whole;
    filled_ %= 8u;
  }

  // How many bits have been put.
  constexpr std::size_t bit_count() const noexcept { return size_ * 8u + filled_; }
  // How many bytes they take, the last filled up with zeros: those already stored.
  constexpr std::size_t byte_count() const noexcept { return size_ + (filled_ != 0 ? 1u : 0u); }

private:
  char *bytes_;
  std::uint64_t pending_ = 0;
  std::size_t size_ = 0;
  unsigned filled_ = 0;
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
  constexpr void append(const Adler32 &bytes, std::uint32_t length) noexcept {
    second_ = (second_ + bytes.second_ + (first_ + modulus - 1u) % modulus * (length % modulus)) %
              modulus;
    first_ = (first_ + bytes.first_ + modulus - 1u) % modulus;
  }
  constexpr std::uint32_t value() const noexcept { return second_ << 16u | first_; }

private:
  static constexpr std::uint32_t modulus = 65521;
  std::uint32_t first_ = 1;
  std::uint32_t second_ = 0;
};

// The most bits that one band takes: the cell of index 255, one of the longest, in every
// column, and copies of the longest row, which are the longest copies.
inline constexpr std::size_t most_band_bits =
    no_filter.count + cells_a_row * cells.codes[most_colours - 1u].count +
    (cell_size - 1u) * row_copies.codes[cells_a_row].count;
static_assert(2u * row_copies.codes[cells_a_row].count <= BitWriter::most_bits,
              "two copies of a row go in one put");

// A band of cells of a swatch of `count` colours: `columns` cells from colour `first` on, those
// past the last colour showing index 0.
struct Band {
  std::size_t first = 0;
  std::size_t count = 0;
  unsigned columns = 0;
};

// Puts the band and carries the checksum on over its 16 rows.
constexpr void put_band(BitWriter &bits, Adler32 &checksum, const Band &band) noexcept {
  const std::size_t first = band.first;
  const std::size_t count = band.count;
  const unsigned columns = band.columns;
  const unsigned row_length = 1u + columns * cell_size;
  bits.put(no_filter);
  // The row's checksum in closed form: a byte at 1-based place k of a row of L bytes counts
  // L - k + 1 times in the second sum, so a cell's 16 pixels count 16 (L - 1 - 16 c) - 120
  // times its index. Below 2^32 before the modulo: 255 x 16 x 257 x 16 at most.
  std::uint32_t sum = 0;
  std::uint32_t weighted = 0;
  for (unsigned column = 0; column != columns; ++column) {
    const std::size_t colour = first + column;
    const unsigned index = colour < count ? static_cast<unsigned>(colour) : 0u;
    bits.put(cells.codes[index]);
    sum += cell_size * index;
    weighted += index * (cell_size * (row_length - 1u - cell_size * column) - 120u);
  }
  // The other 15 rows, two copies a put.
  const Bits row_above = row_copies.codes[columns];
  static_assert(cell_size % 2u == 0, "an odd number of copies: pairs and one more");
  for (unsigned pair = 0; pair != (cell_size - 1u) / 2u; ++pair) {
    bits.put(then(row_above, row_above));
  }
  bits.put(row_above);
  static_assert(cell_size == 16u, "a band's 16 rows are doubled into one checksum 4 times");
  Adler32 band_rows(1u + sum, row_length + weighted);
  std::uint32_t length = row_length;
  for (unsigned doubling = 0; doubling != 4u; ++doubling) {
    const Adler32 half = band_rows;
    band_rows.append(half, length);
    length *= 2u;
  }
  checksum.append(band_rows, length);
}

// The stream's start (the zlib header and the block's) and all 16 bands of 16 cells, with how
// far each number of bands reaches and the checksum of their rows.
struct FullBands {
  char bytes[(16u + 3u + most_bands * most_band_bits) / 8u + 1u + BitWriter::room] = {};
  std::uint32_t end_bit[most_bands + 1] = {};
  Adler32 checksum[most_bands + 1] = {};
};

inline constexpr FullBands full_bands = [] {
  FullBands table{};
  BitWriter bits(table.bytes);
  // A window of 32 KiB and the "maximum compression" level, whose check bits make the
  // header a multiple of 31.
  bits.put(then(Bits{0x78u, 8}, Bits{0xDAu, 8}));
  // The last block, and of fixed Huffman codes.
  bits.put(Bits{0b011u, 3});
  Adler32 checksum;
  for (unsigned band = 0;; ++band) {
    table.end_bit[band] = static_cast<std::uint32_t>(bits.bit_count());
    table.checksum[band] = checksum;
    if (band == most_bands) {
      return table;
    }
    put_band(bits, checksum, Band{std::size_t{band} * cells_a_row, most_colours, cells_a_row});
  }
}();

// The zlib stream of a swatch of `count` colours (1 to 256): rows of a filter byte 0 and then
// a byte a pixel, 16 x min(count, 16) pixels wide and 16 x ceil(count / 16) high, each 16 by 16
// square the index of its colour; the squares of the last band past the last colour show index
// 0. The stream ends with the Adler-32 of those rows.
inline void append_zlib_stream(io::Output &output, std::size_t count) noexcept {
  // The bands of 16 cells, as far as the last whole byte of them, from the table; the bits of
  // the byte after that go on in the writer.
  const std::size_t full = count / cells_a_row;
  const std::uint32_t end = full_bands.end_bit[full];
  const std::size_t whole_bytes = end / 8u;
  output.append({full_bands.bytes, whole_bytes});
  const unsigned left_over = end % 8u;
  // The bits left over from the table, a band and the end of the block, and the room that
  // put() writes past them.
  char rest[(7u + most_band_bits + end_of_block.count) / 8u + 1u + BitWriter::room];
  BitWriter bits(rest);
  bits.put(
      Bits{static_cast<unsigned char>(full_bands.bytes[whole_bytes]) & ((1u << left_over) - 1u),
           left_over});
  Adler32 checksum = full_bands.checksum[full];
  if (count % cells_a_row != 0) {
    put_band(bits, checksum, Band{full * cells_a_row, count, columns_of(count)});
  }
  bits.put(end_of_block);
  output.append({rest, bits.byte_count()});
  append_be32(output, checksum.value());
}

} // namespace snes_color::palette::png_swatch

#endif // SNES_COLOR_PALETTE_PNG_SWATCH_HPP
