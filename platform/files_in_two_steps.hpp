// How replace_files() puts several files in place, the same on every system: each is written
// where it goes first, and only then is any put over its target.
#ifndef SNES_COLOR_PLATFORM_FILES_IN_TWO_STEPS_HPP
#define SNES_COLOR_PLATFORM_FILES_IN_TWO_STEPS_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include "converter_files.hpp"

namespace snes_color::platform {

// What a system does for replace_files(), in its two steps and around them, with a Placement
// of its own that says where a file goes.
template <class Placement> struct TwoSteps {
  // Works out where a file goes and writes it beside its target.
  bool (*place)(const FileToWrite &file, Placement &placement, Reason &why) noexcept;
  // Puts a file that is placed where it goes.
  bool (*put)(Placement &placement, const FileToWrite &file, Reason &why) noexcept;
  // Undoes what a placement made and did not put in place, a temporary file beside its target,
  // say, and lets go of what it holds.
  void (*undo)(const Placement &placement) noexcept;
  // Says, in the system's words, that memory is short.
  void (*out_of_memory)(Reason &why) noexcept;
};

// The placements of one call. The first few lie in the object itself, on the caller's stack,
// so that a run that writes a file or a few asks nothing of the heap; more come from malloc (the
// platform layer lies below the program's heap array, so it owns that memory itself). Each is
// made by its own initialisers alone, so that a system's placement with path buffers in it
// writes no more of them than it fills.
template <class Placement> class Placements {
public:
  // NOLINTBEGIN(cppcoreguidelines-pro-type-member-init): the room is left as it comes, each
  // placement in it made by add().
  // cppcheck-suppress uninitMemberVar
  Placements(std::size_t count, void (*undo)(const Placement &) noexcept) noexcept
      : placements_(storage_for(count)), undo_(undo) {}
  // NOLINTEND(cppcoreguidelines-pro-type-member-init)
  ~Placements() {
    for (std::size_t at = 0; at != count_; ++at) {
      undo_(placements_[at]);
    }
    std::destroy_n(placements_, count_);
    if (placements_ != static_cast<void *>(room_)) {
      // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory): from malloc.
      std::free(placements_);
    }
  }
  Placements(const Placements &) = delete;
  Placements &operator=(const Placements &) = delete;

  bool allocated() const noexcept { return placements_ != nullptr; }
  // The next placement, made afresh; at most `count` of them.
  Placement &add() noexcept {
    return *::new (static_cast<void *>(placements_ + count_++)) Placement;
  }
  Placement &operator[](std::size_t at) noexcept { return placements_[at]; }

private:
  static constexpr std::size_t kept = 4;

  // Room for `count` placements, or null when memory is short.
  Placement *storage_for(std::size_t count) noexcept {
    if (count <= kept) {
      return static_cast<Placement *>(static_cast<void *>(room_));
    }
    if (count > SIZE_MAX / sizeof(Placement)) {
      return nullptr;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory): freed on going.
    return static_cast<Placement *>(std::malloc(count * sizeof(Placement)));
  }

  alignas(Placement) unsigned char room_[kept * sizeof(Placement)];
  Placement *placements_ = nullptr;
  void (*undo_)(const Placement &) noexcept;
  std::size_t count_ = 0;
};

// Puts every file in place in two steps: each placed first, written beside its target, and only
// when all are placed, each put where it goes. Stops at the first that fails, with its index in
// `failed` (0 when memory for the placements is short); what is not put is undone.
template <class Placement>
bool put_in_two_steps(std::span<const FileToWrite> files, std::size_t &failed, Reason &why,
                      const TwoSteps<Placement> &steps) noexcept {
  failed = 0;
  Placements<Placement> placements(files.size(), steps.undo);
  if (!placements.allocated()) {
    steps.out_of_memory(why);
    return false;
  }
  for (std::size_t at = 0; at != files.size(); ++at) {
    if (!steps.place(files[at], placements.add(), why)) {
      failed = at;
      return false;
    }
  }
  for (std::size_t at = 0; at != files.size(); ++at) {
    if (!steps.put(placements[at], files[at], why)) {
      failed = at;
      return false;
    }
  }
  return true;
}

} // namespace snes_color::platform

#endif // SNES_COLOR_PLATFORM_FILES_IN_TWO_STEPS_HPP
