/*
 * Stores the one argument that GoogleTest leaves over before the tests run, so that their bodies
 * can read it; another count ends with 2.
 */
#include "support/program_under_test.hpp"

#include <cstdio>

#include <gtest/gtest.h>

namespace {

std::string program; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

} // namespace

const std::string &snes_color::testing::program_under_test() { return program; }

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  program = argv[1];
  return RUN_ALL_TESTS();
}
