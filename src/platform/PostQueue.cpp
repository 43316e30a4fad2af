#include "platform/PostQueue.h"

#include <string>

#include "platform/LibraryLog.h"

namespace zelbrin {

PostQueue::PostQueue(size_t capacity) : queue(capacity) {}

void PostQueue::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!queue.TryPush(Notification{message, wParam, lParam})) dropped.fetch_add(1, std::memory_order_relaxed);
}

bool PostQueue::TryTake(Notification& notification) {
  if (queue.TryPop(notification)) return true;
  TellDropped();
  return false;
}

void PostQueue::TellDropped() {
  // A lost notification (a song's end, a port gone) leaves its receiver out of step with the
  // engine; the posting side may be the timer tick, which must not log, so the taking side tells.
  const uint64_t now = Dropped();
  if (now == told) return;
  const auto at = std::chrono::steady_clock::now();
  // A flood that keeps the queue full would otherwise write a line per emptying.
  if (told != 0 && at - toldAt < std::chrono::seconds(1)) return;
  LogLibraryLine("Zelbrin: " + std::to_string(now - told) +
                 " notifications of the engine were lost; the queue for them was full");
  told = now;
  toldAt = at;
}

}  // namespace zelbrin
