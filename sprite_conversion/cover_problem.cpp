/*
 * Turns a frame and its possible placements into a small set cover problem held as two bit
 * matrices, each the other turned round: a row gives an element's placements, a column a
 * placement's elements. The build groups pixels between rectangle edges, makes each group with an
 * opaque pixel an element, and repeats three reductions that clear bits only in the alive masks.
 * The matrices stay as filled until what is left is copied out. The reduced problem can then be
 * split into parts that share no placement, and a rectangle of pixels matched to a placement that
 * shows its elements.
 */
#include "cover_problem.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "bit_rows.hpp"
#include "colour_cells.hpp"

namespace snes_color::sprites {

namespace {

using search::clear_bit;
using search::set_bit;
using search::test_bit;
using search::words_for;

// The reductions are repeated while they leave out enough, at most this often.
inline constexpr unsigned reduction_rounds = 16;

// The groups of pixels between consecutive edges of the placements' rectangles.
struct Groups {
  HeapArray<std::uint16_t> column_of; // a pixel column's group column, width + 1 of them
  HeapArray<std::uint16_t> row_of;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  HeapArray<std::int32_t> element; // a group's element, or no_element when nothing is opaque
};

bool edges_to_groups(HeapArray<std::uint8_t> &edges, std::uint32_t length,
                     HeapArray<std::uint16_t> &group_of, std::uint32_t &groups) noexcept {
  if (!group_of.allocate(std::size_t{length} + 1u)) {
    return false;
  }
  // Both ends count as edges, so pixels outside the rectangles have groups too and the last group
  // is closed.
  edges[0] = 1;
  edges[length] = 1;
  groups = 0;
  // A running count of the edges passed. With length 8 and edges at 0, 3, 5 and 8, places 0 to 2
  // get group 0, 3 and 4 group 1, 5 to 7 group 2, and place 8 gets 3, the number of groups.
  for (std::uint32_t at = 0; at <= length; ++at) {
    if (edges[at] != 0 && at != 0) {
      ++groups;
    }
    group_of[at] = static_cast<std::uint16_t>(groups);
  }
  return true;
}

bool make_groups(const FrameCells &frame, const Placements &placements, Groups &groups,
                 std::size_t &elements) noexcept {
  HeapArray<std::uint8_t> column_edges;
  HeapArray<std::uint8_t> row_edges;
  if (!column_edges.allocate(std::size_t{frame.width} + 1u) ||
      !row_edges.allocate(std::size_t{frame.height} + 1u)) {
    return false;
  }
  for (std::size_t at = 0; at < placements.count; ++at) {
    const PixelRect rect = placements.list[at].tight;
    column_edges[rect.left] = 1;
    // The right column is inside the rectangle, so the edge lies one past it; for a rectangle that
    // reaches the frame's last column that is the extra entry at width.
    column_edges[rect.right + 1u] = 1;
    row_edges[rect.top] = 1;
    row_edges[rect.bottom + 1u] = 1;
  }
  if (!edges_to_groups(column_edges, frame.width, groups.column_of, groups.columns) ||
      !edges_to_groups(row_edges, frame.height, groups.row_of, groups.rows) ||
      !groups.element.allocate(std::size_t{groups.columns} * groups.rows)) {
    return false;
  }
  std::fill_n(groups.element.data(), groups.element.size(), no_element);
  elements = 0;
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      if (frame.cells[std::size_t{y} * frame.width + x] == tiles::transparent_cell) {
        continue;
      }
      // Pixels of one group lie in exactly the same rectangles, so one element stands for all its
      // opaque pixels. Elements are numbered as their first opaque pixel is met, row by row.
      std::int32_t &element =
          groups.element[std::size_t{groups.row_of[y]} * groups.columns + groups.column_of[x]];
      if (element == no_element) {
        element = static_cast<std::int32_t>(elements++);
      }
    }
  }
  return true;
}

// The bits of a row that are set in `mask`, a word at a time.
bool subset_of(const std::uint64_t *a, const std::uint64_t *b, const std::uint64_t *mask,
               std::size_t words) noexcept {
  for (std::size_t w = 0; w < words; ++w) {
    // A bit left here is in a, counts under the mask and is missing from b. With a = 0110, b =
    // 0010 and mask = 0011 none is left: the bit b lacks is masked out.
    if ((a[w] & mask[w] & ~b[w]) != 0) {
      return false;
    }
  }
  return true;
}

bool equal_in(const std::uint64_t *a, const std::uint64_t *b, const std::uint64_t *mask,
              std::size_t words) noexcept {
  for (std::size_t w = 0; w < words; ++w) {
    if (((a[w] ^ b[w]) & mask[w]) != 0) {
      return false;
    }
  }
  return true;
}

// The matrices of the whole frame, before the reductions, and what is left of them.
struct Matrices {
  // The reductions never clear bits in here, so what is read from a row or column has to be masked
  // with the alive bits below.
  const CoverProblem &problem;
  HeapArray<std::uint64_t> alive_elements;
  HeapArray<std::uint64_t> alive_placements;
  // The reductions' counts: a placement's elements left, an element's placements left.
  HeapArray<std::uint32_t> shows;
  // Used only by the reductions; extract_part leaves both counts empty, as compact does not read
  // them.
  HeapArray<std::uint32_t> degree;
};

// Elements with the same placements (of those left) as an earlier one, left out.
bool merge_alike_elements(Matrices &matrices) noexcept {
  const CoverProblem &problem = matrices.problem;
  std::size_t size = 16;
  // At least two slots an element, so a probe always meets an empty one: 20 elements get 64 slots.
  while (size < problem.elements * 2) {
    size *= 2;
  }
  HeapArray<std::uint32_t> slots;
  if (!slots.allocate(size)) {
    return false;
  }
  const std::uint64_t *mask = matrices.alive_placements.data();
  for (std::size_t e = 0; e < problem.elements; ++e) {
    if (!test_bit(matrices.alive_elements.data(), e)) {
      continue;
    }
    const std::uint64_t *row = row_of(problem, e);
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (std::size_t w = 0; w < problem.row_words; ++w) {
      // Only placements still left are hashed, so that elements which differ just in placements
      // left out fall together.
      hash = (hash ^ (row[w] & mask[w])) * 0x100000001B3u;
      hash ^= hash >> 29u;
    }
    for (std::size_t slot = static_cast<std::size_t>(hash) & (size - 1);;
         slot = (slot + 1) & (size - 1)) {
      if (slots[slot] == 0) {
        // Stored plus one, as 0 marks an empty slot. Only elements that stay are entered, so the
        // first of several alike is the one kept.
        slots[slot] = static_cast<std::uint32_t>(e + 1);
        break;
      }
      if (equal_in(row_of(problem, slots[slot] - 1u), row, mask, problem.row_words)) {
        clear_bit(matrices.alive_elements.data(), e);
        break;
      }
    }
  }
  return true;
}

// Elements whose placements include all of another's, left out. Such an element e shares
// with the other, f, every placement of f, so it is among the elements of f's placement that
// shows the fewest: only those are compared. Each placement's elements left are counted once,
// before, so a placement counts the elements an earlier f left out this round too: the one it
// finds shows e all the same.
void drop_dominated_elements(Matrices &matrices) noexcept {
  const CoverProblem &problem = matrices.problem;
  const std::uint64_t *placements_left = matrices.alive_placements.data();
  std::uint64_t *const elements_left = matrices.alive_elements.data();
  std::uint32_t *const shows = matrices.shows.data();
  std::uint32_t *const degree = matrices.degree.data(); // e's are at least f's
  // No placement is left out during this pass, so these counts stay exact to its end, unlike those
  // in shows.
  for (std::size_t e = 0; e < problem.elements; ++e) {
    degree[e] = static_cast<std::uint32_t>(
        search::common_bits(row_of(problem, e), placements_left, problem.row_words));
  }
  search::for_each_common(
      placements_left, placements_left, problem.row_words, [&](std::size_t p) noexcept {
        shows[p] = static_cast<std::uint32_t>(
            search::common_bits(column_of(problem, p), elements_left, problem.column_words));
      });
  for (std::size_t f = 0; f < problem.elements; ++f) {
    if (!test_bit(elements_left, f)) {
      continue;
    }
    std::size_t narrowest = problem.placements;
    std::uint32_t narrowest_count = ~std::uint32_t{0};
    search::for_each_common(row_of(problem, f), placements_left, problem.row_words,
                            [&](std::size_t p) noexcept {
                              if (shows[p] < narrowest_count) {
                                narrowest = p;
                                narrowest_count = shows[p];
                              }
                            });
    // With no placement left for f there is no column to look through, and the index would be one
    // past the last.
    if (narrowest == problem.placements) {
      continue;
    }
    // Alike elements were merged, so a subset here is a strict one.
    search::for_each_common(column_of(problem, narrowest), elements_left, problem.column_words,
                            [&](std::size_t e) noexcept {
                              // If f has placements 2 and 5 and e has 2, 5 and 7, whatever shows f
                              // shows e, so e need not be asked for. An element with fewer
                              // placements than f cannot include all of f's, which spares the
                              // longer test; f itself is passed over, being a subset of itself.
                              if (e != f && degree[e] >= degree[f] &&
                                  subset_of(row_of(problem, f), row_of(problem, e), placements_left,
                                            problem.row_words)) {
                                clear_bit(elements_left, e);
                              }
                            });
  }
}

// Whether placement q can stand for p: it shows every element p shows, takes no more tiles, and
// is not the same as p but later. Only a placement left in stands for another, so that each
// step leaves a problem whose covers are covers of the one before, and as cheap.
bool stands_for(const CoverProblem &problem, const std::uint64_t *mask, std::size_t q,
                std::size_t p) noexcept {
  if (problem.tiles[q] > problem.tiles[p] ||
      !subset_of(column_of(problem, p), column_of(problem, q), mask, problem.column_words)) {
    return false;
  }
  // Of two alike in elements and tiles, the earlier stays: for placements 3 and 7, 3 can stand for
  // 7 but 7 cannot stand for 3. With equal tiles, a later q must show something more.
  return problem.tiles[q] < problem.tiles[p] || q < p ||
         !equal_in(column_of(problem, p), column_of(problem, q), mask, problem.column_words);
}

// A placement that shows fewer elements than p cannot stand for it: each placement's count is
// taken first.
void drop_dominated_placements(Matrices &matrices) noexcept {
  const CoverProblem &problem = matrices.problem;
  const std::uint64_t *mask = matrices.alive_elements.data();
  std::uint32_t *const shows = matrices.shows.data();
  // The elements left do not change during this pass, so the counts hold throughout it.
  for (std::size_t p = 0; p < problem.placements; ++p) {
    shows[p] = static_cast<std::uint32_t>(
        search::common_bits(column_of(problem, p), mask, problem.column_words));
  }
  for (std::size_t p = 0; p < problem.placements; ++p) {
    if (!test_bit(matrices.alive_placements.data(), p)) {
      continue;
    }
    const std::uint64_t *column = column_of(problem, p);
    // The first element left that p shows. A placement able to stand for p must show it as well,
    // so that element's row lists every candidate and the other placements need no look.
    std::size_t first = problem.elements;
    for (std::size_t w = 0; w < problem.column_words && first == problem.elements; ++w) {
      const std::uint64_t live = column[w] & mask[w];
      if (live != 0) {
        first = w * search::word_bits + static_cast<std::size_t>(std::countr_zero(live));
      }
    }
    bool dominated = first == problem.elements;
    const std::uint64_t *candidates = row_of(problem, first < problem.elements ? first : 0);
    for (std::size_t w = 0; w < problem.row_words && !dominated && first < problem.elements; ++w) {
      for (std::uint64_t bits = candidates[w]; bits != 0 && !dominated; bits &= bits - 1) {
        const std::size_t q =
            w * search::word_bits + static_cast<std::size_t>(std::countr_zero(bits));
        // The cheap tests come first. The candidate must still be left in, because the row also
        // lists placements this pass or an earlier one has dropped.
        dominated = q != p && shows[q] >= shows[p] &&
                    test_bit(matrices.alive_placements.data(), q) &&
                    stands_for(problem, mask, q, p);
      }
    }
    if (dominated) {
      clear_bit(matrices.alive_placements.data(), p);
    }
  }
}

std::size_t count_bits(const HeapArray<std::uint64_t> &bits) noexcept {
  // A mask has all its bits in common with itself, so this counts the bits set.
  return search::common_bits(bits.data(), bits.data(), bits.size());
}

// The problem of the elements and placements left, in their order.
bool compact(const Matrices &matrices, CoverProblem &reduced) noexcept {
  const CoverProblem &whole = matrices.problem;
  // Sets neither width nor element_of_pixel: map_pixels fills those for the frame's problem, and a
  // part taken out of it goes without them.
  reduced.elements = count_bits(matrices.alive_elements);
  reduced.placements = count_bits(matrices.alive_placements);
  reduced.row_words = words_for(reduced.placements);
  reduced.column_words = words_for(reduced.elements);
  HeapArray<std::uint32_t> new_element;
  if (!reduced.rows.allocate(reduced.elements * reduced.row_words) ||
      !reduced.columns.allocate(reduced.placements * reduced.column_words) ||
      !reduced.tiles.allocate(reduced.placements) ||
      !reduced.placement.allocate(reduced.placements) || !new_element.allocate(whole.elements)) {
    return false;
  }
  std::size_t count = 0;
  for (std::size_t e = 0; e < whole.elements; ++e) {
    if (test_bit(matrices.alive_elements.data(), e)) {
      // Elements left keep their order and close up: if only 1 and 4 are left of five, they become
      // 0 and 1.
      new_element[e] = static_cast<std::uint32_t>(count++);
    }
  }
  std::size_t p = 0;
  for (std::size_t old = 0; old < whole.placements; ++old) {
    if (!test_bit(matrices.alive_placements.data(), old)) {
      continue;
    }
    reduced.tiles[p] = whole.tiles[old];
    // The number is carried over, not made anew, so even after a part is taken out of an already
    // reduced problem it still points into the frame's list of placements.
    reduced.placement[p] = whole.placement[old];
    // Only elements left are visited, so each has its new number. Setting the row and the column
    // together keeps the two matrices in agreement.
    search::for_each_common(column_of(whole, old), matrices.alive_elements.data(),
                            whole.column_words, [&](std::size_t e) noexcept {
                              const std::size_t now = new_element[e];
                              set_bit(reduced.columns.data() + p * reduced.column_words, now);
                              set_bit(reduced.rows.data() + now * reduced.row_words, p);
                            });
    ++p;
  }
  return true;
}

// Each pixel's element in the reduced problem.
bool map_pixels(const FrameCells &frame, const Groups &groups, const std::uint64_t *alive,
                CoverProblem &problem) noexcept {
  std::size_t whole_elements = 0;
  for (std::size_t g = 0; g < groups.element.size(); ++g) {
    // Elements are numbered from 0 without gaps, so the highest number plus one is their count.
    whole_elements = std::max(whole_elements, static_cast<std::size_t>(groups.element[g] + 1));
  }
  HeapArray<std::int32_t> new_element;
  if (!new_element.allocate(whole_elements) ||
      !problem.element_of_pixel.allocate(std::size_t{frame.width} * frame.height)) {
    return false;
  }
  std::int32_t count = 0;
  for (std::size_t e = 0; e < whole_elements; ++e) {
    // This must number the elements as compact does, in order over the same mask, or pixels would
    // point at the wrong rows. Pixels of an element left out are marked like transparent ones:
    // whatever shows the elements kept shows them too.
    new_element[e] = test_bit(alive, e) ? count++ : no_element;
  }
  problem.width = frame.width;
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::size_t at = std::size_t{y} * frame.width + x;
      const std::int32_t e =
          frame.cells[at] == tiles::transparent_cell
              ? no_element
              : groups
                    .element[std::size_t{groups.row_of[y]} * groups.columns + groups.column_of[x]];
      problem.element_of_pixel[at] =
          e == no_element ? no_element : new_element[static_cast<std::size_t>(e)];
    }
  }
  return true;
}

// Each placement's elements, every element and placement left in.
void fill_matrices(const Placements &placements, const Groups &groups, ObjectSizes sizes,
                   Matrices &matrices, CoverProblem &whole) noexcept {
  for (std::size_t p = 0; p < placements.count; ++p) {
    const Placement &placement = placements.list[p];
    whole.tiles[p] = static_cast<std::uint8_t>(tiles_of(side_of(sizes, placement.large)));
    whole.placement[p] = static_cast<std::uint32_t>(p);
    set_bit(matrices.alive_placements.data(), p);
    const PixelRect rect = placement.tight;
    // The range stops before the group that starts just past the rectangle. Both ends were marked
    // as edges, so a rectangle takes whole groups: with column edges 0, 3, 5 and 8, columns 3 to 7
    // run from group 1 up to, not including, group 3.
    for (std::uint32_t row = groups.row_of[rect.top]; row < groups.row_of[rect.bottom + 1u];
         ++row) {
      for (std::uint32_t column = groups.column_of[rect.left];
           column < groups.column_of[rect.right + 1u]; ++column) {
        const std::int32_t e = groups.element[std::size_t{row} * groups.columns + column];
        if (e != no_element) {
          set_bit(whole.rows.data() + static_cast<std::size_t>(e) * whole.row_words, p);
          set_bit(whole.columns.data() + p * whole.column_words, static_cast<std::size_t>(e));
        }
      }
    }
  }
  for (std::size_t e = 0; e < whole.elements; ++e) {
    set_bit(matrices.alive_elements.data(), e);
  }
}

} // namespace

Built build_cover_problem(const FrameCells &frame, const Placements &placements, ObjectSizes sizes,
                          std::size_t most_words, CoverProblem &problem) noexcept {
  Groups groups;
  std::size_t elements = 0;
  if (!make_groups(frame, placements, groups, elements)) {
    return Built::no_memory;
  }
  CoverProblem whole;
  whole.elements = elements;
  whole.placements = placements.count;
  whole.row_words = words_for(whole.placements);
  whole.column_words = words_for(whole.elements);
  // Tested before the matrices are allocated, so a frame over the bound costs no more than its
  // groups. With 1000 elements and 2000 placements, a row takes 32 words and a column 16, so each
  // matrix takes 32000 words.
  if (whole.elements * whole.row_words + whole.placements * whole.column_words > most_words) {
    return Built::too_large;
  }
  // Holds a reference to whole, so it sees the matrices that are allocated and filled below.
  Matrices matrices{whole, {}, {}, {}, {}};
  if (!whole.rows.allocate(whole.elements * whole.row_words) ||
      !whole.columns.allocate(whole.placements * whole.column_words) ||
      !whole.tiles.allocate(whole.placements) || !whole.placement.allocate(whole.placements) ||
      !matrices.alive_elements.allocate(whole.column_words) ||
      !matrices.alive_placements.allocate(whole.row_words) ||
      !matrices.shows.allocate(whole.placements) || !matrices.degree.allocate(whole.elements)) {
    return Built::no_memory;
  }
  fill_matrices(placements, groups, sizes, matrices, whole);
  // The steps feed each other: a placement left out can make elements alike or one include
  // another, and an element left out can make a placement useless, so one round may open the way
  // for the next.
  for (unsigned round = 0; round < reduction_rounds; ++round) {
    const std::size_t before =
        count_bits(matrices.alive_elements) + count_bits(matrices.alive_placements);
    if (!merge_alike_elements(matrices)) {
      return Built::no_memory;
    }
    drop_dominated_elements(matrices);
    drop_dominated_placements(matrices);
    // A round that leaves out less than a 32nd of what is left is the last worth its work.
    const std::size_t after =
        count_bits(matrices.alive_elements) + count_bits(matrices.alive_placements);
    // From 640 left before the round, one that leaves out 20 or fewer is the last, as 640 / 32 + 1
    // is 21. A round that leaves out nothing ends the loop whatever the size.
    if (before - after < before / 32 + 1) {
      break;
    }
  }
  if (!compact(matrices, problem) ||
      !map_pixels(frame, groups, matrices.alive_elements.data(), problem)) {
    return Built::no_memory;
  }
  return Built::ok;
}

Standing standing_placement(const CoverProblem &problem, PixelRect shown,
                            std::size_t tiles) noexcept {
  // The rectangle's elements are gathered as a bit mask, then looked for whole in one placement's
  // column. The rectangle must lie inside the frame, since its pixels index element_of_pixel
  // directly.
  HeapArray<std::uint64_t> elements;
  if (!elements.allocate(problem.column_words)) {
    return {false, std::nullopt};
  }
  std::int32_t some = no_element;
  for (std::uint32_t y = shown.top; y <= shown.bottom; ++y) {
    for (std::uint32_t x = shown.left; x <= shown.right; ++x) {
      const std::int32_t e = problem.element_of_pixel[std::size_t{y} * problem.width + x];
      if (e != no_element) {
        set_bit(elements.data(), static_cast<std::size_t>(e));
        // Any one of the elements will do: a placement that shows them all is in the row of each,
        // so one row holds every candidate.
        some = e;
      }
    }
  }
  // Nothing here needs showing: the pixels are transparent or belong to elements left out.
  if (some == no_element) {
    return {};
  }
  const std::uint64_t *candidates = row_of(problem, static_cast<std::size_t>(some));
  for (std::size_t w = 0; w < problem.row_words; ++w) {
    for (std::uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) {
      const std::size_t p =
          w * search::word_bits + static_cast<std::size_t>(std::countr_zero(bits));
      // The first placement that fits is taken, and it may not cost more tiles than the object it
      // replaces, so a start built from these is no dearer than the objects themselves. The
      // elements serve as their own mask, since every bit of theirs counts.
      if (problem.tiles[p] <= tiles && subset_of(elements.data(), column_of(problem, p),
                                                 elements.data(), problem.column_words)) {
        return {true, static_cast<std::uint32_t>(p)};
      }
    }
  }
  return {};
}

bool find_parts(const CoverProblem &problem, Parts &parts) noexcept {
  HeapArray<std::uint32_t> parent;
  if (!parent.allocate(problem.elements) || !parts.of_element.allocate(problem.elements)) {
    return false;
  }
  // Each element begins as its own set; each placement then joins the sets of all the elements it
  // shows, and the sets that remain are the parts.
  std::iota(parent.data(), parent.data() + problem.elements, std::uint32_t{0});
  const auto root = [&parent](std::uint32_t e) noexcept {
    while (parent[e] != e) {
      // Pointing each element passed at its grandparent shortens the path for later look-ups
      // without changing the root.
      parent[e] = parent[parent[e]];
      e = parent[e];
    }
    return e;
  };
  for (std::size_t p = 0; p < problem.placements; ++p) {
    std::uint32_t first = 0xFFFFFFFFu;
    search::for_each_common(column_of(problem, p), column_of(problem, p), problem.column_words,
                            [&](std::size_t e) noexcept {
                              const std::uint32_t here = root(static_cast<std::uint32_t>(e));
                              if (first == 0xFFFFFFFFu) {
                                first = here;
                              } else if (here != first) {
                                // The lower root wins, so a set's root is its lowest element and
                                // no loop can form. If one placement shows 2 and 5 and another 5
                                // and 7, then 5 is hung on 2 and later 7 on 2, which makes one
                                // part.
                                parent[std::max(here, first)] = std::min(here, first);
                                first = std::min(here, first);
                              }
                            });
  }
  HeapArray<std::uint32_t> number;
  if (!number.allocate(problem.elements)) {
    return false;
  }
  parts.count = 0;
  for (std::size_t e = 0; e < problem.elements; ++e) {
    const std::uint32_t top = root(static_cast<std::uint32_t>(e));
    // Numbers are held plus one, so 0 means not yet numbered. Parts are thus numbered by their
    // lowest element.
    if (number[top] == 0) {
      number[top] = static_cast<std::uint32_t>(++parts.count);
    }
    parts.of_element[e] = number[top] - 1u;
  }
  return true;
}

bool extract_part(const CoverProblem &problem, const Parts &parts, std::uint32_t part,
                  CoverProblem &alone) noexcept {
  Matrices matrices{problem, {}, {}, {}, {}};
  if (!matrices.alive_elements.allocate(problem.column_words) ||
      !matrices.alive_placements.allocate(problem.row_words)) {
    return false;
  }
  for (std::size_t e = 0; e < problem.elements; ++e) {
    if (parts.of_element[e] == part) {
      set_bit(matrices.alive_elements.data(), e);
      for (std::size_t w = 0; w < problem.row_words; ++w) {
        // The placements of the part's elements are the part's placements. None of them shows an
        // element of another part, as find_parts would have joined the two.
        matrices.alive_placements[w] |= row_of(problem, e)[w];
      }
    }
  }
  // Placements keep their order here, so numbers counted in order within a part, as grid_starts
  // does, fit the problem taken out.
  return compact(matrices, alone);
}

} // namespace snes_color::sprites
