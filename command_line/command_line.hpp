// What the programs' command lines share, the whole of it: an option table (option_table.hpp)
// and the takes that store what its options are given (store.hpp), the reading by it with
// getopt_long (option_reading.hpp), the checks of what goes together (option_checks.hpp) and of
// files that clash (file_roles.hpp), the lines of --help (option_help.hpp), the arguments read
// and checked (arguments.hpp), and what the reading comes to (parsed.hpp).
#ifndef SNES_COLOR_COMMAND_LINE_HPP
#define SNES_COLOR_COMMAND_LINE_HPP

#include "arguments.hpp"
#include "file_roles.hpp"
#include "named_file.hpp"
#include "option_checks.hpp"
#include "option_help.hpp"
#include "option_reading.hpp"
#include "option_table.hpp"
#include "parsed.hpp"
#include "store.hpp"

#endif // SNES_COLOR_COMMAND_LINE_HPP
