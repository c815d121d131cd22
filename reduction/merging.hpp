// Merging stored tiles down to a limit (see merge_tiles() in reduce.hpp).
#ifndef SNES_COLOR_REDUCTION_MERGING_HPP
#define SNES_COLOR_REDUCTION_MERGING_HPP
#include "reduce.hpp"
#endif // SNES_COLOR_REDUCTION_MERGING_HPP
