// The steps of a component's search (component_search.hpp), in the order the driver takes them.
#include "component_search.hpp"

#include <algorithm>
#include <initializer_list>

#include "branch_and_bound.hpp"
#include "lower_bound.hpp"
#include "upper_bound.hpp"

namespace snes_color::tiles::packer {

// Must run before the other steps: the component they search refers to postings_, which is filled
// only here, and best_ gets its storage here.
bool ComponentSearch::start() noexcept {
  const std::size_t count = sets_.count();
  HeapArray<std::uint32_t> grown;
  if (!best_.allocate(count) || !postings_.build(sets_, room_.colours) || !grown.allocate(count)) {
    return false;
  }
  // Best fit writes straight into best_, so only its count is left to record; the grown packings
  // go to a separate array and cannot spoil it.
  Packing fitted{.group = best_.data(), .groups = 0};
  if (!best_fit_packing(component(), fitted)) {
    return false;
  }
  best_count_ = fitted.groups;
  for (const bool looking_ahead : {false, true}) {
    Packing packing{.group = grown.data(), .groups = 0};
    if (!grow_groups(component(), looking_ahead, packing, budget_)) {
      return false;
    }
    // On a tie the earlier packing stays: with 7 groups from best fit, a grown packing of 7 is
    // dropped and one of 6 copied over.
    if (packing.groups < best_count_) {
      best_count_ = packing.groups;
      std::copy_n(grown.data(), count, best_.data());
    }
  }
  return true;
}

bool ComponentSearch::find_lower_bound() noexcept {
  const std::optional<std::size_t> bound = lower_bound(component(), budget_);
  lower_ = bound.value_or(0);
  return bound.has_value();
}

std::optional<Outcome> ComponentSearch::finish(std::uint32_t *group) noexcept {
  bool ok = true;
  bool proven = true;
  // When the bounds meet, say both at 6, no search is run and proven stays true.
  if (lower_ < best_count_) {
    // This shares best_'s array, so a better packing lands there and only the count must be taken
    // back.
    Packing packing = best();
    ok = branch_and_bound(component(), lower_, packing, proven, budget_);
    best_count_ = packing.groups;
  }
  std::copy_n(best_.data(), sets_.count(), group);
  if (!ok) {
    return std::nullopt;
  }
  return Outcome{best_count_, proven};
}

std::optional<Outcome> ComponentSearch::solve(std::uint32_t *group) noexcept {
  if (!start() || !find_lower_bound()) {
    return std::nullopt;
  }
  return finish(group);
}

} // namespace snes_color::tiles::packer
