// The reductions (reductions.hpp): the pairs of sets compared through the colours they share,
// and the groups that close around a set.
#include "reductions.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <span>

#include "bit_rows.hpp"
#include "postings.hpp"

namespace snes_color::tiles::packer {
namespace {

using search::BitMatrix;

// Marks for counting distinct colours: a colour is counted once in an epoch.
struct ColourMarks {
  HeapArray<std::uint32_t> mark;
  std::uint32_t epoch = 0;
};

// The distinct colours of set `a` and the live sets compatible with it, counted until they
// exceed the capacity.
std::size_t neighbourhood_colours(const SetList &sets, const BitMatrix &compatible,
                                  const std::uint64_t *alive, std::size_t a, ColourRoom room,
                                  ColourMarks &marks) noexcept {
  const std::size_t capacity = room.capacity;
  const std::uint32_t epoch = ++marks.epoch;
  std::size_t distinct = 0;
  const auto add = [&](std::size_t s) {
    for (const std::uint16_t c : sets[s]) {
      distinct += marks.mark[c] != epoch ? 1u : 0u;
      marks.mark[c] = epoch;
    }
  };
  add(a);
  for (std::size_t w = 0; w < compatible.row_words() && distinct <= capacity; ++w) {
    std::uint64_t both = compatible.row(a)[w] & alive[w];
    while (both != 0 && distinct <= capacity) {
      add(w * search::word_bits + static_cast<std::size_t>(std::countr_zero(both)));
      both &= both - 1;
    }
  }
  return distinct;
}

// A new group of live set `a` and the live sets compatible with it, which are live no more.
void make_group(const BitMatrix &compatible, std::uint64_t *alive, std::size_t a,
                Packing &closed) noexcept {
  const auto g = static_cast<std::uint32_t>(closed.groups++);
  search::for_each_common(compatible.row(a), alive, compatible.row_words(), [&](std::size_t b) {
    closed.group[b] = g;
    search::clear_bit(alive, b);
  });
  closed.group[a] = g;
  search::clear_bit(alive, a);
}

} // namespace

bool compare_sets(const SetList &sets, ColourRoom room, BitMatrix &compatible,
                  HeapArray<std::uint32_t> &parent) noexcept {
  const std::size_t count = sets.count();
  const std::size_t capacity = room.capacity;
  Postings postings;
  HeapArray<std::uint32_t> shared;
  HeapArray<std::uint32_t> touched;
  HeapArray<std::uint32_t> passed;
  if (!postings.build(sets, room.colours) || !shared.allocate(count) || !touched.allocate(count) ||
      !passed.allocate(room.colours + 1)) {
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
    const std::size_t room_left = capacity - size;
    while (small_from > 0 && sets.size(small_from - 1) <= room_left) {
      --small_from;
    }
    compatible.set_from(a, small_from, count);
    compatible.reset(a, a);
    // Any other set fits beside `a` only through the colours it shares with it.
    for (std::size_t k = 0; k < sharing; ++k) {
      const std::uint32_t b = touched[k];
      if (size + sets.size(b) - shared[b] <= capacity) {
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

bool close_groups(const SetList &sets, const BitMatrix &compatible, ColourRoom room,
                  std::uint64_t *alive, Packing &closed) noexcept {
  ColourMarks marks;
  // The sets have colours, so the table is never empty.
  if (!marks.mark.allocate(room.colours) || marks.mark.empty()) {
    return false;
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t a = 0; a < sets.count(); ++a) {
      if (!search::test_bit(alive, a)) {
        continue;
      }
      if (neighbourhood_colours(sets, compatible, alive, a, room, marks) > room.capacity) {
        continue;
      }
      make_group(compatible, alive, a, closed);
      changed = true;
    }
  }
  return true;
}

} // namespace snes_color::tiles::packer
