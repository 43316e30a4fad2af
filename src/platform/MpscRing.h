#pragma once
// A fixed-size queue that several producer threads fill and one consumer thread empties, in
// the order in which the pushes succeeded. No locks and no allocation after construction.
#include <array>
#include <atomic>
#include <cstddef>

namespace zelbrin {

template <class T, size_t Capacity>
class MpscRing {
  static_assert((Capacity & (Capacity - 1)) == 0, "Capacity must be a power of two");

 public:
  MpscRing() {
    for (size_t i = 0; i < Capacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }

  /// Any thread; false when the queue is full.
  bool TryPush(const T& item) {
    size_t pos = head_.load(std::memory_order_relaxed);
    while (true) {
      Cell& cell = cells_[pos & (Capacity - 1)];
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
    Cell& cell = cells_[pos & (Capacity - 1)];
    if (cell.sequence.load(std::memory_order_acquire) != pos + 1) return false;
    item = cell.item;
    cell.sequence.store(pos + Capacity, std::memory_order_release);
    tail_.store(pos + 1, std::memory_order_relaxed);
    return true;
  }

 private:
  struct Cell {
    std::atomic<size_t> sequence{0};
    T item{};
  };
  std::array<Cell, Capacity> cells_;
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace zelbrin
