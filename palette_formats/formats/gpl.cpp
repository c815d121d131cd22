// gpl: GIMP's palette, a header and then a colour a line, each maybe with a name after it.
#include "formats.hpp"
#include "reading/text_lines.hpp"
#include "reading/text_scanning.hpp"

#include <bit>
#include <cstring>

namespace snes_color::palette::gpl {

namespace {

constexpr std::string_view signature = "GIMP Palette";

// What an entry holds besides its name, as the Channels line says.
struct Channels {
  std::size_t count;
  std::string_view count_message;
};

constexpr Channels rgb{3, "3 values expected (R G B), found "};
constexpr Channels rgba{4, "4 values expected (R G B A), found "};

// Adds the colour of an entry line (not blank, not a comment), or says what is wrong with it.
// The rest of the line is the entry's name, and alpha is not kept: neither reaches a word.
io::ReadOutcome read_entry(const io::Input &input, std::string_view line, const Channels &channels,
                           ColourList &list) noexcept {
  std::string_view fields[4];
  const std::span<std::string_view> wanted(fields, channels.count);
  const text_scanning::DecimalFields found = text_scanning::decimal_fields(line, wanted);
  if (found.count != channels.count) {
    // What stands where the next value should is a value written wrongly ("-1", "1.5",
    // "255,0,0"), not a missing one: it is what the message is about.
    const std::string_view next = slice(found.rest, 0, found.rest.find_first_of(" \t"));
    if (!next.empty() && (text_scanning::is_decimal_digit(next[0]) || next[0] == '-' ||
                          next[0] == '+' || next[0] == '.')) {
      return io::failure_at_line(
          input.line_number(),
          text_lines::expected_found(message("component 0 to 255 expected"), next));
    }
    return io::failure_at_line(input.line_number(), message(channels.count_message, found.count));
  }
  return text_lines::add_components(input, wanted, list);
}

// Adds the colour of a line in the usual form of an entry, read at once (see
// quick_components()): the reading of that line, done. Nothing when the line is in another
// form, which read_entry() then looks at.
std::optional<io::ReadOutcome> read_usual_entry(const io::Input &input, std::string_view line,
                                                const Channels &channels,
                                                ColourList &list) noexcept {
  std::uint8_t components[4] = {};
  std::string_view name;
  if (!text_scanning::quick_components(line, channels.count, components, name)) {
    return std::nullopt;
  }
  if (!list.add_rgb(RgbColor{components[0], components[1], components[2]})) {
    return io::ReadOutcome{too_many_colours(io::Place::line, input.line_number())};
  }
  return io::ReadOutcome{};
}

// GIMP writes every entry as "%3d %3d %3d", then a tab and the name. Read by table, each
// byte of a component adds what it stands for in its place of the three: a digit its weight, a
// blank nothing. The marks beside the value make a sum that no entry in that layout gives:
// any byte but a digit or a blank, a blank at the end, or a blank after a digit (which starts
// another field), each of which leaves the line to the reading a line at a time. So does a
// byte after the components that is neither a blank nor the line's end.
struct LayoutPlaces {
  std::uint16_t first[256];
  std::uint16_t second[256];
  std::uint16_t third[256];
  std::uint16_t after[256];
};

constexpr std::uint16_t outside_layout = 1u << 14; // more than any sum of marks below it
constexpr std::uint16_t digit_first = 1u << 11;    // alone, harmless; with blank_second, 1 << 12
constexpr std::uint16_t blank_second = 1u << 11;
// What a component's sum may have set: its value (0 to 255) and one of the two marks.
constexpr unsigned component_bits = 0xFFu | digit_first;

constexpr LayoutPlaces layout_places = [] {
  LayoutPlaces places{};
  for (unsigned byte = 0; byte != 256u; ++byte) {
    const bool digit = text_scanning::is_decimal_digit(static_cast<char>(byte));
    const bool blank = byte == ' ';
    const auto value = static_cast<std::uint16_t>(byte - '0');
    places.first[byte] = digit   ? static_cast<std::uint16_t>(100u * value + digit_first)
                         : blank ? std::uint16_t{0}
                                 : outside_layout;
    places.second[byte] = digit   ? static_cast<std::uint16_t>(10u * value)
                          : blank ? blank_second
                                  : outside_layout;
    places.third[byte] = digit ? value : outside_layout;
    // A line end of CR LF right after the components is left to the reading a line at a time.
    places.after[byte] = text_scanning::is_blank(static_cast<char>(byte)) || byte == '\n'
                             ? std::uint16_t{0}
                             : outside_layout;
  }
  return places;
}();

// The sum of the three places of a component at `at`.
inline unsigned layout_component(const char *at) noexcept {
  return unsigned{layout_places.first[static_cast<unsigned char>(at[0])]} +
         layout_places.second[static_cast<unsigned char>(at[1])] +
         layout_places.third[static_cast<unsigned char>(at[2])];
}

// Whether the bytes between the components, at 3 and 7, are blanks: both in one load.
inline bool blanks_between(const char *line) noexcept {
  constexpr bool little = std::endian::native == std::endian::little;
  constexpr std::uint64_t places = little ? 0x000000FF000000FFu : 0xFF000000FF000000u;
  constexpr std::uint64_t blanks = little ? 0x0000002000000020u : 0x2000000020000000u;
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, line + 3, sizeof bytes);
  return (bytes & places) == blanks;
}

// Where an entry's name may end for the line to be taken here: a longer name leaves it to the
// reading a line at a time.
constexpr std::size_t name_end_within = 48;
// The bytes that an entry in GIMP's layout is looked at through: the components and the
// byte after them, where the line end is looked for.
constexpr std::size_t components_bytes = 11;
constexpr std::size_t layout_bytes = components_bytes + name_end_within;

// read_layout_entries() on `buffered`, the input's buffer, once its first line looks to be in
// GIMP's layout. Out of line, so that what the compiler makes of this loop, where nearly every
// colour of a palette is read, does not hang on the rest of read(): inlined there, its count of
// instructions a line moved by 3 to 6 per cent with changes that did not touch it.
[[gnu::noinline]] void read_layout_run(io::Input &input, ColourList &list,
                                       std::string_view buffered) noexcept {
  const char *const start = buffered.data();
  // The last place where a line can begin that the buffer holds all the bytes looked at of.
  const char *const last = start + (buffered.size() - layout_bytes);
  const char *line = start;
  // A line for each colour.
  const std::size_t colours_before = list.size();
  list.add_rgb_run([&](RgbColor &colour) noexcept {
    if (line > last) {
      return false;
    }
    const unsigned red = layout_component(line);
    const unsigned green = layout_component(line + 4);
    const unsigned blue = layout_component(line + 8);
    const unsigned after_mark =
        layout_places.after[static_cast<unsigned char>(line[components_bytes])];
    if (((red | green | blue | after_mark) & ~component_bits) != 0 || !blanks_between(line)) {
      return false;
    }
    // The line end, right after the components or after a blank and the name.
    const char *const after = line + components_bytes;
    const std::size_t line_feed = io::find_line_feed(std::string_view(after, name_end_within));
    if (line_feed == name_end_within) {
      return false;
    }
    colour = RgbColor{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                      static_cast<std::uint8_t>(blue)};
    line = after + line_feed + 1;
    return true;
  });
  input.take_lines(std::string_view(start, static_cast<std::size_t>(line - start)),
                   list.size() - colours_before);
}

// Adds the colour of each entry line at the front of the input's buffer that is in GIMP's
// layout, and passes over those lines: nearly every line of a palette, at the cost of little
// more than its bytes. Stops at the first line in any other layout, or that the buffer does
// not hold whole, which the reading a line at a time then takes; what it takes, that reading
// would have taken alike. Stops, too, when the list is full: the reading a line at a time
// then fails at the next entry.
void read_layout_entries(io::Input &input, ColourList &list) noexcept {
  const std::string_view buffered = input.buffered();
  // Most lines in no such layout show it at their first byte (blank lines and comments) or in
  // the blanks between components (entries of other widths): they cost no more than that here.
  if (buffered.size() < layout_bytes ||
      (layout_places.first[static_cast<unsigned char>(buffered[0])] & outside_layout) != 0 ||
      !blanks_between(buffered.data())) {
    return;
  }
  read_layout_run(input, list, buffered);
}

// A header line, Name, Columns or Channels, which sets the channels: none when the line is none
// of them.
std::optional<io::ReadOutcome> read_header_line(const io::Input &input, std::string_view line,
                                                Channels &channels) noexcept {
  if (line.starts_with("Name:") || line.starts_with("Columns:")) {
    return io::ReadOutcome{};
  }
  if (!line.starts_with("Channels:")) {
    return std::nullopt;
  }
  const std::string_view value = text_scanning::trim(slice(line, 9));
  if (value != "RGB" && value != "RGBA") {
    return io::failure_at_line(
        input.line_number(),
        text_lines::expected_found(message("channels RGB or RGBA expected"), value));
  }
  channels = value == "RGB" ? rgb : rgba;
  return io::ReadOutcome{};
}

// Reads a GIMP palette: the signature line, then header lines (Name, Columns, Channels) up to
// the first entry, '#' comments and blank lines anywhere, and an entry a line. Fails at the
// first line that is none of these.
//
// An entry takes one of three routes: lines in GIMP's layout at the front of the buffer, many
// at once (read_layout_entries()); a line in the usual form, at once (read_usual_entry()); any
// other line, field by field (read_entry()). Only the last knows every form and says what is
// wrong with a line; the first two are only quicker ways to the same colours, for the lines of
// nearly every palette, and leave any other line to the next. Two checks hold them to it: the
// palette fuzzer reads each input whole and again a few bytes at a time, which never leaves
// read_layout_entries() enough of the buffer, so that every entry goes a line at a time, and
// requires the same colours or the same refusal; and text_scanning_test holds
// quick_components(), which read_usual_entry() reads with, to the field by field reading on
// every short line of digits, blanks and other bytes.
io::ReadOutcome read(io::Input &input, ColourList &list) noexcept {
  if (auto failure = text_lines::read_fixed_line(
          input, signature, message("\"GIMP Palette\" expected as the first line"))) {
    return failure;
  }
  Channels channels = rgb;
  bool in_header = true;
  const auto take_line = [&](std::string_view line) noexcept -> io::ReadOutcome {
    if (auto quick = read_usual_entry(input, line, channels, list)) {
      in_header = false;
      return *quick;
    }
    if (!text_scanning::content_of(line, '#')) {
      return std::nullopt;
    }
    if (in_header) {
      if (const std::optional<io::ReadOutcome> header = read_header_line(input, line, channels)) {
        return *header;
      }
      in_header = false;
    }
    return read_entry(input, line, channels, list);
  };
  // GIMP's layout holds three components: a palette with alpha is read a line at a time.
  const auto take_layout_entries = [&]() noexcept -> io::ReadOutcome {
    if (channels.count != rgb.count) {
      return std::nullopt;
    }
    const std::uint64_t before = input.line_number();
    read_layout_entries(input, list);
    if (input.line_number() != before) {
      in_header = false;
    }
    return std::nullopt;
  };
  return text_lines::read_lines_until(
      input, take_line, []() noexcept { return false; }, take_layout_entries);
}

// Writes the header, named as the settings say, and an entry a line: the components in
// columns of 3, a tab and the word as $7FFF.
void write(std::span<const SnesColor> words, const WriteSettings &settings,
           io::Output &output) noexcept {
  output.append("GIMP Palette\nName: ");
  output.append(settings.name);
  output.append("\nColumns: 16\n#\n");
  for (const SnesColor word : words) {
    const RgbColor colour = unpack(word, settings);
    append_decimal_width<3>(output, colour.red);
    output.append(" ");
    append_decimal_width<3>(output, colour.green);
    output.append(" ");
    append_decimal_width<3>(output, colour.blue);
    output.append("\t$");
    append_hex(output, word, 4);
    output.append("\n");
  }
}

} // namespace

} // namespace snes_color::palette::gpl

namespace snes_color::palette {

extern const Format gpl_format{.name = "gpl",
                               .extensions = {".gpl"},
                               .summary = "GIMP palette (text)",
                               .side = Side::rgb,
                               .read = gpl::read,
                               .write = gpl::write,
                               .recognise = text_scanning::starts_with_signature<gpl::signature>,
                               .naming = Naming::line};

} // namespace snes_color::palette
