/*
 * Turns the end of a read into the run's status. with_input, in the header, opens the input and
 * lends it the one buffer kept here; the reader then runs, and outcome_of weighs what the input
 * and the reader each report.
 */
#include "input_files.hpp"

#include <cstddef>

namespace snes_color::converter_run {

namespace {

// Of which only what a run reaches is touched.
char room[io::max_line_length + 65536];

} // namespace

std::span<char> input_room() noexcept { return room; }

Status outcome_of(const Ending &ending, std::string_view path, const io::Input &input,
                  const io::ReadOutcome &outcome) noexcept {
  // Asked before the reader's outcome, so that the system's reason for a failed read is what gets
  // reported.
  if (input.failed()) {
    return ending.error_with_reason(path, palette::messages::cannot_be_read(),
                                    platform::last_read_error());
  }
  if (outcome) {
    return ending.error(path, *outcome);
  }
  return converted;
}

Status read_picture(const Ending &ending, std::string_view path, const image::PictureLimits &limits,
                    image::Picture &picture) noexcept {
  return with_input(ending, path, [&](io::Input &input) noexcept {
    return outcome_of(ending, path, input, image::read_png_picture(input, picture, limits));
  });
}

} // namespace snes_color::converter_run
