// The search of one component, in its steps: the upper bounds (upper_bound.hpp) give a first
// best packing, the lower bound (lower_bound.hpp) says how far it may fall, and the branch and
// bound (branch_and_bound.hpp) finishes, proving the best the fewest when it ends or reaches the
// lower bound. Between the steps the driver may better the best packing by other means (the
// local search, the pools), which only makes the branch and bound's bar lower.
#ifndef SNES_COLOR_TILES_PACKER_COMPONENT_SEARCH_HPP
#define SNES_COLOR_TILES_PACKER_COMPONENT_SEARCH_HPP

#include <cstddef>
#include <cstdint>
#include <optional>

#include "bit_matrix.hpp"
#include "budget.hpp"
#include "component.hpp"
#include "heap_array.hpp"
#include "packing.hpp"
#include "postings.hpp"
#include "set_list.hpp"

namespace snes_color::tiles::packer {

// What the search found for a component: its groups, and whether no packing has fewer.
struct Outcome {
  std::size_t groups = 0;
  bool proven = true;
};

// The exact packing of one component of the compatibility graph: sets numbered in canonical
// order, colours 0..colours-1.
class ComponentSearch {
public:
  ComponentSearch(const SetList &sets, const search::BitMatrix &compatible, ColourRoom room,
                  search::Budget &budget) noexcept
      : sets_(sets), compatible_(compatible), room_(room), budget_(budget) {}

  // The heuristics' best packing; false when memory cannot be had.
  [[nodiscard]] bool start() noexcept;
  // Finds the lower bound; false when memory cannot be had.
  [[nodiscard]] bool find_lower_bound() noexcept;
  // The packing proven the fewest, or the best found when the work is spent, into `group`;
  // nothing when memory cannot be had.
  [[nodiscard]] std::optional<Outcome> finish(std::uint32_t *group) noexcept;
  // All three steps.
  [[nodiscard]] std::optional<Outcome> solve(std::uint32_t *group) noexcept;

  // The component, its postings made by start().
  Component component() const noexcept {
    return {sets_, compatible_, postings_, room_.colours, room_.capacity};
  }
  std::size_t lower() const noexcept { return lower_; }
  // The best packing found, its groups numbered 0..best().groups - 1.
  Packing best() noexcept { return {best_.data(), best_count_}; }
  // Takes the packing now in best().group, with groups 0..count - 1, as the best.
  void take_best(std::size_t count) noexcept { best_count_ = count; }

private:
  const SetList &sets_;
  const search::BitMatrix &compatible_;
  ColourRoom room_;
  search::Budget &budget_;

  Postings postings_;
  HeapArray<std::uint32_t> best_;
  std::size_t best_count_ = 0;
  std::size_t lower_ = 0;
};

} // namespace snes_color::tiles::packer

#endif // SNES_COLOR_TILES_PACKER_COMPONENT_SEARCH_HPP
