// What reading a program's command line comes to: the options it asks for, or the usage error
// that it is.
#ifndef SNES_COLOR_COMMAND_LINE_PARSED_HPP
#define SNES_COLOR_COMMAND_LINE_PARSED_HPP

#include "text.hpp"

namespace snes_color::command_line {

template <class Options> struct Parsed {
  bool ok = false;
  Options options;
  // With ok false: the usage error, without the program's name.
  Message error;
};

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_PARSED_HPP
