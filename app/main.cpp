// snes-color: converts one colour between RGB and the SNES colour word, in a dialogue on
// standard input and output. Arguments and the environment are ignored; the status is always 0.
#include "dialogue.hpp"
#include "standard_streams.hpp"

// So that the reads skip long runs of white space a block at a time.
static_assert(snes_color::app::BufferedReader<snes_color::app::StandardInput>);

int main() {
  static snes_color::app::StandardInput input;
  snes_color::app::StandardOutput output;
  snes_color::app::run_dialogue(input, output);
  output.flush();
  return 0;
}
