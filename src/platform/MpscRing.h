#pragma once
// A fixed-size queue that several producer threads fill and one consumer thread empties, in
// the order in which the pushes succeeded. No locks and no allocation after construction.
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace zelbrin {

/// The capacity of an MpscRing whose size is given at construction.
inline constexpr size_t kSizedAtConstruction = 0;

template <class T, size_t Capacity = kSizedAtConstruction>
class MpscRing {
  static_assert((Capacity & (Capacity - 1)) == 0, "Capacity must be a power of two");

 public:
  MpscRing() requires(Capacity != kSizedAtConstruction) : cells_(storage_.data()), mask_(Capacity - 1) {
    Number();
  }
  /// Room for capacity items, rounded up to a power of two, at least 2.
  explicit MpscRing(size_t capacity) requires(Capacity == kSizedAtConstruction)
      : storage_(std::make_unique<Cell[]>(RoundUp(capacity))),
        cells_(storage_.get()),
        mask_(RoundUp(capacity) - 1) {
    Number();
  }
  MpscRing(const MpscRing&) = delete;
  MpscRing& operator=(const MpscRing&) = delete;

  /// Any thread; false when the queue is full.
  bool TryPush(const T& item) {
    size_t pos = head_.load(std::memory_order_relaxed);
    while (true) {
      Cell& cell = cells_[pos & mask_];
      const size_t sequence = cell.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(pos);
      if (diff == 0) {
        if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          cell.item = item;
          cell.sequence.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;
      } else {
        pos = head_.load(std::memory_order_relaxed);
      }
    }
  }

  /// Consumer only; false when the queue is empty (or the oldest push is not finished yet).
  bool TryPop(T& item) {
    const size_t pos = tail_.load(std::memory_order_relaxed);
    Cell& cell = cells_[pos & mask_];
    if (cell.sequence.load(std::memory_order_acquire) != pos + 1) return false;
    item = cell.item;
    cell.sequence.store(pos + mask_ + 1, std::memory_order_release);
    tail_.store(pos + 1, std::memory_order_relaxed);
    return true;
  }

 private:
  // Each cell's sequence tells whose turn it is: equal to the position when a producer may fill
  // it, position + 1 when the consumer may take it.
  struct Cell {
    std::atomic<size_t> sequence{0};
    T item{};
  };

  static size_t RoundUp(size_t capacity) {
    size_t size = 2;
    while (size < capacity) size <<= 1;
    return size;
  }
  void Number() {
    for (size_t i = 0; i <= mask_; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }

  // A fixed ring holds its cells itself, so that a ring made on first use (a function's static)
  // allocates nothing even on a thread that must not.
  std::conditional_t<Capacity == kSizedAtConstruction, std::unique_ptr<Cell[]>, std::array<Cell, Capacity>>
      storage_;
  Cell* cells_;
  size_t mask_;
  // Producers and the consumer each own a cache line, so pushing does not slow taking.
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace zelbrin
