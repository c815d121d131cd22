/*
 * Checks the name a palette gets in the written file: the given name if there is one, else the
 * input's file name without directory and extension, or "palette" for "-". The output format
 * decides how much is changed: c and asm need an identifier, while gpl keeps spaces and hyphens
 * and has a line feed turned into a space.
 */
#include "palette_name.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace {

using snes_color::palette::ConversionFiles;
using snes_color::palette::format_named;

struct PaletteNameCase {
  std::string_view input;
  std::string_view given; // empty: no --name
  std::string_view output;
  std::string_view name;
};

TEST(palette_name, comes_from_the_input_and_is_made_an_identifier_for_source) {
  // In the name with F0 9F 8E A8, those four bytes give one '_', the x stays, and the two bytes of
  // the unfinished character at the end give one '_' together: "_x_".
  const PaletteNameCase cases[] = {
      {"sprites/hero.gpl", "", "gpl", "hero"},
      {"sprites/hero.gpl", "", "c", "hero"},
      {"my-pal 2.gpl", "", "asm", "my_pal_2"},
      {"my-pal 2.gpl", "", "gpl", "my-pal 2"},
      {"2nd.gpl", "", "c", "_2nd"},
      {"-", "", "c", "palette"},
      {"-", "", "gpl", "palette"},
      {"noextension", "", "gpl", "noextension"},
      {"a.gpl", "Title Screen", "gpl", "Title Screen"},
      {"a.gpl", "Title Screen", "c", "Title_Screen"},
      {"a.gpl", "two\nlines", "gpl", "two lines"},
      // A character of several bytes is one '_'; a byte that starts none is one too.
      {"a.gpl", "caf\xC3\xA9", "asm", "caf_"},
      {"a.gpl",
       "\xC3\x9Cn\xC3\xAF"
       "code",
       "c", "_n_code"},
      {"a.gpl", "\xF0\x9F\x8E\xA8x\xE2\x82", "c", "_x_"},
      {"a.gpl", "\x80\x80x", "asm", "__x"},
      // A keyword, a register or a name of <stdint.h> gets a trailing '_' where it goes.
      {"default.gpl", "", "c", "default_"},
      {"default.gpl", "", "asm", "default"},
      {"x.gpl", "", "asm", "x_"},
      {"x.gpl", "", "c", "x"},
      {"a.gpl", "uint16_t", "c", "uint16_t_"},
      {"a.gpl", "TAX", "asm", "TAX_"},
  };
  for (const auto &[input, given, output, name] : cases) {
    ConversionFiles options;
    options.input = input;
    // An empty text in the table stands for an absent option, so a name given as empty is not
    // covered here.
    options.has_name = !given.empty();
    options.name = given;
    char storage[64];
    EXPECT_EQ(palette_name(options, *format_named(output), storage, sizeof storage), name)
        << input << " " << given << " " << output;
  }
}

} // namespace
