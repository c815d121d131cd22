// The takes that most rows of an option table use, one a kind of argument: each stores what
// the option was given in a field of the program's options, or says which usage error it is,
// so that a row names its field and its bounds and nothing more:
//
//   using store = command_line::Store<Options>;
//   {.name = "palettes", .argument = takes("N"), .take = store::number<&Options::palettes, 1, 8>}
#ifndef SNES_COLOR_COMMAND_LINE_STORE_HPP
#define SNES_COLOR_COMMAND_LINE_STORE_HPP

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "arguments.hpp"
#include "named_file.hpp"
#include "option_table.hpp"
#include "text.hpp"

namespace snes_color::command_line {

template <class Options> struct Store {
  using Row = OptionRow<Options>;
  using Result = std::optional<Message>;

  // The type of the field that the pointer to a member of Options (or of a base) names.
  template <auto Field>
  using FieldType = std::remove_cvref_t<decltype(std::declval<Options &>().*Field)>;

  // An option that takes no argument and sets the field to Value: --quiet, --round.
  template <auto Field, auto Value>
  static Result value(const Row & /*row*/, std::string_view /*argument*/,
                      Options &options) noexcept {
    options.*Field = Value;
    return std::nullopt;
  }

  // The argument as it is: a file's name, a name.
  template <auto Field>
  static Result text(const Row & /*row*/, std::string_view argument, Options &options) noexcept {
    options.*Field = argument;
    return std::nullopt;
  }

  // A file's name, which the last of a repeated option gives, as in GNU programs.
  template <auto Field>
  static Result file(const Row & /*row*/, std::string_view argument, Options &options) noexcept {
    options.*Field = NamedFile{true, argument};
    return std::nullopt;
  }

  // A whole number in decimal from Least to Most.
  template <auto Field, std::uint64_t Least,
            std::uint64_t Most = std::numeric_limits<std::uint64_t>::max()>
  static Result number(const Row &row, std::string_view argument, Options &options) noexcept {
    using Number = FieldType<Field>;
    static_assert(std::is_unsigned_v<Number> && Least <= Most &&
                  Most <= std::numeric_limits<Number>::max());
    std::uint64_t number = 0;
    if (Result error = read_number({row.name}, argument, Least, Most, number)) {
      return error;
    }
    options.*Field = static_cast<Number>(number);
    return std::nullopt;
  }

  // Two numbers with Separator between them (WxH, X,Y), each from Least to Most, into a Pair.
  template <auto Field, char Separator, std::int64_t Least, std::int64_t Most>
  static Result pair(const Row &row, std::string_view argument, Options &options) noexcept {
    using Number = decltype(FieldType<Field>::first);
    static_assert(Least <= Most && Least >= std::numeric_limits<Number>::min() &&
                  Most <= std::numeric_limits<Number>::max());
    Pair<std::int64_t> pair;
    if (Result error =
            read_pair({row.name}, argument, {row.argument.name, Separator}, Least, Most, pair)) {
      return error;
    }
    options.*Field =
        FieldType<Field>{static_cast<Number>(pair.first), static_cast<Number>(pair.second)};
    return std::nullopt;
  }

  // One of the names of List, for what it stands for.
  template <auto Field, const auto &List>
  static Result choice(const Row & /*row*/, std::string_view argument, Options &options) noexcept {
    const auto named = chosen(List, argument);
    if (!named) {
      return invalid_choice(List, argument);
    }
    options.*Field = *named;
    return std::nullopt;
  }

  // A colour as RRGGBB or #RRGGBB, into an RgbColor or an optional one.
  template <auto Field>
  static Result colour(const Row &row, std::string_view argument, Options &options) noexcept {
    RgbColor colour{};
    if (Result error = read_colour({row.name}, argument, colour)) {
      return error;
    }
    options.*Field = colour;
    return std::nullopt;
  }

  // A palette format of snes-palette's table, by its name.
  template <auto Field>
  static Result format(const Row &row, std::string_view argument, Options &options) noexcept {
    return read_format({row.name}, argument, options.*Field);
  }
};

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_STORE_HPP
