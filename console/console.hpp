// The console's data formats, fixed by the hardware: tiles (planar and mode 7), their flips,
// background map entries, the screens a map is read in, and the mode 7 map.
#ifndef SNES_COLOR_CONSOLE_HPP
#define SNES_COLOR_CONSOLE_HPP

#include "map_entry.hpp"
#include "mode7_map.hpp"
#include "planar.hpp"
#include "screens.hpp"
#include "tile_flip.hpp"
#include "tile_format.hpp"

#endif // SNES_COLOR_CONSOLE_HPP
