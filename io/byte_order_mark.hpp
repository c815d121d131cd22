// UTF-8's byte order mark, which every reader of text drops from the start of its input.
#ifndef SNES_COLOR_IO_BYTE_ORDER_MARK_HPP
#define SNES_COLOR_IO_BYTE_ORDER_MARK_HPP

#include <string_view>

#include "text.hpp"

namespace snes_color::io {

inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The text without the byte order mark that it may start with: the same text when it starts
// with none.
constexpr std::string_view without_byte_order_mark(std::string_view start) noexcept {
  return start.starts_with(byte_order_mark) ? slice(start, byte_order_mark.size()) : start;
}

} // namespace snes_color::io

#endif // SNES_COLOR_IO_BYTE_ORDER_MARK_HPP
