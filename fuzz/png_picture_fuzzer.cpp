// Runs snes-tiles' PNG picture reader on any input and checks what must hold whatever the bytes:
//  - a refusal is one message of one line that says something, at a place a picture's reader
//    gives (the file, a byte, a pixel inside the picture);
//  - the same input read through a refill function, a few bytes at a time as from a pipe,
//    gives the same picture or the same refusal;
//  - an accepted picture is whole: its size within the limits, a colour or an index a pixel,
//    each index within the palette;
//  - an accepted indexed picture, written by the indexed PNG writer and read back, gives the
//    same indices and palette colours.
// The limits are those of snes-tiles but for the multiple of 8, so that the sizes where Adam7's
// passes are empty are read too. Any breach aborts, which libFuzzer reports as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "chunked_input.hpp"
#include "failure.hpp"
#include "input.hpp"
#include "output.hpp"
#include "picture.hpp"
#include "png_picture.hpp"

namespace {

using snes_color::RgbColor;
using snes_color::image::Picture;
using snes_color::image::PictureLimits;
using namespace snes_color::io;

constexpr PictureLimits limits{4096, 1};

char input_buffer[std::size_t{64} << 10];

[[noreturn]] void breach(const char *what) noexcept {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void check_refusal(const Failure &failure, std::size_t size) noexcept {
  const std::string_view what = failure.what.view();
  if (what.empty() || what.find('\n') != std::string_view::npos ||
      what.find('\r') != std::string_view::npos) {
    breach("a refusal must be one line that says something");
  }
  if (failure.place == Place::line) {
    breach("a picture is refused at a byte, a pixel or as a whole");
  }
  if (failure.place == Place::byte && failure.at > size) {
    breach("a refusal is at a byte past the end of the input");
  }
  if (failure.place == Place::pixel &&
      (failure.at >= limits.max_side || failure.y >= limits.max_side)) {
    breach("a refusal is at a pixel outside any picture read");
  }
}

bool same_failure(const Failure &a, const Failure &b) noexcept {
  return a.place == b.place && a.at == b.at && a.y == b.y && a.what.view() == b.what.view();
}

bool same_picture(const Picture &a, const Picture &b) noexcept {
  if (a.width != b.width || a.height != b.height || a.indexed != b.indexed) {
    return false;
  }
  const std::size_t pixels = std::size_t{a.width} * a.height;
  if (a.indexed) {
    return a.palette_size == b.palette_size &&
           std::memcmp(a.palette, b.palette, sizeof a.palette) == 0 &&
           std::memcmp(a.indices.data(), b.indices.data(), pixels) == 0;
  }
  return std::memcmp(a.pixels.data(), b.pixels.data(), pixels * sizeof a.pixels[0]) == 0;
}

void check_whole(const Picture &picture) noexcept {
  if (picture.width == 0 || picture.height == 0 || picture.width > limits.max_side ||
      picture.height > limits.max_side) {
    breach("an accepted picture has a size outside the limits");
  }
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  if (!picture.indexed) {
    if (picture.pixels.size() != pixels) {
      breach("an accepted picture has not a colour a pixel");
    }
    return;
  }
  if (picture.indices.size() != pixels || picture.palette_size == 0 || picture.palette_size > 256) {
    breach("an accepted indexed picture has not an index a pixel and a palette");
  }
  for (std::size_t at = 0; at < pixels; ++at) {
    if (picture.indices[at] >= picture.palette_size) {
      breach("an accepted picture has an index past its palette");
    }
  }
}

// An indexed picture written and read back: the same indices, the same colours.
void check_written(const Picture &picture) noexcept {
  RgbColor colours[256] = {};
  for (std::size_t at = 0; at < picture.palette_size; ++at) {
    colours[at] =
        RgbColor{picture.palette[at].red, picture.palette[at].green, picture.palette[at].blue};
  }
  const snes_color::image::IndexedPicture written{
      picture.width, picture.height, picture.indices.data(),
      std::span<const RgbColor>(colours, picture.palette_size)};
  const std::size_t bound = snes_color::image::indexed_png_bound(picture.width, picture.height);
  snes_color::HeapArray<char> storage;
  if (!storage.allocate(bound)) {
    return;
  }
  Output output(storage.data(), storage.size());
  if (!snes_color::image::write_indexed_png(written, output)) {
    return;
  }
  if (output.overflowed()) {
    breach("an indexed picture overflowed its bound when written");
  }
  Input input(output.view());
  Picture back;
  if (read_png_picture(input, back, limits)) {
    breach("an indexed picture written cannot be read back");
  }
  if (!back.indexed || back.width != picture.width || back.height != picture.height ||
      back.palette_size != picture.palette_size ||
      std::memcmp(back.indices.data(), picture.indices.data(), picture.indices.size()) != 0) {
    breach("an indexed picture written and read back has other indices");
  }
  for (std::size_t at = 0; at < picture.palette_size; ++at) {
    const snes_color::image::Rgba &colour = back.palette[at];
    if (colour.red != colours[at].red || colour.green != colours[at].green ||
        colour.blue != colours[at].blue || colour.alpha != 255) {
      breach("an indexed picture written and read back has other colours");
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(static_cast<const char *>(static_cast<const void *>(data)), size);
  Input memory(bytes);
  Picture first;
  const ReadOutcome whole = read_png_picture(memory, first, limits);

  snes_color::fuzz::Chunks chunks{bytes, 1 + size % 13};
  Input piped(snes_color::fuzz::refill, &chunks, input_buffer, sizeof input_buffer);
  Picture second;
  const ReadOutcome pieces = read_png_picture(piped, second, limits);

  if (whole.has_value() != pieces.has_value()) {
    breach("read in pieces, the input gives another result");
  }
  if (whole) {
    check_refusal(*whole, size);
    if (!same_failure(*whole, *pieces)) {
      breach("read in pieces, the input is refused otherwise");
    }
    if (!first.pixels.empty() || !first.indices.empty()) {
      breach("a refused picture is left with pixels");
    }
    return 0;
  }
  check_whole(first);
  if (!same_picture(first, second)) {
    breach("read in pieces, the input gives another picture");
  }
  if (first.indexed) {
    check_written(first);
  }
  return 0;
}
