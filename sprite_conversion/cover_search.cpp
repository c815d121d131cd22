#include "cover_search.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>

#include "bit_rows.hpp"

namespace snes_color::sprites {

namespace {

using search::clear_bit;
using search::set_bit;
using search::test_bit;
using search::word_bits;

// A price or a reduced cost, in units of 1/65536 of a weight.
using Price = std::int64_t;
inline constexpr Price price_unit = Price{1} << 16;
inline constexpr Price no_price = std::numeric_limits<Price>::min();

// The subgradient steps: at most this many at the root and at each node below it, the step's
// factor (in 1/1024) halved after this many steps that do not raise the bound, and given up
// below the last.
inline constexpr unsigned root_steps = 500;
inline constexpr unsigned node_steps = 20;
inline constexpr unsigned root_patience = 25;
inline constexpr unsigned node_patience = 2;
inline constexpr Price first_factor = 2048;
// The root looks for a cover by its prices after every so many steps.
inline constexpr unsigned heuristic_rounds = 10;
inline constexpr Price factor_unit = 1024;
inline constexpr Price last_factor = 8;

using search::common_bits;
using search::share_a_bit;

bool any_bit(const std::uint64_t *bits, std::size_t words) noexcept {
  return std::any_of(bits, bits + words, [](std::uint64_t word) noexcept { return word != 0; });
}

CoverCost cost_of(const CoverProblem &part, std::span<const std::uint32_t> cover) noexcept {
  CoverCost cost{cover.size(), 0};
  for (const std::uint32_t p : cover) {
    cost.tiles += part.tiles[p];
  }
  return cost;
}

// Whether the placements cover every element of the part. False too when memory cannot be had.
bool is_cover(const CoverProblem &part, std::span<const std::uint32_t> cover) noexcept {
  HeapArray<std::uint64_t> left;
  if (!left.allocate(part.column_words)) {
    return false;
  }
  for (std::size_t e = 0; e < part.elements; ++e) {
    set_bit(left.data(), e);
  }
  for (const std::uint32_t p : cover) {
    if (p >= part.placements) {
      return false;
    }
    for (std::size_t w = 0; w < part.column_words; ++w) {
      left[w] &= ~column_of(part, p)[w];
    }
  }
  return !any_bit(left.data(), part.column_words);
}

// A node's place: its depth (the placements taken on its path) and their weight.
struct At {
  std::size_t level = 0;
  std::int64_t weight = 0;
};

// A subgradient step: how far the bound is from its target, and the step's factor.
struct Step {
  Price to_gain = 0;
  Price factor = 0;
};

// The element a node branches on.
struct Element {
  std::size_t number = 0;
};

// One search: the problem and its weights, the path from the root with each node's prices, and
// the best cover met.
class Search {
public:
  Search(const CoverProblem &part, search::Budget &budget) noexcept
      : part_(part), budget_(budget) {}

  bool prepare() noexcept;
  void run() noexcept;
  bool finish(SearchOutcome &outcome) noexcept;

private:
  // A node on the path: the weight of the placements taken above it, its branches (in
  // branches_) and the next one to take.
  struct Node {
    std::int64_t weight = 0;
    std::uint64_t *branches = nullptr;
    std::size_t count = 0;
    std::size_t next = 0;
  };

  bool make_lists() noexcept;
  std::size_t greedy() noexcept;
  void set_weights(std::span<const std::uint32_t> best) noexcept;
  void first_prices() noexcept;
  Price evaluate(std::size_t level) noexcept;
  Price raise_bound(std::size_t level, Price threshold) noexcept;
  bool step_prices(std::size_t level, Step toward) noexcept;
  void take_lagrangian_cover(At at) noexcept;
  void cover_by_prices() noexcept;
  std::size_t fix_placements(At at, Price gap) noexcept;
  bool branch_element(std::size_t level, std::size_t &element) noexcept;
  void make_branches(At at, std::size_t forced, Element element) noexcept;
  bool expand(At at) noexcept;
  void record(At at) noexcept;

  std::uint64_t *uncovered(std::size_t level) noexcept {
    return uncovered_.data() + level * part_.column_words;
  }
  std::uint64_t *allowed(std::size_t level) noexcept {
    return allowed_.data() + level * part_.row_words;
  }
  Price *prices(std::size_t level) noexcept { return prices_.data() + level * part_.elements; }
  std::span<const std::uint32_t> elements_of(std::size_t placement) const noexcept {
    return list_.span().subspan(list_start_[placement],
                                list_start_[placement + 1] - list_start_[placement]);
  }

  const CoverProblem &part_;
  search::Budget &budget_;
  // Each placement's elements, as a list.
  HeapArray<std::uint32_t> list_start_;
  HeapArray<std::uint32_t> list_;
  HeapArray<std::int64_t> weight_; // a placement's weight: M, plus 1 when it is dear
  std::size_t dear_tiles_ = 0;
  std::size_t levels_ = 0;
  std::size_t most_branches_ = 0;
  HeapArray<std::uint64_t> uncovered_; // a level each
  HeapArray<std::uint64_t> allowed_;
  HeapArray<Price> prices_;
  HeapArray<Price> reduced_; // a placement's reduced cost at the prices last evaluated
  HeapArray<Price> best_prices_;
  HeapArray<Price> best_reduced_;
  HeapArray<std::uint32_t> hits_; // an element's placements of negative reduced cost
  HeapArray<std::uint64_t> scratch_;
  HeapArray<std::uint64_t> branches_; // the branches of every level on the path
  HeapArray<Node> nodes_;
  HeapArray<std::uint32_t> path_;
  HeapArray<std::uint32_t> best_;
  std::size_t best_count_ = 0;
  std::int64_t best_weight_ = 0;
  bool stopped_ = false;
};

bool Search::make_lists() noexcept {
  std::size_t entries = 0;
  for (std::size_t p = 0; p < part_.placements; ++p) {
    entries += common_bits(column_of(part_, p), column_of(part_, p), part_.column_words);
  }
  if (!list_start_.allocate(part_.placements + 1) || !list_.allocate(entries)) {
    return false;
  }
  std::size_t at = 0;
  for (std::size_t p = 0; p < part_.placements; ++p) {
    list_start_[p] = static_cast<std::uint32_t>(at);
    search::for_each_common(
        column_of(part_, p), column_of(part_, p), part_.column_words,
        [&](std::size_t e) noexcept { list_[at++] = static_cast<std::uint32_t>(e); });
  }
  list_start_[part_.placements] = static_cast<std::uint32_t>(at);
  budget_.spend(part_.placements * part_.column_words + entries);
  return true;
}

// Each time the placement that covers the most elements left, of the fewest tiles, the first;
// into path_. Returns how many it took.
std::size_t Search::greedy() noexcept {
  std::uint64_t *left = uncovered(0);
  std::fill_n(left, part_.column_words, std::uint64_t{0});
  for (std::size_t e = 0; e < part_.elements; ++e) {
    set_bit(left, e);
  }
  std::size_t chosen = 0;
  while (any_bit(left, part_.column_words)) {
    std::size_t best = 0;
    std::size_t best_gain = 0;
    for (std::size_t p = 0; p < part_.placements; ++p) {
      const std::size_t gain = common_bits(column_of(part_, p), left, part_.column_words);
      if (gain > best_gain ||
          (gain == best_gain && gain != 0 && part_.tiles[p] < part_.tiles[best])) {
        best = p;
        best_gain = gain;
      }
    }
    budget_.spend(part_.placements * part_.column_words);
    for (std::size_t w = 0; w < part_.column_words; ++w) {
      left[w] &= ~column_of(part_, best)[w];
    }
    path_[chosen++] = static_cast<std::uint32_t>(best);
  }
  return chosen;
}

// The weights of the cover `best` starts from: M is one more than its objects.
void Search::set_weights(std::span<const std::uint32_t> best) noexcept {
  const auto [cheap, dear] =
      std::minmax_element(part_.tiles.data(), part_.tiles.data() + part_.placements);
  dear_tiles_ = *dear;
  const auto many = static_cast<std::int64_t>(best.size()) + 1;
  for (std::size_t p = 0; p < part_.placements; ++p) {
    weight_[p] = many + (part_.tiles[p] == *dear && *dear != *cheap ? 1 : 0);
  }
  std::copy(best.begin(), best.end(), best_.data());
  best_count_ = best.size();
  best_weight_ = std::accumulate(
      best.begin(), best.end(), std::int64_t{0},
      [this](std::int64_t sum, std::uint32_t p) noexcept { return sum + weight_[p]; });
}

// The root's prices: each element's share of its cheapest placement per element.
void Search::first_prices() noexcept {
  Price *u = prices(0);
  std::fill_n(u, part_.elements, std::numeric_limits<Price>::max());
  for (std::size_t p = 0; p < part_.placements; ++p) {
    const std::span<const std::uint32_t> elements = elements_of(p);
    const Price share =
        weight_[p] * price_unit / static_cast<Price>(std::max<std::size_t>(elements.size(), 1));
    for (const std::uint32_t e : elements) {
      u[e] = std::min(u[e], share);
    }
  }
}

// L(u) of the node at its prices, each allowed placement's reduced cost, and each element's
// placements of negative reduced cost. Covered elements are priced 0.
Price Search::evaluate(std::size_t level) noexcept {
  const Price *u = prices(level);
  const std::uint64_t *left = uncovered(level);
  Price bound = std::accumulate(u, u + part_.elements, Price{0});
  std::fill_n(hits_.data(), part_.elements, 0u);
  std::size_t read = part_.elements;
  search::for_each_common(
      allowed(level), allowed(level), part_.row_words, [&](std::size_t p) noexcept {
        const std::span<const std::uint32_t> elements = elements_of(p);
        const Price reduced =
            std::accumulate(elements.begin(), elements.end(), weight_[p] * price_unit,
                            [u](Price rest, std::uint32_t e) noexcept { return rest - u[e]; });
        read += elements.size();
        reduced_[p] = reduced;
        if (reduced < 0) {
          bound += reduced;
          for (const std::uint32_t e : elements) {
            hits_[e] += test_bit(left, e) ? 1u : 0u;
          }
        }
      });
  budget_.spend(read);
  return bound;
}

// Subgradient steps on the node's prices toward a bound above `threshold`; leaves the best
// prices found at the node and their reduced costs in best_reduced_. Returns their L(u).
Price Search::raise_bound(std::size_t level, Price threshold) noexcept {
  // (At the root, the threshold falls as the prices find lighter covers.)
  Price *u = prices(level);
  const unsigned steps = level == 0 ? root_steps : node_steps;
  const unsigned patience = level == 0 ? root_patience : node_patience;
  Price factor = level == 0 ? first_factor : factor_unit;
  Price best = no_price;
  unsigned stalled = 0;
  for (unsigned round = 0; round < steps && !budget_.exhausted(); ++round) {
    const Price bound = evaluate(level);
    if (bound > best) {
      best = bound;
      stalled = 0;
      std::copy_n(u, part_.elements, best_prices_.data());
      std::copy_n(reduced_.data(), part_.placements, best_reduced_.data());
    } else if (++stalled >= patience) {
      factor /= 2;
      stalled = 0;
    }
    if (level == 0 && round % heuristic_rounds == heuristic_rounds - 1) {
      cover_by_prices();
      threshold = (best_weight_ - 1) * price_unit;
    }
    if (best > threshold || factor < last_factor) {
      break;
    }
    if (!step_prices(level, Step{threshold + price_unit - bound, factor})) {
      break;
    }
  }
  if (best != no_price) {
    std::copy_n(best_prices_.data(), part_.elements, u);
    std::copy_n(best_reduced_.data(), part_.placements, reduced_.data());
  }
  return best;
}

// A subgradient step on the node's prices, `to_gain` short of the target: the subgradient is 1
// less each element's placements of negative reduced cost (a price at 0 is not lowered), the
// step the factor times the distance over the subgradient's squared length. False when the
// subgradient is 0: the placements of negative reduced cost cover each element once.
bool Search::step_prices(std::size_t level, Step toward) noexcept {
  Price *u = prices(level);
  const std::uint64_t *left = uncovered(level);
  Price norm = 0;
  for (std::size_t e = 0; e < part_.elements; ++e) {
    if (test_bit(left, e)) {
      const Price g = 1 - static_cast<Price>(hits_[e]);
      norm += u[e] == 0 && g < 0 ? 0 : g * g;
    }
  }
  if (norm == 0) {
    return false;
  }
  const Price step = toward.factor * toward.to_gain / (factor_unit * norm);
  for (std::size_t e = 0; e < part_.elements; ++e) {
    if (test_bit(left, e)) {
      const Price g = 1 - static_cast<Price>(hits_[e]);
      u[e] = std::max<Price>(0, u[e] + step * g);
    }
  }
  return true;
}

// The placements of negative reduced cost cover the node's elements: the path and they are a
// cover, recorded when it is lighter.
void Search::take_lagrangian_cover(At at) noexcept {
  const std::size_t level = at.level;
  std::uint64_t *left = scratch_.data();
  std::copy_n(uncovered(level), part_.column_words, left);
  std::size_t count = level;
  std::int64_t total = at.weight;
  search::for_each_common(allowed(level), allowed(level), part_.row_words,
                          [&](std::size_t p) noexcept {
                            const std::uint64_t *column = column_of(part_, p);
                            if (reduced_[p] < 0 && share_a_bit(column, left, part_.column_words)) {
                              for (std::size_t w = 0; w < part_.column_words; ++w) {
                                left[w] &= ~column[w];
                              }
                              path_[count++] = static_cast<std::uint32_t>(p);
                              total += weight_[p];
                            }
                          });
  if (!any_bit(left, part_.column_words) && total < best_weight_ && count < levels_) {
    best_weight_ = total;
    best_count_ = count;
    std::copy_n(path_.data(), count, best_.data());
  }
}

// A cover of the whole part led by the root's prices: each time the placement of the least
// reduced cost for each element it adds, then each placement that the others make needless
// left out, last taken first; kept when it is lighter than the best.
void Search::cover_by_prices() noexcept {
  std::uint64_t *left = scratch_.data();
  std::fill_n(left, part_.column_words, std::uint64_t{0});
  for (std::size_t e = 0; e < part_.elements; ++e) {
    set_bit(left, e);
  }
  std::size_t count = 0;
  while (any_bit(left, part_.column_words) && count < part_.elements) {
    std::size_t best = part_.placements;
    Price best_cost = 0;
    std::size_t best_gain = 1;
    for (std::size_t p = 0; p < part_.placements; ++p) {
      const std::size_t gain = common_bits(column_of(part_, p), left, part_.column_words);
      // reduced / gain below best_cost / best_gain, in integers.
      if (gain != 0 && (best == part_.placements || reduced_[p] * static_cast<Price>(best_gain) <
                                                        best_cost * static_cast<Price>(gain))) {
        best = p;
        best_cost = reduced_[p];
        best_gain = gain;
      }
    }
    budget_.spend(part_.placements * part_.column_words);
    for (std::size_t w = 0; w < part_.column_words; ++w) {
      left[w] &= ~column_of(part_, best)[w];
    }
    path_[count++] = static_cast<std::uint32_t>(best);
  }
  // Each element's times covered, then the needless ones out.
  std::fill_n(hits_.data(), part_.elements, 0u);
  for (std::size_t at = 0; at < count; ++at) {
    for (const std::uint32_t e : elements_of(path_[at])) {
      ++hits_[e];
    }
  }
  std::size_t kept = count;
  for (std::size_t at = count; at-- > 0;) {
    const std::span<const std::uint32_t> elements = elements_of(path_[at]);
    if (std::all_of(elements.begin(), elements.end(),
                    [this](std::uint32_t e) noexcept { return hits_[e] > 1; })) {
      for (const std::uint32_t e : elements) {
        --hits_[e];
      }
      std::copy(path_.data() + at + 1, path_.data() + kept, path_.data() + at);
      --kept;
    }
  }
  std::int64_t total = 0;
  for (std::size_t at = 0; at < kept; ++at) {
    total += weight_[path_[at]];
  }
  if (total < best_weight_ && kept < levels_) {
    best_weight_ = total;
    best_count_ = kept;
    std::copy_n(path_.data(), kept, best_.data());
  }
}

// Leaves out the allowed placements that no lighter cover takes, and returns one that every
// lighter cover takes (of the most negative reduced cost, the first), or part_.placements.
std::size_t Search::fix_placements(At at, Price gap) noexcept {
  std::uint64_t *allowed_here = allowed(at.level);
  std::size_t forced = part_.placements;
  Price most = 0;
  search::for_each_common(allowed_here, allowed_here, part_.row_words, [&](std::size_t p) noexcept {
    const Price reduced = reduced_[p];
    if (reduced >= 0 && reduced > gap) {
      clear_bit(allowed_here, p);
    } else if (reduced < 0 && -reduced > gap && -reduced > most) {
      forced = p;
      most = -reduced;
    }
  });
  return forced;
}

// The uncovered element of the fewest allowed placements, the first; false when one has none.
bool Search::branch_element(std::size_t level, std::size_t &element) noexcept {
  const std::uint64_t *left = uncovered(level);
  const std::uint64_t *allowed_here = allowed(level);
  std::size_t fewest = ~std::size_t{0};
  bool feasible = true;
  std::size_t looked_at = 0;
  search::for_each_common(left, left, part_.column_words, [&](std::size_t e) noexcept {
    const std::size_t count = common_bits(row_of(part_, e), allowed_here, part_.row_words);
    feasible = feasible && count != 0;
    ++looked_at;
    if (count < fewest) {
      fewest = count;
      element = e;
    }
  });
  budget_.spend(looked_at * part_.row_words + part_.column_words);
  return feasible;
}

// The node's branches: the forced placement alone, or the allowed placements of the element,
// least reduced cost first, then in order.
void Search::make_branches(At at, std::size_t forced, Element element) noexcept {
  const std::size_t level = at.level;
  Node &node = nodes_[level];
  node = Node{at.weight, branches_.data() + level * most_branches_, 0, 0};
  if (forced != part_.placements) {
    node.branches[node.count++] = forced;
    return;
  }
  const std::uint64_t *row = row_of(part_, element.number);
  const std::uint64_t *allowed_here = allowed(level);
  for (std::size_t w = 0; w < part_.row_words; ++w) {
    for (std::uint64_t bits = row[w] & allowed_here[w]; bits != 0; bits &= bits - 1) {
      const std::size_t p = w * word_bits + static_cast<std::size_t>(std::countr_zero(bits));
      // The reduced cost, held within +-2^40 and biased to stay positive, above the
      // placement's number.
      const Price held = std::clamp(reduced_[p], -(Price{1} << 40), (Price{1} << 40) - 1);
      const auto key = static_cast<std::uint64_t>(held + (Price{1} << 40));
      node.branches[node.count++] = key << 22u | p;
    }
  }
  std::sort(node.branches, node.branches + node.count);
}

// Looks at the node at `level` (its uncovered elements, allowed placements and prices made by
// its parent): records it when it covers everything, and gives it its branches when its bound
// does not cut it. True when it has branches.
bool Search::expand(At at) noexcept {
  const std::size_t level = at.level;
  const std::int64_t weight = at.weight;
  if (budget_.exhausted()) {
    stopped_ = true;
    return false;
  }
  if (!any_bit(uncovered(level), part_.column_words)) {
    record(at);
    return false;
  }
  // Only a cover at least one weight lighter than the best is looked for.
  Price threshold = (best_weight_ - 1 - weight) * price_unit;
  if (threshold < 0 || level + 1u >= levels_) {
    return false;
  }
  Element element;
  if (!branch_element(level, element.number)) {
    return false;
  }
  const Price bound = raise_bound(level, threshold);
  if (budget_.exhausted()) {
    stopped_ = true;
    return false;
  }
  threshold = (best_weight_ - 1 - weight) * price_unit;
  if (bound > threshold) {
    return false;
  }
  take_lagrangian_cover(at);
  const Price gap = (best_weight_ - 1 - weight) * price_unit - bound;
  if (gap < 0) {
    return false;
  }
  const std::size_t forced = fix_placements(at, gap);
  if (forced == part_.placements && !branch_element(level, element.number)) {
    return false;
  }
  make_branches(at, forced, element);
  return true;
}

void Search::record(At at) noexcept {
  if (at.weight >= best_weight_) {
    return;
  }
  best_weight_ = at.weight;
  best_count_ = at.level;
  std::copy(path_.data(), path_.data() + at.level, best_.data());
}

bool Search::prepare() noexcept {
  const std::size_t elements = part_.elements;
  if (!path_.allocate(elements) || !best_.allocate(elements) ||
      !uncovered_.allocate(part_.column_words) || !weight_.allocate(part_.placements) ||
      !make_lists()) {
    return false;
  }
  const std::size_t greedy_count = greedy();
  set_weights(std::span<const std::uint32_t>(path_.data(), greedy_count));
  most_branches_ = 1;
  for (std::size_t e = 0; e < elements; ++e) {
    most_branches_ =
        std::max(most_branches_, common_bits(row_of(part_, e), row_of(part_, e), part_.row_words));
  }
  // A node at the level of the best cover's objects has nothing below it that is lighter.
  levels_ = best_count_ + 1u;
  if (!uncovered_.allocate(levels_ * part_.column_words) ||
      !allowed_.allocate(levels_ * part_.row_words) || !prices_.allocate(levels_ * elements) ||
      !reduced_.allocate(part_.placements) || !best_prices_.allocate(elements) ||
      !best_reduced_.allocate(part_.placements) || !hits_.allocate(elements) ||
      !scratch_.allocate(part_.column_words) || !branches_.allocate(levels_ * most_branches_) ||
      !nodes_.allocate(levels_)) {
    return false;
  }
  for (std::size_t e = 0; e < elements; ++e) {
    set_bit(uncovered(0), e);
  }
  for (std::size_t p = 0; p < part_.placements; ++p) {
    set_bit(allowed(0), p);
  }
  first_prices();
  return true;
}

// Depth first from the root, the path kept in nodes_: each node's branches in order; in the
// branch of one, the ones tried before it are no longer allowed.
void Search::run() noexcept {
  if (!expand(At{})) {
    return;
  }
  std::size_t level = 0;
  for (;;) {
    Node &node = nodes_[level];
    std::uint64_t *const allowed_here = allowed(level);
    if (node.next != 0) {
      // Every cover with the branch before was met below it.
      clear_bit(allowed_here, static_cast<std::size_t>(node.branches[node.next - 1] & 0x3FFFFFu));
    }
    if (stopped_ || node.next == node.count) {
      if (level == 0) {
        return;
      }
      --level;
      continue;
    }
    const auto p = static_cast<std::size_t>(node.branches[node.next++] & 0x3FFFFFu);
    std::uint64_t *const next_left = uncovered(level + 1u);
    const std::uint64_t *left = uncovered(level);
    const std::uint64_t *column = column_of(part_, p);
    for (std::size_t w = 0; w < part_.column_words; ++w) {
      next_left[w] = left[w] & ~column[w];
    }
    // A placement that shows no element left is of no use below.
    std::uint64_t *const next_allowed = allowed(level + 1u);
    std::copy(allowed_here, allowed_here + part_.row_words, next_allowed);
    search::for_each_common(
        allowed_here, allowed_here, part_.row_words, [&](std::size_t q) noexcept {
          if (!share_a_bit(column_of(part_, q), next_left, part_.column_words)) {
            clear_bit(next_allowed, q);
          }
        });
    const Price *u = prices(level);
    Price *next_u = prices(level + 1u);
    for (std::size_t e = 0; e < part_.elements; ++e) {
      next_u[e] = test_bit(next_left, e) ? u[e] : 0;
    }
    budget_.spend(part_.placements + part_.elements);
    path_[level] = static_cast<std::uint32_t>(p);
    if (expand(At{level + 1u, node.weight + weight_[p]})) {
      ++level;
    }
  }
}

bool Search::finish(SearchOutcome &outcome) noexcept {
  outcome.proven = !stopped_;
  outcome.cost = CoverCost{best_count_, 0};
  if (!outcome.chosen.allocate(best_count_)) {
    return false;
  }
  std::copy(best_.data(), best_.data() + best_count_, outcome.chosen.data());
  outcome.chosen_count = best_count_;
  outcome.cost = cost_of(part_, std::span<const std::uint32_t>(best_.data(), best_count_));
  return true;
}

} // namespace

bool search_cover(const CoverProblem &part, std::span<const std::uint32_t> start,
                  search::Budget &budget, SearchOutcome &outcome) noexcept {
  outcome = SearchOutcome{};
  if (part.elements == 0) {
    return true;
  }
  const std::uint64_t before = budget.spent();
  Search search(part, budget);
  if (!search.prepare()) {
    return false;
  }
  search.run();
  if (!search.finish(outcome)) {
    return false;
  }
  outcome.work = budget.spent() - before;
  // The cover given stands in only for a search not finished, so that a finished one's cover
  // is the part's own, whatever was given.
  if (!outcome.proven && !start.empty() && cost_of(part, start) < outcome.cost &&
      is_cover(part, start)) {
    if (!outcome.chosen.allocate(start.size())) {
      return false;
    }
    std::copy(start.begin(), start.end(), outcome.chosen.data());
    outcome.chosen_count = start.size();
    outcome.cost = cost_of(part, start);
  }
  return true;
}

} // namespace snes_color::sprites
