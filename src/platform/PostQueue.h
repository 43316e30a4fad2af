#pragma once
// A Poster that keeps notifications in a bounded lock-free queue for one consumer to take.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/MpscRing.h"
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

  /// Queues a notification from any thread; when the queue is full it is dropped and counted.
  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  /// The one consumer: takes the oldest notification; false when the queue is empty. Finding it
  /// empty after drops says in the library log how many were lost, at most once a second.
  bool TryTake(Notification& notification);
  /// Notifications dropped because the queue was full.
  uint64_t Dropped() const { return dropped.load(std::memory_order_relaxed); }

 private:
  void TellDropped();

  MpscRing<Notification> queue;
  alignas(64) std::atomic<uint64_t> dropped{0};
  // The consumer's own: what the library log was last told, and when.
  uint64_t told = 0;
  std::chrono::steady_clock::time_point toldAt{};
};

}  // namespace zelbrin
