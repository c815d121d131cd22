// The exact sub-palette packer: the driver of the parts in this folder.
//
// It minimises the number of groups into which the sets are split, each group's union holding at
// most `capacity` colours, and proves the minimum where it can. Reductions that keep every
// optimum: identical sets are one; a set inside another goes where that one goes; a set A that,
// with every set compatible with it (their union with A fits), still fits makes one group with
// all of them, since in any packing A's group holds only such sets and moving the rest of them in
// only empties other groups (reductions.hpp). What is left splits into components of the
// compatibility graph, packed apart (component.hpp).
//
// For each component, in canonical order (larger sets first, then by their colours), so that the
// result depends only on the sets (component_search.hpp):
// - An upper bound from best fit (largest set first, each where it adds the fewest colours; and
//   one group at a time, the largest set left first, then the set that adds the fewest colours
//   or, looking ahead, takes the most colours of other sets in whole) (upper_bound.hpp).
// - A lower bound L, the larger of |Q| over greedy families Q of pairwise incompatible sets
//   (they sit in |Q| different groups) and ceil(sum over the colours of m_c / capacity), m_c a
//   number of groups that must hold colour c: the sum of the groups' sizes is that sum at least,
//   and each size is at most the capacity (lower_bound.hpp says why each m_c is sound).
// - While best > L, a local search for one group fewer (a group's sets dissolved into the
//   others, then sets moved one at a time out of overfull groups, moves back barred for a while,
//   until none is overfull), given half the work left (fewer_groups_search.hpp); then packing a
//   group and the two sharing most colours with it into two, where the exact search finds it
//   (pools.hpp).
// - Depth-first branch and bound under "at most best - 1 groups": the set that fits the fewest
//   groups first, a set that adds no colour to a group put there without branching, a new group
//   only as the next one; a node is cut when a set fits nowhere, when the colours no group holds
//   yet exceed the room left, or when sets that fit no open group and are pairwise incompatible
//   need more new groups than are left (branch_and_bound.hpp).
// The answer is proven when best reaches L or the search is exhausted. Everything spends from one
// bound of `work` steps (one set tested against a group's room, one tile's count updated when a
// group gains or loses a colour, one colour of a set looked at); when they are spent, the best
// packing found is the answer, not proven. Above exact_set_limit distinct sets, best fit alone.
//
// The data: sets of colour numbers (set_list.hpp), for each colour the sets holding it
// (postings.hpp), groups' colours as rows of bits (group_unions.hpp), which sets fit together
// (search/bit_matrix.hpp), and packings (packing.hpp).
#include "packer.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

#include "bit_matrix.hpp"
#include "bit_rows.hpp"
#include "budget.hpp"
#include "component.hpp"
#include "component_search.hpp"
#include "fewer_groups_search.hpp"
#include "group_unions.hpp"
#include "heap_array.hpp"
#include "packing.hpp"
#include "pools.hpp"
#include "reductions.hpp"
#include "set_list.hpp"
#include "upper_bound.hpp"

namespace snes_color::tiles {
namespace {

using packer::ceil_div;
using packer::ColourRoom;
using packer::ComponentSearch;
using packer::GroupUnions;
using packer::none;
using packer::Outcome;
using packer::Packing;
using packer::SetList;
using search::BitMatrix;
using search::Budget;
using search::clear_bit;
using search::for_each_common;
using search::set_bit;
using search::test_bit;

// Beyond this many distinct sets the pairwise tables would outgrow the memory a picture may
// take; such inputs are packed by best fit over the latest groups, proven only by the colour bound.
constexpr std::size_t exact_set_limit = 4096;
constexpr std::size_t window_groups = 64;

// Tables that packing a component takes, made once for all of them: colour numbers within the
// component, and each of its sets' groups.
struct ComponentScratch {
  HeapArray<std::uint32_t> local;
  HeapArray<std::uint32_t> found;
  HeapArray<std::uint32_t> member_of; // a set's place among the component's members
};

class Packer {
public:
  explicit Packer(std::size_t capacity) noexcept : capacity_(capacity) {}

  PackResult pack(std::span<const ColourSet> sets, std::uint16_t *group,
                  std::uint64_t work) noexcept {
    budget_ = Budget{work};
    PackResult result;
    if (!number_colours(sets) || !make_unique(sets)) {
      return result;
    }
    if (!ugroup_.allocate(unique_.count())) {
      return result;
    }
    // Sets too large for any sub-palette come first in canonical order; each is a group alone.
    first_fit_ = 0;
    while (first_fit_ < unique_.count() && unique_.size(first_fit_) > capacity_) {
      ugroup_[first_fit_] = static_cast<std::uint32_t>(groups_++);
      ++first_fit_;
    }
    if (!count_fitting_colours()) {
      return result;
    }
    bool ok = true;
    if (fitting_colours_ <= capacity_) {
      // One group holds them all (or there are none).
      for (std::size_t u = first_fit_; u < unique_.count(); ++u) {
        ugroup_[u] = static_cast<std::uint32_t>(groups_);
      }
      groups_ += first_fit_ < unique_.count() ? 1u : 0u;
    } else if (unique_.count() - first_fit_ > exact_set_limit) {
      ok = pack_by_best_fit();
    } else {
      ok = pack_exactly();
    }
    if (!ok) {
      return result;
    }
    if (!number_groups(sets.size(), group)) {
      return result;
    }
    result.ok = true;
    result.palettes = groups_;
    result.proven = proven_;
    return result;
  }

private:
  // Numbers the colours used 0..colours_-1 in ascending order of their words, and makes each
  // input set a list of those numbers, ascending and without repeats.
  [[nodiscard]] bool number_colours(std::span<const ColourSet> sets) noexcept {
    HeapArray<std::uint32_t> number;
    if (!number.allocate(std::size_t{1} << 16)) {
      return false;
    }
    std::size_t total = 0;
    for (const ColourSet set : sets) {
      for (const std::uint16_t word : set) {
        number[word] = 1;
      }
      total += set.size();
    }
    colours_ = 0;
    // In order (for_each applies its function in order), so that colours keep their words' order.
    std::for_each(number.data(), number.data() + number.size(), [this](std::uint32_t &used) {
      used = used != 0 ? static_cast<std::uint32_t>(colours_++) : 0u;
    });
    // One more than needed, so that sets with no colour still have an array behind them.
    if (!input_.allocate({.sets = sets.size(), .colours = total + 1})) {
      return false;
    }
    for (const ColourSet set : sets) {
      std::uint16_t *const first = input_.next_set();
      std::uint16_t *last = first;
      for (const std::uint16_t word : set) {
        *last++ = static_cast<std::uint16_t>(number[word]);
      }
      std::sort(first, last);
      input_.add_set(static_cast<std::size_t>(std::unique(first, last) - first));
    }
    return true;
  }

  // The distinct non-empty sets in canonical order: larger first, then by their colours.
  [[nodiscard]] bool make_unique(std::span<const ColourSet> sets) noexcept {
    const std::size_t count = sets.size();
    HeapArray<std::uint32_t> order;
    if (!order.allocate(count) || !unique_of_.allocate(count) ||
        !unique_.allocate({.sets = count, .colours = input_.total() + 1u})) {
      return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
      order[s] = static_cast<std::uint32_t>(s);
    }
    std::sort(order.data(), order.data() + count, [this](std::uint32_t a, std::uint32_t b) {
      const auto left = input_[a];
      const auto right = input_[b];
      if (left.size() != right.size()) {
        return left.size() > right.size();
      }
      return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
    for (std::size_t k = 0; k < count; ++k) {
      const auto set = input_[order[k]];
      if (set.empty()) {
        unique_of_[order[k]] = none;
        continue;
      }
      if (unique_.count() == 0 || !std::ranges::equal(set, unique_[unique_.count() - 1])) {
        std::ranges::copy(set, unique_.next_set());
        unique_.add_set(set.size());
      }
      unique_of_[order[k]] = static_cast<std::uint32_t>(unique_.count() - 1);
    }
    return true;
  }

  [[nodiscard]] bool count_fitting_colours() noexcept {
    HeapArray<std::uint8_t> seen;
    // One more than needed, so that the table is never empty.
    if (!seen.allocate(colours_ + 1)) {
      return false;
    }
    fitting_colours_ = 0;
    for (std::size_t u = first_fit_; u < unique_.count(); ++u) {
      for (const std::uint16_t c : unique_[u]) {
        fitting_colours_ += seen[c] == 0 ? 1u : 0u;
        seen[c] = 1;
      }
    }
    return true;
  }

  // Too many sets to compare pairwise: best fit over the latest groups, in canonical order.
  [[nodiscard]] bool pack_by_best_fit() noexcept {
    GroupUnions unions;
    HeapArray<std::uint32_t> slot_group;
    if (!unions.allocate({.groups = window_groups, .colours = colours_}) ||
        !slot_group.allocate(window_groups)) {
      return false;
    }
    const std::size_t first_group = groups_;
    std::size_t open = 0;
    for (std::size_t u = first_fit_; u < unique_.count(); ++u) {
      std::uint32_t slot = packer::best_fit(unions, 0, open, unique_[u], capacity_);
      if (slot == open) {
        if (open < window_groups) {
          ++open;
        } else {
          slot = static_cast<std::uint32_t>((groups_ - first_group) % window_groups);
        }
        unions.clear(slot);
        slot_group[slot] = static_cast<std::uint32_t>(groups_++);
      }
      unions.add(slot, unique_[u]);
      ugroup_[u] = slot_group[slot];
    }
    proven_ = groups_ - first_group <= ceil_div(fitting_colours_, capacity_);
    return true;
  }

  [[nodiscard]] bool pack_exactly() noexcept {
    const std::size_t count = unique_.count() - first_fit_;
    SetList fit;
    if (!fit.allocate({.sets = count, .colours = unique_.total()})) {
      return false;
    }
    for (std::size_t u = first_fit_; u < unique_.count(); ++u) {
      std::ranges::copy(unique_[u], fit.next_set());
      fit.add_set(unique_.size(u));
    }

    const ColourRoom room{.colours = colours_, .capacity = capacity_};
    BitMatrix compatible;
    HeapArray<std::uint32_t> parent;
    HeapArray<std::uint64_t> alive;
    if (!compatible.allocate(count) || !parent.allocate(count) ||
        !alive.allocate(compatible.row_words()) ||
        !packer::compare_sets(fit, room, compatible, parent)) {
      return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
      if (parent[s] == none) {
        set_bit(alive.data(), s);
      }
    }
    Packing closed{.group = ugroup_.data() + first_fit_, .groups = groups_};
    if (!packer::close_groups(fit, compatible, room, alive.data(), closed)) {
      return false;
    }
    groups_ = closed.groups;
    if (!pack_components(fit, compatible, alive.data())) {
      return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
      if (parent[s] != none) {
        ugroup_[first_fit_ + s] = ugroup_[first_fit_ + parent[s]];
      }
    }
    return true;
  }

  // Packs each component of the live sets' compatibility graph by itself.
  [[nodiscard]] bool pack_components(const SetList &sets, const BitMatrix &compatible,
                                     const std::uint64_t *alive) noexcept {
    const std::size_t count = sets.count();
    HeapArray<std::uint64_t> left;
    HeapArray<std::uint32_t> members;
    ComponentScratch scratch;
    if (!left.allocate(compatible.row_words()) || !members.allocate(count) ||
        !scratch.local.allocate(colours_) || !scratch.found.allocate(count) ||
        !scratch.member_of.allocate(count)) {
      return false;
    }
    // The live sets not yet in a component.
    std::uint64_t *const unreached = left.data();
    std::copy_n(alive, compatible.row_words(), unreached);
    proven_ = true;
    for (std::size_t first = 0; first < count; ++first) {
      if (!test_bit(unreached, first)) {
        continue;
      }
      std::size_t size = 0;
      members[size++] = static_cast<std::uint32_t>(first);
      clear_bit(unreached, first);
      for (std::size_t at = 0; at < size; ++at) {
        for_each_common(compatible.row(members[at]), unreached, compatible.row_words(),
                        [&](std::size_t b) {
                          members[size++] = static_cast<std::uint32_t>(b);
                          clear_bit(unreached, b);
                        });
      }
      std::sort(members.data(), members.data() + size);
      if (!pack_component(sets, compatible, alive, std::span{members.data(), size}, scratch)) {
        return false;
      }
    }
    return true;
  }

  // Packs the live sets `members`, a component of their compatibility graph.
  [[nodiscard]] bool pack_component(const SetList &sets, const BitMatrix &compatible,
                                    const std::uint64_t *alive,
                                    std::span<const std::uint32_t> members,
                                    ComponentScratch &scratch) noexcept {
    HeapArray<std::uint32_t> &local = scratch.local;
    const std::size_t count = members.size();
    const std::size_t total =
        std::accumulate(members.begin(), members.end(), std::size_t{0},
                        [&](std::size_t sum, std::uint32_t s) { return sum + sets.size(s); });
    SetList part;
    BitMatrix part_compatible;
    HeapArray<std::uint16_t> used;
    if (!part.allocate({.sets = count, .colours = total}) || !used.allocate(total) ||
        !part_compatible.allocate(count)) {
      return false;
    }
    std::size_t at = 0;
    for (const std::uint32_t s : members) {
      for (const std::uint16_t c : sets[s]) {
        used[at++] = c;
      }
    }
    std::sort(used.data(), used.data() + total);
    const auto colours =
        static_cast<std::size_t>(std::unique(used.data(), used.data() + total) - used.data());
    for (std::size_t c = 0; c < colours; ++c) {
      local[used[c]] = static_cast<std::uint32_t>(c);
    }
    for (std::size_t s = 0; s < count; ++s) {
      scratch.member_of[members[s]] = static_cast<std::uint32_t>(s);
    }
    for (std::size_t s = 0; s < count; ++s) {
      const std::span<const std::uint16_t> set = sets[members[s]];
      std::transform(set.begin(), set.end(), part.next_set(),
                     [&](std::uint16_t c) { return static_cast<std::uint16_t>(local[c]); });
      part.add_set(set.size());
      // The live sets that fit beside a member are all in its component.
      for_each_common(compatible.row(members[s]), alive, compatible.row_words(),
                      [&](std::size_t b) { part_compatible.set(s, scratch.member_of[b]); });
    }
    ComponentSearch search{
        part, part_compatible, {.colours = colours, .capacity = capacity_}, budget_};
    if (!search.start() || !search.find_lower_bound()) {
      return false;
    }
    if (search.best().groups > search.lower()) {
      Packing packing = search.best();
      if (!packer::find_fewer_groups(search.component(), packing,
                                     {.groups = search.lower(), .work = budget_.left() / 2},
                                     budget_)) {
        return false;
      }
      search.take_best(packing.groups);
    }
    if (!packer::improve_by_pools(search, budget_)) {
      return false;
    }
    const std::optional<Outcome> outcome = search.finish(scratch.found.data());
    if (!outcome) {
      return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
      ugroup_[first_fit_ + members[s]] = static_cast<std::uint32_t>(groups_ + scratch.found[s]);
    }
    groups_ += outcome->groups;
    proven_ = proven_ && outcome->proven;
    return true;
  }

  // Numbers the groups in canonical order of their first set and writes each input set's.
  [[nodiscard]] bool number_groups(std::size_t count, std::uint16_t *group) noexcept {
    HeapArray<std::uint32_t> renumbered;
    if (!renumbered.allocate(groups_)) {
      return false;
    }
    packer::number_in_order(ugroup_.span(), renumbered.span(), ugroup_.data());
    for (std::size_t s = 0; s < count; ++s) {
      const std::uint32_t u = unique_of_[s];
      // Past the numbers a word holds, the last one stands for the rest.
      group[s] =
          u == none ? 0u : static_cast<std::uint16_t>(std::min<std::uint32_t>(ugroup_[u], 0xFFFFu));
    }
    return true;
  }

  std::size_t capacity_;
  Budget budget_{0};
  std::size_t colours_ = 0;
  SetList input_;
  SetList unique_;
  HeapArray<std::uint32_t> unique_of_;
  HeapArray<std::uint32_t> ugroup_;
  std::size_t first_fit_ = 0;
  std::size_t fitting_colours_ = 0;
  std::size_t groups_ = 0;
  bool proven_ = true;
};

} // namespace

PackResult pack_sub_palettes(std::span<const ColourSet> sets, std::size_t capacity,
                             std::uint16_t *group, std::uint64_t work) noexcept {
  Packer driver{capacity};
  return driver.pack(sets, group, work);
}

} // namespace snes_color::tiles
