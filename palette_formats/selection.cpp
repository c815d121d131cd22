/*
 * Narrows the colours read to a range, copies it into the caller's buffer and fills up with 0;
 * each failure returns before the copy, with ok still false.
 */
#include "selection.hpp"

#include "colour_list.hpp"
#include "messages.hpp"

namespace snes_color::palette {

Selection select_words(std::span<const SnesColor> read, const SelectionRequest &request,
                       SnesColor *selected) noexcept {
  Selection selection;
  if (read.empty()) {
    selection.error = messages::no_colour_found();
    return selection;
  }
  if (request.skip >= read.size()) {
    selection.error = messages::nothing_left_after_skip(request.skip, read);
    return selection;
  }
  std::span<const SnesColor> kept = read.subspan(static_cast<std::size_t>(request.skip));
  if (request.count != 0 && request.count < kept.size()) {
    kept = kept.first(static_cast<std::size_t>(request.count));
  }
  std::uint64_t size = kept.size();
  // With 5 colours kept and a pad of 4, 5 % 4 leaves 1, so 4 - 1 = 3 zeros bring the size to 8.
  if (request.pad != 0 && size % request.pad != 0) {
    size += request.pad - size % request.pad;
  }
  if (size > max_colours) {
    selection.error = messages::padding_too_far(kept, request.pad);
    return selection;
  }
  std::size_t at = 0;
  for (const SnesColor word : kept) {
    selected[at++] = word;
  }
  for (; at != size; ++at) {
    selected[at] = 0;
  }
  // The words are a view of the caller's buffer, so they last only as long as it does.
  selection.words = {selected, static_cast<std::size_t>(size)};
  selection.first = static_cast<std::size_t>(request.skip);
  selection.kept = kept.size();
  selection.ok = true;
  return selection;
}

} // namespace snes_color::palette
