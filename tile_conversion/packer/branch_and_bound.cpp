// The branch and bound of a component (branch_and_bound.hpp): an explicit stack of frames, one
// for each set placed, so that the depth of the search costs no stack of the machine's; what
// each group lacks of each set is kept up to date through the postings as colours come and go.
#include "branch_and_bound.hpp"

#include <algorithm>
#include <cstdint>

#include "group_unions.hpp"
#include "heap_array.hpp"

namespace snes_color::tiles::packer {
namespace {

using search::Budget;

class BranchAndBound {
public:
  BranchAndBound(const Component &component, std::size_t lower, Packing &best,
                 Budget &budget) noexcept
      : component_(component), budget_(budget), best_(best), lower_(lower) {}

  [[nodiscard]] bool search(bool &proven) noexcept {
    const std::size_t count = component_.sets.count();
    const std::size_t colours = component_.colours;
    columns_ = best_.groups; // the search looks for fewer groups than the best packing's
    if (!unions_.allocate({.groups = columns_, .colours = colours}) ||
        !adds_.allocate(count * columns_) || !group_of_.allocate(count) ||
        !order_.allocate(count) || !frames_.allocate(count + 1) ||
        !saved_.allocate(component_.sets.total()) || !covered_.allocate(colours) ||
        !usable_.allocate(columns_) || !nowhere_.allocate(count) || !family_.allocate(count)) {
      return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
      order_[s] = static_cast<std::uint32_t>(s);
    }
    uncovered_ = colours;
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
    proven = finished || best_.groups <= lower_;
    return true;
  }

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
      best_.groups = used_;
      for (std::size_t s = 0; s < component_.sets.count(); ++s) {
        best_.group[s] = group_of_[s];
      }
      if (best_.groups <= lower_) {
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
    leave(depth);
    if (budget_.exhausted()) {
      return false;
    }
    Frame &frame = frames_[depth];
    if (enter(depth, frame)) {
      ++walk.depth;
      walk.descend = true;
    } else {
      std::swap(order_[depth], order_[frame.from]);
    }
    return true;
  }

  std::size_t room(std::size_t group) const noexcept {
    return component_.capacity - unions_.size(group);
  }

  // Looks at the node where sets order_[depth..] are left: a solution, a dead end, or the set to
  // place next (in `frame`).
  Node examine(std::size_t depth, Frame &frame) noexcept {
    const SetList &sets = component_.sets;
    const std::size_t count = sets.count();
    if (depth == count) {
      return Node::solution;
    }
    const std::size_t most = best_.groups - 1;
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
          (options == chosen_options && sets.size(s) > sets.size(order_[chosen]))) {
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
    const std::size_t most = best_.groups - 1;
    std::size_t room_left = 0;
    for (std::size_t g = 0; g < used_; ++g) {
      room_left += usable_[g] != 0 ? room(g) : 0u;
    }
    std::size_t needed =
        uncovered_ > room_left ? ceil_div(uncovered_ - room_left, component_.capacity) : 0u;
    std::size_t members = 0;
    for (std::size_t at = 0; at < nowhere && used_ + std::max(needed, members) <= most; ++at) {
      bool apart = true;
      for (std::size_t m = 0; m < members && apart; ++m) {
        apart = !component_.compatible.test(nowhere_[at], family_[m]);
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
    const std::size_t most = best_.groups - 1;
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
    const SetList &sets = component_.sets;
    const std::size_t count = sets.count();
    if (group == used_) {
      ++used_;
      unions_.clear(group);
      for (std::size_t s = 0; s < count; ++s) {
        adds_[s * columns_ + group] = static_cast<std::uint16_t>(sets.size(s));
      }
      budget_.spend(count);
    }
    frame.group = static_cast<std::uint32_t>(group);
    frame.added = 0;
    for (const std::uint16_t c : sets[frame.set]) {
      if (unions_.holds(group, c)) {
        continue;
      }
      unions_.insert(group, c);
      saved_[frame.saved + frame.added++] = c;
      uncovered_ -= covered_[c] == 0 ? 1u : 0u;
      ++covered_[c];
      for (const std::uint32_t s : component_.postings[c]) {
        --adds_[s * columns_ + group];
      }
      budget_.spend(component_.postings[c].size());
    }
    group_of_[frame.set] = frame.group;
  }

  // Takes the set of the frame at `depth` out of its group.
  void leave(std::size_t depth) noexcept {
    const Frame &frame = frames_[depth];
    const std::size_t group = frame.group;
    for (std::size_t at = 0; at < frame.added; ++at) {
      const std::uint16_t c = saved_[frame.saved + at];
      unions_.erase(group, c);
      --covered_[c];
      uncovered_ += covered_[c] == 0 ? 1u : 0u;
      for (const std::uint32_t s : component_.postings[c]) {
        ++adds_[s * columns_ + group];
      }
    }
    if (group + 1 == used_ && frame.group == frame.used) {
      --used_;
    }
  }

  Component component_;
  Budget &budget_;
  Packing &best_;
  std::size_t lower_;

  GroupUnions unions_;
  std::size_t columns_ = 0;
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

} // namespace

bool branch_and_bound(const Component &component, std::size_t lower, Packing &best, bool &proven,
                      Budget &budget) noexcept {
  BranchAndBound tree{component, lower, best, budget};
  return tree.search(proven);
}

} // namespace snes_color::tiles::packer
