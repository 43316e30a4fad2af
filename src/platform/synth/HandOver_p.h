#pragma once
// The hand-over from the threads that send to the one that renders. Everything that reaches
// FluidSynth goes through one queue, so that no other thread ever calls into the synth while it
// renders, and order is kept.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/MidiSystem.h"
#include "platform/MpscRing.h"

namespace zelbrin::synth {

struct SynthItem {
  enum Kind : uint8_t { kTimedShort, kTimedLong, kAnchor, kDrop, kShort, kLong, kReset };
  Kind kind = kShort;
  uint8_t ring = 0;         // long: which byte ring holds the copy
  uint32_t message = 0;     // short: the packed message; long: the length
  int64_t songNs = 0;       // timed and anchor; drop: how much of what is due it keeps
  int64_t monotonicNs = 0;  // anchor; live: when it arrived
  int64_t dueFrame = 0;     // untimed, once taken: applied at the block edge nearest it
  size_t start = 0;         // long: ring position of the copy and the position after it
  size_t end = 0;
  uintptr_t tag = 0;  // timed long
  bool held = false;  // untimed, taken after a drop that kept messages: waits for them (at songNs)
  bool live = false;  // untimed, played live: placed by its arrival
  bool Timed() const { return kind == kTimedShort || kind == kTimedLong; }
  bool Long() const { return kind == kTimedLong || kind == kLong; }
};

// Copies of SysEx messages for the queue, so that it never points into memory it does not own.
// One producer at a time, one consumer, which gives back everything up to a position at once.
class ByteRing {
 public:
  explicit ByteRing(size_t capacity) : bytes_(capacity) {}
  size_t Capacity() const { return bytes_.size(); }
  // Producer: contiguous room for data; false when there is none now.
  bool Copy(const uint8_t* data, size_t n, size_t& start, size_t& end) {
    const size_t cap = bytes_.size();
    if (n == 0 || n > cap) return false;
    const size_t offset = head_ % cap;
    const size_t skip = offset + n > cap ? cap - offset : 0;
    if (head_ + skip + n - tail_.load(std::memory_order_acquire) > cap) return false;
    start = head_ + skip;
    end = start + n;
    std::memcpy(bytes_.data() + start % cap, data, n);
    head_ = end;
    return true;
  }
  const uint8_t* At(size_t position) const { return bytes_.data() + position % bytes_.size(); }
  // Consumer: everything before end is free again.
  void Release(size_t end) { tail_.store(end, std::memory_order_release); }
  // Only while neither side runs.
  void Clear() {
    head_ = 0;
    tail_.store(0, std::memory_order_relaxed);
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t head_ = 0;
  std::atomic<size_t> tail_{0};
};

// The queue, the copies of long messages and the counters of the drop handshake. Each operation
// says which side may call it: the senders (the timer tick for timed messages and anchors, the
// window and the MIDI-input thread for the others), the one that renders, or setup while neither
// runs.
class HandOver {
 public:
  // Ring 0 is the timer tick's alone; the other senders share ring 1 under SendMutex.
  static constexpr uint8_t kTickRing = 0;
  static constexpr uint8_t kSharedRing = 1;

  /// Senders: queues item; MIDIERR_NOTREADY when the queue is full.
  uint32_t Push(const SynthItem& item) { return queue.TryPush(item) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY; }
  /// Senders: copies a long message into ring and queues it; the caller keeps producers of ring apart.
  uint32_t PushLong(SynthItem item, uint8_t ring, const uint8_t* data, uint32_t length);
  /// Senders: queues an anchor and counts it once it is in.
  uint32_t PushAnchor(const SynthItem& item);
  /// Senders, before anything timed or an anchor is queued: a drop has something to take back.
  void MarkHandedOver() { handedOver.store(true, std::memory_order_seq_cst); }
  /// Held by the senders of ring 1 and by a drop, which a restart of the audio driver waits out.
  std::mutex& SendMutex() { return sendMutex; }

  /// The drop's sender, under SendMutex: false when nothing timed was handed over since the last
  /// drop that kept nothing, so there is nothing to take back and no need to wait for the audio
  /// thread. A drop that keeps some leaves the mark set for the next one.
  bool BeginDrop(bool keeps);
  /// The drop's sender: the number of the drop now asked for.
  uint32_t AskDrop() { return dropsAsked.fetch_add(1, std::memory_order_acq_rel) + 1; }
  /// The drop's sender: whether the renderer has taken drop asked.
  bool DropTaken(uint32_t asked) const { return dropsDone.load(std::memory_order_acquire) == asked; }
  /// The drop's sender, once the drop is taken: what it took back.
  TimedDrop Dropped() const;

  /// The renderer: the oldest item; false when there is none.
  bool TryTake(SynthItem& item) { return queue.TryPop(item); }
  /// The renderer: a drop was asked for that it has not taken yet.
  bool DropUnderWay() const {
    return dropsAsked.load(std::memory_order_acquire) != dropsDone.load(std::memory_order_relaxed);
  }
  /// The renderer: the drop at the head of the queue is taken; it took back from songNs on.
  void FinishDrop(int64_t fromSongNs, uintptr_t firstLongTag);
  /// The renderer: the copy of a long message item.
  const uint8_t* Bytes(const SynthItem& item) const { return Ring(item.ring).At(item.start); }
  /// The renderer: everything of ring before end is free again.
  void Release(uint8_t ring, size_t end) { Ring(ring).Release(end); }

  /// Any thread: anchors queued since the last Reset.
  uint32_t AnchorsPushed() const { return anchorsPushed.load(std::memory_order_acquire); }

  /// Only while no thread sends or renders: forgets everything queued.
  void Reset();

 private:
  ByteRing& Ring(uint8_t ring) { return ring == kTickRing ? tickBytes : sharedBytes; }
  const ByteRing& Ring(uint8_t ring) const { return ring == kTickRing ? tickBytes : sharedBytes; }

  MpscRing<SynthItem, 8192> queue;
  ByteRing tickBytes{256 * 1024};
  ByteRing sharedBytes{64 * 1024};
  std::mutex sendMutex;
  std::atomic<uint32_t> dropsAsked{0};
  std::atomic<uint32_t> dropsDone{0};
  std::atomic<int64_t> droppedFrom{INT64_MAX};
  std::atomic<uintptr_t> droppedTag{0};
  std::atomic<uint32_t> anchorsPushed{0};
  // Set before anything timed or an anchor is handed over, and left set by a drop that may keep
  // some of it. While it is clear a drop has nothing to take back and need not wait for the audio
  // thread: a stop or a song change while nothing plays, as in a stress run, file after file.
  std::atomic<bool> handedOver{false};
};

}  // namespace zelbrin::synth
