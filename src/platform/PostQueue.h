#pragma once
// A Poster that keeps notifications in a bounded lock-free queue for one consumer to take.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Poster.h"

namespace zelbrin {

struct Notification {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

class PostQueue : public Poster {
 public:
  static constexpr size_t kDefaultCapacity = 4096;

  /// Room for capacity notifications (rounded up to a power of two, at least 2).
  explicit PostQueue(size_t capacity = kDefaultCapacity);
  ~PostQueue() override;

  /// Queues a notification from any thread; when the queue is full it is dropped and counted.
  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  /// Takes the oldest notification; false when the queue is empty.
  bool TryTake(Notification& notification);
  /// Notifications dropped because the queue was full.
  uint64_t Dropped() const { return dropped.load(std::memory_order_relaxed); }

 private:
  struct Cell;

  std::unique_ptr<Cell[]> cells;
  size_t mask;
  // Producers and the consumer each own a cache line, so posting does not slow taking.
  alignas(64) std::atomic<size_t> enqueuePos{0};
  alignas(64) std::atomic<size_t> dequeuePos{0};
  alignas(64) std::atomic<uint64_t> dropped{0};
};

}  // namespace zelbrin
