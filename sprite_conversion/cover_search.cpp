#include "cover_search.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "bit_rows.hpp"

namespace snes_color::sprites {

namespace {

using search::clear_bit;
using search::test_bit;
using search::word_bits;

std::size_t common_count(const std::uint64_t *a, const std::uint64_t *b,
                         std::size_t words) noexcept {
  std::size_t count = 0;
  for (std::size_t w = 0; w < words; ++w) {
    count += static_cast<std::size_t>(std::popcount(a[w] & b[w]));
  }
  return count;
}

// One search: the problem, its fixed orders, the path from the root and the best cover met.
class Search {
public:
  Search(const CoverProblem &part, search::Budget &budget) noexcept
      : part_(part), budget_(budget) {}

  bool prepare(CoverCost bound) noexcept;
  void run() noexcept { visit(0, 0); }
  bool finish(SearchOutcome &outcome) noexcept;

private:
  void greedy() noexcept;
  void visit(std::size_t level, std::size_t tiles) noexcept;
  void record(std::size_t level, std::size_t tiles) noexcept;

  std::uint64_t *uncovered(std::size_t level) noexcept {
    return uncovered_.data() + level * part_.column_words;
  }
  std::uint64_t *allowed(std::size_t level) noexcept {
    return allowed_.data() + level * part_.row_words;
  }

  const CoverProblem &part_;
  search::Budget &budget_;
  HeapArray<std::uint32_t> order_; // the elements, fewest placements first
  HeapArray<std::uint64_t> cheap_; // the placements of the fewest tiles
  std::size_t cheap_tiles_ = 0;
  std::size_t dear_tiles_ = 0;
  HeapArray<std::uint64_t> uncovered_; // a level each
  HeapArray<std::uint64_t> allowed_;
  HeapArray<std::uint64_t> blocked_;
  HeapArray<std::uint32_t> counted_;    // a node's uncovered elements: placements << 20 | order
  HeapArray<std::uint64_t> candidates_; // the branches of every level on the path
  std::size_t candidates_used_ = 0;
  HeapArray<std::uint32_t> path_;
  HeapArray<std::uint32_t> best_;
  CoverCost best_cost_{};
  bool found_ = false;
  bool stopped_ = false;
  std::size_t levels_ = 0;
};

// Each time the placement that covers the most elements left, of the fewest tiles, the first.
void Search::greedy() noexcept {
  std::uint64_t *left = uncovered(0);
  std::size_t chosen = 0;
  std::size_t tiles = 0;
  while (std::any_of(left, left + part_.column_words, [](std::uint64_t w) { return w != 0; })) {
    std::size_t best = 0;
    std::size_t best_gain = 0;
    for (std::size_t p = 0; p < part_.placements; ++p) {
      const std::size_t gain = common_count(part_.column(p), left, part_.column_words);
      if (gain > best_gain ||
          (gain == best_gain && gain != 0 && part_.tiles[p] < part_.tiles[best])) {
        best = p;
        best_gain = gain;
      }
    }
    budget_.spend(part_.placements * part_.column_words);
    for (std::size_t w = 0; w < part_.column_words; ++w) {
      left[w] &= ~part_.column(best)[w];
    }
    best_[chosen++] = static_cast<std::uint32_t>(best);
    tiles += part_.tiles[best];
  }
  best_cost_ = CoverCost{chosen, tiles};
}

bool Search::prepare(CoverCost bound) noexcept {
  const std::size_t elements = part_.elements;
  if (!order_.allocate(elements) || !cheap_.allocate(part_.row_words) ||
      !best_.allocate(elements) || !uncovered_.allocate(part_.column_words)) {
    return false;
  }
  for (std::size_t e = 0; e < elements; ++e) {
    search::set_bit(uncovered(0), e);
  }
  greedy();
  found_ = best_cost_ < bound;
  if (!found_) {
    best_cost_ = bound;
  }
  HeapArray<std::uint32_t> degree;
  if (!degree.allocate(elements)) {
    return false;
  }
  std::size_t most_degree = 0;
  for (std::size_t e = 0; e < elements; ++e) {
    degree[e] =
        static_cast<std::uint32_t>(common_count(part_.row(e), part_.row(e), part_.row_words));
    most_degree = std::max<std::size_t>(most_degree, degree[e]);
  }
  std::iota(order_.data(), order_.data() + elements, std::uint32_t{0});
  // By degree, ties by number: the order of a stable sort, without the buffer that
  // std::stable_sort takes from the C++ runtime's operator new.
  std::sort(order_.data(), order_.data() + elements, [&degree](std::uint32_t a, std::uint32_t b) {
    return degree[a] != degree[b] ? degree[a] < degree[b] : a < b;
  });
  cheap_tiles_ = *std::min_element(part_.tiles.data(), part_.tiles.data() + part_.placements);
  dear_tiles_ = *std::max_element(part_.tiles.data(), part_.tiles.data() + part_.placements);
  for (std::size_t p = 0; p < part_.placements; ++p) {
    if (part_.tiles[p] == cheap_tiles_) {
      search::set_bit(cheap_.data(), p);
    }
  }
  // A node at the level of the best cover's objects has nothing below it that is cheaper.
  levels_ = std::min(best_cost_.objects, elements) + 1u;
  if (!uncovered_.allocate(levels_ * part_.column_words) ||
      !allowed_.allocate(levels_ * part_.row_words) || !blocked_.allocate(part_.row_words) ||
      !counted_.allocate(elements) || !candidates_.allocate(levels_ * most_degree) ||
      !path_.allocate(levels_)) {
    return false;
  }
  for (std::size_t e = 0; e < elements; ++e) {
    search::set_bit(uncovered(0), e);
  }
  for (std::size_t p = 0; p < part_.placements; ++p) {
    search::set_bit(allowed(0), p);
  }
  return true;
}

void Search::record(std::size_t level, std::size_t tiles) noexcept {
  const CoverCost cost{level, tiles};
  if (!(cost < best_cost_)) {
    return;
  }
  best_cost_ = cost;
  std::copy(path_.data(), path_.data() + level, best_.data());
  found_ = true;
}

void Search::visit(std::size_t level, std::size_t tiles) noexcept {
  const std::size_t row_words = part_.row_words;
  const std::size_t column_words = part_.column_words;
  std::uint64_t *const left = uncovered(level);
  std::uint64_t *const allowed_here = allowed(level);
  const std::size_t left_count = common_count(left, left, column_words);
  budget_.spend(left_count * row_words + column_words);
  if (budget_.exhausted()) {
    stopped_ = true;
    return;
  }
  if (left_count == 0) {
    record(level, tiles);
    return;
  }
  // The element to branch on, and each uncovered element's allowed placements.
  std::uint32_t *const counted = counted_.data();
  std::size_t counted_count = 0;
  std::size_t branch = 0;
  std::size_t branch_count = ~std::size_t{0};
  for (std::size_t at = 0; at < part_.elements; ++at) {
    const std::size_t e = order_[at];
    if (!test_bit(left, e)) {
      continue;
    }
    const std::size_t count = common_count(part_.row(e), allowed_here, row_words);
    if (count == 0) {
      return;
    }
    if (count < branch_count) {
      branch = e;
      branch_count = count;
    }
    counted[counted_count++] = static_cast<std::uint32_t>(count << 20u | at);
  }
  // The bound: elements taken in order of fewest allowed placements, each whose placements
  // share none with those taken before.
  std::sort(counted, counted + counted_count);
  std::uint64_t *const blocked = blocked_.data();
  std::fill_n(blocked, row_words, std::uint64_t{0});
  std::size_t bound_objects = 0;
  std::size_t bound_tiles = 0;
  for (std::size_t at = 0; at < counted_count; ++at) {
    const std::uint64_t *row = part_.row(order_[counted[at] & 0xFFFFFu]);
    bool apart = true;
    bool cheap = false;
    for (std::size_t w = 0; w < row_words && apart; ++w) {
      const std::uint64_t here = row[w] & allowed_here[w];
      apart = (here & blocked[w]) == 0;
      cheap = cheap || (here & cheap_[w]) != 0;
    }
    if (apart) {
      ++bound_objects;
      bound_tiles += cheap ? cheap_tiles_ : dear_tiles_;
      for (std::size_t w = 0; w < row_words; ++w) {
        blocked[w] |= row[w] & allowed_here[w];
      }
    }
  }
  if (!(CoverCost{level + bound_objects, tiles + bound_tiles} < best_cost_) ||
      level + 1u >= levels_) {
    return;
  }
  // The branches: the placements of the element, those that cover the most first, then those
  // of fewer tiles, then in order.
  std::uint64_t *const branches = candidates_.data() + candidates_used_;
  std::size_t count = 0;
  const std::uint64_t *row = part_.row(branch);
  for (std::size_t w = 0; w < row_words; ++w) {
    for (std::uint64_t bits = row[w] & allowed_here[w]; bits != 0; bits &= bits - 1) {
      const std::size_t p = w * word_bits + static_cast<std::size_t>(std::countr_zero(bits));
      const std::uint64_t gain = common_count(part_.column(p), left, column_words);
      branches[count++] = (~gain & 0xFFFFFu) << 40u | std::uint64_t{part_.tiles[p]} << 32u | p;
    }
  }
  budget_.spend(count * column_words);
  std::sort(branches, branches + count);
  candidates_used_ += count;
  for (std::size_t at = 0; at < count && !stopped_; ++at) {
    const auto p = static_cast<std::size_t>(branches[at] & 0xFFFFFFFFu);
    std::uint64_t *const next_left = uncovered(level + 1u);
    const std::uint64_t *column = part_.column(p);
    for (std::size_t w = 0; w < column_words; ++w) {
      next_left[w] = left[w] & ~column[w];
    }
    std::copy(allowed_here, allowed_here + row_words, allowed(level + 1u));
    path_[level] = static_cast<std::uint32_t>(p);
    visit(level + 1u, tiles + part_.tiles[p]);
    // Every cover with p was met below it.
    clear_bit(allowed_here, p);
  }
  candidates_used_ -= count;
}

bool Search::finish(SearchOutcome &outcome) noexcept {
  outcome.found = found_;
  outcome.proven = !stopped_;
  outcome.cost = best_cost_;
  outcome.chosen_count = 0;
  if (!found_) {
    return true;
  }
  if (!outcome.chosen.allocate(best_cost_.objects)) {
    return false;
  }
  std::copy(best_.data(), best_.data() + best_cost_.objects, outcome.chosen.data());
  outcome.chosen_count = best_cost_.objects;
  return true;
}

} // namespace

bool search_cover(const CoverProblem &part, CoverCost bound, search::Budget &budget,
                  SearchOutcome &outcome) noexcept {
  outcome = SearchOutcome{};
  if (part.elements == 0) {
    outcome.found = CoverCost{} < bound;
    return true;
  }
  Search search(part, budget);
  if (!search.prepare(bound)) {
    return false;
  }
  search.run();
  return search.finish(outcome);
}

} // namespace snes_color::sprites
