// The reading of text formats a line at a time that drives the input and fills the list: the
// lines until a reader is done, the formats of an entry a line, the components of an entry,
// the fixed lines of a header, and the failures of a line that could not be read.
#ifndef SNES_COLOR_PALETTE_READING_TEXT_LINES_HPP
#define SNES_COLOR_PALETTE_READING_TEXT_LINES_HPP

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <snes_color.hpp>

#include "colour_list.hpp"
#include "failure.hpp"
#include "input.hpp"
#include "text.hpp"
#include "text_scanning.hpp"

namespace snes_color::palette::text_lines {

// The message that says what was expected and then quotes the input's text that was found
// instead: expected_found(message("colour expected"), "12345") says: colour expected, found
// "12345".
Message expected_found(Message expected, std::string_view found) noexcept;

// The failure that a line read which gave no line means: the input could not be read, or its
// next line is too long. Only for LineStatus::read_error and LineStatus::too_long.
io::Failure unreadable_line(const io::Input &input, io::LineStatus status) noexcept;

// Reads the input a line at a time, giving the text of each line to `take`, until `done()`,
// asked before each line, says that the reader has all it wants; or until the input ends, a
// line cannot be read (the failure of unreadable_line()), or `take` returns a failure. Before
// each line, `take_buffered()` may take whole lines from the input's buffer itself, in a form
// that it reads more quickly than a line at a time. Returns the failure of either, else
// nothing.
template <class Take, class Done, class TakeBuffered>
io::ReadOutcome read_lines_until(io::Input &input, Take &&take, Done &&done,
                                 TakeBuffered &&take_buffered) noexcept {
  while (!done()) {
    if (io::ReadOutcome failure = take_buffered()) {
      return failure;
    }
    const io::LineRead line = input.next_line();
    if (line.status == io::LineStatus::end) {
      return std::nullopt;
    }
    if (line.status != io::LineStatus::line) {
      return unreadable_line(input, line.status);
    }
    if (io::ReadOutcome failure = take(line.text)) {
      return failure;
    }
  }
  return std::nullopt;
}

template <class Take, class Done>
io::ReadOutcome read_lines_until(io::Input &input, Take &&take, Done &&done) noexcept {
  return read_lines_until(input, take, done,
                          []() noexcept -> io::ReadOutcome { return std::nullopt; });
}

// read_lines_until() up to the end of the input.
template <class Take> io::ReadOutcome read_lines(io::Input &input, Take &&take) noexcept {
  return read_lines_until(input, take, []() noexcept { return false; });
}

// Adds an entry of a format to the list: a colour, packed, or a word as the input holds it.
// False, adding nothing, when the list is full. Inline, as the list's own adding is: a reader
// adds every entry through one of these.
inline bool add_entry(ColourList &list, RgbColor colour) noexcept { return list.add_rgb(colour); }
inline bool add_entry(ColourList &list, std::uint16_t word) noexcept { return list.add_word(word); }

// Reads a format of an entry a line. Each line that is not blank and not a comment (see
// content_of()) is an entry: `entry_of` takes its text without blanks and gives its colour or
// its word, or nothing when the text is none; then the read fails at that line, saying
// `expected` and quoting the text.
template <class EntryOf>
io::ReadOutcome read_entry_lines(io::Input &input, ColourList &list, std::optional<char> comment,
                                 std::string_view expected, EntryOf &&entry_of) noexcept {
  return read_lines(input, [&](std::string_view line) noexcept -> io::ReadOutcome {
    // The usual line is the entry and nothing else; an entry holds no blank and starts with
    // no comment, so what entry_of() takes of the line as it is, it takes of its content too.
    if (const auto entry = entry_of(line)) {
      if (!add_entry(list, *entry)) {
        return too_many_colours(io::Place::line, input.line_number());
      }
      return std::nullopt;
    }
    const auto content = text_scanning::content_of(line, comment);
    if (!content) {
      return std::nullopt;
    }
    const auto entry = entry_of(*content);
    if (!entry) {
      return io::failure_at_line(input.line_number(), expected_found(message(expected), *content));
    }
    if (!add_entry(list, *entry)) {
      return too_many_colours(io::Place::line, input.line_number());
    }
    return std::nullopt;
  });
}

// Adds the colour of an entry line's fields, three or four: each must be a component, 0 to
// 255, of which the first three are the colour (a fourth, alpha, is not kept). Else the failure
// at the input's line, quoting the first field that is no component.
io::ReadOutcome add_components(const io::Input &input, std::span<const std::string_view> fields,
                               ColourList &list) noexcept;

// A line that a header must have: its text without trailing blanks, or the failure that stops
// the reading there.
struct ExpectedLine {
  std::string_view text;
  io::ReadOutcome failure;
};

// The next line, which the header needs; when the input ends before it, the failure at the
// line where it was `expected`.
ExpectedLine expected_line(io::Input &input, const Message &expected) noexcept;

// The next line, which must be `wanted` (trailing blanks aside); else a failure saying that it
// was `expected`.
io::ReadOutcome read_fixed_line(io::Input &input, std::string_view wanted,
                                const Message &expected) noexcept;

} // namespace snes_color::palette::text_lines

#endif // SNES_COLOR_PALETTE_READING_TEXT_LINES_HPP
