/*
 * Queues messages for the renderer, with the bytes of long ones copied into a ring first. For a
 * drop the result comes back: BeginDrop tells whether one is needed, the renderer stores it with
 * FinishDrop, and the sender then reads Dropped.
 */
#include "platform/synth/HandOver_p.h"

namespace zelbrin::synth {

uint32_t HandOver::PushLong(SynthItem item, uint8_t ring, const uint8_t* data, uint32_t length) {
  item.ring = ring;
  item.message = length;
  // Longer than the whole ring can never fit, so retrying is useless; a ring merely full answers
  // MIDIERR_NOTREADY.
  if (length > Ring(ring).Capacity()) return MMSYSERR_INVALPARAM;
  if (!Ring(ring).Copy(data, length, item.start, item.end)) return MIDIERR_NOTREADY;
  // Without room in the queue the copy is given back with the next message's.
  return queue.TryPush(item) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
}

uint32_t HandOver::PushAnchor(const SynthItem& item) {
  MarkHandedOver();
  const uint32_t result = Push(item);
  if (result == MMSYSERR_NOERROR) anchorsPushed.fetch_add(1, std::memory_order_release);
  return result;
}

bool HandOver::BeginDrop(bool keeps) {
  if (!handedOver.exchange(false, std::memory_order_seq_cst)) return false;
  // What a drop keeps is still there for the next one to take back.
  if (keeps) handedOver.store(true, std::memory_order_seq_cst);
  return true;
}

TimedDrop HandOver::Dropped() const {
  TimedDrop dropped;
  dropped.fromSongNs = droppedFrom.load(std::memory_order_relaxed);
  dropped.firstLongTag = droppedTag.load(std::memory_order_relaxed);
  return dropped;
}

void HandOver::FinishDrop(int64_t fromSongNs, uintptr_t firstLongTag) {
  droppedFrom.store(fromSongNs, std::memory_order_relaxed);
  droppedTag.store(firstLongTag, std::memory_order_relaxed);
  // Counted last, with release: whoever acquires the new count also sees both values stored above.
  dropsDone.fetch_add(1, std::memory_order_release);
}

void HandOver::Reset() {
  SynthItem item;
  while (queue.TryPop(item)) {
  }
  // Popped items were not released singly; clearing frees their bytes.
  tickBytes.Clear();
  sharedBytes.Clear();
  anchorsPushed.store(0, std::memory_order_relaxed);
  handedOver.store(false, std::memory_order_relaxed);
}

}  // namespace zelbrin::synth
