/*
 * Stores search results in one growing array of 64-bit words and finds them again through a hash
 * table with linear probing. A lookup hashes the part's counts, tiles and columns, then compares
 * the stored copy in full, so problems that merely share a hash are told apart. Keeping a result
 * appends an entry at used_ and then records its position in slots_, once both arrays have room.
 * Slots hold positions rather than pointers, so words_ may move as it grows. Entries are not
 * removed, which lets a probe stop at the first empty slot.
 */
#include "cover_memo.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace snes_color::sprites {

namespace {

inline constexpr std::size_t header_words = 5;

std::size_t tile_words(const CoverProblem &part) noexcept { return (part.placements + 7) / 8; }

std::size_t entry_words(const CoverProblem &part, std::size_t cover) noexcept {
  // For 10 placements of 2 column words each and a cover of 3, this is 5 + 2 + 20 + 2 = 29 words.
  return header_words + tile_words(part) + part.placements * part.column_words + (cover + 1) / 2;
}

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) noexcept {
  // The multiplication carries bits upwards only; the shift after it brings high bits down to the
  // low ones, which pick the slot.
  hash = (hash ^ word) * 0x100000001B3u;
  return hash ^ (hash >> 29u);
}

std::uint64_t tile_word(const CoverProblem &part, std::size_t word) noexcept {
  std::uint64_t packed = 0;
  // The bytes past the last tile stay zero, so equal parts give equal words: with 10 placements,
  // word 1 holds tiles 8 and 9 in its two low bytes.
  for (std::size_t at = word * 8; at < std::min(part.placements, word * 8 + 8); ++at) {
    packed |= std::uint64_t{part.tiles[at]} << ((at % 8) * 8);
  }
  return packed;
}

std::uint64_t hash_of(const CoverProblem &part) noexcept {
  std::uint64_t hash = mix(mix(0xCBF29CE484222325u, part.elements), part.placements);
  for (std::size_t w = 0; w < tile_words(part); ++w) {
    hash = mix(hash, tile_word(part, w));
  }
  // The rows are the same matrix turned round, so they add nothing. The frame's own placement
  // numbers are left out too, so that a part can match in another frame.
  for (std::size_t w = 0; w < part.columns.size(); ++w) {
    hash = mix(hash, part.columns[w]);
  }
  return hash;
}

// Whether the entry at `entry` is of this problem.
bool holds(const std::uint64_t *entry, std::uint64_t hash, const CoverProblem &part) noexcept {
  // The counts fix the lengths of the tiles and columns, so they must agree before those are
  // compared.
  if (entry[0] != hash || entry[1] != part.elements || entry[2] != part.placements) {
    return false;
  }
  const std::uint64_t *tiles = entry + header_words;
  for (std::size_t w = 0; w < tile_words(part); ++w) {
    if (tiles[w] != tile_word(part, w)) {
      return false;
    }
  }
  const std::uint64_t *columns = tiles + tile_words(part);
  return std::equal(part.columns.data(), part.columns.data() + part.columns.size(), columns);
}

} // namespace

const std::uint64_t *CoverMemo::entry_of(const CoverProblem &part,
                                         std::uint64_t hash) const noexcept {
  // Before the first entry the table may have no slots, and the mask below would wrap round.
  if (entries_ == 0) {
    return nullptr;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask; slots_[slot] != 0;
       slot = (slot + 1) & mask) {
    const std::uint64_t *entry = words_.data() + (slots_[slot] - 1);
    if (holds(entry, hash, part)) {
      return entry;
    }
  }
  return nullptr;
}

bool CoverMemo::find(const CoverProblem &part, SearchOutcome &outcome, bool &found) const noexcept {
  const std::uint64_t *entry = entry_of(part, hash_of(part));
  found = entry != nullptr;
  if (!found) {
    return true;
  }
  const auto count = static_cast<std::size_t>(entry[3]);
  const std::uint64_t *cover =
      entry + header_words + tile_words(part) + part.placements * part.column_words;
  if (!outcome.chosen.allocate(count)) {
    return false;
  }
  outcome.proven = true;
  outcome.work = entry[4];
  outcome.chosen_count = count;
  // The tiles are added up again from the part, since the entry holds only the cover's size.
  outcome.cost = CoverCost{count, 0};
  for (std::size_t at = 0; at < count; ++at) {
    const auto placement = static_cast<std::uint32_t>(cover[at / 2] >> ((at % 2) * 32));
    outcome.chosen[at] = placement;
    outcome.cost.tiles += part.tiles[placement];
  }
  return true;
}

bool CoverMemo::make_room(std::size_t words) noexcept {
  if (used_ + words <= words_.size()) {
    return true;
  }
  HeapArray<std::uint64_t> larger;
  // The second bound is for an entry that doubling alone would not fit, as when the array is still
  // empty.
  if (!larger.allocate(std::max(words_.size() * 2, used_ + words))) {
    return false;
  }
  std::copy_n(words_.data(), used_, larger.data());
  words_ = std::move(larger);
  return true;
}

bool CoverMemo::grow_slots() noexcept {
  // The table stays at most half full, so probes end: 64 slots take 32 entries, and the 33rd
  // doubles them. The size stays a power of two, as the masks need.
  if ((entries_ + 1) * 2 <= slots_.size()) {
    return true;
  }
  HeapArray<std::uint64_t> larger;
  if (!larger.allocate(std::max<std::size_t>(slots_.size() * 2, 64))) {
    return false;
  }
  const std::size_t mask = larger.size() - 1;
  for (std::size_t at = 0; at < slots_.size(); ++at) {
    if (slots_[at] != 0) {
      // The entry's first word is its hash, so nothing is hashed again.
      std::size_t slot = static_cast<std::size_t>(words_[slots_[at] - 1]) & mask;
      while (larger[slot] != 0) {
        slot = (slot + 1) & mask;
      }
      larger[slot] = slots_[at];
    }
  }
  slots_ = std::move(larger);
  return true;
}

bool CoverMemo::keep(const CoverProblem &part, const SearchOutcome &outcome) noexcept {
  const std::span<const std::uint32_t> cover(outcome.chosen.data(), outcome.chosen_count);
  const std::size_t words = entry_words(part, cover.size());
  const std::uint64_t hash = hash_of(part);
  // A part already kept is not stored twice.
  if (used_ + words > most_words_ || entry_of(part, hash) != nullptr) {
    return true;
  }
  if (!make_room(words) || !grow_slots()) {
    return false;
  }
  // Taken only after make_room, which may have moved the words.
  std::uint64_t *entry = words_.data() + used_;
  entry[0] = hash;
  entry[1] = part.elements;
  entry[2] = part.placements;
  entry[3] = cover.size();
  entry[4] = outcome.work;
  std::uint64_t *tiles = entry + header_words;
  for (std::size_t w = 0; w < tile_words(part); ++w) {
    tiles[w] = tile_word(part, w);
  }
  std::uint64_t *columns = tiles + tile_words(part);
  std::copy_n(part.columns.data(), part.columns.size(), columns);
  std::uint64_t *placements = columns + part.placements * part.column_words;
  for (std::size_t at = 0; at < cover.size(); ++at) {
    // Two placements share a word, so they are ORed in; this needs the words past used_ to be
    // zero.
    placements[at / 2] |= std::uint64_t{cover[at]} << ((at % 2) * 32);
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(entry[0]) & mask;
  while (slots_[slot] != 0) {
    slot = (slot + 1) & mask;
  }
  slots_[slot] = used_ + 1;
  used_ += words;
  ++entries_;
  return true;
}

} // namespace snes_color::sprites
