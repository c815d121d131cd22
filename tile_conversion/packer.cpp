// The exact sub-palette packer.
//
// It minimises the number of groups into which the sets are split, each group's union holding at
// most `capacity` colours, and proves the minimum where it can. Reductions that keep every
// optimum: identical sets are one; a set inside another goes where that one goes; a set A that,
// with every set compatible with it (their union with A fits), still fits makes one group with
// all of them, since in any packing A's group holds only such sets and moving the rest of them in
// only empties other groups. What is left splits into components of the compatibility graph,
// packed apart.
//
// For each component, in canonical order (larger sets first, then by their colours), so that the
// result depends only on the sets:
// - An upper bound from best fit (largest set first, each where it adds the fewest colours; and
//   one group at a time, the largest set left first, then the set that adds the fewest colours
//   or, looking ahead, takes the most colours of other sets in whole).
// - A lower bound L, the larger of |Q| over greedy families Q of pairwise incompatible sets
//   (they sit in |Q| different groups) and ceil(sum over the colours of m_c / capacity), m_c a
//   number of groups that must hold colour c (colour_bound says why each is sound): the sum of
//   the groups' sizes is that sum at least, and each size is at most the capacity.
// - While best > L, a local search for one group fewer (FewerGroupsSearch: a group's sets
//   dissolved into the others, then sets moved one at a time out of overfull groups, moves back
//   barred for a while, until none is overfull), given half the work left; then packing a group
//   and the two sharing most colours with it into two, where the exact search finds it.
// - Depth-first branch and bound under "at most best - 1 groups": the set that fits the fewest
//   groups first, a set that adds no colour to a group put there without branching, a new group
//   only as the next one; a node is cut when a set fits nowhere, when the colours no group holds
//   yet exceed the room left, or when sets that fit no open group and are pairwise incompatible
//   need more new groups than are left.
// The answer is proven when best reaches L or the search is exhausted. Everything spends from one
// bound of `work` steps (one set tested against a group's room, one tile's count updated when a
// group gains or loses a colour, one colour of a set looked at); when they are spent, the best
// packing found is the answer, not proven. Above exact_set_limit distinct sets, best fit alone.
#include "packer.hpp"

#include "bit_matrix.hpp"
#include "bit_rows.hpp"
#include "budget.hpp"
#include "heap_array.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>

namespace snes_color::tiles {
namespace {

using search::BitMatrix;
using search::Budget;
using search::clear_bit;
using search::for_each_common;
using search::set_bit;
using search::test_bit;
using search::word_bits;
using search::words_for;

// Beyond this many distinct sets the pairwise tables would outgrow the memory a picture may
// take; such inputs are packed by best fit over the latest groups, proven only by the colour bound.
constexpr std::size_t exact_set_limit = 4096;
constexpr std::size_t window_groups = 64;
// The work a pool of three groups may take to be packed into two.
constexpr std::uint64_t pool_work = std::uint64_t{1} << 16;
constexpr std::uint32_t none = 0xFFFFFFFFu;
constexpr std::size_t ceil_div(std::size_t a, std::size_t b) noexcept { return (a + b - 1) / b; }

// How many sets a list has room for, and for how many colours between them.
struct SetListRoom {
  std::size_t sets = 0;
  std::size_t colours = 0;
};

// Sets of colour numbers, each ascending, stored one after another; made a set at a time.
class SetList {
public:
  // Makes the room; the list is left empty.
  [[nodiscard]] bool allocate(SetListRoom room) noexcept {
    count_ = 0;
    // The first set's start is there even for no sets.
    return start_.allocate(room.sets + 1) && !start_.empty() && colour_.allocate(room.colours);
  }
  void clear() noexcept { count_ = 0; }
  // Where the next set's colours are written before add_set takes them.
  std::uint16_t *next_set() noexcept { return colour_.data() + start_[count_]; }
  // Takes the first `size` colours at next_set() as the next set.
  void add_set(std::size_t size) noexcept {
    start_[count_ + 1] = static_cast<std::uint32_t>(start_[count_] + size);
    ++count_;
  }

  std::span<const std::uint16_t> operator[](std::size_t at) const noexcept {
    return {colour_.data() + start_[at], start_[at + 1] - start_[at]};
  }
  std::size_t size(std::size_t at) const noexcept { return start_[at + 1] - start_[at]; }
  std::size_t count() const noexcept { return count_; }
  // The colours of all the sets together.
  std::size_t total() const noexcept { return start_[count_]; }

private:
  HeapArray<std::uint32_t> start_; // count_ + 1 entries
  HeapArray<std::uint16_t> colour_;
  std::size_t count_ = 0;
};

// For each colour, the sets (ascending) that hold it.
class Postings {
public:
  [[nodiscard]] bool build(const SetList &sets, std::size_t colours) noexcept {
    if (!start_.allocate(colours + 1) || !set_.allocate(sets.total())) {
      return false;
    }
    for (std::size_t s = 0; s < sets.count(); ++s) {
      for (const std::uint16_t c : sets[s]) {
        ++start_[c + 1u];
      }
    }
    for (std::size_t c = 0; c < colours; ++c) {
      start_[c + 1] += start_[c];
    }
    HeapArray<std::uint32_t> fill;
    if (!fill.allocate(colours)) {
      return false;
    }
    for (std::size_t s = 0; s < sets.count(); ++s) {
      for (const std::uint16_t c : sets[s]) {
        set_[start_[c] + fill[c]++] = static_cast<std::uint32_t>(s);
      }
    }
    return true;
  }
  std::span<const std::uint32_t> operator[](std::size_t colour) const noexcept {
    return {set_.data() + start_[colour], start_[colour + 1] - start_[colour]};
  }

private:
  HeapArray<std::uint32_t> start_;
  HeapArray<std::uint32_t> set_;
};

// How many groups' unions, of colours numbered below how many.
struct UnionsShape {
  std::size_t groups = 0;
  std::size_t colours = 0;
};

// Groups' unions as rows of bits, with their sizes.
class GroupUnions {
public:
  [[nodiscard]] bool allocate(UnionsShape shape) noexcept {
    row_words_ = words_for(shape.colours);
    return bits_.allocate(shape.groups * row_words_) && size_.allocate(shape.groups);
  }
  const std::uint64_t *row(std::size_t group) const noexcept {
    return bits_.data() + group * row_words_;
  }
  std::size_t row_words() const noexcept { return row_words_; }
  std::size_t size(std::size_t group) const noexcept { return size_[group]; }
  bool holds(std::size_t group, std::uint16_t colour) const noexcept {
    return test_bit(row(group), colour);
  }
  void clear(std::size_t group) noexcept {
    std::fill_n(bits_.data() + group * row_words_, row_words_, std::uint64_t{0});
    size_[group] = 0;
  }
  // Adds a colour the group lacks.
  void insert(std::size_t group, std::uint16_t colour) noexcept {
    set_bit(bits_.data() + group * row_words_, colour);
    ++size_[group];
  }
  // Removes a colour the group holds.
  void erase(std::size_t group, std::uint16_t colour) noexcept {
    clear_bit(bits_.data() + group * row_words_, colour);
    --size_[group];
  }
  // Colours of `set` the group lacks.
  std::size_t missing(std::size_t group, std::span<const std::uint16_t> set) const noexcept {
    const std::uint64_t *words = row(group);
    return static_cast<std::size_t>(std::count_if(
        set.begin(), set.end(), [&](std::uint16_t c) { return !test_bit(words, c); }));
  }
  void add(std::size_t group, std::span<const std::uint16_t> set) noexcept {
    for (const std::uint16_t c : set) {
      if (!holds(group, c)) {
        insert(group, c);
      }
    }
  }

private:
  HeapArray<std::uint64_t> bits_;
  HeapArray<std::uint32_t> size_;
  std::size_t row_words_ = 0;
};

// Puts each set, in the given order, in the group among `first`..`groups` - 1 where it adds the
// fewest colours (the lowest such group on a tie), else in a new group `groups`. Returns the group.
std::uint32_t best_fit(GroupUnions &unions, std::size_t first, std::size_t groups,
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

// Numbers the groups of `from` (one a set, each below scratch.size()) in order of their first
// set, into `to` (which may be `from`); returns the groups used.
std::size_t number_in_order(std::span<const std::uint32_t> from, std::span<std::uint32_t> scratch,
                            std::uint32_t *to) noexcept {
  std::fill(scratch.begin(), scratch.end(), none);
  std::uint32_t next = 0;
  for (std::size_t s = 0; s < from.size(); ++s) {
    std::uint32_t &number = scratch[from[s]];
    if (number == none) {
      number = next++;
    }
    to[s] = number;
  }
  return next;
}

// The colours a component's sets are numbered in, and how many of them a group may hold.
struct ColourRoom {
  std::size_t colours = 0;
  std::size_t capacity = 0;
};

// A packing: each set's group, and how many groups there are.
struct Packing {
  std::uint32_t *group = nullptr;
  std::size_t groups = 0;
};

// A deterministic source of variety for the local search: splitmix64 from a fixed seed, so that
// a packing still depends only on the sets.
class Variety {
public:
  std::uint64_t next() noexcept {
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30u)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27u)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31u);
  }
  std::size_t below(std::size_t bound) noexcept { return static_cast<std::size_t>(next() % bound); }

private:
  std::uint64_t state_ = 0x5EED5EED5EED5EEDu;
};

// Looks for a packing into fewer groups than a given one. With one group fewer, the sets of one
// group are dissolved into the others, each where it overfills them least; then, move by move,
// one set of an overfull group goes to the group where the colours over capacity, summed over
// the groups, fall the most or rise the least (a tie decided by the variety source), and may not
// go back there for a while, so that the walk leaves the places it has been; a barred move is
// taken still when it reaches fewer colours over than any before. It ends when no group is
// overfull (a packing with that many groups: then one fewer is tried), or when too many moves
// pass without fewer colours over than before (then another group is dissolved instead).
class FewerGroupsSearch {
public:
  FewerGroupsSearch(const SetList &sets, const Postings &postings, ColourRoom room,
                    Budget &budget) noexcept
      : sets_(sets), postings_(postings), colours_(room.colours), capacity_(room.capacity),
        budget_(budget) {}

  // What to look for: a packing into this many groups, spending at most this many steps.
  struct Goal {
    std::size_t groups = 0;
    std::uint64_t work = 0;
  };

  // Improves `packing`, its groups numbered from 0, towards the goal's groups, spending at most
  // its work of the budget. False when memory cannot be had.
  [[nodiscard]] bool improve(Packing &packing, Goal goal) noexcept {
    std::uint32_t *const group = packing.group;
    std::size_t &groups = packing.groups;
    const std::size_t lower = goal.groups;
    const std::size_t count = sets_.count();
    if (groups <= lower || groups < 2 || (groups - 1) * colours_ > table_limit ||
        (groups - 1) * count > table_limit) {
      return true;
    }
    columns_ = groups - 1;
    if (!held_.allocate(columns_ * colours_) || !size_.allocate(columns_) ||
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

  static std::size_t over(std::size_t size, std::size_t capacity) noexcept {
    return size > capacity ? size - capacity : 0u;
  }

  // The groups of `group` in order of their colours, fewest first (the lowest number on a tie),
  // into by_size_.
  [[nodiscard]] bool group_sizes(const std::uint32_t *group, std::size_t groups) noexcept {
    GroupUnions unions;
    if (!unions.allocate({.groups = groups, .colours = colours_})) {
      return false;
    }
    for (std::size_t s = 0; s < sets_.count(); ++s) {
      unions.add(group[s], sets_[s]);
    }
    budget_.spend(sets_.total());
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
    const std::size_t patience = patience_per_set * sets_.count();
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
    const std::uint32_t *const group = from.group;
    const std::size_t count = sets_.count();
    columns_ = from.groups - 1; // the tables, made for the first packing's, hold fewer as well
    std::fill_n(held_.data(), columns_ * colours_, std::uint16_t{0});
    std::fill_n(size_.data(), columns_, 0u);
    std::fill_n(barred_.data(), count * columns_, 0u);
    for (std::size_t s = 0; s < count; ++s) {
      std::fill_n(adds_.data() + s * columns_, columns_, static_cast<std::uint16_t>(sets_.size(s)));
    }
    budget_.spend(count * columns_ + columns_ * colours_);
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
        const std::size_t rise = over(size_[g] + adds, capacity_) - over(size_[g], capacity_);
        const std::size_t cost = rise * (capacity_ + 1) + adds;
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
    excess_ -= over(size_[g], capacity_);
    std::uint16_t *held = held_.data() + g * colours_;
    for (const std::uint16_t c : sets_[s]) {
      if (held[c]++ != 0) {
        continue;
      }
      ++size_[g];
      for (const std::uint32_t u : postings_[c]) {
        --adds_[u * columns_ + g];
      }
      budget_.spend(postings_[c].size());
    }
    excess_ += over(size_[g], capacity_);
    group_of_[s] = static_cast<std::uint32_t>(g);
  }

  void take(std::size_t s) noexcept {
    const std::size_t g = group_of_[s];
    excess_ -= over(size_[g], capacity_);
    std::uint16_t *held = held_.data() + g * colours_;
    for (const std::uint16_t c : sets_[s]) {
      if (--held[c] != 0) {
        continue;
      }
      --size_[g];
      for (const std::uint32_t u : postings_[c]) {
        ++adds_[u * columns_ + g];
      }
      budget_.spend(postings_[c].size());
    }
    excess_ += over(size_[g], capacity_);
  }

  // Makes the best move; false when every move is barred.
  bool step(std::uint32_t move, std::size_t best_over) noexcept {
    std::size_t chosen_set = none;
    std::size_t chosen_group = none;
    std::size_t chosen_over = 0;
    std::size_t ties = 0;
    for (std::size_t s = 0; s < sets_.count(); ++s) {
      const std::size_t a = group_of_[s];
      if (size_[a] <= capacity_) {
        continue;
      }
      const std::uint16_t *held = held_.data() + a * colours_;
      const auto alone = static_cast<std::size_t>(std::count_if(
          sets_[s].begin(), sets_[s].end(), [&](std::uint16_t c) { return held[c] == 1; }));
      const std::size_t left_over =
          excess_ - over(size_[a], capacity_) + over(size_[a] - alone, capacity_);
      budget_.spend(sets_.size(s) + columns_);
      for (std::size_t b = 0; b < columns_; ++b) {
        if (b == a) {
          continue;
        }
        const std::size_t joined = size_[b] + adds_[s * columns_ + b];
        const std::size_t after = left_over - over(size_[b], capacity_) + over(joined, capacity_);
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

  const SetList &sets_;
  const Postings &postings_;
  std::size_t colours_;
  std::size_t capacity_;
  Budget &budget_;
  Variety variety_;
  std::size_t columns_ = 0;         // groups of the packing looked for
  HeapArray<std::uint16_t> held_;   // held_[g * colours_ + c]: the sets of group g holding c
  HeapArray<std::uint32_t> size_;   // colours of each group
  HeapArray<std::uint16_t> adds_;   // adds_[s * columns_ + g]: colours of s that group g lacks
  HeapArray<std::uint32_t> barred_; // barred_[s * columns_ + g]: the move s may enter g again
  HeapArray<std::uint32_t> group_of_;
  HeapArray<std::uint32_t> by_size_;
  std::size_t excess_ = 0; // colours over capacity, summed over the groups
  std::uint64_t stop_ = 0; // the budget's spending at which the search stops
};

// What the exact search found for a component: its groups, and whether no packing has fewer.
struct Outcome {
  std::size_t groups = 0;
  bool proven = true;
};

// The exact packing of one component of the compatibility graph: sets numbered in canonical order,
// colours 0..colours-1.
class ComponentSearch {
public:
  ComponentSearch(const SetList &sets, const BitMatrix &compatible, ColourRoom room,
                  Budget &budget) noexcept
      : sets_(sets), compatible_(compatible), colours_(room.colours), capacity_(room.capacity),
        budget_(budget) {}

  // The heuristics' best packing; false when memory cannot be had.
  [[nodiscard]] bool start() noexcept {
    const std::size_t count = sets_.count();
    HeapArray<std::uint32_t> grown;
    if (!best_.allocate(count) || !unions_.allocate({.groups = count, .colours = colours_}) ||
        !postings_.build(sets_, colours_) || !grown.allocate(count)) {
      return false;
    }
    best_count_ = 0;
    for (std::size_t s = 0; s < count; ++s) {
      const std::uint32_t g = best_fit(unions_, 0, best_count_, sets_[s], capacity_);
      if (g == best_count_) {
        unions_.clear(g);
        ++best_count_;
      }
      unions_.add(g, sets_[s]);
      best_[s] = g;
    }
    for (const bool looking_ahead : {false, true}) {
      std::size_t grown_count = 0;
      if (!grow_groups(looking_ahead, grown.data(), grown_count)) {
        return false;
      }
      if (grown_count < best_count_) {
        best_count_ = grown_count;
        std::copy_n(grown.data(), count, best_.data());
      }
    }
    return true;
  }

  // The packing proven the fewest, or the best found when the work is spent, into `group`;
  // nothing when memory cannot be had.
  [[nodiscard]] std::optional<Outcome> finish(std::uint32_t *group) noexcept {
    const std::size_t count = sets_.count();
    bool ok = true;
    bool proven = true;
    if (lower_ < best_count_) {
      ok = search(proven);
    }
    std::copy_n(best_.data(), count, group);
    if (!ok) {
      return std::nullopt;
    }
    return Outcome{best_count_, proven};
  }

  [[nodiscard]] std::optional<Outcome> solve(std::uint32_t *group) noexcept {
    if (!start() || !find_lower_bound()) {
      return std::nullopt;
    }
    return finish(group);
  }

  // Finds the lower bound; false when memory cannot be had.
  [[nodiscard]] bool find_lower_bound() noexcept {
    bool ok = true;
    lower_ = lower_bound(ok);
    return ok;
  }

  std::size_t lower() const noexcept { return lower_; }
  const Postings &postings() const noexcept { return postings_; }

  std::size_t best_count() const noexcept { return best_count_; }
  std::uint32_t *best() noexcept { return best_.data(); }
  // Takes the packing now in best(), with groups 0..count - 1, as the best.
  void take_best(std::size_t count) noexcept { best_count_ = count; }

private:
  struct Frame {
    std::uint32_t set = 0;
    std::uint32_t from = 0;  // its place in order_ before it was moved to the front
    std::uint32_t group = 0; // the group it is in now
    std::uint32_t used = 0;  // groups open at the node
    std::uint32_t saved = 0; // where its new colours are kept
    std::uint32_t added = 0; // how many
    std::uint32_t tried = 0; // the last group tried among the open ones, or none
    std::uint32_t forced = none;
    bool opened = false;
  };

  enum class Node : std::uint8_t { solution, dead, branch };

  // A group being grown by grow_groups, and what the sets left lack of it.
  struct Growth {
    std::uint32_t *group = nullptr;   // each set's group, or none while it has none
    std::size_t groups = 0;           // the groups grown before it
    HeapArray<std::uint16_t> missing; // for each set left, the colours of it the group lacks
    HeapArray<std::uint16_t> hits;
    HeapArray<std::uint8_t> held; // the group's colours
    std::size_t size = 0;         // how many
    bool looking_ahead = false;
  };

  // One group at a time: the largest set left begins it, then sets join it while any fits. A set
  // that adds no colour joins first; then, `looking_ahead`, the set whose new colours take the
  // most colours of sets left wholly into the group for each colour they add, else the set that
  // adds the fewest colours; the fewer colours added, then the larger set, on a tie.
  [[nodiscard]] bool grow_groups(bool looking_ahead, std::uint32_t *group,
                                 std::size_t &groups) noexcept {
    const std::size_t count = sets_.count();
    Growth growth;
    growth.group = group;
    growth.looking_ahead = looking_ahead;
    if (!growth.missing.allocate(count) || !growth.hits.allocate(count) ||
        !growth.held.allocate(colours_)) {
      return false;
    }
    std::fill_n(group, count, none);
    std::size_t first = 0;
    while (first < count) {
      grow_group(growth, first);
      ++growth.groups;
      while (first < count && group[first] != none) {
        ++first;
      }
    }
    groups = growth.groups;
    return true;
  }

  // Grows the next group from `first`, the first set left, with the sets after it.
  void grow_group(Growth &growth, std::size_t first) noexcept {
    const std::size_t count = sets_.count();
    for (std::size_t s = first; s < count; ++s) {
      growth.missing[s] = static_cast<std::uint16_t>(sets_.size(s));
    }
    std::fill_n(growth.held.data(), colours_, std::uint8_t{0});
    growth.size = 0;
    for (std::size_t joining = first; joining != none; joining = next_joining(growth, first)) {
      join(growth, joining);
    }
  }

  void join(Growth &growth, std::size_t set) noexcept {
    growth.group[set] = static_cast<std::uint32_t>(growth.groups);
    for (const std::uint16_t c : sets_[set]) {
      if (growth.held[c] != 0) {
        continue;
      }
      growth.held[c] = 1;
      ++growth.size;
      for (const std::uint32_t s : postings_[c]) {
        --growth.missing[s];
      }
    }
  }

  // The set left, from `first` on, that joins the group next, or none when none fits.
  std::size_t next_joining(Growth &growth, std::size_t first) noexcept {
    const std::size_t count = sets_.count();
    const HeapArray<std::uint16_t> &missing = growth.missing;
    std::size_t joining = none;
    std::size_t joining_gain = 0;
    budget_.spend(count - first);
    for (std::size_t s = first; s < count; ++s) {
      if (growth.group[s] != none || growth.size + missing[s] > capacity_) {
        continue;
      }
      if (missing[s] == 0) {
        return s;
      }
      const std::size_t taken = growth.looking_ahead ? gain(growth, s) : 1u;
      // taken / missing[s] against joining_gain / missing[joining], without division.
      const std::size_t ours = taken * (joining == none ? 1u : missing[joining]);
      const std::size_t theirs = joining_gain * missing[s];
      if (joining == none || ours > theirs ||
          (ours == theirs &&
           (missing[s] < missing[joining] ||
            (missing[s] == missing[joining] && sets_.size(s) > sets_.size(joining))))) {
        joining = s;
        joining_gain = taken;
      }
    }
    return joining;
  }

  // The sets left that the colours of s the group lacks would take in whole, s among them.
  std::size_t gain(Growth &growth, std::size_t s) noexcept {
    std::size_t taken = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::uint16_t c : sets_[s]) {
        if (growth.held[c] != 0) {
          continue;
        }
        for (const std::uint32_t u : postings_[c]) {
          if (pass == 0) {
            taken += growth.group[u] == none && ++growth.hits[u] == growth.missing[u]
                         ? sets_.size(u)
                         : 0u;
          } else {
            growth.hits[u] = 0;
          }
        }
        budget_.spend(postings_[c].size());
      }
    }
    return taken;
  }

  // The larger of two bounds, each of which every packing meets.
  std::size_t lower_bound(bool &ok) noexcept {
    HeapArray<std::uint32_t> holding;
    if (!holding.allocate(colours_)) {
      ok = false;
      return 0;
    }
    const std::size_t family = family_bound(holding.data(), ok);
    return ok ? std::max(family, colour_bound(holding.data(), ok)) : 0u;
  }

  // Sets that are pairwise incompatible sit in as many groups: the larger of two greedy families
  // of such sets, one in canonical order and one by the count of sets each is incompatible with.
  // For each colour, holding[c] becomes the most sets of a family that hold it: as many groups
  // hold that colour.
  std::size_t family_bound(std::uint32_t *holding, bool &ok) noexcept {
    const std::size_t count = sets_.count();
    HeapArray<std::uint32_t> order;
    HeapArray<std::uint32_t> degree;
    HeapArray<std::uint32_t> family;
    HeapArray<std::uint32_t> in_family;
    if (!order.allocate(count) || !degree.allocate(count) || !family.allocate(count) ||
        !in_family.allocate(colours_)) {
      ok = false;
      return 0;
    }
    for (std::size_t s = 0; s < count; ++s) {
      order[s] = static_cast<std::uint32_t>(s);
      std::size_t compatible = 0;
      for (std::size_t w = 0; w < compatible_.row_words(); ++w) {
        compatible += static_cast<std::size_t>(std::popcount(compatible_.row(s)[w]));
      }
      degree[s] = static_cast<std::uint32_t>(count - 1 - compatible);
    }
    std::size_t bound = 0;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        std::sort(order.data(), order.data() + count, [&](std::uint32_t a, std::uint32_t b) {
          return degree[a] != degree[b] ? degree[a] > degree[b] : a < b;
        });
      }
      const std::size_t members = apart_family(order.span(), family.data());
      std::fill_n(in_family.data(), colours_, 0u);
      for (std::size_t m = 0; m < members; ++m) {
        for (const std::uint16_t c : sets_[family[m]]) {
          holding[c] = std::max(holding[c], ++in_family[c]);
        }
      }
      bound = std::max(bound, members);
    }
    return bound;
  }

  // Takes into `family` each of `candidates` in turn that is incompatible with all taken before;
  // returns how many.
  std::size_t apart_family(std::span<const std::uint32_t> candidates,
                           std::uint32_t *family) noexcept {
    std::size_t members = 0;
    for (const std::uint32_t s : candidates) {
      bool apart = true;
      for (std::size_t m = 0; m < members && apart; ++m) {
        apart = !compatible_.test(s, family[m]);
      }
      budget_.spend(members + 1);
      if (apart) {
        family[members++] = s;
      }
    }
    return members;
  }

  // Every group holds at most `capacity` colours, so the groups number at least the sum, over
  // the colours, of the groups that hold each colour, divided by the capacity. A colour c is in
  // at least holding[c] groups (a family's bound), in at least as many groups as sets holding c
  // that are pairwise incompatible, and in at least ceil((|U| - 1) / (capacity - 1)) groups, U
  // the union of the sets holding c: each of those sets lies in a group that holds c, so the
  // groups holding c hold all of U between them, and each has room for capacity - 1 colours
  // besides c.
  std::size_t colour_bound(const std::uint32_t *holding, bool &ok) noexcept {
    HeapArray<std::uint32_t> mark;
    HeapArray<std::uint32_t> family;
    if (!mark.allocate(colours_) || !family.allocate(sets_.count())) {
      ok = false;
      return 0;
    }
    std::size_t sum = 0;
    for (std::size_t c = 0; c < colours_; ++c) {
      std::size_t spread = 0;
      for (const std::uint32_t s : postings_[c]) {
        for (const std::uint16_t d : sets_[s]) {
          spread += mark[d] != c + 1 ? 1u : 0u;
          mark[d] = static_cast<std::uint32_t>(c + 1);
        }
        budget_.spend(sets_.size(s));
      }
      const std::size_t beside = capacity_ > 1 ? ceil_div(spread - 1, capacity_ - 1) : 1u;
      sum += std::max({std::size_t{1}, std::size_t{holding[c]}, beside,
                       apart_family(postings_[c], family.data())});
    }
    return ceil_div(sum, capacity_);
  }

  [[nodiscard]] bool search(bool &proven) noexcept {
    const std::size_t count = sets_.count();
    columns_ = best_count_; // the search looks for fewer groups than best fit's
    if (!adds_.allocate(count * columns_) || !group_of_.allocate(count) ||
        !order_.allocate(count) || !frames_.allocate(count + 1) ||
        !saved_.allocate(sets_.total()) || !covered_.allocate(colours_) ||
        !usable_.allocate(columns_) || !nowhere_.allocate(count) || !family_.allocate(count)) {
      return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
      order_[s] = static_cast<std::uint32_t>(s);
    }
    uncovered_ = colours_;
    used_ = 0;
    Walk walk;
    bool finished = false;
    for (;;) {
      if (!walk.descend && walk.depth == 0) {
        finished = true;
        break;
      }
      if (!(walk.descend ? step_down(walk) : step_back(walk))) {
        break;
      }
    }
    proven = finished || best_count_ <= lower_;
    return true;
  }

  // Where the depth-first search is: the depth of the node it is at, and whether it goes down
  // into that node or back up from its last branch.
  struct Walk {
    std::size_t depth = 0;
    bool descend = true;
  };

  // Looks at the node and goes into its first branch, or back up from it. False when the search
  // ends: the work is spent, or a packing with as few groups as the lower bound is found.
  bool step_down(Walk &walk) noexcept {
    if (budget_.exhausted()) {
      return false;
    }
    const std::size_t depth = walk.depth;
    Frame &frame = frames_[depth];
    const Node node = examine(depth, frame);
    if (node == Node::solution) {
      best_count_ = used_;
      for (std::size_t s = 0; s < sets_.count(); ++s) {
        best_[s] = group_of_[s];
      }
      if (best_count_ <= lower_) {
        return false;
      }
    }
    walk.descend = node == Node::branch && enter(depth, frame);
    if (node == Node::branch && !walk.descend) {
      std::swap(order_[depth], order_[frame.from]);
    }
    walk.depth += walk.descend ? 1u : 0u;
    return true;
  }

  // Takes back the last branch of the node above and goes into its next one, if any. False when
  // the work is spent.
  bool step_back(Walk &walk) noexcept {
    const std::size_t depth = --walk.depth;
    Frame &frame = frames_[depth];
    leave(frame);
    if (budget_.exhausted()) {
      return false;
    }
    if (enter(depth, frame)) {
      ++walk.depth;
      walk.descend = true;
    } else {
      std::swap(order_[depth], order_[frame.from]);
    }
    return true;
  }

  std::size_t room(std::size_t group) const noexcept { return capacity_ - unions_.size(group); }

  // Looks at the node where sets order_[depth..] are left: a solution, a dead end, or the set to
  // place next (in `frame`).
  Node examine(std::size_t depth, Frame &frame) noexcept {
    const std::size_t count = sets_.count();
    if (depth == count) {
      return Node::solution;
    }
    const std::size_t most = best_count_ - 1;
    if (used_ > most) {
      return Node::dead;
    }
    budget_.spend((count - depth) * (used_ + 1));
    std::fill_n(usable_.data(), used_, std::uint8_t{0});
    std::size_t nowhere = 0;
    std::size_t chosen = none;
    std::size_t chosen_options = none;
    for (std::size_t at = depth; at < count; ++at) {
      const std::uint32_t s = order_[at];
      const Fits fits = open_groups_fitting(s);
      if (fits.holding != none) {
        frame = Frame{s,    static_cast<std::uint32_t>(at),
                      0,    static_cast<std::uint32_t>(used_),
                      0,    0,
                      none, static_cast<std::uint32_t>(fits.holding),
                      false};
        std::swap(order_[depth], order_[at]);
        return Node::branch;
      }
      const std::size_t options = fits.count + (used_ < most ? 1u : 0u);
      if (options == 0) {
        return Node::dead;
      }
      if (fits.count == 0) {
        nowhere_[nowhere++] = s;
      }
      if (options < chosen_options ||
          (options == chosen_options && sets_.size(s) > sets_.size(order_[chosen]))) {
        chosen = at;
        chosen_options = options;
      }
    }
    if (too_few_groups_left(nowhere)) {
      return Node::dead;
    }
    frame = Frame{order_[chosen],
                  static_cast<std::uint32_t>(chosen),
                  0,
                  static_cast<std::uint32_t>(used_),
                  0,
                  0,
                  none,
                  none,
                  false};
    std::swap(order_[depth], order_[chosen]);
    return Node::branch;
  }

  // The open groups a set fits: how many, or the first that holds all its colours already.
  struct Fits {
    std::size_t count = 0;
    std::size_t holding = none;
  };

  // Marks in usable_ the open groups that set `s` fits, and counts them; stops at the first that
  // holds all its colours already.
  Fits open_groups_fitting(std::uint32_t s) noexcept {
    const std::uint16_t *adds = adds_.data() + s * columns_;
    Fits fits;
    for (std::size_t g = 0; g < used_; ++g) {
      if (adds[g] <= room(g)) {
        if (adds[g] == 0) {
          fits.holding = g;
          return fits;
        }
        ++fits.count;
        usable_[g] = 1;
      }
    }
    return fits;
  }

  // Whether the groups that may still be opened are too few: for the colours no group holds yet,
  // beyond the room of the open groups some set left fits, or for the sets that fit no open
  // group (the first `nowhere` of nowhere_), of which pairwise incompatible ones need a new
  // group each.
  bool too_few_groups_left(std::size_t nowhere) noexcept {
    const std::size_t most = best_count_ - 1;
    std::size_t room_left = 0;
    for (std::size_t g = 0; g < used_; ++g) {
      room_left += usable_[g] != 0 ? room(g) : 0u;
    }
    std::size_t needed = uncovered_ > room_left ? ceil_div(uncovered_ - room_left, capacity_) : 0u;
    std::size_t members = 0;
    for (std::size_t at = 0; at < nowhere && used_ + std::max(needed, members) <= most; ++at) {
      bool apart = true;
      for (std::size_t m = 0; m < members && apart; ++m) {
        apart = !compatible_.test(nowhere_[at], family_[m]);
      }
      if (apart) {
        family_[members++] = nowhere_[at];
      }
    }
    budget_.spend(nowhere * (members + 1));
    needed = std::max(needed, members);
    return used_ + needed > most;
  }

  // Places the frame's set in its next group to try, if any is left: open groups by the fewest
  // colours added, then a new one.
  bool enter(std::size_t depth, Frame &frame) noexcept {
    const std::size_t most = best_count_ - 1;
    if (frame.used > most) {
      return false;
    }
    std::size_t next = none;
    if (frame.forced != none) {
      next = frame.tried == none ? frame.forced : none;
      frame.tried = frame.forced;
    } else if (!frame.opened) {
      const std::uint16_t *adds = adds_.data() + frame.set * columns_;
      const std::size_t after = frame.tried == none ? 0u : adds[frame.tried];
      std::size_t fewest = none;
      for (std::size_t g = 0; g < frame.used; ++g) {
        const std::size_t a = adds[g];
        const bool later = frame.tried == none || a > after || (a == after && g > frame.tried);
        if (later && a <= room(g) && a < fewest) {
          fewest = a;
          next = g;
        }
      }
      if (next != none) {
        frame.tried = static_cast<std::uint32_t>(next);
      } else if (frame.used < most) {
        frame.opened = true;
        next = frame.used;
      }
    }
    if (next == none) {
      return false;
    }
    frame.saved = depth == 0 ? 0u : frames_[depth - 1].saved + frames_[depth - 1].added;
    place(frame, next);
    return true;
  }

  void place(Frame &frame, std::size_t group) noexcept {
    const std::size_t count = sets_.count();
    if (group == used_) {
      ++used_;
      unions_.clear(group);
      for (std::size_t s = 0; s < count; ++s) {
        adds_[s * columns_ + group] = static_cast<std::uint16_t>(sets_.size(s));
      }
      budget_.spend(count);
    }
    frame.group = static_cast<std::uint32_t>(group);
    frame.added = 0;
    for (const std::uint16_t c : sets_[frame.set]) {
      if (unions_.holds(group, c)) {
        continue;
      }
      unions_.insert(group, c);
      saved_[frame.saved + frame.added++] = c;
      uncovered_ -= covered_[c] == 0 ? 1u : 0u;
      ++covered_[c];
      for (const std::uint32_t s : postings_[c]) {
        --adds_[s * columns_ + group];
      }
      budget_.spend(postings_[c].size());
    }
    group_of_[frame.set] = frame.group;
  }

  void leave(const Frame &frame) noexcept {
    const std::size_t group = frame.group;
    for (std::size_t at = 0; at < frame.added; ++at) {
      const std::uint16_t c = saved_[frame.saved + at];
      unions_.erase(group, c);
      --covered_[c];
      uncovered_ += covered_[c] == 0 ? 1u : 0u;
      for (const std::uint32_t s : postings_[c]) {
        ++adds_[s * columns_ + group];
      }
    }
    if (group + 1 == used_ && frame.group == frame.used) {
      --used_;
    }
  }

  const SetList &sets_;
  const BitMatrix &compatible_;
  std::size_t colours_;
  std::size_t capacity_;
  Budget &budget_;

  HeapArray<std::uint32_t> best_;
  std::size_t best_count_ = 0;
  std::size_t lower_ = 0;
  GroupUnions unions_;
  std::size_t columns_ = 0;
  Postings postings_;
  HeapArray<std::uint16_t> adds_; // adds_[s * columns_ + g]: colours of s that group g lacks
  HeapArray<std::uint32_t> group_of_;
  HeapArray<std::uint32_t> order_;
  HeapArray<Frame> frames_;
  HeapArray<std::uint16_t> saved_;
  HeapArray<std::uint32_t> covered_; // groups holding each colour
  HeapArray<std::uint8_t> usable_;
  HeapArray<std::uint32_t> nowhere_;
  HeapArray<std::uint32_t> family_;
  std::size_t uncovered_ = 0; // colours no group holds yet
  std::size_t used_ = 0;
};

// The groups of a packing that are packed afresh together, and the part of a component they hold.
struct Pool {
  GroupUnions unions;           // of the packing's groups
  std::uint32_t group[3] = {};  // the groups pooled, ascending
  std::size_t groups = 0;       // how many: 2 or 3
  HeapArray<std::uint32_t> set; // the sets in them, ascending
  std::size_t members = 0;      // how many
  HeapArray<std::uint32_t> local;
  std::size_t colours = 0; // the pool's colours, numbered 0..colours-1 in local
  SetList part;            // the pool's sets in the pool's colour numbers
  BitMatrix compatible;    // which of them fit together
};

// Pools group `a` of the packing with the one or two groups sharing the most colours with it
// (the lowest on a tie).
void choose_pool(Pool &pool, const SetList &sets, Packing packing, std::size_t a) noexcept {
  GroupUnions &unions = pool.unions;
  for (std::size_t g = 0; g < packing.groups; ++g) {
    unions.clear(g);
  }
  for (std::size_t s = 0; s < sets.count(); ++s) {
    unions.add(packing.group[s], sets[s]);
  }
  std::uint32_t *const pooled = pool.group;
  pooled[0] = static_cast<std::uint32_t>(a);
  pooled[1] = none;
  pooled[2] = none;
  std::size_t shared[3] = {0, 0, 0};
  for (std::size_t b = 0; b < packing.groups; ++b) {
    if (b == a) {
      continue;
    }
    std::size_t common = 0;
    for_each_common(unions.row(a), unions.row(b), unions.row_words(),
                    [&](std::size_t) { ++common; });
    for (std::size_t k = 1; k < 3; ++k) {
      if (pooled[k] == none || common > shared[k]) {
        std::copy_backward(pooled + k, pooled + 2, pooled + 3);
        std::copy_backward(shared + k, shared + 2, shared + 3);
        pooled[k] = static_cast<std::uint32_t>(b);
        shared[k] = common;
        break;
      }
    }
  }
  pool.groups = packing.groups >= 3 ? 3u : 2u;
  std::sort(pooled, pooled + pool.groups);
}

// Takes the sets of the pooled groups, their colours numbered afresh in order of appearance,
// and which of them fit together.
void gather_pool(Pool &pool, const SetList &sets, const BitMatrix &compatible,
                 Packing packing) noexcept {
  const std::uint32_t *const pooled = pool.group;
  const std::size_t pooled_count = pool.groups;
  const auto in_pool = [&](std::uint32_t g) {
    return std::find(pooled, pooled + pooled_count, g) != pooled + pooled_count;
  };
  pool.members = 0;
  pool.colours = 0;
  for (std::size_t s = 0; s < sets.count(); ++s) {
    if (in_pool(packing.group[s])) {
      pool.set[pool.members++] = static_cast<std::uint32_t>(s);
    }
  }
  for (std::size_t g = 0; g < pooled_count; ++g) {
    for_each_common(pool.unions.row(pooled[g]), pool.unions.row(pooled[g]), pool.unions.row_words(),
                    [&](std::size_t c) { pool.local[c] = none; });
  }
  pool.part.clear();
  for (std::size_t m = 0; m < pool.members; ++m) {
    std::uint16_t *const first = pool.part.next_set();
    std::uint16_t *last = first;
    for (const std::uint16_t c : sets[pool.set[m]]) {
      if (pool.local[c] == none) {
        pool.local[c] = static_cast<std::uint32_t>(pool.colours++);
      }
      *last++ = static_cast<std::uint16_t>(pool.local[c]);
    }
    std::sort(first, last);
    pool.part.add_set(static_cast<std::size_t>(last - first));
  }
  pool.compatible.clear(pool.members);
  for (std::size_t m = 0; m < pool.members; ++m) {
    for (std::size_t n = 0; n < pool.members; ++n) {
      if (compatible.test(pool.set[m], pool.set[n])) {
        pool.compatible.set(m, n);
      }
    }
  }
}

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
      std::uint32_t slot = best_fit(unions, 0, open, unique_[u], capacity_);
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

    BitMatrix compatible;
    HeapArray<std::uint32_t> parent;
    HeapArray<std::uint64_t> alive;
    if (!compatible.allocate(count) || !parent.allocate(count) ||
        !alive.allocate(compatible.row_words()) || !compare(fit, compatible, parent)) {
      return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
      if (parent[s] == none) {
        set_bit(alive.data(), s);
      }
    }
    if (!close_groups(fit, compatible, alive.data()) ||
        !pack_components(fit, compatible, alive.data())) {
      return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
      if (parent[s] != none) {
        ugroup_[first_fit_ + s] = ugroup_[first_fit_ + parent[s]];
      }
    }
    return true;
  }

  // Which pairs of sets fit together, and for each set inside another the first largest such.
  [[nodiscard]] bool compare(const SetList &sets, BitMatrix &compatible,
                             HeapArray<std::uint32_t> &parent) const noexcept {
    const std::size_t count = sets.count();
    Postings postings;
    HeapArray<std::uint32_t> shared;
    HeapArray<std::uint32_t> touched;
    HeapArray<std::uint32_t> passed;
    if (!postings.build(sets, colours_) || !shared.allocate(count) || !touched.allocate(count) ||
        !passed.allocate(colours_ + 1)) {
      return false;
    }
    std::fill_n(parent.data(), count, none);
    // Sets come larger first, so those small enough to fit beside set `a` whatever they share
    // with it are the sets from small_from on.
    std::size_t small_from = count;
    for (std::size_t a = 0; a < count; ++a) {
      // Each pair is looked at once, from its earlier set: the later sets sharing a colour with
      // `a` follow `a` in that colour's postings, which the earlier sets have passed.
      std::size_t sharing = 0;
      for (const std::uint16_t c : sets[a]) {
        const std::span<const std::uint32_t> holding = postings[c].subspan(++passed[c]);
        for (const std::uint32_t b : holding) {
          if (shared[b]++ == 0) {
            touched[sharing++] = b;
          }
        }
      }
      const std::size_t size = sets.size(a);
      const std::size_t room = capacity_ - size;
      while (small_from > 0 && sets.size(small_from - 1) <= room) {
        --small_from;
      }
      compatible.set_from(a, small_from, count);
      compatible.reset(a, a);
      // Any other set fits beside `a` only through the colours it shares with it.
      for (std::size_t k = 0; k < sharing; ++k) {
        const std::uint32_t b = touched[k];
        if (size + sets.size(b) - shared[b] <= capacity_) {
          compatible.set(a, b);
          compatible.set(b, a);
        }
        // The first largest set that holds b, itself inside none, is looked at first.
        if (shared[b] == sets.size(b) && parent[a] == none && parent[b] == none) {
          parent[b] = static_cast<std::uint32_t>(a);
        }
        shared[b] = 0;
      }
    }
    return true;
  }

  // Makes a group of every set whose union with all the live sets compatible with it fits,
  // until none is left.
  [[nodiscard]] bool close_groups(const SetList &sets, const BitMatrix &compatible,
                                  std::uint64_t *alive) noexcept {
    ColourMarks marks;
    if (!marks.mark.allocate(colours_)) {
      return false;
    }
    bool changed = true;
    while (changed) {
      changed = false;
      for (std::size_t a = 0; a < sets.count(); ++a) {
        if (!test_bit(alive, a)) {
          continue;
        }
        if (neighbourhood_colours(sets, compatible, alive, a, marks) > capacity_) {
          continue;
        }
        make_group(compatible, alive, a);
        changed = true;
      }
    }
    return true;
  }

  // Marks for counting distinct colours: a colour is counted once in an epoch.
  struct ColourMarks {
    HeapArray<std::uint32_t> mark;
    std::uint32_t epoch = 0;
  };

  // The distinct colours of set `a` and the live sets compatible with it, counted until they
  // exceed the capacity.
  std::size_t neighbourhood_colours(const SetList &sets, const BitMatrix &compatible,
                                    const std::uint64_t *alive, std::size_t a,
                                    ColourMarks &marks) const noexcept {
    const std::uint32_t epoch = ++marks.epoch;
    std::size_t distinct = 0;
    const auto add = [&](std::size_t s) {
      for (const std::uint16_t c : sets[s]) {
        distinct += marks.mark[c] != epoch ? 1u : 0u;
        marks.mark[c] = epoch;
      }
    };
    add(a);
    for (std::size_t w = 0; w < compatible.row_words() && distinct <= capacity_; ++w) {
      std::uint64_t both = compatible.row(a)[w] & alive[w];
      while (both != 0 && distinct <= capacity_) {
        add(w * word_bits + static_cast<std::size_t>(std::countr_zero(both)));
        both &= both - 1;
      }
    }
    return distinct;
  }

  // A new group of live set `a` and the live sets compatible with it, which are live no more.
  void make_group(const BitMatrix &compatible, std::uint64_t *alive, std::size_t a) noexcept {
    const auto g = static_cast<std::uint32_t>(groups_++);
    for_each_common(compatible.row(a), alive, compatible.row_words(), [&](std::size_t b) {
      ugroup_[first_fit_ + b] = g;
      clear_bit(alive, b);
    });
    ugroup_[first_fit_ + a] = g;
    clear_bit(alive, a);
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
    std::copy_n(alive, compatible.row_words(), left.data());
    proven_ = true;
    for (std::size_t first = 0; first < count; ++first) {
      if (!test_bit(left.data(), first)) {
        continue;
      }
      std::size_t size = 0;
      members[size++] = static_cast<std::uint32_t>(first);
      clear_bit(left.data(), first);
      for (std::size_t at = 0; at < size; ++at) {
        for_each_common(compatible.row(members[at]), left.data(), compatible.row_words(),
                        [&](std::size_t b) {
                          members[size++] = static_cast<std::uint32_t>(b);
                          clear_bit(left.data(), b);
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
    const ColourRoom room{.colours = colours, .capacity = capacity_};
    ComponentSearch search{part, part_compatible, room, budget_};
    if (!search.start() || !search.find_lower_bound()) {
      return false;
    }
    if (search.best_count() > search.lower()) {
      FewerGroupsSearch fewer{part, search.postings(), room, budget_};
      Packing packing{.group = search.best(), .groups = search.best_count()};
      if (!fewer.improve(packing, {.groups = search.lower(), .work = budget_.left() / 2})) {
        return false;
      }
      search.take_best(packing.groups);
    }
    if (!improve(part, part_compatible, colours, search)) {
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

  // Improves the search's best packing: a group with the two that share the most colours with
  // it, packed afresh into two where the search finds them, until a round over the groups finds
  // none.
  [[nodiscard]] bool improve(const SetList &sets, const BitMatrix &compatible, std::size_t colours,
                             ComponentSearch &search) noexcept {
    const std::size_t count = sets.count();
    Pool pool;
    HeapArray<std::uint32_t> found;
    HeapArray<std::uint32_t> renumbered;
    if (!pool.unions.allocate({.groups = count, .colours = colours}) || !pool.set.allocate(count) ||
        !pool.local.allocate(colours) || !found.allocate(count) || !renumbered.allocate(count) ||
        !pool.part.allocate({.sets = count, .colours = sets.total()}) ||
        !pool.compatible.allocate(count)) {
      return false;
    }
    std::size_t unchanged = 0;
    for (std::size_t a = 0;
         unchanged < search.best_count() && search.best_count() >= 2 && !budget_.exhausted();) {
      const Packing best{.group = search.best(), .groups = search.best_count()};
      a %= best.groups;
      choose_pool(pool, sets, best, a);
      gather_pool(pool, sets, compatible, best);
      Budget budget{std::min(pool_work, budget_.left())};
      ComponentSearch pooled_search{
          pool.part, pool.compatible, {.colours = pool.colours, .capacity = capacity_}, budget};
      const std::optional<Outcome> pooled_outcome = pooled_search.solve(found.data());
      if (!pooled_outcome) {
        return false;
      }
      budget_.spend(budget.spent() + pool.members * pool.members);
      if (pooled_outcome->groups >= pool.groups) {
        ++unchanged;
        ++a;
        continue;
      }
      for (std::size_t m = 0; m < pool.members; ++m) {
        best.group[pool.set[m]] = pool.group[found[m]];
      }
      search.take_best(number_in_order(std::span{best.group, count},
                                       renumbered.span().first(best.groups), best.group));
      unchanged = 0;
    }
    return true;
  }

  // Numbers the groups in canonical order of their first set and writes each input set's.
  [[nodiscard]] bool number_groups(std::size_t count, std::uint16_t *group) noexcept {
    HeapArray<std::uint32_t> renumbered;
    if (!renumbered.allocate(groups_)) {
      return false;
    }
    std::fill_n(renumbered.data(), groups_, none);
    std::uint32_t next = 0;
    for (std::size_t u = 0; u < unique_.count(); ++u) {
      std::uint32_t &to = renumbered[ugroup_[u]];
      if (to == none) {
        to = next++;
      }
    }
    for (std::size_t s = 0; s < count; ++s) {
      const std::uint32_t u = unique_of_[s];
      // Past the numbers a word holds, the last one stands for the rest.
      group[s] = u == none ? 0u
                           : static_cast<std::uint16_t>(
                                 std::min<std::uint32_t>(renumbered[ugroup_[u]], 0xFFFFu));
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
  Packer packer{capacity};
  return packer.pack(sets, group, work);
}

} // namespace snes_color::tiles
