// The checks that an option table's rows make of the options given together: that each one
// belongs to the mode asked for, and that each one's rules hold (what it needs is given, what
// it does not go with is not).
#ifndef SNES_COLOR_COMMAND_LINE_OPTION_CHECKS_HPP
#define SNES_COLOR_COMMAND_LINE_OPTION_CHECKS_HPP

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "option_reading.hpp"
#include "option_table.hpp"
#include "text.hpp"

namespace snes_color::command_line {

// The first option given, as the user wrote them, that does not belong to `mode`; or null.
template <class Options, std::size_t Count>
const OptionRow<Options> *first_outside_mode(const OptionTable<Options, Count> &table,
                                             const GivenOptions &given, ModeSet mode) noexcept {
  const auto *found = std::ranges::find_if(
      given, [&](std::size_t index) { return (table.rows[index].modes & mode) == 0; });
  return found == given.end() ? nullptr : &table.rows[*found];
}

// "--width", or "-m" for an option with a letter, as a rule names the other option.
Message rule_name_of(std::string_view name, char letter) noexcept;

// The usage error of a rule that does not hold: "--NAME needs OTHER: WHY" or "--NAME does not
// go with OTHER: WHY".
Message broken_rule(std::string_view name, const Rule &rule, const Message &other) noexcept;

// The first rule that does not hold among the options given, in the order of the table; or
// none. A rule names the other option by its letter where it has one, as the user most often
// writes it.
template <class Options, std::size_t Count>
std::optional<Message> rule_error(const OptionTable<Options, Count> &table,
                                  const GivenOptions &given) noexcept {
  for (std::size_t index = 0; index != Count; ++index) {
    if (!given.has(index)) {
      continue;
    }
    for (const Rule &rule : table.rows[index].rules) {
      for (std::size_t other = 0; other != Count; ++other) {
        const OptionRow<Options> &row = table.rows[other];
        if (rule.relation == Relation::none || rule.other != row.name ||
            given.has(other) != (rule.relation == Relation::excludes)) {
          continue;
        }
        return broken_rule(table.rows[index].name, rule, rule_name_of(row.name, row.letter));
      }
    }
  }
  return std::nullopt;
}

} // namespace snes_color::command_line

#endif // SNES_COLOR_COMMAND_LINE_OPTION_CHECKS_HPP
