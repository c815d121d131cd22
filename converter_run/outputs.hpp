// The outputs of a converter's run, put in place all together or not at all: every file named
// is written complete beside its target and renamed over it only when every one is, and at
// most one output goes to standard output, after them. Binary data is not written to a
// terminal.
#ifndef SNES_COLOR_CONVERTER_RUN_OUTPUTS_HPP
#define SNES_COLOR_CONVERTER_RUN_OUTPUTS_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "converter_files.hpp"
#include "ending.hpp"
#include "named_file.hpp"

namespace snes_color::converter_run {

// The outputs, as they are to be put in place: the files first, then at most one to standard
// output. The command line has seen to it that the files are distinct and that at most one is
// "-".
class Outputs {
public:
  // The most outputs of a run.
  static constexpr std::size_t most = 4;

  // The data to write to the file, if the command line names it; the data must stay until
  // write().
  void add(const command_line::NamedFile &file, std::string_view data) noexcept;

  // Puts every output in place: converted, or the error of the first one that could not be
  // written, the files then left as they were.
  Status write(const Ending &ending) const noexcept;

private:
  platform::FileToWrite files_[most] = {};
  std::size_t file_count_ = 0;
  bool to_standard_output_ = false;
  std::string_view standard_output_data_;
};

// Whether the file named is standard output, and that is a terminal.
bool to_terminal(const command_line::NamedFile &file) noexcept;

// The usage error of binary data that would go to a terminal: "DATA is binary data and is not
// written to a terminal; use OPTION FILE or a pipe".
Status refuse_terminal(const Ending &ending, std::string_view data_name,
                       std::string_view option) noexcept;

// Bytes as the text that an output takes.
std::string_view bytes_of(std::span<const std::uint8_t> bytes) noexcept;

} // namespace snes_color::converter_run

#endif // SNES_COLOR_CONVERTER_RUN_OUTPUTS_HPP
