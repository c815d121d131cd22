/*
 * Finds two files of one command line that cannot be used together and words the usage error. Both
 * checks run the same search, first_clash, with their own test of what a clash is, and use the
 * indices it returns to name the options at fault.
 */
#include "file_roles.hpp"

#include <cstddef>
#include <utility>

#include "file_names.hpp"

namespace snes_color::command_line {

namespace {

// The first two of the files given, in order, for which `clash` holds, as the pair's indices.
template <class Clash>
std::optional<std::pair<std::size_t, std::size_t>> first_clash(std::span<const FileRole> roles,
                                                               Clash clash) noexcept {
  // Pairs are tried as (0,1), (0,2), (1,2) and so on, so the earliest file in the caller's order
  // is named first. With fewer than two files there is no pair to try.
  for (std::size_t first = 0; first != roles.size(); ++first) {
    for (std::size_t second = first + 1; second != roles.size(); ++second) {
      const NamedFile &one = *roles[first].file;
      const NamedFile &other = *roles[second].file;
      // `given` is tested first because files not given share the default empty path and would
      // otherwise count as equal.
      if (one.given && other.given && clash(one, other)) {
        return std::pair{first, second};
      }
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<Message> clashing_outputs(std::span<const FileRole> outputs) noexcept {
  const auto found = first_clash(
      outputs, [](const NamedFile &one, const NamedFile &other) { return one.path == other.path; });
  if (!found) {
    return std::nullopt;
  }
  const FileRole &one = outputs[found->first];
  const FileRole &other = outputs[found->second];
  // The two paths are equal here, so testing one of them answers for both.
  if (io::is_standard_stream(one.file->path)) {
    return message(one.option, " and ", other.option,
                   " both write to standard output; only one of them may");
  }
  Message text = message(one.option, " and ", other.option, " both name ");
  append_quoted_name(text, one.file->path);
  return text;
}

std::optional<Message> clashing_inputs(std::span<const FileRole> inputs) noexcept {
  // Unlike outputs, two inputs may name the same file; only standard input cannot be shared.
  const auto found = first_clash(inputs, [](const NamedFile &one, const NamedFile &other) {
    return io::is_standard_stream(one.path) && io::is_standard_stream(other.path);
  });
  if (!found) {
    return std::nullopt;
  }
  return message(inputs[found->first].option, " and ", inputs[found->second].option,
                 " both read standard input; only one of them may");
}

} // namespace snes_color::command_line
