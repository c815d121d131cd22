// An array whose size is known only at run time, on the heap through the C library, so that
// the programs load no C++ runtime for it: zeroed when made, freed with its owner.
#ifndef SNES_COLOR_IO_HEAP_ARRAY_HPP
#define SNES_COLOR_IO_HEAP_ARRAY_HPP

#include <cstddef>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <utility>

namespace snes_color {

// This class is the owner that the C library's memory needs, so the checks that ask for an owner
// instead of malloc() and free() are answered here, once.
// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
template <class T> class HeapArray {
  // calloc() makes the elements, so they must be what zero bytes are.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
  HeapArray() noexcept = default;
  ~HeapArray() { std::free(data_); }
  HeapArray(const HeapArray &) = delete;
  HeapArray &operator=(const HeapArray &) = delete;
  HeapArray(HeapArray &&other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  HeapArray &operator=(HeapArray &&other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  // Replaces the contents with `count` zeroed elements. Returns false, and is left empty, when
  // the memory cannot be had. A count of 0 is an empty array, and succeeds.
  [[nodiscard]] bool allocate(std::size_t count) noexcept {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    if (count == 0) {
      return true;
    }
    data_ = static_cast<T *>(std::calloc(count, sizeof(T)));
    if (data_ == nullptr) {
      return false;
    }
    size_ = count;
    return true;
  }

  T *data() noexcept { return data_; }
  const T *data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // An index below size() reads memory that calloc() gave; data_ is null only for an empty
  // array, which no index is below. The analyzer cannot tell that a product of sizes that
  // loops run below is not 0.
  // NOLINTNEXTLINE(clang-analyzer-core.uninitialized.UndefReturn): never null below size().
  T &operator[](std::size_t at) noexcept { return data_[at]; }
  // NOLINTNEXTLINE(clang-analyzer-core.uninitialized.UndefReturn): never null below size().
  const T &operator[](std::size_t at) const noexcept { return data_[at]; }
  std::span<T> span() noexcept { return {data_, size_}; }
  std::span<const T> span() const noexcept { return {data_, size_}; }

private:
  T *data_ = nullptr;
  std::size_t size_ = 0;
};
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)

} // namespace snes_color

#endif // SNES_COLOR_IO_HEAP_ARRAY_HPP
