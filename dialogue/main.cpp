// snes-color: converts one colour between RGB and the SNES colour word, in a dialogue on
// standard input and output. Arguments and the environment are ignored; the status is always 0.
#include "dialogue.hpp"
#include "standard_streams.hpp"

// So that the reads skip long runs of white space a block at a time.
static_assert(snes_color::dialogue::BufferedReader<snes_color::dialogue::StandardInput>);

int main() {
  static snes_color::dialogue::StandardInput input;
  snes_color::dialogue::StandardOutput output;
  snes_color::dialogue::run_dialogue(input, output);
  output.flush();
  return 0;
}
