// For test programs run as `NAME PROGRAM`: the path of the built program they test. Linking
// program_under_test_main.cpp gives them the main() that takes it from the command line.
#ifndef SNES_COLOR_TESTS_PROGRAM_UNDER_TEST_HPP
#define SNES_COLOR_TESTS_PROGRAM_UNDER_TEST_HPP

#include <string>

namespace snes_color::testing {

const std::string &program_under_test();

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_PROGRAM_UNDER_TEST_HPP
