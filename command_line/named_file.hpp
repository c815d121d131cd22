// A file that the command line names, which a program reads or writes.
#ifndef SNES_COLOR_COMMAND_LINE_NAMED_FILE_HPP
#define SNES_COLOR_COMMAND_LINE_NAMED_FILE_HPP

#include <string_view>

namespace snes_color::command_line {

// A file named on the command line, or none; "-" is a standard stream.
struct NamedFile {
  bool given = false;
  std::string_view path;
};

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_NAMED_FILE_HPP
