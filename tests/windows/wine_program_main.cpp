// The main of a test of a Windows program under wine: GoogleTest's arguments, then WINE and
// the executable under test, and for a test that compares the two, the same program built for
// this system.
#include "wine_program.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, by main.
std::vector<std::string> command;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, by main.
std::string native;

} // namespace

const std::vector<std::string> &snes_color::testing::wine_program() { return command; }

const std::string &snes_color::testing::native_program() { return native; }

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s WINE PROGRAM [NATIVE-PROGRAM]\n", argv[0]);
    return 2;
  }
  command = {argv[1], argv[2]};
  if (argc == 4) {
    native = argv[3];
  }
  return RUN_ALL_TESTS();
}
