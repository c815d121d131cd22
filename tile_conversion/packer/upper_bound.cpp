// Best fit, and groups grown one at a time (upper_bound.hpp says what each does).
#include "upper_bound.hpp"

#include <algorithm>

#include "heap_array.hpp"

namespace snes_color::tiles::packer {
namespace {

using search::Budget;

// A group being grown, and what the sets left lack of it; made for each way of choosing the set
// that joins, so that the choice costs nothing in the loop over the sets.
template <bool looking_ahead> class GroupGrowth {
public:
  GroupGrowth(const Component &component, std::uint32_t *group, Budget &budget) noexcept
      : component_(component), budget_(budget), group_(group) {}

  [[nodiscard]] bool allocate() noexcept {
    const std::size_t count = component_.sets.count();
    return missing_.allocate(count) && hits_.allocate(count) && held_.allocate(component_.colours);
  }

  // Grows every group, each set's into group_; returns how many.
  std::size_t grow() noexcept {
    const std::size_t count = component_.sets.count();
    std::fill_n(group_, count, none);
    std::size_t first = 0;
    while (first < count) {
      grow_group(first);
      ++groups_;
      while (first < count && group_[first] != none) {
        ++first;
      }
    }
    return groups_;
  }

private:
  // Grows the next group from `first`, the first set left, with the sets after it.
  void grow_group(std::size_t first) noexcept {
    const SetList &sets = component_.sets;
    for (std::size_t s = first; s < sets.count(); ++s) {
      missing_[s] = static_cast<std::uint16_t>(sets.size(s));
    }
    std::fill_n(held_.data(), component_.colours, std::uint8_t{0});
    size_ = 0;
    for (std::size_t joining = first; joining != none; joining = next_joining(first)) {
      join(joining);
    }
  }

  void join(std::size_t set) noexcept {
    group_[set] = static_cast<std::uint32_t>(groups_);
    for (const std::uint16_t c : component_.sets[set]) {
      if (held_[c] != 0) {
        continue;
      }
      held_[c] = 1;
      ++size_;
      for (const std::uint32_t s : component_.postings[c]) {
        --missing_[s];
      }
    }
  }

  // The set left, from `first` on, that joins the group next, or none when none fits.
  std::size_t next_joining(std::size_t first) noexcept {
    const SetList &sets = component_.sets;
    const std::size_t count = sets.count();
    std::size_t joining = none;
    std::size_t joining_gain = 0;
    budget_.spend(count - first);
    for (std::size_t s = first; s < count; ++s) {
      if (group_[s] != none || size_ + missing_[s] > component_.capacity) {
        continue;
      }
      if (missing_[s] == 0) {
        return s;
      }
      const std::size_t taken = looking_ahead ? gain(s) : 1u;
      // taken / missing_[s] against joining_gain / missing_[joining], without division.
      const std::size_t ours = taken * (joining == none ? 1u : missing_[joining]);
      const std::size_t theirs = joining_gain * missing_[s];
      if (joining == none || ours > theirs ||
          (ours == theirs &&
           (missing_[s] < missing_[joining] ||
            (missing_[s] == missing_[joining] && sets.size(s) > sets.size(joining))))) {
        joining = s;
        joining_gain = taken;
      }
    }
    return joining;
  }

  // The sets left that the colours of s the group lacks would take in whole, s among them. Kept
  // out of its caller, and its tables in locals, so that its loop over the postings, where
  // growing the groups spends most of its time, keeps them in registers.
  [[gnu::noinline]] std::size_t gain(std::size_t s) noexcept {
    const SetList &sets = component_.sets;
    const std::uint32_t *const group = group_;
    const std::uint16_t *const missing = missing_.data();
    std::uint16_t *const hits = hits_.data();
    std::size_t taken = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::uint16_t c : sets[s]) {
        if (held_[c] != 0) {
          continue;
        }
        for (const std::uint32_t u : component_.postings[c]) {
          if (pass == 0) {
            taken += group[u] == none && ++hits[u] == missing[u] ? sets.size(u) : 0u;
          } else {
            hits[u] = 0;
          }
        }
        budget_.spend(component_.postings[c].size());
      }
    }
    return taken;
  }

  Component component_;
  Budget &budget_;
  std::uint32_t *group_;             // each set's group, or none while it has none
  std::size_t groups_ = 0;           // the groups grown before the one growing
  HeapArray<std::uint16_t> missing_; // for each set left, the colours of it the group lacks
  HeapArray<std::uint16_t> hits_;
  HeapArray<std::uint8_t> held_; // the group's colours
  std::size_t size_ = 0;         // how many
};

template <bool looking_ahead>
bool grow(const Component &component, Packing &packing, Budget &budget) noexcept {
  GroupGrowth<looking_ahead> growth{component, packing.group, budget};
  if (!growth.allocate()) {
    return false;
  }
  packing.groups = growth.grow();
  return true;
}

} // namespace

std::uint32_t best_fit(const GroupUnions &unions, std::size_t first, std::size_t groups,
                       std::span<const std::uint16_t> set, std::size_t capacity) noexcept {
  std::size_t chosen = groups;
  std::size_t fewest = capacity + 1;
  for (std::size_t g = first; g < groups; ++g) {
    const std::size_t adds = unions.missing(g, set);
    if (adds < fewest && unions.size(g) + adds <= capacity) {
      fewest = adds;
      chosen = g;
    }
  }
  return static_cast<std::uint32_t>(chosen);
}

bool best_fit_packing(const Component &component, Packing &packing) noexcept {
  const SetList &sets = component.sets;
  GroupUnions unions;
  if (!unions.allocate({.groups = sets.count(), .colours = component.colours})) {
    return false;
  }
  packing.groups = 0;
  for (std::size_t s = 0; s < sets.count(); ++s) {
    const std::uint32_t g = best_fit(unions, 0, packing.groups, sets[s], component.capacity);
    if (g == packing.groups) {
      unions.clear(g);
      ++packing.groups;
    }
    unions.add(g, sets[s]);
    packing.group[s] = g;
  }
  return true;
}

bool grow_groups(const Component &component, bool looking_ahead, Packing &packing,
                 Budget &budget) noexcept {
  return looking_ahead ? grow<true>(component, packing, budget)
                       : grow<false>(component, packing, budget);
}

} // namespace snes_color::tiles::packer
