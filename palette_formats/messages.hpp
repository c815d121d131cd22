// What snes-palette says, worded in one place, and what the other programs that read and write
// palettes say as it does: errors and warnings as whole lines, and the texts of what goes wrong
// between reading and writing, which the lines then carry.
#ifndef SNES_COLOR_PALETTE_MESSAGES_HPP
#define SNES_COLOR_PALETTE_MESSAGES_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "colour_list.hpp"
#include "failure.hpp"
#include "formats.hpp"
#include "output.hpp"
#include "text.hpp"

namespace snes_color::palette {

// The program that says a line, by the name that starts it: "snes-palette", or another
// program that reads palettes.
struct ProgramName {
  std::string_view text;
};

// WHERE of a message: the file's name as given, then the place of the failure in it.
void append_where(io::Output &line, std::string_view file, const io::Failure &failure) noexcept;

// "PROGRAM: WHERE: WHAT\n", WHERE being the file's name and the place of the failure.
void append_error(io::Output &line, const ProgramName &program, std::string_view file,
                  const io::Failure &failure) noexcept;

// "PROGRAM: FILE: warning: WHAT\n", with " (and N more such colours)" before the line end when
// `more` is not 0.
void append_warning(io::Output &lines, const ProgramName &program, std::string_view file,
                    const Message &what, std::size_t more) noexcept;

// "PROGRAM: WHERE: warning: WHAT\n", WHERE as an error's: the file's name, then the place that
// the warning is about.
void append_warning_at(io::Output &lines, const ProgramName &program, std::string_view file,
                       const io::Failure &warning) noexcept;

// The warnings that the list noted while a palette file was read, a line each, unless there
// are none.
void append_warnings(io::Output &lines, const ProgramName &program, std::string_view file,
                     const ColourList &list) noexcept;

// The same about the `count` colours from the list's colour `first` on alone, the ones that
// are written, numbered as in the input; a warning about the file as a whole stays.
void append_warnings(io::Output &lines, const ProgramName &program, std::string_view file,
                     const ColourList &list, std::size_t first, std::size_t count) noexcept;

// "PROGRAM: WHAT\nTry 'PROGRAM --help'.\n"
void append_usage_error(io::Output &lines, const ProgramName &program,
                        std::string_view what) noexcept;

namespace messages {

// A file that the system would not open, read or write; the system's reason follows.
Message cannot_be_opened() noexcept;
Message cannot_be_read() noexcept;
Message cannot_be_written() noexcept;

// An input whose name did not tell its format, and whose first bytes did not either.
Message unknown_input_format(std::string_view path) noexcept;

// An output of an extension that several formats have, and no `option` (--to) to choose one.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a path, then an option's name.
Message shared_output_extension(std::string_view path, std::string_view option) noexcept;

// A binary format asked of standard output while it is a terminal.
Message binary_to_terminal(const Format &format) noexcept;

// What the selection leaves nothing of, or too much.
Message no_colour_found() noexcept;
Message nothing_left_after_skip(std::uint64_t skip, std::span<const SnesColor> read) noexcept;
Message padding_too_far(std::span<const SnesColor> kept, std::uint64_t pad) noexcept;

// More colours than the output's format holds.
Message too_many_for_format(const Format &format, std::size_t found) noexcept;

// An output larger than the output buffer.
Message output_too_large() noexcept;

} // namespace messages

} // namespace snes_color::palette

#endif // SNES_COLOR_PALETTE_MESSAGES_HPP
