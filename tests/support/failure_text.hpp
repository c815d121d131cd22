// A failure as the programs show it after the file's name: "X,Y: WHAT" at a pixel, "WHAT" for
// the file; "" for no failure.
#ifndef SNES_COLOR_TESTS_FAILURE_TEXT_HPP
#define SNES_COLOR_TESTS_FAILURE_TEXT_HPP

#include <string>

#include <failure.hpp>

namespace snes_color::testing {

inline std::string failure_text(const io::ReadOutcome &outcome) {
  if (!outcome) {
    return "";
  }
  std::string text;
  if (outcome->place == io::Place::pixel) {
    text = std::to_string(outcome->at) + "," + std::to_string(outcome->y) + ": ";
  }
  return text + std::string(outcome->what.view());
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_FAILURE_TEXT_HPP
