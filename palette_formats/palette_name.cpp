#include "palette_name.hpp"

#include "file_names.hpp"
#include "text.hpp"

namespace snes_color::palette {

namespace {

bool identifier_character(char c, bool first) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (!first && c >= '0' && c <= '9');
}

// The bytes of the UTF-8 character that `first` starts, in text after it: the lead byte and the
// continuation bytes that belong to it; 1 for any byte that starts no such character.
std::size_t utf8_character_length(char first, std::string_view text) noexcept {
  const auto lead = static_cast<unsigned char>(first);
  const std::size_t length = lead >= 0xC2u && lead <= 0xDFu   ? 2
                             : lead >= 0xE0u && lead <= 0xEFu ? 3
                             : lead >= 0xF0u && lead <= 0xF4u ? 4
                                                              : 1;
  std::size_t taken = 1;
  while (taken != length && taken - 1 != text.size() &&
         (static_cast<unsigned char>(text[taken - 1]) & 0xC0u) == 0x80u) {
    ++taken;
  }
  return taken;
}

} // namespace

std::string_view palette_name(const ConversionFiles &files, const Format &output, char *storage,
                              std::size_t capacity) noexcept {
  std::string_view name = files.name;
  if (!files.has_name) {
    name = "palette";
    if (!io::is_standard_stream(files.input)) {
      const std::string_view file = io::file_name(files.input);
      const std::string_view extension = io::extension_of(file);
      if (file.size() > extension.size()) {
        name = slice(file, 0, file.size() - extension.size());
      }
    }
  }
  const bool identifier = output.naming == Naming::identifier;
  // Room is kept for the '_' that a leading digit or a reserved name gets.
  const std::size_t room = identifier && capacity > 2 ? capacity - 2 : capacity;
  std::size_t size = 0;
  if (identifier && !name.empty() && !identifier_character(name[0], true) &&
      identifier_character(name[0], false)) {
    storage[size++] = '_';
  }
  for (std::size_t at = 0; at != name.size() && size < room;) {
    const char c = name[at];
    if (!identifier) {
      // One line: a control character would end the Name: line, or worse.
      const auto byte = static_cast<unsigned char>(c);
      storage[size++] = byte < 0x20u || byte == 0x7Fu ? ' ' : c;
      ++at;
      continue;
    }
    const bool kept = identifier_character(c, false);
    storage[size++] = kept ? c : '_';
    // A character of several bytes becomes one '_'.
    at += kept ? 1 : utf8_character_length(c, slice(name, at + 1));
  }
  if (size == 0) {
    return "palette";
  }
  if (identifier && output.reserved(std::string_view(storage, size))) {
    storage[size++] = '_';
  }
  return {storage, size};
}

} // namespace snes_color::palette
