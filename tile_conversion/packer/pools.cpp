// The pools of three (pools.hpp): choosing a pool, gathering its sets in numbers of its own, and
// the rounds over the groups.
#include "pools.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "bit_matrix.hpp"
#include "bit_rows.hpp"
#include "group_unions.hpp"
#include "heap_array.hpp"
#include "packing.hpp"
#include "set_list.hpp"

namespace snes_color::tiles::packer {
namespace {

using search::BitMatrix;
using search::Budget;
using search::for_each_common;

// The work a pool of three groups may take to be packed into two.
constexpr std::uint64_t pool_work = std::uint64_t{1} << 16;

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
        // The group it takes the place of moves down one.
        if (k == 1) {
          pooled[2] = pooled[1];
          shared[2] = shared[1];
        }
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

} // namespace

bool improve_by_pools(ComponentSearch &component_search, Budget &budget) noexcept {
  const Component component = component_search.component();
  const SetList &sets = component.sets;
  const std::size_t count = sets.count();
  Pool pool;
  HeapArray<std::uint32_t> found;
  HeapArray<std::uint32_t> renumbered;
  if (!pool.unions.allocate({.groups = count, .colours = component.colours}) ||
      !pool.set.allocate(count) || !pool.local.allocate(component.colours) ||
      !found.allocate(count) || !renumbered.allocate(count) ||
      !pool.part.allocate({.sets = count, .colours = sets.total()}) ||
      !pool.compatible.allocate(count)) {
    return false;
  }
  std::size_t unchanged = 0;
  for (std::size_t a = 0; unchanged < component_search.best().groups &&
                          component_search.best().groups >= 2 && !budget.exhausted();) {
    const Packing best = component_search.best();
    a %= best.groups;
    choose_pool(pool, sets, best, a);
    gather_pool(pool, sets, component.compatible, best);
    Budget pool_budget{std::min(pool_work, budget.left())};
    ComponentSearch pooled_search{pool.part,
                                  pool.compatible,
                                  {.colours = pool.colours, .capacity = component.capacity},
                                  pool_budget};
    const std::optional<Outcome> pooled_outcome = pooled_search.solve(found.data());
    if (!pooled_outcome) {
      return false;
    }
    budget.spend(pool_budget.spent() + pool.members * pool.members);
    if (pooled_outcome->groups >= pool.groups) {
      ++unchanged;
      ++a;
      continue;
    }
    for (std::size_t m = 0; m < pool.members; ++m) {
      best.group[pool.set[m]] = pool.group[found[m]];
    }
    component_search.take_best(number_in_order(std::span{best.group, count},
                                               renumbered.span().first(best.groups), best.group));
    unchanged = 0;
  }
  return true;
}

} // namespace snes_color::tiles::packer
