/*
 * Picks the format of a palette file and reads or writes it through that format's own functions.
 * Names are looked up by the same functions that serve snes-palette, so a PaletteFile is first
 * recast as ConversionFiles. For output, check_palette_output belongs before write_palette, which
 * does not repeat its checks; for input, the content is looked at only when the name tells
 * nothing.
 */
#include "palette_files.hpp"

#include <cstddef>

#include "format_choice.hpp"
#include "input_files.hpp"
#include "messages.hpp"
#include "output.hpp"
#include "outputs.hpp"
#include "palette_name.hpp"

namespace snes_color::converter_run {

namespace {

// Of each only what a run reaches is touched: a palette of at most 256 colours in any format,
// and its name.
char palette_room[std::size_t{1} << 20];
char name_room[4096];

// The palette file as snes-palette's table names its formats, with its path in the place of
// snes-palette's input or output.
palette::ConversionFiles naming_of(const PaletteFile &palette) noexcept {
  // The one path stands on both sides, so the same value serves the lookups for input and for
  // output.
  palette::ConversionFiles naming;
  naming.input = palette.file.path;
  naming.output = palette.file.path;
  naming.from = palette.format;
  naming.to = palette.format;
  return naming;
}

// An extension that several formats use, as jasc, riff and bin use .pal.
bool has_shared_extension(const palette::ConversionFiles &naming) noexcept {
  return !palette::output_format_by_name(naming).error.view().empty();
}

} // namespace

Status check_palette_output(const Ending &ending, const PaletteFile &palette) noexcept {
  if (!palette.file.given) {
    return converted;
  }
  // This has to come before the format is taken: palette_output_format drops the lookup's error
  // and falls back to bin when it gets no format.
  if (palette.format == nullptr && has_shared_extension(naming_of(palette))) {
    return ending.usage_error(
        palette::messages::shared_output_extension(palette.file.path, "--palette-format").view());
  }
  const palette::Format &format = palette_output_format(palette);
  if (format.binary && to_terminal(palette.file)) {
    return refuse_terminal(ending, format.name, "-p");
  }
  return converted;
}

const palette::Format &palette_output_format(const PaletteFile &palette) noexcept {
  const palette::FormatChoice choice = palette::output_format_by_name(naming_of(palette));
  return choice.format != nullptr ? *choice.format : *palette::format_named("bin");
}

Status write_palette(const Ending &ending, const PaletteFile &palette,
                     std::span<const SnesColor> words, const PaletteWriting &how,
                     std::string_view &written) noexcept {
  const palette::Format &format = palette_output_format(palette);
  const std::string_view path = palette.file.path;
  // Checked before any formatting, so a format's write function never gets more words than its
  // limit.
  if (words.size() > format.limit) {
    return ending.error(
        path, io::failure_of_file(palette::messages::too_many_for_format(format, words.size())));
  }
  // Only the input is set, and to the picture, so the name does not come from the palette's own
  // file.
  palette::ConversionFiles naming;
  naming.input = how.named_after;
  palette::WriteSettings settings;
  settings.name = palette::palette_name(naming, format, name_room, sizeof name_room);
  settings.full_range = how.full_range;
  io::Output output(palette_room, sizeof palette_room);
  format.write(words, settings, output);
  if (output.overflowed()) {
    return ending.error(path,
                        io::failure_of_file(message("the palette would be larger than 1 MiB")));
  }
  // A view into the static buffer, not a copy: the next call overwrites it, so the bytes must be
  // used before then. On an error `written` keeps its old value.
  written = output.view();
  return converted;
}

Status read_palette_file(const Ending &ending, const PaletteFile &palette,
                         palette::ColourList &list) noexcept {
  const std::string_view path = palette.file.path;
  const palette::ConversionFiles naming = naming_of(palette);
  return with_input(ending, path, [&](io::Input &input) noexcept {
    const palette::Format *format = palette::input_format_by_name(naming).format;
    if (format == nullptr) {
      const std::string_view first_bytes = input.peek(palette::sniff_length);
      // A failed read may leave too few bytes to tell a format by, so it is reported before the
      // content is judged. No reader has run yet, hence the empty outcome.
      if (input.failed()) {
        return outcome_of(ending, path, input, std::nullopt);
      }
      format = palette::input_format_by_content(naming, first_bytes).format;
      // With no format told by name or content, a file called x.pal ends here as a usage error,
      // while one whose extension is not shared goes on as bin.
      if (format == nullptr && has_shared_extension(naming)) {
        Message what;
        append_name(what, path);
        what.append(": neither a JASC-PAL nor a RIFF palette; for raw CGRAM data use "
                    "--palette-format bin");
        return ending.usage_error(what.view());
      }
      if (format == nullptr) {
        format = palette::format_named("bin");
      }
    }
    return outcome_of(ending, path, input, format->read(input, list));
  });
}

} // namespace snes_color::converter_run
