// The local search for fewer groups (fewer_groups_search.hpp): tables of what each group holds
// and of what each set would add to each group, kept up to date move by move through the
// postings.
#include "fewer_groups_search.hpp"

#include <algorithm>

#include "group_unions.hpp"
#include "heap_array.hpp"
#include "variety.hpp"

namespace snes_color::tiles::packer {
namespace {

using search::Budget;

class FewerGroupsSearch {
public:
  FewerGroupsSearch(const Component &component, Budget &budget) noexcept
      : component_(component), budget_(budget) {}

  [[nodiscard]] bool improve(Packing &packing, FewerGroupsGoal goal) noexcept {
    std::uint32_t *const group = packing.group;
    std::size_t &groups = packing.groups;
    const std::size_t lower = goal.groups;
    const std::size_t count = component_.sets.count();
    const std::size_t colours = component_.colours;
    if (groups <= lower || groups < 2 || (groups - 1) * colours > table_limit ||
        (groups - 1) * count > table_limit) {
      return true;
    }
    columns_ = groups - 1;
    if (!held_.allocate(columns_ * colours) || !size_.allocate(columns_) ||
        !adds_.allocate(count * columns_) || !barred_.allocate(count * columns_) ||
        !group_of_.allocate(count) || !by_size_.allocate(groups) || !group_sizes(group, groups)) {
      return false;
    }
    stop_ = budget_.spent() + std::min(goal.work, budget_.left());
    bool found = true;
    while (found && groups > lower && groups >= 2) {
      found = false;
      for (std::size_t attempt = 0;
           attempt < std::min(dissolve_attempts, groups) && !found && budget_.spent() < stop_;
           ++attempt) {
        found = reach(packing, by_size_[attempt]);
      }
      if (found) {
        groups = compact(group);
        if (!group_sizes(group, groups)) {
          return false;
        }
      }
    }
    return true;
  }

private:
  // Moves without fewer colours over than before after which an attempt is given up, per set.
  static constexpr std::size_t patience_per_set = 20;
  static constexpr std::size_t dissolve_attempts = 4;
  static constexpr std::size_t barred_moves = 10;
  // The largest tables (groups by colours, sets by groups) the search may make.
  static constexpr std::size_t table_limit = std::size_t{1} << 22;

  // The colours over capacity of a group of `size` colours.
  std::size_t over(std::size_t size) const noexcept {
    return size > component_.capacity ? size - component_.capacity : 0u;
  }

  // The groups of `group` in order of their colours, fewest first (the lowest number on a tie),
  // into by_size_.
  [[nodiscard]] bool group_sizes(const std::uint32_t *group, std::size_t groups) noexcept {
    const SetList &sets = component_.sets;
    GroupUnions unions;
    if (!unions.allocate({.groups = groups, .colours = component_.colours})) {
      return false;
    }
    for (std::size_t s = 0; s < sets.count(); ++s) {
      unions.add(group[s], sets[s]);
    }
    budget_.spend(sets.total());
    for (std::size_t g = 0; g < groups; ++g) {
      by_size_[g] = static_cast<std::uint32_t>(g);
    }
    std::sort(by_size_.data(), by_size_.data() + groups, [&](std::uint32_t a, std::uint32_t b) {
      return unions.size(a) != unions.size(b) ? unions.size(a) < unions.size(b) : a < b;
    });
    return true;
  }

  // Takes group_of_ as the packing, its groups renumbered without gaps; returns their count.
  std::size_t compact(std::uint32_t *group) noexcept {
    return number_in_order(group_of_.span(), by_size_.span().first(columns_), group);
  }

  // Tries to pack into one group fewer, starting from `from` with group `dissolved` spread over
  // the others, until the budget has spent stop_. True when it did: the packing is then in
  // group_of_.
  bool reach(Packing from, std::uint32_t dissolved) noexcept {
    start(from, dissolved);
    const std::size_t patience = patience_per_set * component_.sets.count();
    std::size_t best_over = excess_;
    std::size_t since_best = 0;
    for (std::uint32_t move = 1; excess_ > 0 && since_best < patience && budget_.spent() < stop_;
         ++move) {
      if (!step(move, best_over)) {
        break;
      }
      if (excess_ < best_over) {
        best_over = excess_;
        since_best = 0;
      } else {
        ++since_best;
      }
    }
    return excess_ == 0;
  }

  void start(Packing from, std::uint32_t dissolved) noexcept {
    const SetList &sets = component_.sets;
    const std::uint32_t *const group = from.group;
    const std::size_t count = sets.count();
    const std::size_t colours = component_.colours;
    columns_ = from.groups - 1; // the tables, made for the first packing's, hold fewer as well
    std::fill_n(held_.data(), columns_ * colours, std::uint16_t{0});
    std::fill_n(size_.data(), columns_, 0u);
    std::fill_n(barred_.data(), count * columns_, 0u);
    for (std::size_t s = 0; s < count; ++s) {
      std::fill_n(adds_.data() + s * columns_, columns_, static_cast<std::uint16_t>(sets.size(s)));
    }
    budget_.spend(count * columns_ + columns_ * colours);
    excess_ = 0;
    for (std::size_t s = 0; s < count; ++s) {
      if (group[s] != dissolved) {
        put(s, group[s] < dissolved ? group[s] : group[s] - 1);
      }
    }
    for (std::size_t s = 0; s < count; ++s) {
      if (group[s] != dissolved) {
        continue;
      }
      std::size_t chosen = 0;
      std::size_t least = none;
      for (std::size_t g = 0; g < columns_; ++g) {
        const std::size_t adds = adds_[s * columns_ + g];
        const std::size_t rise = over(size_[g] + adds) - over(size_[g]);
        const std::size_t cost = rise * (component_.capacity + 1) + adds;
        if (cost < least) {
          least = cost;
          chosen = g;
        }
      }
      budget_.spend(columns_);
      put(s, chosen);
    }
  }

  void put(std::size_t s, std::size_t g) noexcept {
    excess_ -= over(size_[g]);
    std::uint16_t *held = held_.data() + g * component_.colours;
    for (const std::uint16_t c : component_.sets[s]) {
      if (held[c]++ != 0) {
        continue;
      }
      ++size_[g];
      for (const std::uint32_t u : component_.postings[c]) {
        --adds_[u * columns_ + g];
      }
      budget_.spend(component_.postings[c].size());
    }
    excess_ += over(size_[g]);
    group_of_[s] = static_cast<std::uint32_t>(g);
  }

  void take(std::size_t s) noexcept {
    const std::size_t g = group_of_[s];
    excess_ -= over(size_[g]);
    std::uint16_t *held = held_.data() + g * component_.colours;
    for (const std::uint16_t c : component_.sets[s]) {
      if (--held[c] != 0) {
        continue;
      }
      --size_[g];
      for (const std::uint32_t u : component_.postings[c]) {
        ++adds_[u * columns_ + g];
      }
      budget_.spend(component_.postings[c].size());
    }
    excess_ += over(size_[g]);
  }

  // Makes the best move; false when every move is barred.
  bool step(std::uint32_t move, std::size_t best_over) noexcept {
    const SetList &sets = component_.sets;
    std::size_t chosen_set = none;
    std::size_t chosen_group = none;
    std::size_t chosen_over = 0;
    std::size_t ties = 0;
    for (std::size_t s = 0; s < sets.count(); ++s) {
      const std::size_t a = group_of_[s];
      if (size_[a] <= component_.capacity) {
        continue;
      }
      const std::uint16_t *held = held_.data() + a * component_.colours;
      const auto alone = static_cast<std::size_t>(std::count_if(
          sets[s].begin(), sets[s].end(), [&](std::uint16_t c) { return held[c] == 1; }));
      const std::size_t left_over = excess_ - over(size_[a]) + over(size_[a] - alone);
      budget_.spend(sets.size(s) + columns_);
      for (std::size_t b = 0; b < columns_; ++b) {
        if (b == a) {
          continue;
        }
        const std::size_t joined = size_[b] + adds_[s * columns_ + b];
        const std::size_t after = left_over - over(size_[b]) + over(joined);
        if (barred_[s * columns_ + b] > move && after >= best_over) {
          continue;
        }
        if (chosen_set == none || after < chosen_over) {
          chosen_set = s;
          chosen_group = b;
          chosen_over = after;
          ties = 1;
        } else if (after == chosen_over && variety_.below(++ties) == 0) {
          chosen_set = s;
          chosen_group = b;
        }
      }
    }
    if (chosen_set == none) {
      return false;
    }
    barred_[chosen_set * columns_ + group_of_[chosen_set]] =
        move + static_cast<std::uint32_t>(barred_moves + variety_.below(barred_moves) + excess_);
    take(chosen_set);
    put(chosen_set, chosen_group);
    return true;
  }

  Component component_;
  Budget &budget_;
  Variety variety_;
  std::size_t columns_ = 0;         // groups of the packing looked for
  HeapArray<std::uint16_t> held_;   // held_[g * colours + c]: the sets of group g holding c
  HeapArray<std::uint32_t> size_;   // colours of each group
  HeapArray<std::uint16_t> adds_;   // adds_[s * columns_ + g]: colours of s that group g lacks
  HeapArray<std::uint32_t> barred_; // barred_[s * columns_ + g]: the move s may enter g again
  HeapArray<std::uint32_t> group_of_;
  HeapArray<std::uint32_t> by_size_;
  std::size_t excess_ = 0; // colours over capacity, summed over the groups
  std::uint64_t stop_ = 0; // the budget's spending at which the search stops
};

} // namespace

bool find_fewer_groups(const Component &component, Packing &packing, FewerGroupsGoal goal,
                       Budget &budget) noexcept {
  FewerGroupsSearch local{component, budget};
  return local.improve(packing, goal);
}

} // namespace snes_color::tiles::packer
