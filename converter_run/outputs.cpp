/*
 * Gathers a run's outputs and then puts them in place. add() sorts each into the list of files or
 * the single slot for standard output, holding views and not copies, and write() hands over the
 * files first. The other functions let a converter turn down binary data for a terminal and pass
 * bytes as text.
 */
#include "outputs.hpp"

#include "file_names.hpp"
#include "text.hpp"

namespace snes_color::converter_run {

void Outputs::add(const command_line::NamedFile &file, std::string_view data) noexcept {
  if (!file.given) {
    return;
  }
  if (io::is_standard_stream(file.path)) {
    to_standard_output_ = true;
    standard_output_data_ = data;
  } else if (file_count_ != most) {
    // Only the start of the path is passed on, without its length, so the path must end in a NUL.
    files_[file_count_++] = {file.path.data(), data};
  }
}

Status Outputs::write(const Ending &ending) const noexcept {
  platform::Reason why;
  std::size_t at_fault = 0;
  if (!platform::replace_files({files_, file_count_}, at_fault, why)) {
    return ending.write_error(files_[at_fault].path, why);
  }
  // Reached only once the files are in place: what has gone to standard output cannot be taken
  // back.
  if (to_standard_output_ && !platform::write_standard_output(standard_output_data_, why)) {
    return ending.write_error("-", why);
  }
  return converted;
}

bool to_terminal(const command_line::NamedFile &file) noexcept {
  return file.given && io::is_standard_stream(file.path) && platform::standard_output_is_terminal();
}

Status refuse_terminal(const Ending &ending, std::string_view data_name,
                       std::string_view option) noexcept {
  return ending.usage_error(message(data_name,
                                    " is binary data and is not written to a terminal; use ",
                                    option, " FILE or a pipe")
                                .view());
}

std::string_view bytes_of(std::span<const std::uint8_t> bytes) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the file's bytes as they are.
  return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

} // namespace snes_color::converter_run
