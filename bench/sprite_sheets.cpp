// Builds sprite sheets out of the frames of real games' sprite sheets and covers every frame
// with objects, printing for each sheet the objects used beside the best 8-pixel grid cut and
// the frames proven, so that callgrind can count what covering a sheet costs (measure_sprites.sh).
//
//   sprite_sheets SMALL,LARGE WIDTHxHEIGHT SOURCE...
//
// Each SOURCE is PATH:W:H:COUNT, the first COUNT frames of W x H pixels of the PNG at PATH, row
// by row; each is put at the top-left of a frame of WIDTH x HEIGHT of the sheet (cut to it).
// Prints a line a frame and one for the sheet; status 1 for a file it cannot read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "colour_cells.hpp"
#include "cover.hpp"
#include "heap_array.hpp"
#include "input.hpp"
#include "png_picture.hpp"
#include "text.hpp"
#include "whole_file.hpp"

namespace {

using snes_color::HeapArray;
using snes_color::Text;
namespace sprites = snes_color::sprites;
namespace tiles = snes_color::tiles;

using Line = Text<200>;

void say(std::string_view text, int to = STDOUT_FILENO) noexcept {
  if (write(to, text.data(), text.size()) < 0) {
    return;
  }
}

unsigned number_at(const char *&text) noexcept {
  unsigned value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10u + static_cast<unsigned>(*text++ - '0');
  }
  if (*text != '\0') {
    ++text;
  }
  return value;
}

struct Sheet {
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  std::size_t frames = 0;
  HeapArray<std::uint16_t> cells; // a frame after another, each row-major
};

// Adds the frames of one source to the sheet; false when it cannot be read.
bool add_source(const char *source, Sheet &sheet) noexcept {
  const char *colon = std::strchr(source, ':');
  if (colon == nullptr) {
    return false;
  }
  Text<4096> path;
  path.append(std::string_view(source, static_cast<std::size_t>(colon - source)));
  path.append(std::string_view("\0", 1));
  const char *numbers = colon + 1;
  const unsigned width = number_at(numbers);
  const unsigned height = number_at(numbers);
  const unsigned count = number_at(numbers);
  HeapArray<char> bytes;
  if (!snes_color::bench::read_whole_file(path.view().data(), bytes)) {
    return false;
  }
  snes_color::io::Input input(std::string_view(bytes.data(), bytes.size()));
  snes_color::image::Picture picture;
  if (snes_color::image::read_png_picture(input, picture, {4096, 1}) || width == 0 || height == 0) {
    return false;
  }
  const std::size_t frame_cells = std::size_t{sheet.frame_width} * sheet.frame_height;
  HeapArray<std::uint16_t> more;
  if (!more.allocate((sheet.frames + count) * frame_cells)) {
    return false;
  }
  std::copy(sheet.cells.data(), sheet.cells.data() + sheet.frames * frame_cells, more.data());
  const tiles::CellRules rules;
  const unsigned columns = picture.width / width;
  for (unsigned frame = 0; frame < count; ++frame) {
    std::uint16_t *cells = more.data() + (sheet.frames + frame) * frame_cells;
    const unsigned left = frame % columns * width;
    const unsigned top = frame / columns * height;
    for (std::uint32_t y = 0; y < sheet.frame_height; ++y) {
      for (std::uint32_t x = 0; x < sheet.frame_width; ++x) {
        std::uint16_t cell = tiles::transparent_cell;
        if (x < width && y < height && left + x < picture.width && top + y < picture.height) {
          const snes_color::image::Rgba pixel =
              snes_color::image::colour_at(picture, left + x, top + y);
          if (!tiles::is_transparent(pixel, rules)) {
            cell = tiles::word_of(pixel, rules);
          }
        }
        cells[std::size_t{y} * sheet.frame_width + x] = cell;
      }
    }
  }
  sheet.cells = std::move(more);
  sheet.frames += count;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    say("usage: sprite_sheets SMALL,LARGE WIDTHxHEIGHT PATH:W:H:COUNT...\n", STDERR_FILENO);
    return 2;
  }
  const char *sizes_text = argv[1];
  sprites::CoverRules rules;
  rules.sizes.small = number_at(sizes_text);
  rules.sizes.large = number_at(sizes_text);
  const char *frame_text = argv[2];
  Sheet sheet;
  sheet.frame_width = number_at(frame_text);
  sheet.frame_height = number_at(frame_text);
  if (!sprites::is_object_size_pair(rules.sizes) || sheet.frame_width == 0 ||
      sheet.frame_height == 0 || sheet.frame_width > 256 || sheet.frame_height > 256) {
    say("sprite_sheets: sizes or frame out of range\n", STDERR_FILENO);
    return 2;
  }
  for (int at = 3; at < argc; ++at) {
    if (!add_source(argv[at], sheet)) {
      Line line;
      line.append("sprite_sheets: cannot read ").append(argv[at]).append("\n");
      say(line.view(), STDERR_FILENO);
      return 1;
    }
  }
  std::size_t objects = 0;
  // Of the frames a grid cut can be made for (a small cell of more than 15 colours makes none):
  // how many, their objects, and the grid cuts' objects.
  std::size_t cut_frames = 0;
  std::size_t cut_frame_objects = 0;
  std::size_t grid_objects = 0;
  std::size_t proven = 0;
  std::size_t unshowable = 0; // frames with a pixel no object can show: no cover at all
  const std::size_t frame_cells = std::size_t{sheet.frame_width} * sheet.frame_height;
  // As a sheet's conversion covers its frames: parts met again take the covers found before.
  sprites::CoverMemo memo;
  for (std::size_t frame = 0; frame < sheet.frames; ++frame) {
    const sprites::FrameCells cells{sheet.cells.data() + frame * frame_cells, sheet.frame_width,
                                    sheet.frame_height};
    sprites::FrameCover cover;
    if (!sprites::cover_frame(cells, rules, memo, cover)) {
      say("sprite_sheets: out of memory\n", STDERR_FILENO);
      return 1;
    }
    objects += cover.count;
    if (cover.grid_cut_valid) {
      cut_frames += 1;
      cut_frame_objects += cover.count;
      grid_objects += cover.grid_cut.objects;
    }
    proven += cover.proven ? 1u : 0u;
    unshowable += cover.unshowable ? 1u : 0u;
    Line line;
    line.append("frame ");
    snes_color::append_decimal(line, frame);
    line.append(": ");
    snes_color::append_decimal(line, cover.count);
    line.append(" objects, ");
    snes_color::append_decimal(line, cover.cost.tiles);
    line.append(" tiles; grid cut ");
    snes_color::append_decimal(line, cover.grid_cut.objects);
    line.append(cover.proven ? "; proven\n" : "; not proven\n");
    say(line.view());
  }
  Line line;
  line.append("sheet: ");
  snes_color::append_decimal(line, sheet.frames);
  line.append(" frames, ");
  snes_color::append_decimal(line, objects);
  line.append(" objects; in the ");
  snes_color::append_decimal(line, cut_frames);
  line.append(" with a grid cut ");
  snes_color::append_decimal(line, cut_frame_objects);
  line.append(" beside the best grid cuts' ");
  snes_color::append_decimal(line, grid_objects);
  line.append("; ");
  snes_color::append_decimal(line, proven);
  line.append(" proven; ");
  snes_color::append_decimal(line, unshowable);
  line.append(" with a pixel no object shows\n");
  say(line.view());
  return 0;
}
