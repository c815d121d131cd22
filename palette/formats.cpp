#include "formats.hpp"

namespace snes_color::palette {

namespace {

constexpr std::size_t up_to_256 = 256;

// The order is the order of --help, and the order in which the recognisers are asked: the
// formats with a signature first, then those told apart by the shape of their first line.
constexpr Format table[] = {
    {"gpl",
     Side::rgb,
     {".gpl"},
     false,
     max_colours,
     gpl::read,
     gpl::write,
     gpl::recognise,
     "GIMP palette (text)"},
    {"jasc",
     Side::rgb,
     {".pal"},
     false,
     up_to_256,
     jasc::read,
     jasc::write,
     jasc::recognise,
     "JASC-PAL palette, Paint Shop Pro (text, CR LF)"},
    {"riff",
     Side::rgb,
     {".pal"},
     true,
     65535,
     riff::read,
     riff::write,
     riff::recognise,
     "RIFF palette, Microsoft (binary)"},
    {"act",
     Side::rgb,
     {".act"},
     true,
     up_to_256,
     act::read,
     act::write,
     act::recognise,
     "Adobe colour table (binary)"},
    {"hex",
     Side::rgb,
     {".hex"},
     false,
     max_colours,
     hex::read,
     hex::write,
     hex::recognise,
     "RRGGBB a line, as Lospec writes (text)"},
    {"png",
     Side::rgb,
     {".png"},
     true,
     up_to_256,
     png::read,
     png::write,
     png::recognise,
     "indexed PNG: its PLTE; written as a swatch, 16 colours a row (binary)"},
    {"bin",
     Side::snes,
     {".bin", ".cgr"},
     true,
     max_colours,
     bin::read,
     bin::write,
     bin::recognise,
     "raw CGRAM data: 2 bytes a colour, low byte first (binary)"},
    {"asm",
     Side::snes,
     {".asm", ".s", ".inc"},
     false,
     max_colours,
     assembler::read,
     assembler::write,
     assembler::recognise,
     "assembler source: .word $7FFF, ... (text)"},
    {"c",
     Side::snes,
     {".c", ".h"},
     false,
     max_colours,
     c_source::read,
     c_source::write,
     c_source::recognise,
     "C source: const uint16_t NAME[N] = { 0x7FFF, ... }; (text)"},
    {"words",
     Side::snes,
     {".txt"},
     false,
     max_colours,
     words::read,
     words::write,
     words::recognise,
     "one word a line: 7FFF (text)"},
    {"shown",
     Side::snes,
     {},
     false,
     max_colours,
     shown::read,
     shown::write,
     shown::recognise,
     "one word a line as snes-color shows it, low byte first: 1F00 is red (text)"},
};

} // namespace

std::span<const Format> formats() noexcept { return table; }

const Format *format_named(std::string_view name) noexcept {
  for (const Format &format : table) {
    if (format.name == name) {
      return &format;
    }
  }
  return nullptr;
}

Failure too_many_colours(Place place, std::uint64_t at) noexcept {
  return Failure{place, at, message("more than 65,536 colours; a palette holds at most 65,536")};
}

} // namespace snes_color::palette
