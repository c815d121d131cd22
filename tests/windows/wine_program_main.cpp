// The main of a test of a Windows program under wine: GoogleTest's arguments, then WINE and
// the executable under test.
#include "wine_program.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, by main.
std::vector<std::string> command;

} // namespace

const std::vector<std::string> &snes_color::testing::wine_program() { return command; }

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WINE PROGRAM\n", argv[0]);
    return 2;
  }
  command = {argv[1], argv[2]};
  return RUN_ALL_TESTS();
}
