// The palette file formats: one reader and one writer a format, each in a file of its own
// under formats/, and the one table of them that the command line, the sniffing of the input
// and the --help text all read.
#ifndef SNES_COLOR_PALETTE_FORMATS_HPP
#define SNES_COLOR_PALETTE_FORMATS_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "colour_list.hpp"
#include "failure.hpp"
#include "input.hpp"
#include "output.hpp"

namespace snes_color::palette {

// What a format holds: RGB colours, packed on reading and unpacked on writing, or SNES words.
enum class Side : std::uint8_t { rgb, snes };

// What a writer needs besides the words.
struct WriteSettings {
  // The palette's name for gpl; for asm and c already a valid C identifier.
  std::string_view name = "palette";
  // The data directive of asm output.
  std::string_view directive = ".word";
  // Unpack words to 0..255 instead of 0..248.
  bool full_range = false;
};

// Reads the whole input into the list, or stops at the first fault. A list that comes back
// empty is the caller's to refuse. When the list is full before the input ends, the reader
// fails with too_many_colours().
using ReadFunction = ReadOutcome (*)(Input &input, ColourList &list) noexcept;
// Writes the words, never more than the format's limit, whole into the output.
using WriteFunction = void (*)(std::span<const SnesColor> words, const WriteSettings &settings,
                               Output &output) noexcept;
// Tells from the first bytes of an input whether it is in this format.
using RecogniseFunction = bool (*)(std::string_view first_bytes) noexcept;
// Tells whether a name of letters, digits and '_' is one that the format's readers take for
// something else, a keyword or a register, so that it cannot name the palette there.
using ReservedFunction = bool (*)(std::string_view name) noexcept;

struct Format {
  std::string_view name;
  // File name extensions, lower case, with the dot; unused ones empty. ".pal" is shared, and
  // told apart by content.
  std::string_view extensions[3];
  // One line for --help.
  std::string_view summary;
  // The most colours the format can hold.
  std::size_t limit;
  ReadFunction read;
  WriteFunction write;
  // Null when the format has no signature of its own.
  RecogniseFunction recognise;
  Side side;
  bool binary;
  // Null when the output names the palette other than as an identifier, or not at all.
  ReservedFunction reserved = nullptr;
};

std::span<const Format> formats() noexcept;

// The format named exactly so, or null.
const Format *format_named(std::string_view name) noexcept;

// The names of the formats in the table's order, joined by ", ", as messages list them.
Message format_names() noexcept;

// The failure of a reader that met more colours than a palette holds.
Failure too_many_colours(Place place, std::uint64_t at) noexcept;

// The words unpacked to colours as the settings say.
inline RgbColor unpack(SnesColor word, const WriteSettings &settings) noexcept {
  return settings.full_range ? snes_to_rgb_full_range(word) : snes_to_rgb(word);
}

// Each format's reader, writer and recogniser, in formats/NAME.cpp; a recogniser of a format
// without a signature, or that cannot be told from others by its first bytes, says false.
namespace hex {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace hex

namespace gpl {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace gpl

namespace jasc {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace jasc

namespace act {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace act

namespace riff {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace riff

namespace png {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace png

namespace bin {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace bin

namespace assembler {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
bool reserved(std::string_view name) noexcept;
} // namespace assembler

namespace c_source {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
bool reserved(std::string_view name) noexcept;
} // namespace c_source

namespace words {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace words

namespace shown {
ReadOutcome read(Input &input, ColourList &list) noexcept;
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept;
bool recognise(std::string_view first_bytes) noexcept;
} // namespace shown

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_FORMATS_HPP
