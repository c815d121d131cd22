/*
 * Decides which formats a conversion reads and writes, from the format asked for, then the file's
 * extension, then the input's first bytes or a default for the output. A FormatChoice with neither
 * format nor message means undecided, which leaves the choice to the next step; one with a message
 * is a failure. The extension helpers below scan the format table and ignore case.
 */
#include "format_choice.hpp"

#include <algorithm>

#include "messages.hpp"

namespace snes_color::palette {

FormatChoice input_format_by_name(const ConversionFiles &files) noexcept {
  if (files.from != nullptr) {
    return {files.from, {}};
  }
  if (io::is_standard_stream(files.input)) {
    return {};
  }
  // An unknown or shared extension gives null without a message, so the content can still decide.
  return {format_with_extension(io::extension_of(files.input)), {}};
}

FormatChoice input_format_by_content(const ConversionFiles &files,
                                     std::string_view first_bytes) noexcept {
  const std::string_view extension = io::extension_of(files.input);
  const bool shared = formats_with_extension(extension) > 1;
  for (const Format &format : formats()) {
    // A shared extension narrows the search to the formats that have it. With no known extension,
    // or one that a single format has, every format is tried.
    const bool candidate = !shared || has_extension(format, extension);
    // The null test must come before the call, as a format may have no recogniser. The first match
    // wins, so table order matters when several would accept the same bytes.
    if (candidate && format.recognise != nullptr && format.recognise(first_bytes)) {
      return {&format, {}};
    }
  }
  return {nullptr, messages::unknown_input_format(files.input)};
}

FormatChoice output_format_by_name(const ConversionFiles &files) noexcept {
  if (files.to != nullptr) {
    return {files.to, {}};
  }
  if (io::is_standard_stream(files.output)) {
    return {};
  }
  const std::string_view extension = io::extension_of(files.output);
  // Output has no content to tell sharers apart, so what input leaves undecided is an error here.
  if (formats_with_extension(extension) > 1) {
    return {nullptr, messages::shared_output_extension(files.output, "--to")};
  }
  return {format_with_extension(extension), {}};
}

const Format &default_output_format(const Format &input) noexcept {
  const auto found = std::ranges::find_if(formats(), [&](const Format &format) noexcept {
    return format.default_output && format.side != input.side;
  });
  // Dereferenced without a check: the table must hold a default output for each side.
  return *found;
}

bool has_extension(const Format &format, std::string_view extension) noexcept {
  return std::ranges::any_of(format.extensions, [&](std::string_view known) noexcept {
    // Without the test for empty, a file without an extension would match an unused slot.
    return !known.empty() && same_ignoring_case(extension, known);
  });
}

std::size_t formats_with_extension(std::string_view extension) noexcept {
  return static_cast<std::size_t>(std::ranges::count_if(
      formats(), [&](const Format &format) noexcept { return has_extension(format, extension); }));
}

const Format *format_with_extension(std::string_view extension) noexcept {
  // Null covers both none and several; past this test the search below is sure to find one.
  if (formats_with_extension(extension) != 1) {
    return nullptr;
  }
  return &*std::ranges::find_if(
      formats(), [&](const Format &format) noexcept { return has_extension(format, extension); });
}

std::string_view known_extension(std::string_view extension) noexcept {
  for (const Format &format : formats()) {
    const auto *const found =
        std::ranges::find_if(format.extensions, [extension](std::string_view known) noexcept {
          return !known.empty() && same_ignoring_case(extension, known);
        });
    if (found != std::ranges::end(format.extensions)) {
      // Returns the table's own spelling, not the caller's.
      return *found;
    }
  }
  return {};
}

void append_sharers(Message &text, std::string_view extension, Sharers which,
                    std::string_view Format::*field, std::string_view last) noexcept {
  const auto shares = [&](const Format &format) noexcept {
    const bool own = has_extension(format, extension);
    const bool named_only =
        !format.also_in.empty() && same_ignoring_case(extension, format.also_in);
    // A format that both has the extension and names it in also_in still counts once.
    return own || (which == Sharers::all && named_only);
  };
  const auto count = static_cast<std::size_t>(std::ranges::count_if(formats(), shares));
  std::size_t done = 0;
  for (const Format &format : formats()) {
    if (shares(format)) {
      // With three sharers the separators are nothing, ", " and `last`; with two, nothing and
      // `last`.
      text.append(done == 0 ? "" : done + 1 == count ? last : ", ");
      text.append(format.*field);
      ++done;
    }
  }
}

} // namespace snes_color::palette
