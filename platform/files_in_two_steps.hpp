// The order in which replace_files() puts several files in place, the same on every system:
// each is written where it goes first, and only then is any put over its target.
#ifndef SNES_COLOR_PLATFORM_FILES_IN_TWO_STEPS_HPP
#define SNES_COLOR_PLATFORM_FILES_IN_TWO_STEPS_HPP

#include <cstddef>
#include <span>

#include "converter_files.hpp"

namespace snes_color::platform {

// `place(file, placement, why)` works out where a file goes and writes it beside its target;
// `put(placement, file, why)` then puts it there. Stops at the first that fails, with its index
// in `failed`; `placements` owns what they made and undoes what is not put.
template <class Placements, class Place, class Put>
bool put_in_two_steps(std::span<const FileToWrite> files, Placements &placements,
                      std::size_t &failed, Reason &why, Place &&place, Put &&put) noexcept {
  failed = 0;
  for (std::size_t at = 0; at != files.size(); ++at) {
    if (!place(files[at], placements.add(), why)) {
      failed = at;
      return false;
    }
  }
  for (std::size_t at = 0; at != files.size(); ++at) {
    if (!put(placements[at], files[at], why)) {
      failed = at;
      return false;
    }
  }
  return true;
}

} // namespace snes_color::platform

#endif // SNES_COLOR_PLATFORM_FILES_IN_TWO_STEPS_HPP
