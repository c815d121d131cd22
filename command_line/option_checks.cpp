/*
 * Words the usage errors that rule_error returns for a rule between two options that does not
 * hold.
 */
#include "option_checks.hpp"

namespace snes_color::command_line {

Message rule_name_of(std::string_view name, char letter) noexcept {
  return letter != 0 ? short_option_name(letter) : message("--", name);
}

Message broken_rule(std::string_view name, const Rule &rule, const Message &other) noexcept {
  // rule_error passes over Relation::none, so what is not `needs` here is `excludes`.
  return message("--", name, rule.relation == Relation::needs ? " needs " : " does not go with ",
                 other.view(), ": ", rule.why);
}

} // namespace snes_color::command_line
