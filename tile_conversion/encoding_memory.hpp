// The one failure of an encode that is not a refusal of the picture: memory that could not be
// had. Every other failure (a tile of too many colours, too many sub-palettes or tiles, a tile
// that no sub-palette given holds) is one that --reduce answers; this one it does not, so the
// parts of the encoder make it here alone, and the encoder tells it apart here.
#ifndef SNES_COLOR_TILES_ENCODING_MEMORY_HPP
#define SNES_COLOR_TILES_ENCODING_MEMORY_HPP

#include "failure.hpp"

namespace snes_color::tiles {

inline io::Failure encoding_out_of_memory() noexcept {
  return io::failure_of_file(message("not enough memory to encode the picture"));
}

inline bool is_encoding_out_of_memory(const io::Failure &failure) noexcept {
  return failure.place == io::Place::file &&
         failure.what.view() == encoding_out_of_memory().what.view();
}

} // namespace snes_color::tiles

#endif // SNES_COLOR_TILES_ENCODING_MEMORY_HPP
