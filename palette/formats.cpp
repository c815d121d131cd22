#include "formats.hpp"

#include <algorithm>

namespace snes_color::palette {

namespace {

constexpr std::size_t up_to_256 = 256;

// The order is the order of --help, and the order in which the recognisers are asked: the
// formats with a signature first, then those told apart by the shape of their first line.
constexpr Format table[] = {
    {.name = "gpl",
     .extensions = {".gpl"},
     .summary = "GIMP palette (text)",
     .limit = max_colours,
     .read = gpl::read,
     .write = gpl::write,
     .recognise = gpl::recognise,
     .side = Side::rgb,
     .binary = false},
    {.name = "jasc",
     .extensions = {".pal"},
     .summary = "JASC-PAL, Paint Shop Pro (text, CR LF)",
     .limit = up_to_256,
     .read = jasc::read,
     .write = jasc::write,
     .recognise = jasc::recognise,
     .side = Side::rgb,
     .binary = false},
    {.name = "riff",
     .extensions = {".pal"},
     .summary = "RIFF palette, Microsoft (binary)",
     .limit = 65535,
     .read = riff::read,
     .write = riff::write,
     .recognise = riff::recognise,
     .side = Side::rgb,
     .binary = true},
    {.name = "act",
     .extensions = {".act"},
     .summary = "Adobe colour table (binary)",
     .limit = up_to_256,
     .read = act::read,
     .write = act::write,
     .recognise = act::recognise,
     .side = Side::rgb,
     .binary = true},
    {.name = "hex",
     .extensions = {".hex"},
     .summary = "RRGGBB a line, as Lospec has it (text)",
     .limit = max_colours,
     .read = hex::read,
     .write = hex::write,
     .recognise = hex::recognise,
     .side = Side::rgb,
     .binary = false},
    {.name = "png",
     .extensions = {".png"},
     .summary = "indexed PNG; written as a swatch (binary)",
     .limit = up_to_256,
     .read = png::read,
     .write = png::write,
     .recognise = png::recognise,
     .side = Side::rgb,
     .binary = true},
    {.name = "bin",
     .extensions = {".bin", ".cgr"},
     .summary = "raw CGRAM data, low byte first (binary)",
     .limit = max_colours,
     .read = bin::read,
     .write = bin::write,
     .recognise = bin::recognise,
     .side = Side::snes,
     .binary = true},
    {.name = "asm",
     .extensions = {".asm", ".s", ".inc"},
     .summary = "assembler: .word $7FFF, ... (text)",
     .limit = max_colours,
     .read = assembler::read,
     .write = assembler::write,
     .recognise = assembler::recognise,
     .side = Side::snes,
     .binary = false,
     .reserved = assembler::reserved},
    {.name = "c",
     .extensions = {".c", ".h"},
     .summary = "C: const uint16_t NAME[N] = {...} (text)",
     .limit = max_colours,
     .read = c_source::read,
     .write = c_source::write,
     .recognise = c_source::recognise,
     .side = Side::snes,
     .binary = false,
     .reserved = c_source::reserved},
    {.name = "words",
     .extensions = {".txt"},
     .summary = "one word a line: 7FFF (text)",
     .limit = max_colours,
     .read = words::read,
     .write = words::write,
     .recognise = words::recognise,
     .side = Side::snes,
     .binary = false},
    {.name = "shown",
     .extensions = {},
     .summary = "as snes-color shows words: 1F00 is red (text)",
     .limit = max_colours,
     .read = shown::read,
     .write = shown::write,
     .recognise = shown::recognise,
     .side = Side::snes,
     .binary = false},
};

} // namespace

std::span<const Format> formats() noexcept { return table; }

const Format *format_named(std::string_view name) noexcept {
  const Format *const found = std::ranges::find(table, name, &Format::name);
  return found == std::ranges::end(table) ? nullptr : found;
}

Message format_names() noexcept {
  Message text;
  for (const Format &format : table) {
    text.append(text.view().empty() ? "" : ", ");
    text.append(format.name);
  }
  return text;
}

Failure too_many_colours(Place place, std::uint64_t at) noexcept {
  return Failure{place, at, message("more than 65,536 colours; a palette holds at most 65,536")};
}

} // namespace snes_color::palette
