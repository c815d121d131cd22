// The two interfaces that the dialogue talks to. Templates constrained by these concepts, not
// virtual classes, so that the program links nothing of the C++ runtime library.
#ifndef SNES_COLOR_DIALOGUE_STREAM_CONCEPTS_HPP
#define SNES_COLOR_DIALOGUE_STREAM_CONCEPTS_HPP

#include <concepts>
#include <cstddef>
#include <string_view>

namespace snes_color::dialogue {

// What peek() returns when no character is available.
inline constexpr int end_of_input = -1;

// A source of characters with one character of lookahead.
//  - peek() returns the next character as 0 to 255 without consuming it, or end_of_input;
//    calling it again before advance() returns the same and never waits again.
//  - advance() consumes the character that peek() returned; only valid after peek() returned
//    a character.
//  - begin_read() is called at the start of every read. A source whose end of input is final
//    ignores it; an interactive one forgets an end of input met by the previous read, so that
//    the next peek() waits for typing again.
template <class R>
concept Reader = requires(R &reader) {
  { reader.peek() }
  noexcept->std::same_as<int>;
  { reader.advance() }
  noexcept;
  { reader.begin_read() }
  noexcept;
};

// A reader that holds its input in a block of memory may also let the reads see that block, so
// that a run of white space, however long, is skipped in one pass over memory instead of a
// peek() and an advance() for each character.
//  - buffered() returns the characters in memory that are not consumed yet, beginning with the
//    one that peek() returned; it never waits and never reads.
//  - advance(count) consumes the first count of them.
template <class R>
concept BufferedReader = Reader<R> && requires(R &reader, const R &shown, std::size_t count) {
  { shown.buffered() }
  noexcept->std::same_as<std::string_view>;
  { reader.advance(count) }
  noexcept;
};

// A sink for texts. write() takes one whole text; it cannot fail as far as the caller sees.
template <class W>
concept Writer = requires(W &writer, std::string_view text) {
  { writer.write(text) }
  noexcept;
};

} // namespace snes_color::dialogue

#endif // SNES_COLOR_DIALOGUE_STREAM_CONCEPTS_HPP
