// Runs one format's reader on bytes in memory or through a pipe, or its writer on a list of
// words, so that the format tests are tables of inputs and what comes of them; and what those
// tests share besides: the checks of what a read comes to and the bytes of the binary formats.
#ifndef SNES_COLOR_TESTS_PALETTE_FORMATS_HPP
#define SNES_COLOR_TESTS_PALETTE_FORMATS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <snes_color.hpp>

#include "colour_list.hpp"
#include "formats.hpp"
#include "input.hpp"
#include "support/bytes.hpp"
#include "support/stored_output.hpp"

namespace snes_color::testing {

struct ReadResult {
  std::vector<std::uint16_t> words;
  std::optional<io::Failure> failure;
  // The whole list, for the warnings that it notes.
  std::unique_ptr<palette::ColourList> list;
};

inline ReadResult read_into_list(palette::ReadFunction read, io::Input &input,
                                 palette::Packing packing) {
  ReadResult result{{}, {}, std::make_unique<palette::ColourList>()};
  result.list->set_packing(packing);
  result.failure = read(input, *result.list);
  const auto words = result.list->words();
  result.words.assign(words.begin(), words.end());
  return result;
}

inline ReadResult read_with(palette::ReadFunction read, std::string_view bytes,
                            palette::Packing packing = palette::Packing::truncate) {
  io::Input input(bytes);
  return read_into_list(read, input, packing);
}

// The input of the source, read through a refill function into a buffer that holds the
// longest line, as the program reads.
inline ReadResult read_from(palette::ReadFunction read, ChunkedSource source) {
  std::vector<char> buffer(io::max_line_length + 4096);
  io::Input input(refill_from, &source, buffer.data(), buffer.size());
  return read_into_list(read, input, palette::Packing::truncate);
}

// The same input, but read through a refill function that hands out `chunk` bytes at a time,
// as a pipe may.
inline ReadResult read_in_chunks_with(palette::ReadFunction read, std::string_view bytes,
                                      std::size_t chunk) {
  return read_from(read, ChunkedSource{bytes, chunk});
}

// The input's bytes, and then a read error instead of its end.
inline ReadResult read_then_fail_with(palette::ReadFunction read, std::string_view bytes) {
  return read_from(read, ChunkedSource{bytes, std::string_view::npos, true});
}

inline std::string write_with(palette::WriteFunction write, const std::vector<std::uint16_t> &words,
                              const palette::WriteSettings &settings = {}) {
  StoredOutput output(std::size_t{8} << 20);
  write(words, settings, output);
  return std::string(output.view());
}

// Where a read is refused and what it says.
struct Fault {
  io::Place place;
  std::uint64_t at;
  std::string what;
};

inline Fault at_line(std::uint64_t line, std::string what) {
  return Fault{io::Place::line, line, std::move(what)};
}

inline Fault at_byte(std::uint64_t offset, std::string what) {
  return Fault{io::Place::byte, offset, std::move(what)};
}

// Reads the input whole: it must come to the words, or, when a fault is given, be refused so.
inline void expect_read(palette::ReadFunction read, std::string_view input,
                        const std::vector<std::uint16_t> &words,
                        const std::optional<Fault> &fault = std::nullopt) {
  SCOPED_TRACE(::testing::Message()
               << "input: " << ::testing::PrintToString(std::string(input.substr(0, 80))));
  const auto result = read_with(read, input);
  if (fault) {
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->place, fault->place);
    EXPECT_EQ(result.failure->at, fault->at);
    EXPECT_EQ(result.failure->what.view(), fault->what);
  } else {
    EXPECT_FALSE(result.failure.has_value()) << (result.failure ? result.failure->what.view() : "");
    EXPECT_EQ(result.words, words);
  }
}

// One input of a text format and what comes of it: the words, or a failure at a line.
struct ReadCase {
  std::string input;
  std::vector<std::uint16_t> words;
  std::optional<Fault> fault;
};

inline ReadCase reads(std::string input, std::vector<std::uint16_t> words) {
  return {std::move(input), std::move(words), std::nullopt};
}

inline ReadCase refuses(std::string input, std::uint64_t line, std::string what) {
  return {std::move(input), {}, at_line(line, std::move(what))};
}

inline void expect_reads(palette::ReadFunction read, const std::vector<ReadCase> &cases) {
  for (const ReadCase &row : cases) {
    expect_read(read, row.input, row.words, row.fault);
  }
}

// Reads the input whole, and then a few bytes at a time for each chunk size, as from a pipe:
// each time it must come to the same words, and to the same failure if any.
inline void expect_same_in_chunks(palette::ReadFunction read, std::string_view input,
                                  std::initializer_list<std::size_t> chunks = {1, 7}) {
  const auto whole = read_with(read, input);
  for (const std::size_t size : chunks) {
    SCOPED_TRACE(::testing::Message() << input.size() << " bytes, " << size << " at a time");
    const auto piecewise = read_in_chunks_with(read, input, size);
    EXPECT_EQ(piecewise.words, whole.words);
    ASSERT_EQ(piecewise.failure.has_value(), whole.failure.has_value());
    if (whole.failure) {
      EXPECT_EQ(piecewise.failure->place, whole.failure->place);
      EXPECT_EQ(piecewise.failure->at, whole.failure->at);
      EXPECT_EQ(piecewise.failure->what.view(), whole.failure->what.view());
    }
  }
}

// Reads the input's bytes and then meets a read error: the reader must stop with the failure of
// the file that the program reports in the system's words.
inline void expect_read_error(palette::ReadFunction read, std::string_view bytes) {
  const auto result = read_then_fail_with(read, bytes);
  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(result.failure->place, io::Place::file);
  EXPECT_EQ(result.failure->what.view(), "read error");
}

// The first word read with bit 15 set, as the list notes it for the warning: its index, its
// value as read, and how many more such words followed.
inline void expect_high_bit(const ReadResult &result, const palette::HighBit &expected) {
  ASSERT_TRUE(result.list->has_high_bit());
  EXPECT_EQ(result.list->high_bit().index, expected.index);
  EXPECT_EQ(result.list->high_bit().value, expected.value);
  EXPECT_EQ(result.list->high_bit().more, expected.more);
}

// The format of the table named so; a test that names no format of it ends there.
inline const palette::Format &format_row(std::string_view name) {
  const palette::Format *format = palette::format_named(name);
  if (format == nullptr) {
    ADD_FAILURE() << "no format " << name;
    std::abort();
  }
  return *format;
}

// Whether the format's recogniser takes the first bytes; a format without one takes none.
inline bool recognised_as(const palette::Format &format, std::string_view first_bytes) {
  return format.recognise != nullptr && format.recognise(first_bytes);
}

struct RecogniseCase {
  std::string first_bytes;
  bool recognised;
};

inline void expect_recognises(const palette::Format &format,
                              const std::vector<RecogniseCase> &cases) {
  for (const RecogniseCase &row : cases) {
    EXPECT_EQ(recognised_as(format, row.first_bytes), row.recognised)
        << ::testing::PrintToString(row.first_bytes);
  }
}

// `times` times the text.
inline std::string repeated(std::string_view text, std::size_t times) {
  std::string whole;
  whole.reserve(text.size() * times);
  for (std::size_t at = 0; at != times; ++at) {
    whole += text;
  }
  return whole;
}

// The words that the colours become, truncated.
inline std::vector<std::uint16_t> packed(const std::vector<RgbColor> &colours) {
  std::vector<std::uint16_t> words;
  words.reserve(colours.size());
  std::ranges::transform(colours, std::back_inserter(words),
                         [](RgbColor colour) { return rgb_to_snes(colour); });
  return words;
}

} // namespace snes_color::testing

#endif // SNES_COLOR_TESTS_PALETTE_FORMATS_HPP
