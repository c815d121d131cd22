// The conversation of one run: the menu, the replies for the chosen direction, the result.
#ifndef SNES_COLOR_DIALOGUE_DIALOGUE_HPP
#define SNES_COLOR_DIALOGUE_DIALOGUE_HPP

#include <cstdint>
#include <string_view>

#include <snes_color.hpp>

#include "scanner.hpp"
#include "stream_concepts.hpp"
#include "text.hpp"

namespace snes_color::dialogue {

namespace texts {
inline constexpr std::string_view menu =
    "What conversion type do you want?\n 1 - RGB to SNES\n 2 - SNES to RGB\n\n";
inline constexpr std::string_view red_prompt = "\n\nEnter Red: ";
inline constexpr std::string_view green_prompt = "\n\nEnter Green: ";
inline constexpr std::string_view blue_prompt = "\n\nEnter Blue: ";
inline constexpr std::string_view snes_result_label = "\n\nSnes Color = ";
inline constexpr std::string_view snes_prompt = "\n\nEnter Snes Color: ";
inline constexpr std::string_view red_label = "Red - ";
inline constexpr std::string_view green_label = "Green - ";
inline constexpr std::string_view blue_label = "Blue - ";
inline constexpr std::string_view line_end = "\n";
} // namespace texts

namespace detail {

// A reply that yields no number leaves its value as it was; that is never reported.
constexpr void read_decimal_into(Reader auto &in, std::int32_t &target) noexcept {
  if (const auto number = read_decimal(in)) {
    target = *number;
  }
}

// A component keeps the low 8 bits of its reply: 256 gives 0, 300 gives 44, -1 gives 255.
constexpr std::uint8_t ask_component(Reader auto &in, Writer auto &out,
                                     std::string_view prompt) noexcept {
  out.write(prompt);
  std::int32_t reply = 0;
  read_decimal_into(in, reply);
  return static_cast<std::uint8_t>(reply);
}

constexpr void convert_rgb_to_snes(Reader auto &in, Writer auto &out) noexcept {
  RgbColor color{0, 0, 0};
  color.red = ask_component(in, out, texts::red_prompt);
  color.green = ask_component(in, out, texts::green_prompt);
  color.blue = ask_component(in, out, texts::blue_prompt);
  const std::uint16_t shown = swap_bytes(rgb_to_snes(color));
  Text<24> line;
  line.append(texts::snes_result_label);
  append_hex(line, shown, 4);
  line.append(texts::line_end);
  out.write(line.view());
}

constexpr void write_component(Writer auto &out, std::string_view label,
                               std::uint8_t component) noexcept {
  Text<16> line;
  line.append(label);
  append_decimal(line, component);
  line.append(texts::line_end);
  out.write(line.view());
}

constexpr void convert_snes_to_rgb(Reader auto &in, Writer auto &out) noexcept {
  std::int32_t entered = 0;
  out.write(texts::snes_prompt);
  if (const auto number = read_hex(in)) {
    entered = *number;
  }
  const RgbColor color = snes_to_rgb(swap_bytes(static_cast<std::uint16_t>(entered)));
  write_component(out, texts::red_label, color.red);
  write_component(out, texts::green_label, color.green);
  write_component(out, texts::blue_label, color.blue);
}

} // namespace detail

// Runs the whole dialogue once: writes the menu, reads the choice, and for 1 or 2 carries out
// that conversion; any other reply, or none, ends it after the menu. Never fails.
constexpr void run_dialogue(Reader auto &in, Writer auto &out) noexcept {
  out.write(texts::menu);
  std::int32_t choice = 0;
  detail::read_decimal_into(in, choice);
  if (choice == 1) {
    detail::convert_rgb_to_snes(in, out);
  } else if (choice == 2) {
    detail::convert_snes_to_rgb(in, out);
  }
}

} // namespace snes_color::dialogue

#endif // SNES_COLOR_DIALOGUE_DIALOGUE_HPP
