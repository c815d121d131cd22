// What every run of the program must show, whatever it was given.
#ifndef SNES_COLOR_TESTS_EXPECTATIONS_HPP
#define SNES_COLOR_TESTS_EXPECTATIONS_HPP

#include <gtest/gtest.h>

#include "support/process.hpp"

namespace snes_color::testing {

// Ended by itself, with status 0, and wrote nothing to standard error.
inline void expect_clean_exit(const ProcessResult &result) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.error_output, "");
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_EXPECTATIONS_HPP
