// snes-tiles: a PNG picture to the console's tile data, map and palette, or tile data (and a
// map) back to an indexed PNG. Every input is read and the whole conversion made in memory
// before any output is written, and then every output is put in place at once, or none.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "colour_list.hpp"
#include "converter_files.hpp"
#include "decode.hpp"
#include "encode.hpp"
#include "ending.hpp"
#include "format_choice.hpp"
#include "formats.hpp"
#include "heap_array.hpp"
#include "input.hpp"
#include "messages.hpp"
#include "options.hpp"
#include "output.hpp"
#include "palette_name.hpp"
#include "png_picture.hpp"
#include "preview.hpp"
#include "reduced_fit.hpp"

namespace {

using namespace snes_color::converter_run;
using namespace snes_color::tiles;
using snes_color::HeapArray;
using snes_color::Message;
using snes_color::message;
using snes_color::SnesColor;
using snes_color::io::Input;
using snes_color::io::is_standard_stream;
using snes_color::io::Output;
using snes_color::io::ReadOutcome;
namespace palette = snes_color::palette;
namespace io = snes_color::io;
namespace platform = snes_color::platform;
namespace image = snes_color::image;

// The name that every line the program says starts with.
constexpr palette::ProgramName program{"snes-tiles"};

// The program's memory, all of it static: of each buffer only what a run reaches is touched.
// The input buffer holds the longest line a palette's text format may have.
char input_buffer[io::max_line_length + 65536];
// A palette of at most 256 colours, in any format.
char palette_buffer[std::size_t{1} << 20];
char name_buffer[4096];
std::uint8_t tile_buffer[max_decoded_tiles * 64];
std::uint8_t map_buffer[std::size_t{16} * 16 * 2048];
palette::ColourList list;
constexpr Ending ending(program);

// Opens the file, or standard input for "-", and runs `read` over it; the file is closed
// before anything is written, since the output may be the input itself.
template <class Read> Status with_input(std::string_view path, Read &&read) noexcept {
  platform::InputFile file = platform::standard_input();
  if (!is_standard_stream(path)) {
    platform::Reason why;
    // The path is an argument of the command line, so it ends in a NUL.
    if (!platform::open_input(path.data(), file, why)) {
      return ending.error_with_reason(path, palette::messages::cannot_be_opened(), why);
    }
  }
  Input input(platform::refill_from_file, &file, input_buffer, sizeof input_buffer);
  const Status status = read(input);
  platform::close_input(file);
  return status;
}

// What a reader's outcome means for the run: a read that the system refused, the reader's
// failure, or success.
Status outcome_of(std::string_view path, const Input &input, const ReadOutcome &outcome) noexcept {
  if (input.failed()) {
    return ending.error_with_reason(path, palette::messages::cannot_be_read(),
                                    platform::last_read_error());
  }
  if (outcome) {
    return ending.error(path, *outcome);
  }
  return converted;
}

// The binary data of an output to standard output, refused when that is a terminal.
Status refuse_terminal(std::string_view data_name, std::string_view option) noexcept {
  return ending.usage_error(message(data_name,
                                    " is binary data and is not written to a terminal; use ",
                                    option, " FILE or a pipe")
                                .view());
}

bool to_terminal(const NamedFile &file) noexcept {
  return file.given && is_standard_stream(file.path) && platform::standard_output_is_terminal();
}

// A palette file (-p, --use-palette) as snes-palette's table names its formats, with its path
// in the place of snes-palette's input or output.
palette::ConversionFiles palette_naming(const Options &options, const NamedFile &file) noexcept {
  palette::ConversionFiles naming;
  naming.input = file.path;
  naming.output = file.path;
  naming.from = options.palette_format;
  naming.to = options.palette_format;
  return naming;
}

// An extension that several formats use, as jasc, riff and bin use .pal.
bool has_shared_extension(const palette::ConversionFiles &naming) noexcept {
  return !palette::output_format_by_name(naming).error.view().empty();
}

// A message about the file, which it starts with.
Message about_file(const NamedFile &file, std::string_view what) noexcept {
  Message text;
  snes_color::append_name(text, file.path);
  text.append(what);
  return text;
}

// The format of the palette to write: --palette-format, else -p's extension, else bin.
const palette::Format *palette_output_format(const Options &options) noexcept {
  const palette::FormatChoice choice =
      palette::output_format_by_name(palette_naming(options, options.palette));
  return choice.format != nullptr ? choice.format : palette::format_named("bin");
}

// The outputs of encoding, as they are to be put in place: the files first, then at most one
// to standard output.
class Outputs {
public:
  void add(const NamedFile &file, std::string_view data) noexcept {
    if (!file.given) {
      return;
    }
    if (is_standard_stream(file.path)) {
      to_standard_output_ = true;
      standard_output_data_ = data;
    } else {
      files_[file_count_++] = {file.path.data(), data};
    }
  }

  Status write() const noexcept {
    platform::Reason why;
    std::size_t at_fault = 0;
    if (!platform::replace_files({files_, file_count_}, at_fault, why)) {
      return ending.write_error(files_[at_fault].path, why);
    }
    if (to_standard_output_ && !platform::write_standard_output(standard_output_data_, why)) {
      return ending.write_error("-", why);
    }
    return converted;
  }

private:
  platform::FileToWrite files_[4] = {};
  std::size_t file_count_ = 0;
  bool to_standard_output_ = false;
  std::string_view standard_output_data_;
};

std::string_view bytes_of(std::span<const std::uint8_t> bytes) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the file's bytes as they are.
  return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

void append_pixel(Message &text, std::uint32_t x, std::uint32_t y) noexcept {
  snes_color::append_decimal(text, x);
  text.append(",");
  snes_color::append_decimal(text, y);
}

// The warnings of encoding the picture, as snes-palette words its own.
void append_warnings(Output &lines, std::string_view file, const Encoded &encoded,
                     palette::Packing packing) noexcept {
  if (encoded.collision) {
    const PixelPair &pixels = encoded.collision_pixels;
    Message what = message("pixels ");
    append_pixel(what, pixels.x1, pixels.y1);
    what.append(" and ");
    append_pixel(what, pixels.x2, pixels.y2);
    what.append(" are different colours that both become $");
    snes_color::append_hex(what, encoded.collision_word, 4);
    palette::append_warning(lines, program, file, what, encoded.more_collisions);
  }
  if (encoded.colours_changed) {
    palette::append_warning(
        lines, program, file,
        message(packing == palette::Packing::round
                    ? "colours were rounded to the console's 32 levels a component"
                    : "colours were truncated to the console's 32 levels a component (--round "
                      "rounds them)"),
        0);
  }
  if (!encoded.proven) {
    Message what = message("the packing into ");
    snes_color::append_count(what, encoded.palettes_used);
    what.append(" sub-palettes is not proven the fewest: the search stopped at its bound");
    palette::append_warning(lines, program, file, what, 0);
  }
}

// "snes-tiles: FILE: WHAT", of what a run that converted did.
void append_report(Output &lines, std::string_view file, const Message &what) noexcept {
  lines.append(program.text);
  lines.append(": ");
  snes_color::append_name(lines, file);
  lines.append(": ");
  lines.append(what.view());
  lines.append("\n");
}

EncodeSettings encode_settings(const Options &options) noexcept {
  EncodeSettings settings;
  settings.format = options.format;
  const bool one_palette = options.format == snes_color::console::TileFormat::bpp8 ||
                           options.format == snes_color::console::TileFormat::mode7;
  // --palette-base leaves room for 8 less its value, which encoding checks against the
  // sub-palettes the picture uses, naming whichever of the two options is the bound.
  settings.max_palettes = one_palette ? 1 : options.max_palettes;
  settings.palette_base = options.palette_base;
  settings.tile_base = options.tile_base;
  settings.priority = options.priority;
  settings.flips = options.flips && options.format != snes_color::console::TileFormat::mode7;
  settings.dedup = options.dedup;
  settings.keep_indices = options.keep_indices;
  settings.with_map = options.map.given;
  settings.tile_size = options.tile_size;
  settings.has_colour_zero = options.colour_zero.has_value();
  settings.colour_zero = options.colour_zero.value_or(snes_color::RgbColor{});
  settings.backdrop = options.backdrop;
  settings.packing = options.packing;
  settings.max_tiles = options.max_tiles;
  settings.reduce = options.reduce;
  settings.dithering = options.dithering;
  if (options.use_palette.given) {
    settings.given = list.words();
    settings.given_name = options.use_palette.path;
  }
  return settings;
}

// The palette written by encoding, in its format, into palette_buffer.
Status write_palette(const Options &options, const palette::Format &format,
                     std::span<const SnesColor> words, Output &output) noexcept {
  if (words.size() > format.limit) {
    return ending.error(
        options.palette.path,
        io::failure_of_file(palette::messages::too_many_for_format(format, words.size())));
  }
  palette::ConversionFiles naming;
  naming.input = options.input;
  palette::WriteSettings settings;
  settings.name = palette::palette_name(naming, format, name_buffer, sizeof name_buffer);
  settings.full_range = options.full_range;
  format.write(words, settings, output);
  if (output.overflowed()) {
    return ending.error(options.palette.path,
                        io::failure_of_file(message("the palette would be larger than 1 MiB")));
  }
  return converted;
}

// Reads a palette file (decode's -p, --use-palette) into `list`, in its format: the one
// named, else told by the file's extension, else by its first bytes, else bin.
Status read_palette_words(const Options &options, const NamedFile &file) noexcept {
  const std::string_view path = file.path;
  const palette::ConversionFiles naming = palette_naming(options, file);
  return with_input(path, [&](Input &input) noexcept {
    const palette::Format *format = palette::input_format_by_name(naming).format;
    if (format == nullptr) {
      const std::string_view first_bytes = input.peek(palette::sniff_length);
      if (input.failed()) {
        return outcome_of(path, input, std::nullopt);
      }
      format = palette::input_format_by_content(naming, first_bytes).format;
      if (format == nullptr && has_shared_extension(naming)) {
        return ending.usage_error(about_file(file, ": neither a JASC-PAL nor a RIFF palette; for "
                                                   "raw CGRAM data use --palette-format bin")
                                      .view());
      }
      if (format == nullptr) {
        format = palette::format_named("bin");
      }
    }
    return outcome_of(path, input, format->read(input, list));
  });
}

// The palette that decoding shows the tiles in: -p's, read in its format, or a grey ramp; or
// the one given to encoding, held as a picture's palette is.
Status read_palette(const Options &options, const NamedFile &file,
                    PaletteColours &colours) noexcept {
  if (!file.given) {
    colours = grey_ramp(options.format);
    return converted;
  }
  const Status read = read_palette_words(options, file);
  if (read != converted) {
    return read;
  }
  if (const ReadOutcome outcome =
          palette_of_words(list.words(), options.format, options.full_range, colours)) {
    return ending.error(file.path, *outcome);
  }
  return converted;
}

Status encode(const Options &options) noexcept {
  const palette::Format *const palette_format =
      options.palette.given ? palette_output_format(options) : nullptr;
  if (options.palette.given && options.palette_format == nullptr &&
      has_shared_extension(palette_naming(options, options.palette))) {
    return ending.usage_error(
        palette::messages::shared_output_extension(options.palette.path, "--palette-format")
            .view());
  }
  if (to_terminal(options.tiles)) {
    return refuse_terminal("tile data", "-t");
  }
  if (to_terminal(options.map)) {
    return refuse_terminal("map data", "-m");
  }
  if (to_terminal(options.palette) && palette_format->binary) {
    return refuse_terminal(palette_format->name, "-p");
  }
  if (to_terminal(options.preview)) {
    return refuse_terminal("png", "--preview");
  }
  if (options.use_palette.given) {
    PaletteColours given;
    const Status read = read_palette(options, options.use_palette, given);
    if (read != converted) {
      return read;
    }
  }

  image::Picture picture;
  const Status read = with_input(options.input, [&](Input &input) noexcept {
    return outcome_of(options.input, input,
                      image::read_png_picture(input, picture, image::PictureLimits{}));
  });
  if (read != converted) {
    return read;
  }
  Encoded encoded;
  if (const ReadOutcome outcome = encode_picture(picture, encode_settings(options), encoded)) {
    return ending.error(options.input, *outcome);
  }
  HeapArray<char> preview;
  std::size_t preview_length = 0;
  if (options.preview.given &&
      !write_preview(picture, encoded, options.format, preview, preview_length)) {
    return ending.error(options.preview.path, io::failure_of_file(message("not enough memory")));
  }

  Outputs outputs;
  outputs.add(options.tiles, bytes_of(encoded.tile_data.span()));
  outputs.add(options.map, bytes_of(encoded.map.span()));
  Output palette_output(palette_buffer, sizeof palette_buffer);
  if (palette_format != nullptr) {
    const Status written =
        write_palette(options, *palette_format, encoded.palette.span(), palette_output);
    if (written != converted) {
      return written;
    }
    outputs.add(options.palette, palette_output.view());
  }
  outputs.add(options.preview, std::string_view(preview.data(), preview_length));
  const Status written = outputs.write();
  if (written != converted) {
    return written;
  }
  if (!options.quiet) {
    Output lines = message_lines();
    if (options.use_palette.given) {
      palette::append_warnings(lines, program, options.use_palette.path, list);
    }
    append_warnings(lines, options.input, encoded, options.packing);
    if (encoded.reduced) {
      append_report(lines, options.input, reduction_report(encoded));
    }
    tell(lines);
  }
  return converted;
}

Status decode_failure(const Options &options, const DecodeFailure &failure) noexcept {
  switch (failure.input) {
  case DecodeInput::map:
    return ending.error(options.map.path, failure.failure);
  case DecodeInput::palette:
    return ending.error(options.palette.path, failure.failure);
  case DecodeInput::tiles:
    break;
  }
  return ending.error(options.input, failure.failure);
}

Status decode(const Options &options) noexcept {
  const bool to_standard_output = is_standard_stream(options.output);
  if (to_standard_output && platform::standard_output_is_terminal()) {
    return refuse_terminal("png", "-o");
  }
  PaletteColours colours;
  Status status = read_palette(options, options.palette, colours);
  if (status != converted) {
    return status;
  }
  TileData tiles;
  const TileReading reading{options.format, options.offset, options.count};
  status = with_input(options.input, [&](Input &input) noexcept {
    return outcome_of(options.input, input, read_tile_data(input, reading, tile_buffer, tiles));
  });
  if (status != converted) {
    return status;
  }
  std::size_t map_size = 0;
  if (options.map.given) {
    status = with_input(options.map.path, [&](Input &input) noexcept {
      return outcome_of(
          options.map.path, input,
          read_map(input, options.format, options.width, options.tile_size, map_buffer, map_size));
    });
    if (status != converted) {
      return status;
    }
  }

  const DecodeSettings settings{options.format,       options.columns,   options.width,
                                options.palette_base, options.tile_base, options.tile_size};
  DecodedPicture picture;
  const DecodeOutcome outcome =
      options.map.given ? decode_map(tiles, std::span<const std::uint8_t>(map_buffer, map_size),
                                     colours, settings, picture)
                        : decode_sheet(tiles, colours, settings, picture);
  if (outcome) {
    return decode_failure(options, *outcome);
  }

  const image::IndexedPicture indexed{picture.width, picture.height, picture.indices.data(),
                                      std::span(colours.colours, colours.size)};
  HeapArray<char> png;
  if (!png.allocate(image::indexed_png_bound(picture.width, picture.height))) {
    return ending.error(options.output, io::failure_of_file(message("not enough memory")));
  }
  Output output(png.data(), png.size());
  if (!image::write_indexed_png(indexed, output) || output.overflowed()) {
    return ending.error(options.output, io::failure_of_file(message("not enough memory")));
  }
  platform::Reason why;
  if (!platform::write_output(to_standard_output, options.output.data(), output.view(), why)) {
    return ending.write_error(options.output, why);
  }
  // What reading the palette noticed, as snes-palette says it of the same file.
  if (!options.quiet && options.palette.given) {
    Output lines = message_lines();
    palette::append_warnings(lines, program, options.palette.path, list);
    tell(lines);
  }
  return converted;
}

Status run(int argc, char **argv) noexcept {
  const ParsedCommandLine parsed = parse_command_line(argc, argv);
  if (!parsed.ok) {
    return ending.usage_error(parsed.error.view());
  }
  const Options &options = parsed.options;
  switch (options.action) {
  case Action::help:
  case Action::version: {
    Output text = message_lines();
    (options.action == Action::help ? write_help : write_version)(text);
    return ending.write_text_to_standard_output(text);
  }
  case Action::decode:
    return decode(options);
  case Action::encode:
    break;
  }
  return encode(options);
}

} // namespace

int main(int argc, char **argv) { return run(argc, platform::utf8_arguments(argc, argv)); }
