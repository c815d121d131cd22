// The family bound and the colour bound of a component (lower_bound.hpp), each sound as its
// function says.
#include "lower_bound.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "heap_array.hpp"
#include "packing.hpp"

namespace snes_color::tiles::packer {
namespace {

using search::Budget;

// Takes into `family` each of `candidates` in turn that is incompatible with all taken before;
// returns how many.
std::size_t apart_family(const Component &component, std::span<const std::uint32_t> candidates,
                         std::uint32_t *family, Budget &budget) noexcept {
  std::size_t members = 0;
  for (const std::uint32_t s : candidates) {
    bool apart = true;
    for (std::size_t m = 0; m < members && apart; ++m) {
      apart = !component.compatible.test(s, family[m]);
    }
    budget.spend(members + 1);
    if (apart) {
      family[members++] = s;
    }
  }
  return members;
}

// Sets that are pairwise incompatible sit in as many groups: the larger of two greedy families
// of such sets, one in canonical order and one by the count of sets each is incompatible with.
// For each colour, holding[c] becomes the most sets of a family that hold it: as many groups
// hold that colour.
std::optional<std::size_t> family_bound(const Component &component, std::uint32_t *holding,
                                        Budget &budget) noexcept {
  const SetList &sets = component.sets;
  const search::BitMatrix &compatible = component.compatible;
  const std::size_t count = sets.count();
  HeapArray<std::uint32_t> order;
  HeapArray<std::uint32_t> degree;
  HeapArray<std::uint32_t> family;
  HeapArray<std::uint32_t> in_family;
  if (!order.allocate(count) || !degree.allocate(count) || !family.allocate(count) ||
      !in_family.allocate(component.colours)) {
    return std::nullopt;
  }
  for (std::size_t s = 0; s < count; ++s) {
    order[s] = static_cast<std::uint32_t>(s);
    std::size_t fitting = 0;
    for (std::size_t w = 0; w < compatible.row_words(); ++w) {
      fitting += static_cast<std::size_t>(std::popcount(compatible.row(s)[w]));
    }
    degree[s] = static_cast<std::uint32_t>(count - 1 - fitting);
  }
  std::size_t bound = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      std::sort(order.data(), order.data() + count, [&](std::uint32_t a, std::uint32_t b) {
        return degree[a] != degree[b] ? degree[a] > degree[b] : a < b;
      });
    }
    const std::size_t members = apart_family(component, order.span(), family.data(), budget);
    std::fill_n(in_family.data(), component.colours, 0u);
    for (std::size_t m = 0; m < members; ++m) {
      for (const std::uint16_t c : sets[family[m]]) {
        holding[c] = std::max(holding[c], ++in_family[c]);
      }
    }
    bound = std::max(bound, members);
  }
  return bound;
}

// Every group holds at most `capacity` colours, so the groups number at least the sum, over
// the colours, of the groups that hold each colour, divided by the capacity. A colour c is in
// at least holding[c] groups (a family's bound), in at least as many groups as sets holding c
// that are pairwise incompatible, and in at least ceil((|U| - 1) / (capacity - 1)) groups, U
// the union of the sets holding c: each of those sets lies in a group that holds c, so the
// groups holding c hold all of U between them, and each has room for capacity - 1 colours
// besides c.
std::optional<std::size_t> colour_bound(const Component &component, const std::uint32_t *holding,
                                        Budget &budget) noexcept {
  const SetList &sets = component.sets;
  const std::size_t capacity = component.capacity;
  HeapArray<std::uint32_t> mark;
  HeapArray<std::uint32_t> family;
  if (!mark.allocate(component.colours) || !family.allocate(sets.count())) {
    return std::nullopt;
  }
  std::size_t sum = 0;
  for (std::size_t c = 0; c < component.colours; ++c) {
    std::size_t spread = 0;
    for (const std::uint32_t s : component.postings[c]) {
      for (const std::uint16_t d : sets[s]) {
        spread += mark[d] != c + 1 ? 1u : 0u;
        mark[d] = static_cast<std::uint32_t>(c + 1);
      }
      budget.spend(sets.size(s));
    }
    const std::size_t beside = capacity > 1 ? ceil_div(spread - 1, capacity - 1) : 1u;
    sum += std::max({std::size_t{1}, std::size_t{holding[c]}, beside,
                     apart_family(component, component.postings[c], family.data(), budget)});
  }
  return ceil_div(sum, capacity);
}

} // namespace

std::optional<std::size_t> lower_bound(const Component &component, Budget &budget) noexcept {
  HeapArray<std::uint32_t> holding;
  if (!holding.allocate(component.colours)) {
    return std::nullopt;
  }
  const std::optional<std::size_t> family = family_bound(component, holding.data(), budget);
  if (!family) {
    return std::nullopt;
  }
  const std::optional<std::size_t> colour = colour_bound(component, holding.data(), budget);
  if (!colour) {
    return std::nullopt;
  }
  // The larger of two bounds, each of which every packing meets.
  return std::max(*family, *colour);
}

} // namespace snes_color::tiles::packer
