// Any PNG read into a picture. The chunks are checked as snes-palette checks them; the image
// data is inflated a piece of a chunk at a time into one row, which is unfiltered against the
// row above it and put straight into the picture, so that beside the picture itself only two
// rows, a piece of the file and zlib's window are ever held, whatever the file's size.
#include <cstddef>
#include <cstdint>
#include <span>

#include <zlib.h>

#include "adam7.hpp"
#include "png_chunks.hpp"
#include "png_filters.hpp"
#include "png_picture.hpp"
#include "zlib_stream.hpp"

namespace snes_color::image {

namespace {

using io::Failure;
using io::failure_at_byte;
using io::failure_at_pixel;
using io::failure_of_file;
using io::Input;
using io::ReadOutcome;
using io::png_chunks::Chunk;
using io::png_chunks::Header;
using io::png_chunks::Layout;
namespace chunks = io::png_chunks;

constexpr std::size_t piece_size = 4096;

// The samples a pixel has in each colour type.
constexpr unsigned channels_of(unsigned colour_type) noexcept {
  switch (colour_type) {
  case chunks::greyscale_alpha:
    return 2;
  case chunks::rgb:
    return 3;
  case chunks::rgba:
    return 4;
  default:
    return 1;
  }
}

// The bytes of a row of `pixels` pixels of `bits` bits each, its filter type byte not counted.
constexpr std::uint64_t row_data_bytes(std::uint64_t pixels, unsigned bits) noexcept {
  return (pixels * bits + 7u) / 8u;
}

// A sample of 1, 2 or 4 bits, of pixel `index` of a row: the leftmost pixel in the high bits.
constexpr unsigned small_sample(const std::uint8_t *samples, std::size_t index,
                                unsigned depth) noexcept {
  const std::size_t bit = index * depth;
  return (samples[bit / 8u] >> (8u - depth - bit % 8u)) & ((1u << depth) - 1u);
}

// Sample `index` of a row of samples of 1 or 2 bytes, the high byte first.
template <unsigned Bytes>
constexpr unsigned sample_at(const std::uint8_t *samples, std::size_t index) noexcept {
  if constexpr (Bytes == 1) {
    return samples[index];
  } else {
    return unsigned{samples[index * 2u]} << 8u | samples[index * 2u + 1u];
  }
}

// A sample of 8 or 16 bits as a component: its high byte.
template <unsigned Bytes> constexpr std::uint8_t component(unsigned sample) noexcept {
  return static_cast<std::uint8_t>(Bytes == 1 ? sample : sample >> 8u);
}

Message memory_failure(const Header &fields) noexcept {
  return message(fields.width, "x", fields.height, ": not enough memory for the picture");
}

// What inflate() returned on the stream, as a failure at `where` when it is one.
ReadOutcome zlib_fault(int status, const z_stream &stream, std::uint64_t where,
                       const Header &fields) noexcept {
  switch (status) {
  case Z_OK:
  case Z_STREAM_END:
  case Z_BUF_ERROR: // no room or no input: not a fault of the stream
    return std::nullopt;
  case Z_NEED_DICT:
    return failure_at_byte(
        where,
        message("image data: zlib stream with a preset dictionary, which PNG does not allow"));
  case Z_MEM_ERROR:
    return failure_of_file(memory_failure(fields));
  default:
    return failure_at_byte(
        where, message("image data: zlib: ", stream.msg != nullptr ? stream.msg : "error"));
  }
}

// Where the pixels of a row of a pass go: the picture's pixel `first` (row-major), then every
// `step`-th, all in row `y`.
struct RowPlace {
  std::size_t first = 0;
  std::size_t step = 1;
  std::uint32_t y = 0;
};

// What the chunks of a PNG say of its picture, as walk_chunks() hands them over.
class PictureReader {
public:
  PictureReader(Picture &picture, const PictureLimits &limits) noexcept
      : picture_(picture), limits_(limits) {}

  ReadOutcome header(const Chunk &chunk, const Header &fields) noexcept;
  ReadOutcome palette(const Chunk &chunk, std::span<const unsigned char> entries) noexcept;
  ReadOutcome image_data(Input &input, Chunk &chunk, const Layout &layout) noexcept;
  ReadOutcome image_data_end(const Chunk &next) const noexcept;
  ReadOutcome ancillary(Input &input, Chunk &chunk, const Layout &layout) noexcept;

private:
  ReadOutcome read_transparency(Input &input, Chunk &chunk, const Layout &layout) noexcept;
  // Inflates `count` bytes of image data, which begin at offset `at` of the file.
  ReadOutcome inflate_piece(unsigned char *bytes, std::size_t count, std::uint64_t at) noexcept;
  // Unfilters the row just inflated and puts its pixels into the picture; `at` is where the
  // reading of the file stands.
  ReadOutcome finish_row(std::uint64_t at) noexcept;
  ReadOutcome put_row(const std::uint8_t *samples) noexcept;
  template <unsigned ColourType, unsigned Bytes>
  void put_colours(const std::uint8_t *samples, const RowPlace &place) noexcept;
  void put_small_greys(const std::uint8_t *samples, const RowPlace &place) noexcept;
  ReadOutcome put_indices(const std::uint8_t *samples, const RowPlace &place) noexcept;
  // Goes on to the first pass from `from` on that has pixels, or past the last.
  void start_pass(std::size_t from) noexcept;
  bool all_rows_read() const noexcept { return pass_ == passes_.size(); }
  std::uint8_t *this_row() noexcept { return rows_.data() + (second_half_ ? row_capacity_ : 0); }
  std::uint8_t *row_above() noexcept { return rows_.data() + (second_half_ ? 0 : row_capacity_); }
  // Takes the bytes inflate() put into the row, or into the byte of room after the last.
  ReadOutcome take_inflated(std::size_t produced, std::uint64_t where) noexcept;

  Picture &picture_;
  const PictureLimits &limits_;
  Header fields_;
  std::span<const Pass> passes_;
  std::size_t pass_ = 0;
  std::uint32_t pass_width_ = 0;
  std::uint32_t pass_height_ = 0;
  std::uint32_t pass_row_ = 0;
  // The bytes of a row of this pass, its filter type included, and how many are inflated.
  std::size_t row_bytes_ = 0;
  std::size_t filled_ = 0;
  std::size_t pixel_bytes_ = 1;
  std::uint64_t image_bytes_ = 0;
  // Two rows of the widest pass, this one and the one above it, which swap halves a row.
  HeapArray<std::uint8_t> rows_;
  std::size_t row_capacity_ = 0;
  bool second_half_ = false;
  ZlibStream inflater_{inflateEnd};
  bool stream_ended_ = false;
  bool transparency_ = false;
  bool colour_key_ = false;
  unsigned key_[3] = {};
};

ReadOutcome PictureReader::header(const Chunk & /*chunk*/, const Header &fields) noexcept {
  const std::uint32_t multiple = limits_.multiple == 0 ? 1 : limits_.multiple;
  if (fields.width % multiple != 0 || fields.height % multiple != 0) {
    return failure_of_file(message(fields.width, "x", fields.height,
                                   ": width and height must be multiples of ", multiple));
  }
  if (fields.width > limits_.max_side || fields.height > limits_.max_side) {
    Message text = message(fields.width, "x", fields.height, ": width and height must be at most ");
    append_count(text, limits_.max_side);
    return failure_of_file(text);
  }
  fields_ = fields;
  passes_ = passes_of(fields.interlaced);
  const unsigned bits = channels_of(fields.colour_type) * fields.bit_depth;
  pixel_bytes_ = bits < 8 ? 1 : bits / 8u;
  for (const Pass &pass : passes_) {
    const std::uint32_t across = pass_extent(fields.width, pass.x, pass.step_x);
    const std::uint32_t down = pass_extent(fields.height, pass.y, pass.step_y);
    if (across != 0) {
      image_bytes_ += std::uint64_t{down} * (1u + row_data_bytes(across, bits));
    }
  }
  const std::uint64_t area = std::uint64_t{fields.width} * fields.height;
  const std::uint64_t row = 1u + row_data_bytes(fields.width, bits);
  const bool indexed = fields.colour_type == chunks::indexed;
  if (area > SIZE_MAX / sizeof(Rgba) || row > SIZE_MAX / 2u) {
    return failure_of_file(memory_failure(fields));
  }
  picture_.width = fields.width;
  picture_.height = fields.height;
  picture_.indexed = indexed;
  row_capacity_ = static_cast<std::size_t>(row);
  const auto pixels = static_cast<std::size_t>(area);
  if (!(indexed ? picture_.indices.allocate(pixels) : picture_.pixels.allocate(pixels)) ||
      !rows_.allocate(row_capacity_ * 2u) || !inflater_.opened(inflateInit(&inflater_.stream()))) {
    return failure_of_file(memory_failure(fields));
  }
  start_pass(0);
  return std::nullopt;
}

ReadOutcome PictureReader::palette(const Chunk & /*chunk*/,
                                   std::span<const unsigned char> entries) noexcept {
  // The suggested palette of an RGB picture plays no part in its colours.
  if (fields_.colour_type != chunks::indexed) {
    return std::nullopt;
  }
  const std::size_t count = entries.size() / 3u;
  for (std::size_t index = 0; index != count; ++index) {
    picture_.palette[index] =
        Rgba{entries[index * 3], entries[index * 3 + 1], entries[index * 3 + 2], 255};
  }
  picture_.palette_size = static_cast<std::uint16_t>(count);
  return std::nullopt;
}

// A fault in the data is told only once the whole chunk has passed its CRC: a chunk damaged
// on the way shows as a bad CRC rather than as the nonsense that its data inflates to.
ReadOutcome PictureReader::image_data(Input &input, Chunk &chunk,
                                      const Layout & /*layout*/) noexcept {
  unsigned char piece[piece_size] = {};
  ReadOutcome fault;
  while (chunks::data_left(chunk) != 0) {
    const std::uint32_t left = chunks::data_left(chunk);
    const std::size_t part = left < piece_size ? left : piece_size;
    const std::uint64_t at = input.offset();
    if (ReadOutcome failure = chunks::read_data(input, chunk, piece, part)) {
      return failure;
    }
    if (!fault) {
      fault = inflate_piece(piece, part, at);
    }
  }
  if (ReadOutcome failure = chunks::check_crc(input, chunk)) {
    return failure;
  }
  return fault;
}

ReadOutcome PictureReader::image_data_end(const Chunk &next) const noexcept {
  if (stream_ended_) {
    return std::nullopt;
  }
  Message text = message("chunk \"IDAT\" expected with the rest of the image data, found ");
  append_quoted(text, chunks::name_of(next));
  return failure_at_byte(next.start, text);
}

ReadOutcome PictureReader::ancillary(Input &input, Chunk &chunk, const Layout &layout) noexcept {
  if (chunks::name_of(chunk) == "tRNS") {
    return read_transparency(input, chunk, layout);
  }
  return chunks::skip_chunk(input, chunk);
}

// The pixels are converted as they are inflated, so the transparency must be known before
// the first of them.
ReadOutcome PictureReader::read_transparency(Input &input, Chunk &chunk,
                                             const Layout &layout) noexcept {
  if (transparency_) {
    return failure_at_byte(chunk.start, message("one chunk \"tRNS\" expected, found a second"));
  }
  if (layout.image_data) {
    return failure_at_byte(
        chunk.start, message(R"(chunk "tRNS" expected before the first "IDAT", found it after)"));
  }
  const unsigned colour_type = fields_.colour_type;
  if (colour_type == chunks::indexed) {
    if (!layout.palette) {
      return failure_at_byte(chunk.start,
                             message(R"(chunk "PLTE" expected before "tRNS", found "tRNS" first)"));
    }
    if (chunk.length > layout.palette_entries) {
      return failure_at_byte(chunk.start, chunks::about(chunk, "at most ", layout.palette_entries,
                                                        " entries expected (as many as chunk "
                                                        "\"PLTE\" has), found ",
                                                        chunk.length));
    }
  } else if (colour_type == chunks::greyscale || colour_type == chunks::rgb) {
    // A sample of 2 bytes for each channel.
    const std::uint32_t length = colour_type == chunks::greyscale ? 2 : 6;
    if (chunk.length != length) {
      return failure_at_byte(chunk.start,
                             chunks::about(chunk, "length ", length, " expected for colour type ",
                                           colour_type, ", found ", chunk.length));
    }
  } else {
    return failure_at_byte(chunk.start, chunks::about(chunk, "none expected for colour type ",
                                                      colour_type, ", found one"));
  }
  unsigned char data[chunks::max_palette_entries] = {};
  if (ReadOutcome failure = chunks::read_data(input, chunk, data, chunk.length)) {
    return failure;
  }
  if (ReadOutcome failure = chunks::check_crc(input, chunk)) {
    return failure;
  }
  transparency_ = true;
  if (colour_type == chunks::indexed) {
    for (std::size_t index = 0; index != chunk.length; ++index) {
      picture_.palette[index].alpha = data[index];
    }
  } else {
    colour_key_ = true;
    for (std::size_t sample = 0; sample != chunk.length / 2u; ++sample) {
      key_[sample] = unsigned{data[sample * 2]} << 8u | data[sample * 2 + 1];
    }
  }
  return std::nullopt;
}

Failure bytes_after_the_stream(std::uint64_t at) noexcept {
  return failure_at_byte(
      at, message("the end of the image data expected after its zlib stream, found more bytes"));
}

ReadOutcome PictureReader::inflate_piece(unsigned char *bytes, std::size_t count,
                                         std::uint64_t at) noexcept {
  if (stream_ended_) {
    return bytes_after_the_stream(at);
  }
  z_stream &stream = inflater_.stream();
  stream.next_in = bytes;
  stream.avail_in = static_cast<uInt>(count);
  for (;;) {
    // Once every row is in, any byte more is too much: one byte of room shows it.
    unsigned char spare = 0;
    const std::size_t room = all_rows_read() ? 1 : row_bytes_ - filled_;
    const uInt input_before = stream.avail_in;
    stream.next_out = all_rows_read() ? &spare : this_row() + filled_;
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::uint64_t where = at + (count - stream.avail_in);
    const std::size_t produced = room - stream.avail_out;
    if (ReadOutcome failure = zlib_fault(status, stream, where, fields_)) {
      return failure;
    }
    if (ReadOutcome failure = take_inflated(produced, where)) {
      return failure;
    }
    if (status == Z_STREAM_END) {
      stream_ended_ = true;
      if (!all_rows_read()) {
        return failure_at_byte(where, message("image data: ", image_bytes_,
                                              " bytes expected, found ", stream.total_out));
      }
      return stream.avail_in != 0 ? ReadOutcome(bytes_after_the_stream(where)) : std::nullopt;
    }
    // zlib stops either for want of input or for want of room; only room is given again.
    const bool stalled = produced == 0 && stream.avail_in == input_before;
    if ((stream.avail_in == 0 && stream.avail_out != 0) || stalled) {
      return std::nullopt;
    }
  }
}

ReadOutcome PictureReader::take_inflated(std::size_t produced, std::uint64_t where) noexcept {
  if (all_rows_read()) {
    return produced == 0
               ? std::nullopt
               : ReadOutcome(failure_at_byte(
                     where, message("image data: ", image_bytes_, " bytes expected, found more")));
  }
  filled_ += produced;
  return filled_ == row_bytes_ ? finish_row(where) : std::nullopt;
}

ReadOutcome PictureReader::finish_row(std::uint64_t at) noexcept {
  std::uint8_t *const row = this_row();
  const unsigned type = row[0];
  if (type >= filter_count) {
    Message text = message("image data: filter type 0 to 4 expected for row ", pass_row_);
    if (fields_.interlaced) {
      text.append(message(" of pass ", pass_ + 1u).view());
    }
    text.append(message(", found ", type).view());
    return failure_at_byte(at, text);
  }
  unfilter_row(static_cast<Filter>(type), {row + 1, row_bytes_ - 1u}, row_above() + 1,
               pixel_bytes_);
  if (ReadOutcome failure = put_row(row + 1)) {
    return failure;
  }
  second_half_ = !second_half_;
  filled_ = 0;
  if (++pass_row_ == pass_height_) {
    start_pass(pass_ + 1u);
  }
  return std::nullopt;
}

void PictureReader::start_pass(std::size_t from) noexcept {
  const unsigned bits = channels_of(fields_.colour_type) * fields_.bit_depth;
  for (pass_ = from; pass_ != passes_.size(); ++pass_) {
    const Pass &pass = passes_[pass_];
    pass_width_ = pass_extent(fields_.width, pass.x, pass.step_x);
    pass_height_ = pass_extent(fields_.height, pass.y, pass.step_y);
    if (pass_width_ != 0 && pass_height_ != 0) {
      break;
    }
  }
  if (all_rows_read()) {
    return;
  }
  pass_row_ = 0;
  filled_ = 0;
  row_bytes_ = static_cast<std::size_t>(1u + row_data_bytes(pass_width_, bits));
  // The first row of a pass is filtered against a row of zeros.
  std::uint8_t *const above = row_above();
  for (std::size_t at = 0; at != row_bytes_; ++at) {
    above[at] = 0;
  }
}

ReadOutcome PictureReader::put_row(const std::uint8_t *samples) noexcept {
  const Pass &pass = passes_[pass_];
  const std::uint32_t y = pass.y + pass_row_ * pass.step_y;
  const RowPlace place{std::size_t{y} * fields_.width + pass.x, pass.step_x, y};
  const bool wide = fields_.bit_depth == 16;
  switch (fields_.colour_type) {
  case chunks::indexed:
    return put_indices(samples, place);
  case chunks::greyscale:
    if (fields_.bit_depth < 8) {
      put_small_greys(samples, place);
    } else if (wide) {
      put_colours<chunks::greyscale, 2>(samples, place);
    } else {
      put_colours<chunks::greyscale, 1>(samples, place);
    }
    break;
  case chunks::rgb:
    wide ? put_colours<chunks::rgb, 2>(samples, place)
         : put_colours<chunks::rgb, 1>(samples, place);
    break;
  case chunks::greyscale_alpha:
    wide ? put_colours<chunks::greyscale_alpha, 2>(samples, place)
         : put_colours<chunks::greyscale_alpha, 1>(samples, place);
    break;
  default:
    wide ? put_colours<chunks::rgba, 2>(samples, place)
         : put_colours<chunks::rgba, 1>(samples, place);
    break;
  }
  return std::nullopt;
}

template <unsigned ColourType, unsigned Bytes>
void PictureReader::put_colours(const std::uint8_t *samples, const RowPlace &place) noexcept {
  constexpr unsigned channels = channels_of(ColourType);
  Rgba *const pixels = picture_.pixels.data() + place.first;
  for (std::size_t index = 0; index != pass_width_; ++index) {
    const std::size_t sample = index * channels;
    Rgba colour;
    if constexpr (ColourType == chunks::greyscale || ColourType == chunks::greyscale_alpha) {
      const unsigned grey = sample_at<Bytes>(samples, sample);
      const std::uint8_t level = component<Bytes>(grey);
      colour = Rgba{level, level, level, 255};
      if constexpr (ColourType == chunks::greyscale_alpha) {
        colour.alpha = component<Bytes>(sample_at<Bytes>(samples, sample + 1));
      } else if (colour_key_ && grey == key_[0]) {
        colour.alpha = 0;
      }
    } else {
      const unsigned red = sample_at<Bytes>(samples, sample);
      const unsigned green = sample_at<Bytes>(samples, sample + 1);
      const unsigned blue = sample_at<Bytes>(samples, sample + 2);
      colour = Rgba{component<Bytes>(red), component<Bytes>(green), component<Bytes>(blue), 255};
      if constexpr (ColourType == chunks::rgba) {
        colour.alpha = component<Bytes>(sample_at<Bytes>(samples, sample + 3));
      } else if (colour_key_ && red == key_[0] && green == key_[1] && blue == key_[2]) {
        colour.alpha = 0;
      }
    }
    pixels[index * place.step] = colour;
  }
}

void PictureReader::put_small_greys(const std::uint8_t *samples, const RowPlace &place) noexcept {
  const unsigned depth = fields_.bit_depth;
  // 255 / (2^depth - 1) makes the greatest value white: 255, 85 or 17.
  const unsigned scale = 255u / ((1u << depth) - 1u);
  Rgba *const pixels = picture_.pixels.data() + place.first;
  for (std::size_t index = 0; index != pass_width_; ++index) {
    const unsigned grey = small_sample(samples, index, depth);
    const auto level = static_cast<std::uint8_t>(grey * scale);
    const std::uint8_t alpha = colour_key_ && grey == key_[0] ? 0 : 255;
    pixels[index * place.step] = Rgba{level, level, level, alpha};
  }
}

ReadOutcome PictureReader::put_indices(const std::uint8_t *samples,
                                       const RowPlace &place) noexcept {
  const unsigned depth = fields_.bit_depth;
  const unsigned entries = picture_.palette_size;
  std::uint8_t *const indices = picture_.indices.data() + place.first;
  for (std::size_t index = 0; index != pass_width_; ++index) {
    const unsigned value = depth == 8 ? samples[index] : small_sample(samples, index, depth);
    if (value >= entries) {
      const Pass &pass = passes_[pass_];
      const auto x = static_cast<std::uint32_t>(pass.x + index * pass.step_x);
      return failure_at_pixel(x, place.y,
                              message("colour index below ", entries,
                                      " expected (the entries of chunk \"PLTE\"), found ", value));
    }
    indices[index * place.step] = static_cast<std::uint8_t>(value);
  }
  return std::nullopt;
}

} // namespace

ReadOutcome read_png_picture(Input &input, Picture &picture, const PictureLimits &limits) noexcept {
  picture = Picture{};
  ReadOutcome outcome;
  {
    PictureReader reader(picture, limits);
    outcome = chunks::walk_chunks(input, reader);
  }
  if (outcome) {
    picture = Picture{};
  }
  return outcome;
}

} // namespace snes_color::image
