// A program's options as one table, a row an option, in the manner of GNU argp's option
// vector: its names, what it takes, what it does with it, which of the program's modes it
// belongs to, what it needs or does not go with, and its line of --help. From the table come
// the getopt_long array and the short options string (made by the compiler), and the reading,
// the checks and the help of option_reading.hpp, option_checks.hpp and option_help.hpp.
#ifndef SNES_COLOR_COMMAND_LINE_OPTION_TABLE_HPP
#define SNES_COLOR_COMMAND_LINE_OPTION_TABLE_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <getopt.h>

#include "text.hpp"

namespace snes_color::command_line {

// The modes of a program that an option belongs to, a bit each (encoding and decoding, say). A
// program of one mode leaves every option in all of them.
using ModeSet = std::uint8_t;
inline constexpr ModeSet every_mode = 0xFFu;

enum class ArgumentKind : std::uint8_t { none, required, optional };

// What an option takes after it.
struct Argument {
  ArgumentKind kind = ArgumentKind::none;
  // Its name in --help: "FILE", "N", "2|4|8".
  std::string_view name;
  // For an optional argument: what the option takes when it is given none.
  std::string_view implied;
};

// An argument that the option must be given: --tiles=FILE.
constexpr Argument takes(std::string_view name) noexcept {
  return {ArgumentKind::required, name, {}};
}

// An argument that the option may be given, and otherwise takes as `implied`:
// --dither[=METHOD], which alone is --dither=ordered. It is given only as --dither=METHOD (or
// -xMETHOD), as GNU programs read an optional argument.
constexpr Argument may_take(std::string_view name, std::string_view implied) noexcept {
  return {ArgumentKind::optional, name, implied};
}

enum class Relation : std::uint8_t { none, needs, excludes };

// That an option needs another one, or does not go with it, and why, as the usage error says
// it: "--width needs -m: WHY", "--backdrop does not go with --keep-indices: WHY".
struct Rule {
  Relation relation = Relation::none;
  // The other option's long name.
  std::string_view other;
  std::string_view why;
};

constexpr Rule needs(std::string_view other, std::string_view why) noexcept {
  return {Relation::needs, other, why};
}

constexpr Rule excludes(std::string_view other, std::string_view why) noexcept {
  return {Relation::excludes, other, why};
}

// The most rules a row holds, and the most rows a table holds.
inline constexpr std::size_t max_rules = 2;
inline constexpr std::size_t max_options = 64;

template <class Options> struct OptionRow;

// What an option does with its argument ("" for an option that takes none): stores it in the
// options, or says which usage error it is, without the program's name.
template <class Options>
using Take = std::optional<Message> (*)(const OptionRow<Options> &row, std::string_view argument,
                                        Options &options) noexcept;

template <class Options> struct OptionRow {
  // The long name, "palette-base": a literal, which getopt_long reads to its NUL.
  const char *name = "";
  // The short form's letter, or 0 for none.
  char letter = 0;
  ModeSet modes = every_mode;
  Argument argument{};
  // None for an option that the program asks after once the table is read (--help, say).
  Take<Options> take = nullptr;
  std::array<Rule, max_rules> rules{};
  // Its text in --help, which the help wraps at blanks and breaks at a line end ("\n"); or,
  // for a text made from another table (the formats that name a palette), the function that
  // makes it.
  std::string_view help{};
  Message (*made_help)() noexcept = nullptr;
};

// What getopt_long returns for an option without a letter: a value past every character.
inline constexpr int first_long_only_value = 256;

// The table, and the getopt_long array and short options string made from it.
template <class Options, std::size_t Count> struct OptionTable {
  std::span<const OptionRow<Options>, Count> rows;
  // The last one all null, as getopt_long wants it.
  std::array<option, Count + 1> long_options{};
  // ':' first, so that getopt_long prints nothing of its own and tells a missing argument
  // (':') from an unknown option ('?'); then each letter, ':' after one that must be given an
  // argument, "::" after one that may. No '+': options may follow the operands, as GNU
  // programs allow.
  std::array<char, 2 + 3 * Count> short_options{};
};

// The row that getopt_long's value stands for, if any.
template <class Options, std::size_t Count>
constexpr std::optional<std::size_t> row_of_value(const OptionTable<Options, Count> &table,
                                                  int value) noexcept {
  if (value >= first_long_only_value) {
    const auto index = static_cast<std::size_t>(value - first_long_only_value);
    return index < Count ? std::optional<std::size_t>(index) : std::nullopt;
  }
  for (std::size_t index = 0; index != Count; ++index) {
    if (table.rows[index].letter != 0 && table.rows[index].letter == value) {
      return index;
    }
  }
  return std::nullopt;
}

// The table of the rows, with what getopt_long takes made from them. Meant for a constexpr
// variable: `constexpr auto table = option_table(rows);`.
template <class Options, std::size_t Count>
constexpr OptionTable<Options, Count>
option_table(const OptionRow<Options> (&rows)[Count]) noexcept {
  OptionTable<Options, Count> table{std::span<const OptionRow<Options>, Count>(rows)};
  std::size_t letters = 0;
  table.short_options[letters++] = ':';
  for (std::size_t index = 0; index != Count; ++index) {
    const OptionRow<Options> &row = rows[index];
    const int has_arg = row.argument.kind == ArgumentKind::required   ? required_argument
                        : row.argument.kind == ArgumentKind::optional ? optional_argument
                                                                      : no_argument;
    const int value =
        row.letter != 0 ? row.letter : first_long_only_value + static_cast<int>(index);
    table.long_options[index] = option{row.name, has_arg, nullptr, value};
    if (row.letter != 0) {
      table.short_options[letters++] = row.letter;
      if (row.argument.kind != ArgumentKind::none) {
        table.short_options[letters++] = ':';
      }
      if (row.argument.kind == ArgumentKind::optional) {
        table.short_options[letters++] = ':';
      }
    }
  }
  table.short_options[letters] = '\0';
  return table;
}

namespace detail {

// Whether getopt_long can take the letter as an option's: one of a-z, A-Z and 0-9, or 0 for
// none (':', '?' and '-' it reads otherwise).
constexpr bool takes_letter(char letter) noexcept {
  return letter == 0 || (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') ||
         (letter >= '0' && letter <= '9');
}

// Whether the row can be read as it stands, apart from the others: a long name that getopt_long
// can take, a letter that it can, a way to take an argument, and a help text.
template <class Options> constexpr bool row_well_formed(const OptionRow<Options> &row) noexcept {
  const std::string_view name = row.name;
  return !name.empty() && !name.starts_with('-') && name.find('=') == std::string_view::npos &&
         takes_letter(row.letter) &&
         (row.argument.kind == ArgumentKind::none || row.take != nullptr) &&
         (!row.help.empty() || row.made_help != nullptr);
}

// Whether a row before the one at `index` has its name or its letter.
template <class Options, std::size_t Count>
constexpr bool repeats_an_earlier_row(const OptionTable<Options, Count> &table,
                                      std::size_t index) noexcept {
  const OptionRow<Options> &row = table.rows[index];
  return std::ranges::any_of(table.rows.first(index), [&row](const OptionRow<Options> &earlier) {
    return std::string_view(row.name) == earlier.name ||
           (row.letter != 0 && row.letter == earlier.letter);
  });
}

// Whether each rule of the row names a row of the table, and says why.
template <class Options, std::size_t Count>
constexpr bool rules_name_rows(const OptionTable<Options, Count> &table,
                               const OptionRow<Options> &row) noexcept {
  return std::ranges::all_of(row.rules, [&table](const Rule &rule) {
    return rule.relation == Relation::none ||
           (!rule.why.empty() &&
            std::ranges::any_of(table.rows, [&rule](const OptionRow<Options> &other) {
              return rule.other == other.name;
            }));
  });
}

// Not constexpr: a row_named() that reaches it names no row, and does not compile.
inline void no_option_has_that_name() noexcept {}

} // namespace detail

// Whether a table can be read as it stands: at most max_options rows, each with a long name
// of its own and a letter of its own (if any) that getopt_long can take, a way to take the
// argument of one that has one, a help text, and rules that name rows of the table. For a
// static_assert beside the table.
template <class Options, std::size_t Count>
constexpr bool well_formed(const OptionTable<Options, Count> &table) noexcept {
  if (Count > max_options) {
    return false;
  }
  for (std::size_t index = 0; index != Count; ++index) {
    const OptionRow<Options> &row = table.rows[index];
    if (!detail::row_well_formed(row) || detail::repeats_an_earlier_row(table, index) ||
        !detail::rules_name_rows(table, row)) {
      return false;
    }
  }
  return true;
}

// The index of the row of that long name, for the checks that ask whether it was given. A
// name that no row has does not compile.
template <class Options, std::size_t Count>
consteval std::size_t row_named(const OptionTable<Options, Count> &table, std::string_view name) {
  for (std::size_t index = 0; index != Count; ++index) {
    if (name == table.rows[index].name) {
      return index;
    }
  }
  detail::no_option_has_that_name();
  return Count;
}

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_OPTION_TABLE_HPP
