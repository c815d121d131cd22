// Whole conversations: an input and exactly what the program writes for it, with "\n" line
// ends. Shared by the in-memory dialogue tests and the tests of the built program.
#ifndef SNES_COLOR_TESTS_DIALOGUE_TRANSCRIPTS_HPP
#define SNES_COLOR_TESTS_DIALOGUE_TRANSCRIPTS_HPP

#include <string>
#include <string_view>
#include <vector>

namespace snes_color::testing {

// Has to stay above the two strings below, which are built from it when the program starts.
inline const std::string menu =
    "What conversion type do you want?\n 1 - RGB to SNES\n 2 - SNES to RGB\n\n";
// Prompts follow each other directly because the replies are not part of the output.
inline const std::string asks_rgb = menu + "\n\nEnter Red: \n\nEnter Green: \n\nEnter Blue: ";
inline const std::string asks_word = menu + "\n\nEnter Snes Color: ";

// The word is given as shown, low byte first: red 255 alone is level 31, 0x001F, and so 1F00.
inline std::string word_result(std::string_view shown) {
  return asks_rgb + "\n\nSnes Color = " + std::string(shown) + "\n";
}

// Components are 5-bit levels times 8, so full intensity is 248, not 255.
inline std::string colour_result(int red, int green, int blue) {
  return asks_word + "Red - " + std::to_string(red) + "\nGreen - " + std::to_string(green) +
         "\nBlue - " + std::to_string(blue) + "\n";
}

struct Transcript {
  std::string input;
  std::string output;
};

inline const std::vector<Transcript> &transcripts() {
  // Components keep their low eight bits: 256, 300 and -1 act as 0, 44 and 255, levels 0, 5 and
  // 31, which make 0x7CA0, shown as A07C. A character that no read accepts stays in place and
  // fails the later reads too, while a lone minus is used up, so 8 and 16 still reach green and
  // blue. A short word is filled with zeros on the left: 1F is 001F, the word 0x1F00. The input
  // with a zero byte gives its length of 7 so that it is not cut there.
  static const std::vector<Transcript> all = {
      {"", menu},
      {"0\n", menu},
      {"3\n", menu},
      {"-1\n", menu},
      {"abc\n", menu},
      {"4294967297\n255\n0\n0\n", word_result("1F00")},
      {"1\n255\n0\n0\n", word_result("1F00")},
      {"1\r\n255\r\n0\r\n0\r\n", word_result("1F00")},
      {"1\n256\n300\n-1\n", word_result("A07C")},
      {"1 255 255 255\n", word_result("FF7F")},
      {"1.5\n", word_result("0000")},
      {"1\nabc\n7\n7\n", word_result("0000")},
      {"1\n12-5\n0\n", word_result("E103")},
      {"1\n-\n8\n16\n", word_result("2008")},
      {"1\n", word_result("0000")},
      {"1\n100\n150\n200", word_result("4C66")},
      {std::string("1\n9\0\n9\n", 7), word_result("0100")},
      {"1\n7\x1A\n9\n", word_result("0000")},
      {"1\n\xFF"
       "1\n9\n9\n",
       word_result("0000")},
      {"2\n1F00\n", colour_result(248, 0, 0)},
      {"2\n1f00\n", colour_result(248, 0, 0)},
      {"2\n0x1F00\n", colour_result(248, 0, 0)},
      {"2\n1F\n", colour_result(0, 192, 56)},
      {"2\n1F00FF\n", colour_result(248, 0, 0)},
      {"2\n-1\n", colour_result(248, 248, 248)},
      {"2\nFFFF\n", colour_result(248, 248, 248)},
      {"2\n-0x1F00\n", colour_result(240, 56, 32)},
      {"2\nzz\n", colour_result(0, 0, 0)},
      {"2\n0x\n", colour_result(0, 0, 0)},
      {"2\n", colour_result(0, 0, 0)},
      {"2F\n", colour_result(0, 192, 24)},
      {"2\n1234", colour_result(144, 0, 104)},
  };
  return all;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_DIALOGUE_TRANSCRIPTS_HPP
