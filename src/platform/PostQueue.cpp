/*
 * Passes notifications from many threads to a taker through a ring of cells, without locks. Post
 * and TryTake each claim a position by advancing a shared counter, then copy the notification in
 * or out. The cell's sequence number, written last, hands it to the other side.
 */
#include "platform/PostQueue.h"

namespace zelbrin {

// Each cell's sequence number tells whose turn it is: equal to the position when a producer may
// fill it, position + 1 when the consumer may take it.
struct PostQueue::Cell {
  std::atomic<size_t> sequence{0};
  Notification notification;
};

namespace {

size_t RoundUpToPowerOfTwo(size_t value) {
  // The least size is 2: in a ring of one cell a filled cell's sequence, pos + 1, would look free
  // to the next producer. A capacity of 5 gives 8.
  size_t result = 2;
  while (result < value) result <<= 1;
  return result;
}

}  // namespace

PostQueue::PostQueue(size_t capacity) {
  const size_t size = RoundUpToPowerOfTwo(capacity);
  cells.reset(new Cell[size]);
  mask = size - 1;
  for (size_t i = 0; i < size; ++i) cells[i].sequence.store(i, std::memory_order_relaxed);
}

// Defaulted here because deleting the array needs the complete Cell.
PostQueue::~PostQueue() = default;

void PostQueue::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  size_t pos = enqueuePos.load(std::memory_order_relaxed);
  while (true) {
    Cell& cell = cells[pos & mask];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    const auto diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(pos);
    if (diff == 0) {
      if (enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        cell.notification = Notification{message, wParam, lParam};
        cell.sequence.store(pos + 1, std::memory_order_release);
        return;
      }
    } else if (diff < 0) {
      // The cell is still occupied from the previous lap: with 4 cells, position 4 finds sequence
      // 1.
      dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    } else {
      pos = enqueuePos.load(std::memory_order_relaxed);
    }
  }
}

bool PostQueue::TryTake(Notification& notification) {
  size_t pos = dequeuePos.load(std::memory_order_relaxed);
  while (true) {
    Cell& cell = cells[pos & mask];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    const auto diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(pos + 1);
    if (diff == 0) {
      if (dequeuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        notification = cell.notification;
        // Frees the cell for the next lap: with 4 cells, position 0 leaves sequence 4, which the
        // producer at position 4 waits for.
        cell.sequence.store(pos + mask + 1, std::memory_order_release);
        return true;
      }
    } else if (diff < 0) {
      return false;
    } else {
      pos = dequeuePos.load(std::memory_order_relaxed);
    }
  }
}

}  // namespace zelbrin
