// snes-tiles: a PNG picture to the console's tile data, map and palette, or tile data (and a
// map) back to an indexed PNG. Every input is read and the whole conversion made in memory
// before any output is written, and then every output is put in place at once, or none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "colour_list.hpp"
#include "converter_files.hpp"
#include "decode.hpp"
#include "encode.hpp"
#include "ending.hpp"
#include "formats.hpp"
#include "heap_array.hpp"
#include "input.hpp"
#include "input_files.hpp"
#include "messages.hpp"
#include "options.hpp"
#include "output.hpp"
#include "outputs.hpp"
#include "palette_files.hpp"
#include "picture_warnings.hpp"
#include "png_picture.hpp"
#include "preview.hpp"
#include "reduced_fit.hpp"

namespace {

using namespace snes_color::converter_run;
using namespace snes_color::tiles;
using snes_color::HeapArray;
using snes_color::message;
using snes_color::command_line::NamedFile;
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
std::uint8_t tile_buffer[max_decoded_tiles * 64];
// 16 * 16 * 2048 comes to 524,288 bytes. decode() hands on only the first map_size bytes, so
// nothing past what read_map() reported is looked at.
std::uint8_t map_buffer[std::size_t{16} * 16 * 2048];
// Filled by read_palette() and shared from there: encode_settings() takes the given palette's
// words from it, and the warnings printed at the end of a run come from it too. A run reads at
// most one palette file, so one list is enough.
palette::ColourList list;
constexpr Ending ending(program);

// A palette file (-p, --use-palette), and the format that --palette-format names for it.
PaletteFile palette_file(const Options &options, const NamedFile &file) noexcept {
  return {file, options.palette_format};
}

// The warnings of encoding the picture, as snes-palette words its own.
void append_warnings(Output &lines, std::string_view file, const Encoded &encoded,
                     palette::Packing packing) noexcept {
  // Sized for the most warnings a picture can have; picture_warnings() returns how many entries it
  // filled, and the loop below stops there.
  Warning warnings[max_picture_warnings];
  const std::size_t count = picture_warnings(
      encoded, packing, PackingOutcome{encoded.palettes_used, encoded.proven}, warnings);
  for (std::size_t at = 0; at != count; ++at) {
    palette::append_warning(lines, program, file, warnings[at].what, warnings[at].more);
  }
}

// "snes-tiles: FILE: WHAT", of what a run that converted did.
void append_report(Output &lines, std::string_view file, const snes_color::Message &what) noexcept {
  lines.append(program.text);
  lines.append(": ");
  snes_color::append_name(lines, file);
  lines.append(": ");
  lines.append(what.view());
  lines.append("\n");
}

// Turns the command line into what encode_picture() is told, overriding options that the format
// rules out. With --use-palette it reads `list`, so read_palette() must have succeeded first.
EncodeSettings encode_settings(const Options &options) noexcept {
  EncodeSettings settings;
  settings.format = options.format;
  // These two formats have 256-colour tiles, which take up the whole palette, so the number of
  // sub-palettes is held to 1 whatever was asked: --palettes 4 with bpp8 still gives 1.
  const bool one_palette = options.format == snes_color::console::TileFormat::bpp8 ||
                           options.format == snes_color::console::TileFormat::mode7;
  // --palette-base leaves room for 8 less its value, which encoding checks against the
  // sub-palettes the picture uses, naming whichever of the two options is the bound.
  settings.max_palettes = one_palette ? 1 : options.max_palettes;
  settings.palette_base = options.palette_base;
  settings.tile_base = options.tile_base;
  settings.priority = options.priority;
  // A mode 7 map entry is a bare tile number with no flip bits, so a flipped match could not be
  // written down; flips are turned off for it even when the option is on.
  settings.flips = options.flips && options.format != snes_color::console::TileFormat::mode7;
  settings.dedup = options.dedup;
  settings.keep_indices = options.keep_indices;
  settings.with_map = options.map.given;
  settings.tile_size = options.tile_size;
  // The flag is needed beside the colour, because the fallback RgbColor{} on the next line is also
  // a value a user could ask for.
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

// The palette that decoding shows the tiles in: -p's, read in its format, or a grey ramp; or
// the one given to encoding, held as a picture's palette is.
Status read_palette(const Options &options, const NamedFile &file,
                    PaletteColours &colours) noexcept {
  // Without a file `list` is left untouched, which is why the callers check that a palette was
  // given before they print its warnings.
  if (!file.given) {
    colours = grey_ramp(options.format);
    return converted;
  }
  // This step comes back as a Status that can be passed straight on, while palette_of_words()
  // gives a ReadOutcome that still has to be reported under the file's path.
  const Status read = read_palette_file(ending, palette_file(options, file), list);
  if (read != converted) {
    return read;
  }
  if (const ReadOutcome outcome =
          palette_of_words(list.words(), options.format, options.full_range, colours)) {
    return ending.error(file.path, *outcome);
  }
  return converted;
}

// Runs in a fixed order: refuse unusable outputs, read the palette, read the picture, convert,
// build every output in memory, write them together, then print warnings. Each step returns at its
// first failure, so an error before outputs.write() leaves no output file changed.
Status encode(const Options &options) noexcept {
  if (const Status refused = check_palette_output(ending, palette_file(options, options.palette));
      refused != converted) {
    return refused;
  }
  // The terminal checks come before any input is read, so a run that could not deliver its output
  // stops before doing the work.
  if (to_terminal(options.tiles)) {
    return refuse_terminal(ending, "tile data", "-t");
  }
  if (to_terminal(options.map)) {
    return refuse_terminal(ending, "map data", "-m");
  }
  if (to_terminal(options.preview)) {
    return refuse_terminal(ending, "png", "--preview");
  }
  // `given` is dropped at the end of this block. The call is made for its effects: it fills
  // `list`, which encode_settings() reads below, and it stops the run if the words do not suit the
  // format.
  if (options.use_palette.given) {
    PaletteColours given;
    const Status read = read_palette(options, options.use_palette, given);
    if (read != converted) {
      return read;
    }
  }

  image::Picture picture;
  const Status read = read_picture(ending, options.input, image::PictureLimits{}, picture);
  if (read != converted) {
    return read;
  }
  Encoded encoded;
  if (const ReadOutcome outcome = encode_picture(picture, encode_settings(options), encoded)) {
    return ending.error(options.input, *outcome);
  }
  // Declared before `outputs`, as `encoded` is, so the bytes behind the views added below outlive
  // it.
  HeapArray<char> preview;
  std::size_t preview_length = 0;
  if (options.preview.given &&
      !write_preview(picture, encoded, options.format, preview, preview_length)) {
    return ending.error(options.preview.path, io::failure_of_file(message("not enough memory")));
  }

  Outputs outputs;
  outputs.add(options.tiles, bytes_of(encoded.tile_data.span()));
  outputs.add(options.map, bytes_of(encoded.map.span()));
  // Only the palette needs a guard here, because making its bytes is a step that can fail; the
  // other outputs are already in memory.
  if (options.palette.given) {
    std::string_view palette_bytes;
    const Status written =
        write_palette(ending, palette_file(options, options.palette), encoded.palette.span(),
                      PaletteWriting{options.input, options.full_range}, palette_bytes);
    if (written != converted) {
      return written;
    }
    outputs.add(options.palette, palette_bytes);
  }
  // When no preview was asked for, preview_length is still 0 and the view is empty.
  outputs.add(options.preview, std::string_view(preview.data(), preview_length));
  const Status written = outputs.write(ending);
  if (written != converted) {
    return written;
  }
  // Warnings wait until the outputs are in place, so a failed run prints its error and not remarks
  // about a result that was never written.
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

// Decoding reports which input was at fault, and this picks the path to name in the message. Tiles
// leave the switch and share the final return, so a value outside the enumeration is also reported
// against the main input.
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

// The reverse run. Here -p names a palette to read, whereas encode() treats the same option as an
// output.
Status decode(const Options &options) noexcept {
  const bool to_standard_output = is_standard_stream(options.output);
  if (to_standard_output && platform::standard_output_is_terminal()) {
    return refuse_terminal(ending, "png", "-o");
  }
  PaletteColours colours;
  Status status = read_palette(options, options.palette, colours);
  if (status != converted) {
    return status;
  }
  TileData tiles;
  const TileReading reading{options.format, options.offset, options.count};
  // The reader runs inside with_input(), and outcome_of() turns its result into a Status. `tiles`
  // is filled from tile_buffer, which is static and so stays valid for the decoding below.
  status = with_input(ending, options.input, [&](Input &input) noexcept {
    return outcome_of(ending, options.input, input,
                      read_tile_data(input, reading, tile_buffer, tiles));
  });
  if (status != converted) {
    return status;
  }
  std::size_t map_size = 0;
  if (options.map.given) {
    status = with_input(ending, options.map.path, [&](Input &input) noexcept {
      return outcome_of(
          ending, options.map.path, input,
          read_map(input, options.format, options.width, options.tile_size, map_buffer, map_size));
    });
    if (status != converted) {
      return status;
    }
  }

  // Filled by position, so the order here must follow the order of the members of DecodeSettings.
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

  // Holds pointers into `picture` and `colours` rather than copies, so both must stay unchanged
  // until the PNG is written.
  const image::IndexedPicture indexed{picture.width, picture.height, picture.indices.data(),
                                      std::span(colours.colours, colours.size)};
  HeapArray<char> png;
  // The buffer is sized up front from a bound on the PNG's length, since Output writes into fixed
  // memory; the overflow check below catches a picture that does not fit.
  if (!png.allocate(image::indexed_png_bound(picture.width, picture.height))) {
    return ending.error(options.output, io::failure_of_file(message("not enough memory")));
  }
  Output output(png.data(), png.size());
  if (!image::write_indexed_png(indexed, output) || output.overflowed()) {
    return ending.error(options.output, io::failure_of_file(message("not enough memory")));
  }
  platform::Reason why;
  // The whole PNG exists by now, so a failure to build it never leaves a partly written file. The
  // path goes as a bare pointer and must therefore end in a null character.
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
  // A value here means the command line has already been dealt with, as for help or version, and
  // its status ends the run; an empty one means there is a conversion to do.
  if (const std::optional<Status> answered =
          answer_command_line(ending, parsed, write_help, write_version)) {
    return *answered;
  }
  const Options &options = parsed.options;
  // Every action other than decode is taken as encoding.
  return options.action == Action::decode ? decode(options) : encode(options);
}

} // namespace

// The arguments are put into UTF-8 before parsing, so paths and messages use one encoding
// throughout. The Status becomes the process's exit code.
int main(int argc, char **argv) { return run(argc, platform::utf8_arguments(argc, argv)); }
