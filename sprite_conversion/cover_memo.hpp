// The covers of parts already searched, kept from frame to frame of a sheet: the frames of an
// animation repeat, whole or in parts, and a part met again takes its cover at no cost of work.
//
// Only proven covers are kept, each under the whole of its part's problem (its elements, its
// placements' elements and tiles), and the search's proven cover of a part is a function of
// that problem alone; so a frame gets the same cover whatever frames came before it, and a memo
// changes what a sheet costs, never what it gives. A cover taken from it is charged the work its
// search spent, and is taken only where that much work is left, so that the frame's bound of
// work runs out where it would have without it. It holds at most a fixed number of words;
// once full it keeps nothing more.
#ifndef SNES_COLOR_SPRITES_COVER_MEMO_HPP
#define SNES_COLOR_SPRITES_COVER_MEMO_HPP

#include <cstddef>
#include <cstdint>

#include "cover_problem.hpp"
#include "cover_search.hpp"
#include "heap_array.hpp"

namespace snes_color::sprites {

// The most words a memo holds (64 MiB).
inline constexpr std::size_t default_memo_words = std::size_t{1} << 23;

class CoverMemo {
public:
  explicit CoverMemo(std::size_t most_words = default_memo_words) noexcept
      : most_words_(most_words) {}

  // Whether a cover is kept for a part of this problem (`found`); then it is in `outcome`,
  // proven, with the work its search spent. False only when memory cannot be had.
  bool find(const CoverProblem &part, SearchOutcome &outcome, bool &found) const noexcept;

  // Keeps the proven cover of the part and the work its search spent. False only when memory
  // cannot be had; a full memo keeps nothing and says true.
  bool keep(const CoverProblem &part, const SearchOutcome &outcome) noexcept;

private:
  const std::uint64_t *entry_of(const CoverProblem &part, std::uint64_t hash) const noexcept;
  bool make_room(std::size_t words) noexcept;
  bool grow_slots() noexcept;

  // Entries one after another: a header of hash, elements, placements, cover size and work, the
  // tiles a byte each, the columns, the cover's placements two a word (low half first).
  HeapArray<std::uint64_t> words_;
  std::size_t used_ = 0;
  // An open-addressed table of entries: an entry's first word + 1, 0 empty.
  HeapArray<std::uint64_t> slots_;
  std::size_t entries_ = 0;
  std::size_t most_words_;
};

} // namespace snes_color::sprites

#endif // SNES_COLOR_SPRITES_COVER_MEMO_HPP
