#include "formats.hpp"

namespace snes_color::palette::hex {

ReadOutcome read(Input &input, ColourList &list) noexcept {
  (void)input;
  (void)list;
  return failure_of_file(message("not written yet"));
}

void write(std::span<const SnesColor> words, const WriteSettings &settings,
           Output &output) noexcept {
  (void)words;
  (void)settings;
  (void)output;
}

bool recognise(std::string_view first_bytes) noexcept {
  (void)first_bytes;
  return false;
}

} // namespace snes_color::palette::hex
