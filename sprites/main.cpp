// snes-sprites: a PNG sprite sheet to the console's objects: their tile data, their palette and
// a table of metasprites, one a frame, and a preview of what they show. Every input is read
// and the whole conversion made in memory before any output is written, and then every output
// is put in place at once, or none.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "colour_cells.hpp"
#include "colour_list.hpp"
#include "converter_files.hpp"
#include "ending.hpp"
#include "format_choice.hpp"
#include "formats.hpp"
#include "heap_array.hpp"
#include "input_files.hpp"
#include "messages.hpp"
#include "metasprite_table.hpp"
#include "options.hpp"
#include "output.hpp"
#include "outputs.hpp"
#include "palette_files.hpp"
#include "palette_name.hpp"
#include "picture_warnings.hpp"
#include "png_picture.hpp"
#include "shown_sheet.hpp"
#include "sprite_sheet.hpp"

namespace {

using namespace snes_color::converter_run;
using namespace snes_color::sprites;
using snes_color::HeapArray;
using snes_color::message;
using snes_color::SnesColor;
using snes_color::io::Output;
namespace palette = snes_color::palette;
namespace io = snes_color::io;
namespace platform = snes_color::platform;
namespace image = snes_color::image;
namespace tiles = snes_color::tiles;

// The name that every line the program says starts with.
constexpr palette::ProgramName program{"snes-sprites"};

constexpr std::size_t colours_a_palette = 16;
constexpr std::size_t most_sub_palettes = 8;

// The program's memory, all of it static: of each buffer only what a run reaches is touched.
// The palette of --use-palette as read, and as the conversion takes it; the tables' name.
palette::ColourList list;
SnesColor given_words[most_sub_palettes * colours_a_palette];
char name_buffer[4096];
constexpr Ending ending(program);

PaletteFile palette_file(const Options &options) noexcept {
  return {options.palette, options.palette_format};
}

PaletteFile given_palette_file(const Options &options) noexcept {
  return {options.use_palette, options.palette_format};
}

// What no output may be: a palette of a shared extension with no format named, or binary data
// for a terminal.
Status check_outputs(const Options &options) noexcept {
  if (const Status refused = check_palette_output(ending, palette_file(options));
      refused != converted) {
    return refused;
  }
  if (to_terminal(options.tiles)) {
    return refuse_terminal(ending, "tile data", "-t");
  }
  if (to_terminal(options.metasprites) && metasprite_format(options) == TableFormat::bin) {
    return refuse_terminal(ending, "metasprite data", "-s");
  }
  if (to_terminal(options.preview)) {
    return refuse_terminal(ending, "png", "--preview");
  }
  return converted;
}

// The sub-palettes of --use-palette as the conversion takes them: FILE's colours 16 a
// sub-palette, a last part one filled with black, as many as --palettes allows and
// --palette-base leaves room for, and at least one.
std::span<const SnesColor> given_palette(const Options &options) noexcept {
  const std::span<const SnesColor> read = list.words();
  const std::size_t most = std::min(options.max_palettes, most_sub_palettes - options.palette_base);
  const std::size_t sub_palettes =
      std::clamp<std::size_t>((read.size() + colours_a_palette - 1) / colours_a_palette, 1, most);
  const std::size_t words = sub_palettes * colours_a_palette;
  std::fill(std::begin(given_words), std::end(given_words), SnesColor{0});
  std::copy_n(read.begin(), std::min(read.size(), words), given_words);
  return {given_words, words};
}

SheetSettings sheet_settings(const Options &options, std::span<const SnesColor> given) noexcept {
  SheetSettings settings;
  settings.frame_width = options.frame.first;
  settings.frame_height = options.frame.second;
  settings.origin_x = options.origin.first;
  settings.origin_y = options.origin.second;
  settings.sizes = options.sizes;
  settings.max_palettes = options.max_palettes;
  settings.palette_base = options.palette_base;
  settings.tile_base = options.tile_base;
  settings.priority = options.priority;
  settings.flips = options.flips;
  settings.cells.shares = &palette::packing_shares[static_cast<std::size_t>(options.packing)];
  settings.cells.has_colour_zero = options.colour_zero.has_value();
  settings.cells.colour_zero = options.colour_zero.value_or(snes_color::RgbColor{});
  settings.given_palette = given;
  settings.given_palette_name = options.use_palette.path;
  return settings;
}

Status out_of_memory(std::string_view path) noexcept {
  return ending.error(path, io::failure_of_file(message("not enough memory")));
}

// The table of metasprites in its format, its labels (asm, c) named after SHEET as snes-palette
// names a palette after its input, into `room`.
Status write_table(const Options &options, const Sheet &sheet, HeapArray<char> &room,
                   std::string_view &written) noexcept {
  const TableFormat format = metasprite_format(options);
  std::string_view name;
  if (format != TableFormat::bin) {
    // The labels are identifiers of the same language as the palette's of that format.
    const auto *row = std::ranges::find(table_formats, format, &TableFormatRow::format);
    palette::ConversionFiles naming;
    naming.input = options.input;
    name = palette::palette_name(naming, *palette::format_named(row->name), name_buffer,
                                 sizeof name_buffer);
  }
  // A frame's lines and its address, and an object's line, in the longest of the formats.
  const std::size_t bound =
      sheet.frames * (2 * name.size() + 96) + sheet.entry_count * 40 + name.size() + 64;
  if (!room.allocate(bound)) {
    return out_of_memory(options.metasprites.path);
  }
  Output output(room.data(), room.size());
  write_metasprite_table(sheet, format, name, output);
  if (output.overflowed()) {
    return out_of_memory(options.metasprites.path);
  }
  written = output.view();
  return converted;
}

// The sheet as its frames' objects show it, an RGBA PNG: each opaque pixel the colour the
// console shows for its word, each other one 0,0,0,0. It is made in the sheet's own pixels,
// read for the last time by then, so that a large sheet is not held twice.
Status write_preview(const Options &options, const Sheet &sheet, const SheetSettings &settings,
                     std::span<const SnesColor> palette, image::Picture &picture,
                     HeapArray<char> &png, std::string_view &written) noexcept {
  const std::uint32_t width = sheet_width(sheet);
  const std::uint32_t height = sheet_height(sheet);
  HeapArray<std::uint16_t> cells;
  HeapArray<image::Rgba> &pixels = picture.pixels;
  const std::size_t count = std::size_t{width} * height;
  if (!cells.allocate(count) || (pixels.size() < count && !pixels.allocate(count)) ||
      !png.allocate(image::rgba_png_bound(width, height))) {
    return out_of_memory(options.preview.path);
  }
  show_sheet(sheet, settings, palette, cells.span());
  for (std::size_t at = 0; at != count; ++at) {
    if (cells[at] != tiles::transparent_cell) {
      const snes_color::RgbColor shown = snes_color::snes_to_rgb_full_range(cells[at]);
      pixels[at] = image::Rgba{shown.red, shown.green, shown.blue, 255};
    } else {
      pixels[at] = image::Rgba{0, 0, 0, 0};
    }
  }
  Output output(png.data(), png.size());
  if (!image::write_rgba_png({width, height, pixels.data()}, output) || output.overflowed()) {
    return out_of_memory(options.preview.path);
  }
  written = output.view();
  return converted;
}

// The warnings of the run, as snes-tiles words its own: of the palette file read, of the
// sheet's colours and packing, then of each frame in order, at its top-left.
void tell_warnings(const Options &options, const Sheet &sheet) noexcept {
  Output lines = message_lines();
  if (options.use_palette.given) {
    palette::append_warnings(lines, program, options.use_palette.path, list);
  }
  tiles::Warning warnings[tiles::max_picture_warnings];
  const std::size_t count = tiles::picture_warnings(
      sheet, options.packing, tiles::PackingOutcome{sheet.palettes_used, sheet.palettes_proven},
      warnings);
  for (std::size_t at = 0; at != count; ++at) {
    palette::append_warning(lines, program, options.input, warnings[at].what, warnings[at].more);
  }
  tell(lines);
  // A frame's at a time, so that the warnings of a sheet of many frames are all said.
  for (std::size_t frame = 0; frame != sheet.frames; ++frame) {
    io::Failure frame_lines[2];
    const std::size_t found = frame_warnings(sheet, frame, frame_lines);
    if (found == 0) {
      continue;
    }
    lines = message_lines();
    for (std::size_t at = 0; at != found; ++at) {
      palette::append_warning_at(lines, program, options.input, frame_lines[at]);
    }
    tell(lines);
  }
}

Status convert(const Options &options) noexcept {
  if (const Status refused = check_outputs(options); refused != converted) {
    return refused;
  }
  std::span<const SnesColor> given;
  if (options.use_palette.given) {
    list.set_packing(options.packing);
    const Status read = read_palette_file(ending, given_palette_file(options), list);
    if (read != converted) {
      return read;
    }
    given = given_palette(options);
  }
  image::Picture picture;
  const Status read =
      read_picture(ending, options.input, image::PictureLimits{max_sheet_side, 1}, picture);
  if (read != converted) {
    return read;
  }
  const SheetSettings settings = sheet_settings(options, given);
  Sheet sheet;
  if (const io::ReadOutcome outcome = convert_sheet(picture, settings, sheet)) {
    return ending.error(options.input, *outcome);
  }

  Outputs outputs;
  outputs.add(options.tiles, bytes_of(sheet.tile_data.span()));
  if (options.palette.given) {
    std::string_view palette_bytes;
    const Status written =
        write_palette(ending, palette_file(options),
                      options.use_palette.given ? list.words() : sheet.palette.span(),
                      PaletteWriting{options.input, options.full_range}, palette_bytes);
    if (written != converted) {
      return written;
    }
    outputs.add(options.palette, palette_bytes);
  }
  HeapArray<char> table;
  if (options.metasprites.given) {
    std::string_view table_bytes;
    const Status written = write_table(options, sheet, table, table_bytes);
    if (written != converted) {
      return written;
    }
    outputs.add(options.metasprites, table_bytes);
  }
  HeapArray<char> png;
  if (options.preview.given) {
    std::string_view png_bytes;
    const Status written =
        write_preview(options, sheet, settings, given.empty() ? sheet.palette.span() : given,
                      picture, png, png_bytes);
    if (written != converted) {
      return written;
    }
    outputs.add(options.preview, png_bytes);
  }
  const Status written = outputs.write(ending);
  if (written != converted) {
    return written;
  }
  if (!options.quiet) {
    tell_warnings(options, sheet);
  }
  return converted;
}

Status run(int argc, char **argv) noexcept {
  const ParsedCommandLine parsed = parse_command_line(argc, argv);
  if (const std::optional<Status> answered =
          answer_command_line(ending, parsed, write_help, write_version)) {
    return *answered;
  }
  return convert(parsed.options);
}

} // namespace

int main(int argc, char **argv) { return run(argc, platform::utf8_arguments(argc, argv)); }
