#include "merging.hpp"

namespace snes_color::reduction {

io::ReadOutcome merge_tiles(const image::Picture &, const ReduceSettings &, std::size_t,
                            Reduced &) noexcept {
  return io::failure_of_file(message("merging is not built yet"));
}

} // namespace snes_color::reduction
