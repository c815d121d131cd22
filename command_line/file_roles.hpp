// The files that a command line names, each with the option that names it, and the checks
// that two of them do not clash: outputs to distinct files, at most one to standard output,
// and at most one input from standard input.
#ifndef SNES_COLOR_COMMAND_LINE_FILE_ROLES_HPP
#define SNES_COLOR_COMMAND_LINE_FILE_ROLES_HPP

#include <optional>
#include <span>

#include "named_file.hpp"
#include "text.hpp"

namespace snes_color::command_line {

// A file named on the command line, and the option that names it ("-t"), or what the operand
// is ("the tile data").
struct FileRole {
  const char *option;
  const NamedFile *file;
};

// The usage error of the first two outputs given, in order, that clash: "-t and -m both write
// to standard output; only one of them may", or "-t and -p both name "x.bin""; none when
// they do not.
std::optional<Message> clashing_outputs(std::span<const FileRole> outputs) noexcept;

// The usage error of the first two inputs given, in order, that both read standard input: "A
// and B both read standard input; only one of them may"; none when at most one does.
std::optional<Message> clashing_inputs(std::span<const FileRole> inputs) noexcept;

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_FILE_ROLES_HPP
