// The inputs of a converter's run: a file that the command line names, or standard input for
// "-", read through io::Input, and what a reader's outcome means for the run; a PNG picture so
// read, as snes-tiles reads its picture and snes-sprites its sheet.
#ifndef SNES_COLOR_CONVERTER_RUN_INPUT_FILES_HPP
#define SNES_COLOR_CONVERTER_RUN_INPUT_FILES_HPP

#include <span>
#include <string_view>

#include "converter_files.hpp"
#include "ending.hpp"
#include "failure.hpp"
#include "file_names.hpp"
#include "input.hpp"
#include "messages.hpp"
#include "picture.hpp"
#include "png_picture.hpp"

namespace snes_color::converter_run {

// The buffer that inputs are read through, in static storage: it holds the longest line that
// a palette's text format may have. Only one input is read at a time.
std::span<char> input_room() noexcept;

// What a reader's outcome means for the run: a read that the system refused ("cannot be read:
// WHY"), the reader's failure, or success.
Status outcome_of(const Ending &ending, std::string_view path, const io::Input &input,
                  const io::ReadOutcome &outcome) noexcept;

// Opens the file at `path`, or standard input for "-", and runs `read` over it, an io::Input
// that reads it, which gives the run's status; a file that cannot be opened is the error
// "cannot be opened: WHY". The file is closed before anything is written, since an output may
// be the input itself. The path is an argument of the command line, so it ends in a NUL.
template <class Read>
Status with_input(const Ending &ending, std::string_view path, Read &&read) noexcept {
  platform::InputFile file = platform::standard_input();
  if (!io::is_standard_stream(path)) {
    platform::Reason why;
    if (!platform::open_input(path.data(), file, why)) {
      return ending.error_with_reason(path, palette::messages::cannot_be_opened(), why);
    }
  }
  const std::span<char> room = input_room();
  io::Input input(platform::refill_from_file, &file, room.data(), room.size());
  const Status status = read(input);
  platform::close_input(file);
  return status;
}

// Reads the PNG at `path` (or standard input) whole into `picture`, within the limits.
Status read_picture(const Ending &ending, std::string_view path, const image::PictureLimits &limits,
                    image::Picture &picture) noexcept;

} // namespace snes_color::converter_run

#endif // SNES_COLOR_CONVERTER_RUN_INPUT_FILES_HPP
