/*
 * Settles what a conversion reads, writes and reports, working on text and words in memory with no
 * file access of its own. The input's format is sought by name first, and by content only when
 * that gives neither a format nor an error; the output's format falls back on
 * default_output_format() in the same way. select_words() then cuts and pads the colours, and its
 * `first` and `kept` fit the range that the longer append_warnings() takes. Failures come back as
 * values, which the append functions put into words.
 */
#include "conversion.hpp"

#include <algorithm>

namespace snes_color::palette {

namespace {

// The directory part ends at the last '/', and on Windows at a '\' or a drive's ':' too;
// neither occurs in a file name that a palette would have elsewhere.
std::string_view file_name(std::string_view path) noexcept {
  // A path that ends in a separator gives an empty name.
  const std::size_t slash = path.find_last_of("/\\:");
  return slash == std::string_view::npos ? path : slice(path, slash + 1);
}

// ".GPL" of "dir/Palette.GPL"; empty for none, and for a name that only begins with a dot.
std::string_view extension_of(std::string_view path) noexcept {
  // Only the file name is searched, so the dot of "dir.d/palette" does not count. The last dot
  // decides: "a.tar.gpl" gives ".gpl".
  const std::string_view name = file_name(path);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view{} : slice(name, dot);
}

Message named(std::string_view text) noexcept {
  Message result;
  append_name(result, text);
  return result;
}

bool identifier_character(char c, bool first) noexcept {
  // The ranges are spelled out, so the locale has no say and bytes from 0x80 up are refused.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (!first && c >= '0' && c <= '9');
}

// The bytes of the UTF-8 character that `first` starts, in text after it: the lead byte and the
// continuation bytes that belong to it; 1 for any byte that starts no such character.
std::size_t utf8_character_length(char first, std::string_view text) noexcept {
  const auto lead = static_cast<unsigned char>(first);
  // 0xC0, 0xC1 and 0xF5 up never start a character in UTF-8, so they count as single bytes.
  const std::size_t length = lead >= 0xC2u && lead <= 0xDFu   ? 2
                             : lead >= 0xE0u && lead <= 0xEFu ? 3
                             : lead >= 0xF0u && lead <= 0xF4u ? 4
                                                              : 1;
  std::size_t taken = 1;
  // `taken - 1` is the index in `text`, which begins one byte after the lead. Stopping at its end,
  // or at the first byte that is no continuation, keeps a cut character from swallowing what
  // follows: E2 82 41 gives 2, and the 41 is looked at on its own.
  while (taken != length && taken - 1 != text.size() &&
         (static_cast<unsigned char>(text[taken - 1]) & 0xC0u) == 0x80u) {
    ++taken;
  }
  return taken;
}

// "snes-palette: FILE: warning: ", which every warning starts with.
void append_warning_start(Output &lines, std::string_view file) noexcept {
  lines.append("snes-palette: ");
  append_name(lines, file);
  lines.append(": warning: ");
}

void append_more(Output &lines, std::size_t more) noexcept {
  if (more != 0) {
    lines.append(" (and ");
    append_count(lines, more);
    lines.append(more == 1 ? " more such colour)" : " more such colours)");
  }
}

} // namespace

void append_where(Output &line, std::string_view file, const Failure &failure) noexcept {
  append_name(line, file);
  switch (failure.place) {
  case Place::file:
    break;
  case Place::line:
    line.append(":");
    append_decimal(line, failure.at);
    break;
  case Place::byte:
    line.append(": byte ");
    append_decimal(line, failure.at);
    break;
  case Place::colour:
    line.append(": colour ");
    append_decimal(line, failure.at);
    break;
  case Place::pixel:
    // The one place with two numbers: `at` 3 and `y` 7 give "FILE: 3,7".
    line.append(": ");
    append_decimal(line, failure.at);
    line.append(",");
    append_decimal(line, failure.y);
    break;
  }
}

FormatChoice input_format_by_name(const Options &options) noexcept {
  if (options.from != nullptr) {
    return {options.from, {}};
  }
  if (is_standard_stream(options.input)) {
    return {};
  }
  // Null both for an extension that no format has and for one that several share.
  return {format_with_extension(extension_of(options.input)), {}};
}

FormatChoice input_format_by_content(const Options &options,
                                     std::string_view first_bytes) noexcept {
  const std::string_view path = options.input;
  const std::string_view extension = extension_of(path);
  // A shared extension narrows the search to the formats that have it; otherwise every format with
  // a recogniser is tried. The first to accept wins, so the table's order matters where two would
  // accept the same bytes.
  const bool shared = formats_with_extension(extension) > 1;
  for (const Format &format : formats()) {
    const bool candidate = !shared || has_extension(format, extension);
    if (candidate && format.recognise != nullptr && format.recognise(first_bytes)) {
      return {&format, {}};
    }
  }
  FormatChoice choice;
  choice.error = named(path);
  if (shared) {
    choice.error.append(": neither ");
    append_sharers(choice.error, extension, Sharers::own, &Format::content, " nor ");
    for (const Format &format : formats()) {
      // `extension` is not empty here, since it matched a known one, so formats with an empty
      // `also_in` are not listed.
      if (same_ignoring_case(extension, format.also_in)) {
        choice.error.append("; for ");
        choice.error.append(format.content);
        choice.error.append(" use --from ");
        choice.error.append(format.name);
      }
    }
  } else {
    choice.error.append(": cannot tell the format from the name or the content; name it with "
                        "--from (");
    choice.error.append(format_names().view());
    choice.error.append(")");
  }
  return choice;
}

FormatChoice output_format_by_name(const Options &options) noexcept {
  if (options.to != nullptr) {
    return {options.to, {}};
  }
  if (is_standard_stream(options.output)) {
    return {};
  }
  const std::string_view extension = extension_of(options.output);
  // An output has no content to tell the sharers apart, so only --to can settle a shared
  // extension. An unknown extension is no error: it gives the null format at the end.
  if (formats_with_extension(extension) > 1) {
    FormatChoice choice;
    choice.error = named(options.output);
    choice.error.append(": a ");
    // The table's spelling is shown, so "X.PAL" is reported as ".pal".
    choice.error.append(known_extension(extension));
    choice.error.append(" file may be ");
    append_sharers(choice.error, extension, Sharers::all, &Format::name, " or ");
    choice.error.append("; name the format with --to");
    return choice;
  }
  return {format_with_extension(extension), {}};
}

const Format &default_output_format(const Format &input) noexcept {
  // The table must hold a default_output format on each side, because the result is dereferenced
  // without a test for the end.
  const auto found = std::ranges::find_if(formats(), [&](const Format &format) noexcept {
    return format.default_output && format.side != input.side;
  });
  return *found;
}

std::string_view palette_name(const Options &options, const Format &output, char *storage,
                              std::size_t capacity) noexcept {
  std::string_view name = options.name;
  if (!options.has_name) {
    name = "palette";
    if (!is_standard_stream(options.input)) {
      const std::string_view file = file_name(options.input);
      const std::string_view extension = extension_of(file);
      // False only for an empty file name, as extension_of() never returns the whole name;
      // "palette" stays then.
      if (file.size() > extension.size()) {
        name = slice(file, 0, file.size() - extension.size());
      }
    }
  }
  const bool identifier = output.naming == Naming::identifier;
  // Room is kept for the '_' that a leading digit or a reserved name gets.
  const std::size_t room = identifier && capacity > 2 ? capacity - 2 : capacity;
  std::size_t size = 0;
  // A leading digit is kept behind a '_': "16 colours.gpl" gives "_16_colours". Any other unfit
  // first character turns into '_' in the loop and needs no prefix.
  if (identifier && !name.empty() && !identifier_character(name[0], true) &&
      identifier_character(name[0], false)) {
    storage[size++] = '_';
  }
  // `at` may step over several bytes but still lands exactly on the end, since
  // utf8_character_length() counts only bytes that are present; the `!=` test relies on that.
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
  // An empty --name ends here too. Testing this first means that reserved() is not asked about an
  // empty name.
  if (size == 0) {
    return "palette";
  }
  // `identifier` is tested first because `reserved` may be null for the other formats.
  if (identifier && output.reserved(std::string_view(storage, size))) {
    storage[size++] = '_';
  }
  return {storage, size};
}

Selection select_words(std::span<const SnesColor> read, const Options &options,
                       SnesColor *selected) noexcept {
  Selection selection;
  if (read.empty()) {
    selection.error = message("no colour found");
    return selection;
  }
  // Skipping every colour is refused, so at least one is kept below, and `skip` is small enough
  // for the cast to std::size_t.
  if (options.skip >= read.size()) {
    selection.error = message("no colour left after --skip ", options.skip, ": the input holds ");
    append_count(selection.error, read.size());
    selection.error.append(read.size() == 1 ? " colour" : " colours");
    return selection;
  }
  std::span<const SnesColor> kept = read.subspan(static_cast<std::size_t>(options.skip));
  // A `count` of 0 sets no limit, as a `pad` of 0 adds no padding.
  if (options.count != 0 && options.count < kept.size()) {
    kept = kept.first(static_cast<std::size_t>(options.count));
  }
  std::uint64_t size = kept.size();
  // With 10 colours read, a skip of 2 and a count of 3 keep colours 2 to 4; a pad of 4 then adds 4
  // - 3 % 4 = 1, for 4 words with one zero at the end.
  if (options.pad != 0 && size % options.pad != 0) {
    size += options.pad - size % options.pad;
  }
  // This has to come before the copying, because `selected` has room for max_colours words.
  if (size > max_colours) {
    selection.error = message("padding ");
    append_count(selection.error, kept.size());
    selection.error.append(kept.size() == 1 ? " colour to a multiple of "
                                            : " colours to a multiple of ");
    append_count(selection.error, options.pad);
    selection.error.append(" makes more than 65,536");
    return selection;
  }
  std::size_t at = 0;
  for (const SnesColor word : kept) {
    selected[at++] = word;
  }
  for (; at != size; ++at) {
    selected[at] = 0;
  }
  // `words` views the caller's buffer and includes the padding; `kept` leaves the padding out.
  selection.words = {selected, static_cast<std::size_t>(size)};
  selection.first = static_cast<std::size_t>(options.skip);
  selection.kept = kept.size();
  selection.ok = true;
  return selection;
}

void append_error(Output &line, std::string_view file, const Failure &failure) noexcept {
  line.append("snes-palette: ");
  append_where(line, file, failure);
  line.append(": ");
  line.append(failure.what.view());
  line.append("\n");
}

void append_warnings(Output &lines, std::string_view file, const ColourList &list) noexcept {
  append_warnings(lines, file, list, 0, list.size());
}

void append_warnings(Output &lines, std::string_view file, const ColourList &list,
                     std::size_t first, std::size_t count) noexcept {
  // The warnings are independent of each other. This one and the next describe one case in full
  // and only count the others.
  if (const std::optional<Collision> found = list.collision(first, count)) {
    const Collision &collision = *found;
    append_warning_start(lines, file);
    lines.append("colours ");
    append_decimal(lines, collision.earlier);
    lines.append(" and ");
    append_decimal(lines, collision.later);
    lines.append(" both become $");
    append_hex(lines, collision.word, 4);
    append_more(lines, collision.more);
    lines.append("\n");
  }
  if (const std::optional<HighBit> found = list.high_bit(first, count)) {
    const HighBit &high = *found;
    append_warning_start(lines, file);
    lines.append("colour ");
    append_decimal(lines, high.index);
    lines.append(" is $");
    append_hex(lines, high.value, 4);
    lines.append(", with bit 15 set; it is cleared");
    append_more(lines, high.more);
    lines.append("\n");
  }
  if (!list.note().empty()) {
    append_warning_start(lines, file);
    lines.append(list.note());
    lines.append("\n");
  }
}

// `what` names the file itself where one matters, as the errors in FormatChoice do, so none is
// added here.
void append_usage_error(Output &lines, std::string_view what) noexcept {
  lines.append("snes-palette: ");
  lines.append(what);
  lines.append("\nTry 'snes-palette --help'.\n");
}

} // namespace snes_color::palette
