// A search's bound of work: every search of the programs (the sub-palette packer, the sprite
// cover, colour reduction) counts its steps against a fixed number of them, never the clock,
// so that the same input gives the same answer on every run and every machine.
#ifndef SNES_COLOR_SEARCH_BUDGET_HPP
#define SNES_COLOR_SEARCH_BUDGET_HPP

#include <algorithm>
#include <cstdint>

namespace snes_color::search {

// A run's bound of work: steps spent, against a limit that a search checks where it may stop.
class Budget {
public:
  explicit Budget(std::uint64_t limit) noexcept : limit_(limit) {}

  void spend(std::uint64_t steps) noexcept { spent_ += steps; }
  bool exhausted() const noexcept { return spent_ > limit_; }
  std::uint64_t left() const noexcept { return limit_ - std::min(limit_, spent_); }
  std::uint64_t spent() const noexcept { return spent_; }

private:
  std::uint64_t spent_ = 0;
  std::uint64_t limit_;
};

} // namespace snes_color::search

#endif // SNES_COLOR_SEARCH_BUDGET_HPP
