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

// The subgradient steps at each node below the root: at most this many, the step's factor (in
// 1/1024) halved after this many steps that do not raise the bound, and given up below the
// last.
inline constexpr unsigned node_steps = 20;
inline constexpr unsigned node_patience = 2;
inline constexpr Price factor_unit = 1024;
inline constexpr Price last_factor = 8;
// The volume steps at the root: at most this many; the step's factor (in 1/1024) from the
// first, raised by a tenth by each step that raises the bound (to at most the most), cut by a
// third after so many that do not, and given up below 1; the running mean of the subgradients
// takes the newest at 26/256, in units of 1/256.
inline constexpr unsigned root_steps = 3000;
inline constexpr Price volume_first_factor = 100;
inline constexpr Price volume_most_factor = 2048;
inline constexpr unsigned volume_patience = 20;
inline constexpr Price mean_unit = 256;
inline constexpr Price newest_share = 26;
// The root looks for a cover by its prices after every so many steps.
inline constexpr unsigned heuristic_rounds = 10;
// For the fewest dear placements, the root's first price of an object, in dear placements.
inline constexpr Price first_object_price = 2 * price_unit;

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

// What a search minimises: a cover's objects, or, among the covers of `objects` objects (when
// no cover has fewer), its dear placements.
struct Goal {
  bool fewer_dear = false;
  std::size_t objects = 0;
};

// One search: the problem and its weights, the path from the root with each node's prices, and
// the best cover met.
class Search {
public:
  Search(const CoverProblem &part, search::Budget &budget, Goal goal) noexcept
      : part_(part), budget_(budget), goal_(goal) {}

  // From the greedy cover, or, when the goal is the fewest dear placements, from `from`.
  bool prepare(std::span<const std::uint32_t> from) noexcept;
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
  void set_weights() noexcept;
  std::size_t showing_alone(std::size_t count, bool cheap_only) noexcept;
  std::size_t polish(std::size_t count) noexcept;
  bool swap_one(std::size_t count) noexcept;
  bool merge_two(std::size_t &count) noexcept;
  std::size_t covered_alone(std::uint32_t a, std::uint32_t b) noexcept;
  void count_hits(std::size_t count) noexcept;
  void offer(const std::uint32_t *cover, std::size_t count) noexcept;
  void first_prices() noexcept;
  Price evaluate(std::size_t level) noexcept;
  Price raise_bound(std::size_t level, Price threshold) noexcept;
  Price root_bound(Price threshold) noexcept;
  void keep_centre() noexcept;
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
  // The objects a cover lighter than the best takes below a node, all of them, when the goal
  // is the fewest dear placements; 0 otherwise.
  Price objects_below(std::size_t level) const noexcept {
    return goal_.fewer_dear ? static_cast<Price>(goal_.objects - level) : 0;
  }
  // An object's price within what a cover's weight can be, either way: any price gives a bound,
  // and one held there keeps the products of the bound far from overflowing.
  Price held_object_price(Price object_price) const noexcept {
    const Price most = static_cast<Price>(part_.elements + 1u) * price_unit;
    return std::clamp(object_price, -most, most);
  }
  bool dear(std::size_t placement) const noexcept {
    return part_.tiles[placement] == dear_tiles_ && dear_tiles_ != cheap_tiles_;
  }
  std::span<const std::uint32_t> elements_of(std::size_t placement) const noexcept {
    return list_.span().subspan(list_start_[placement],
                                list_start_[placement + 1] - list_start_[placement]);
  }

  const CoverProblem &part_;
  search::Budget &budget_;
  Goal goal_;
  // Each placement's elements, as a list.
  HeapArray<std::uint32_t> list_start_;
  HeapArray<std::uint32_t> list_;
  HeapArray<std::int64_t> weight_; // a placement's weight in the goal
  std::size_t dear_tiles_ = 0;
  std::size_t cheap_tiles_ = 0;
  std::size_t levels_ = 0;
  std::size_t most_branches_ = 0;
  HeapArray<std::uint64_t> uncovered_; // a level each
  HeapArray<std::uint64_t> allowed_;
  HeapArray<Price> prices_;
  HeapArray<Price> object_prices_; // a level each: the price of an object, for the dear goal
  std::size_t negative_ = 0;       // the placements of negative reduced cost last evaluated
  HeapArray<Price> reduced_;       // a placement's reduced cost at the prices last evaluated
  HeapArray<Price> best_prices_;
  HeapArray<Price> best_reduced_;
  HeapArray<std::uint32_t> hits_;    // an element's placements of negative reduced cost
  HeapArray<Price> mean_hits_;       // at the root: their running mean, in 1/256
  HeapArray<std::uint32_t> covered_; // an element's objects in the cover being polished
  HeapArray<std::uint32_t> candidate_;
  HeapArray<std::uint32_t> alone_; // the elements that one or two objects of it alone cover
  HeapArray<std::uint64_t> scratch_;
  HeapArray<std::uint64_t> branches_; // the branches of every level on the path
  HeapArray<Node> nodes_;
  HeapArray<std::uint32_t> path_;
  HeapArray<std::uint32_t> best_;
  std::size_t best_count_ = 0;
  std::int64_t best_weight_ = 0;
  std::size_t best_dear_ = 0;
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
// into candidate_. Returns how many it took.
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
    candidate_[chosen++] = static_cast<std::uint32_t>(best);
  }
  return chosen;
}

// The goal's weights: each placement 1 for the fewest objects, each dear one 1 for the fewest
// dear placements.
void Search::set_weights() noexcept {
  const auto [cheap, dear_one] =
      std::minmax_element(part_.tiles.data(), part_.tiles.data() + part_.placements);
  cheap_tiles_ = *cheap;
  dear_tiles_ = *dear_one;
  for (std::size_t p = 0; p < part_.placements; ++p) {
    weight_[p] = !goal_.fewer_dear || dear(p) ? 1 : 0;
  }
}

// The elements' objects in the cover in candidate_.
void Search::count_hits(std::size_t count) noexcept {
  std::fill_n(covered_.data(), part_.elements, 0u);
  for (std::size_t at = 0; at < count; ++at) {
    const std::span<const std::uint32_t> elements = elements_of(candidate_[at]);
    for (const std::uint32_t e : elements) {
      ++covered_[e];
    }
    budget_.spend(elements.size());
  }
}

// The first placement, of the fewest tiles (or of the cheap ones alone), that shows the first
// `count` elements of alone_, or part_.placements.
std::size_t Search::showing_alone(std::size_t count, bool cheap_only) noexcept {
  std::size_t found = part_.placements;
  const std::uint64_t *row = row_of(part_, alone_[0]);
  std::size_t looked_at = 0;
  search::for_each_common(row, row, part_.row_words, [&](std::size_t q) noexcept {
    if ((cheap_only && dear(q)) ||
        (found != part_.placements && part_.tiles[q] >= part_.tiles[found])) {
      return;
    }
    const std::uint64_t *column = column_of(part_, q);
    looked_at += count;
    if (std::all_of(alone_.data(), alone_.data() + count,
                    [column](std::uint32_t e) noexcept { return test_bit(column, e); })) {
      found = q;
    }
  });
  budget_.spend(looked_at + part_.row_words);
  return found;
}

// Into alone_, the elements that objects `a` and `b` of the cover in candidate_ alone cover
// (`a` alone when `b` is `a`); returns how many.
std::size_t Search::covered_alone(std::uint32_t a, std::uint32_t b) noexcept {
  const bool two = a != b;
  const std::uint64_t *a_column = column_of(part_, a);
  const std::uint64_t *b_column = column_of(part_, b);
  std::size_t alone = 0;
  for (const std::uint32_t e : elements_of(a)) {
    if (covered_[e] == (two && test_bit(b_column, e) ? 2u : 1u)) {
      alone_[alone++] = e;
    }
  }
  for (const std::uint32_t e : two ? elements_of(b) : std::span<const std::uint32_t>{}) {
    if (covered_[e] == 1u && !test_bit(a_column, e)) {
      alone_[alone++] = e;
    }
  }
  budget_.spend(elements_of(a).size() + (two ? elements_of(b).size() : 0u));
  return alone;
}

// One placement in place of two objects of the cover in candidate_, where one shows every
// element that those two alone cover: the first such pair; false when there is none.
bool Search::merge_two(std::size_t &count) noexcept {
  for (std::size_t first = 0; first < count; ++first) {
    for (std::size_t second = first + 1; second < count; ++second) {
      const std::size_t alone = covered_alone(candidate_[first], candidate_[second]);
      const std::size_t q = alone == 0 ? part_.placements : showing_alone(alone, false);
      if (q != part_.placements) {
        candidate_[first] = static_cast<std::uint32_t>(q);
        std::copy(candidate_.data() + second + 1, candidate_.data() + count,
                  candidate_.data() + second);
        --count;
        count_hits(count);
        return true;
      }
    }
  }
  return false;
}

// A cheap placement in place of a dear object of the cover in candidate_, where one shows
// every element that object alone covers: the first such object; false when there is none.
bool Search::swap_one(std::size_t count) noexcept {
  for (std::size_t at = 0; at < count; ++at) {
    const std::uint32_t a = candidate_[at];
    if (!dear(a)) {
      continue;
    }
    const std::size_t alone = covered_alone(a, a);
    const std::size_t q = alone == 0 ? part_.placements : showing_alone(alone, true);
    if (q != part_.placements) {
      candidate_[at] = static_cast<std::uint32_t>(q);
      count_hits(count);
      return true;
    }
  }
  return false;
}

// Improves the cover in candidate_: leaves out each object that the others make needless (the
// last taken first), and, while one is found, puts one placement in place of two (when the goal
// is the fewest objects) or a cheap one in place of a dear one. Returns its objects.
std::size_t Search::polish(std::size_t count) noexcept {
  count_hits(count);
  do {
    for (std::size_t at = count; at-- > 0;) {
      const std::span<const std::uint32_t> elements = elements_of(candidate_[at]);
      if (std::all_of(elements.begin(), elements.end(),
                      [this](std::uint32_t e) noexcept { return covered_[e] > 1; })) {
        for (const std::uint32_t e : elements) {
          --covered_[e];
        }
        std::copy(candidate_.data() + at + 1, candidate_.data() + count, candidate_.data() + at);
        --count;
      }
    }
  } while ((!goal_.fewer_dear && merge_two(count)) || swap_one(count));
  return count;
}

// A cover met, in `cover`: polished, then kept when it is lighter than the best, or as light
// and of fewer dear placements, and of fewer objects than the levels.
void Search::offer(const std::uint32_t *cover, std::size_t count) noexcept {
  std::copy_n(cover, count, candidate_.data());
  count = polish(count);
  std::int64_t weight = 0;
  std::size_t dear_count = 0;
  for (std::size_t at = 0; at < count; ++at) {
    weight += weight_[candidate_[at]];
    dear_count += dear(candidate_[at]) ? 1u : 0u;
  }
  if (count < levels_ &&
      (weight < best_weight_ || (weight == best_weight_ && dear_count < best_dear_))) {
    std::copy_n(candidate_.data(), count, best_.data());
    best_count_ = count;
    best_weight_ = weight;
    best_dear_ = dear_count;
  }
}

// The root's prices: each element's share of its cheapest placement per element.
void Search::first_prices() noexcept {
  Price *u = prices(0);
  object_prices_[0] = goal_.fewer_dear ? first_object_price : 0;
  std::fill_n(u, part_.elements, std::numeric_limits<Price>::max());
  for (std::size_t p = 0; p < part_.placements; ++p) {
    const std::span<const std::uint32_t> elements = elements_of(p);
    const Price share = (weight_[p] * price_unit + object_prices_[0]) /
                        static_cast<Price>(std::max<std::size_t>(elements.size(), 1));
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
  const Price object_price = object_prices_[level];
  Price bound =
      std::accumulate(u, u + part_.elements, Price{0}) - object_price * objects_below(level);
  std::fill_n(hits_.data(), part_.elements, 0u);
  negative_ = 0;
  std::size_t read = part_.elements;
  search::for_each_common(
      allowed(level), allowed(level), part_.row_words, [&](std::size_t p) noexcept {
        const std::span<const std::uint32_t> elements = elements_of(p);
        const Price reduced = std::accumulate(
            elements.begin(), elements.end(), weight_[p] * price_unit + object_price,
            [u](Price rest, std::uint32_t e) noexcept { return rest - u[e]; });
        read += elements.size();
        reduced_[p] = reduced;
        if (reduced < 0) {
          bound += reduced;
          ++negative_;
          for (const std::uint32_t e : elements) {
            hits_[e] += test_bit(left, e) ? 1u : 0u;
          }
        }
      });
  budget_.spend(read);
  return bound;
}

// Subgradient steps on the prices of a node below the root toward a bound above `threshold`;
// leaves the best prices found at the node and their reduced costs in reduced_. Returns their
// L(u).
Price Search::raise_bound(std::size_t level, Price threshold) noexcept {
  if (level == 0) {
    return root_bound(threshold);
  }
  Price *u = prices(level);
  Price factor = factor_unit;
  Price best = no_price;
  Price best_object_price = object_prices_[level];
  unsigned stalled = 0;
  for (unsigned round = 0; round < node_steps && !budget_.exhausted(); ++round) {
    const Price bound = evaluate(level);
    if (bound > best) {
      best = bound;
      stalled = 0;
      best_object_price = object_prices_[level];
      std::copy_n(u, part_.elements, best_prices_.data());
      std::copy_n(reduced_.data(), part_.placements, best_reduced_.data());
    } else if (++stalled >= node_patience) {
      factor /= 2;
      stalled = 0;
    }
    if (best > threshold || factor < last_factor) {
      break;
    }
    if (!step_prices(level, Step{threshold + price_unit - bound, factor})) {
      break;
    }
  }
  if (best != no_price) {
    object_prices_[level] = best_object_price;
    std::copy_n(best_prices_.data(), part_.elements, u);
    std::copy_n(best_reduced_.data(), part_.placements, reduced_.data());
  }
  return best;
}

// The root's prices last evaluated, and their reduced costs, as the centre of the volume steps.
void Search::keep_centre() noexcept {
  std::copy_n(prices(0), part_.elements, best_prices_.data());
  std::copy_n(reduced_.data(), part_.placements, best_reduced_.data());
}

// The root's prices by the volume algorithm, which the root's bound needs to come near the
// best the prices can give: each step goes from the best prices met (the centre) along the
// running mean of the subgradients met, not the last one alone, toward a bound above
// `threshold`, and the step's factor follows the steps' success. Every so many steps the
// centre's reduced costs lead a cover, and a lighter one lowers the threshold. Leaves the
// centre at the root, its reduced costs in reduced_; returns its L(u).
Price Search::root_bound(Price threshold) noexcept {
  Price *u = prices(0);
  Price centre = evaluate(0);
  Price centre_object_price = object_prices_[0];
  keep_centre();
  for (std::size_t e = 0; e < part_.elements; ++e) {
    mean_hits_[e] = static_cast<Price>(hits_[e]) * mean_unit;
  }
  Price mean_negative = static_cast<Price>(negative_) * mean_unit;
  Price factor = volume_first_factor;
  unsigned stalled = 0;
  for (unsigned round = 0; round < root_steps && !budget_.exhausted(); ++round) {
    if (round % heuristic_rounds == heuristic_rounds - 1) {
      std::copy_n(best_reduced_.data(), part_.placements, reduced_.data());
      cover_by_prices();
      threshold = (best_weight_ - 1) * price_unit;
    }
    if (centre > threshold || factor < 1) {
      break;
    }
    const Price object_slope = goal_.fewer_dear ? mean_negative - objects_below(0) * mean_unit : 0;
    Price norm = object_slope * object_slope;
    for (std::size_t e = 0; e < part_.elements; ++e) {
      const Price g = mean_unit - mean_hits_[e];
      norm += best_prices_[e] == 0 && g < 0 ? 0 : g * g;
    }
    if (norm == 0) {
      break;
    }
    // The step, in 1/256 of a price, over the mean's squared length in 1/256 squared.
    const Price scaled = factor * (threshold + price_unit - centre) / factor_unit * mean_unit;
    for (std::size_t e = 0; e < part_.elements; ++e) {
      u[e] = std::max<Price>(0, best_prices_[e] + scaled * (mean_unit - mean_hits_[e]) / norm);
    }
    object_prices_[0] = held_object_price(centre_object_price + scaled * object_slope / norm);
    budget_.spend(part_.elements);
    const Price bound = evaluate(0);
    for (std::size_t e = 0; e < part_.elements; ++e) {
      mean_hits_[e] = (newest_share * static_cast<Price>(hits_[e]) * mean_unit +
                       (mean_unit - newest_share) * mean_hits_[e]) /
                      mean_unit;
    }
    mean_negative = (newest_share * static_cast<Price>(negative_) * mean_unit +
                     (mean_unit - newest_share) * mean_negative) /
                    mean_unit;
    if (bound > centre) {
      centre = bound;
      centre_object_price = object_prices_[0];
      keep_centre();
      factor = std::min(factor * 11 / 10, volume_most_factor);
      stalled = 0;
    } else if (++stalled >= volume_patience) {
      factor = factor * 2 / 3;
      stalled = 0;
    }
  }
  object_prices_[0] = centre_object_price;
  std::copy_n(best_prices_.data(), part_.elements, u);
  std::copy_n(best_reduced_.data(), part_.placements, reduced_.data());
  return centre;
}

// A subgradient step on the node's prices, `to_gain` short of the target: the subgradient is 1
// less each element's placements of negative reduced cost (a price at 0 is not lowered), the
// step the factor times the distance over the subgradient's squared length. False when the
// subgradient is 0: the placements of negative reduced cost cover each element once.
bool Search::step_prices(std::size_t level, Step toward) noexcept {
  Price *u = prices(level);
  const std::uint64_t *left = uncovered(level);
  // An object's price, free of sign, rises while the placements of negative reduced cost are
  // more than the objects a cover takes below the node.
  const Price object_slope =
      goal_.fewer_dear ? static_cast<Price>(negative_) - objects_below(level) : 0;
  Price norm = object_slope * object_slope;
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
  object_prices_[level] = held_object_price(object_prices_[level] + step * object_slope);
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
  search::for_each_common(allowed(level), allowed(level), part_.row_words,
                          [&](std::size_t p) noexcept {
                            const std::uint64_t *column = column_of(part_, p);
                            if (reduced_[p] < 0 && share_a_bit(column, left, part_.column_words)) {
                              for (std::size_t w = 0; w < part_.column_words; ++w) {
                                left[w] &= ~column[w];
                              }
                              path_[count++] = static_cast<std::uint32_t>(p);
                            }
                          });
  // Polished, a cover of as many objects as the best may be of fewer.
  if (!any_bit(left, part_.column_words) && count <= best_count_) {
    offer(path_.data(), count);
  }
}

// A cover of the whole part led by the root's prices: each time the placement of the least
// reduced cost for each element it adds; offered, polished, as the best.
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
  offer(path_.data(), count);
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
  if (at.weight < best_weight_) {
    offer(path_.data(), at.level);
  }
}

bool Search::prepare(std::span<const std::uint32_t> from) noexcept {
  const std::size_t elements = part_.elements;
  if (!path_.allocate(elements) || !best_.allocate(elements) ||
      !uncovered_.allocate(part_.column_words) || !weight_.allocate(part_.placements) ||
      !candidate_.allocate(elements) || !covered_.allocate(elements) ||
      !alone_.allocate(elements) || !make_lists()) {
    return false;
  }
  set_weights();
  std::size_t count = from.size();
  if (goal_.fewer_dear) {
    std::copy(from.begin(), from.end(), candidate_.data());
  } else {
    count = greedy();
  }
  // The first best, kept whatever its weight.
  best_weight_ = std::numeric_limits<std::int64_t>::max();
  levels_ = elements + 1u;
  offer(candidate_.data(), count);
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
      !object_prices_.allocate(levels_) || !best_reduced_.allocate(part_.placements) ||
      !hits_.allocate(elements) || !mean_hits_.allocate(elements) ||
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
    object_prices_[level + 1u] = object_prices_[level];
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
  Search fewest_objects(part, budget, Goal{});
  if (!fewest_objects.prepare({})) {
    return false;
  }
  fewest_objects.run();
  if (!fewest_objects.finish(outcome)) {
    return false;
  }
  // Among the covers of the fewest objects, then, the fewest dear placements: the cover's
  // tiles are its objects times the cheap tiles plus its dear ones times the difference.
  const std::size_t cheap =
      *std::min_element(part.tiles.data(), part.tiles.data() + part.placements);
  if (outcome.proven && outcome.cost.tiles != outcome.cost.objects * cheap) {
    Search fewest_dear(part, budget, Goal{true, outcome.cost.objects});
    if (!fewest_dear.prepare(outcome.chosen.span().subspan(0, outcome.chosen_count))) {
      return false;
    }
    fewest_dear.run();
    if (!fewest_dear.finish(outcome)) {
      return false;
    }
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
