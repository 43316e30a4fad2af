/*
 * Simulates MIDI ports in memory: outputs record what is sent to them, inputs deliver injected
 * messages to their callback, and an output can echo into an input. An untimed output appends to
 * its recording without locks. A timed output holds messages in a queue sorted by due time, under
 * its timedLock. No thread drains that queue: calls that work on it first move what is due by the
 * clock into the recording, so the recording looks as if each message had played on time. Timed
 * messages need an anchor, which ties song time to the monotonic clock, before they are accepted.
 */
#include "platform/VirtualMidi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/MsClock.h"
#include "platform/PortHandles_p.h"

namespace zelbrin {
namespace {

// The VirtualOp values index the failures arrays unchecked, so this must stay above the largest of
// them.
constexpr size_t kOpCount = 6;
// Room of a timed output for what it holds ahead: far more than any look-ahead needs.
constexpr size_t kTimedCapacity = 8192;
constexpr size_t kTimedByteCapacity = size_t{1} << 18;

uint32_t DeviceOf(MidiHandle handle) {
  return DeviceOfHandle(handle);
}

// Messages injected on a thread that is already delivering one wait here and follow when that
// delivery is over, as an echo through a real port arrives after the callback that caused it.
struct PendingInjections {
  // Set while this thread is inside Inject's delivery; it is what turns a nested Inject into a
  // queued one.
  bool delivering = false;
  size_t count = 0;
  std::pair<uint32_t, uint32_t> queue[64];  // device, packed
};
// One per thread, so it needs no lock, and a delivery on one thread does not hold back injections
// on another.
thread_local PendingInjections pending;

}  // namespace

// One entry of a timed output's queue. Besides timed messages it also holds those sent at once
// that must wait for a hold to end; these have timed false, and a drop or a close does not discard
// them.
struct VirtualMidiSystem::TimedItem {
  int64_t dueNs = 0;   // when it plays
  int64_t songNs = 0;  // its time as handed over (timed ones)
  uintptr_t tag = 0;
  uint32_t packed = 0;
  uint32_t length = 0;
  size_t offset = 0;  // into timedBytes
  RecordedKind kind = RecordedKind::Short;
  bool timed = false;
};

// One output port: an append-only recording, and for a timed port the queue that feeds it. The
// recording's counters are atomic, while the fields of the queue, the anchor and the hold are
// guarded by timedLock.
struct VirtualMidiSystem::Output {
  struct Slot {
    uint64_t micros = 0;
    uint32_t packed = 0;
    uint32_t length = 0;
    size_t offset = 0;
    RecordedKind kind = RecordedKind::Short;
    // Goes from false to true once, as slots are not reused. Until then a reader must not touch
    // the other fields.
    std::atomic<bool> ready{false};
  };

  Output(const std::string& name, MidiOutCaps outCaps, size_t messages, size_t byteCount)
      : caps(std::move(outCaps)),
        slots(new Slot[messages]),
        slotCapacity(messages),
        bytes(new uint8_t[byteCount]()),
        byteCapacity(byteCount) {
    // The name given to AddOutput replaces whatever name the caps carried.
    caps.szPname = name;
  }

  MidiOutCaps caps;
  // 0 while the port is closed; OutOpen and OutClose change it by compare-and-exchange.
  std::atomic<MidiHandle> handle{0};
  std::atomic<uint32_t> failures[kOpCount] = {};
  // Append-only: a sender claims a slot (and bytes) with one atomic add and marks it ready when
  // written, so senders on different threads never wait for each other or for a reader.
  std::unique_ptr<Slot[]> slots;
  size_t slotCapacity;
  std::unique_ptr<uint8_t[]> bytes;
  size_t byteCapacity;
  // Counts claims, including those that found no room, so it can pass slotCapacity; readers must
  // clamp it.
  std::atomic<size_t> next{0};
  std::atomic<size_t> nextByte{0};
  // The first slot Recorded returns; ClearRecorded moves it forward.
  std::atomic<size_t> first{0};
  std::atomic<uint64_t> dropped{0};
  int32_t group = -1;
  // The input device that short messages are echoed to, or -1 for none.
  int32_t echoTo = -1;

  // Timed mode. The queue is sorted by due time, ties in sending order. The lock lets the
  // sender's tick and a test that reads take turns, as only a port for tests may.
  bool timed = false;
  // How far past the moment of a drop the messages already queued still play.
  int64_t keepOnDropNs = 0;
  std::mutex timedLock;
  std::unique_ptr<TimedItem[]> queue;
  size_t queued = 0;
  std::unique_ptr<uint8_t[]> timedBytes;
  // Only grows while something is queued, since the queued items point into timedBytes; it returns
  // to 0 when the queue is empty.
  size_t timedBytesUsed = 0;
  bool anchored = false;
  int64_t anchorSongNs = 0;
  int64_t anchorMonotonicNs = 0;
  // Whether an anchor or a timed message came since the last drop; without one, a drop has no song
  // position to report.
  bool sinceDrop = false;
  int64_t holdUntilNs = INT64_MIN;  // what is sent at once waits for what a drop kept
};

struct VirtualMidiSystem::Input {
  std::string name;
  std::atomic<uint32_t> failures[kOpCount] = {};
  InputCallback callback;
  int32_t group = -1;
};

VirtualMidiSystem::VirtualMidiSystem(size_t messageCapacityPerOutput, size_t byteCapacityPerOutput)
    : messageCapacity(messageCapacityPerOutput), byteCapacity(byteCapacityPerOutput) {
  // With the room reserved, adding up to kMaxPorts ports does not move the pointer arrays that the
  // lookups index.
  outputs.reserve(kMaxPorts);
  inputs.reserve(kMaxPorts);
}

// Defined here because Output and Input are complete types only in this file, and deleting them
// through their unique_ptr needs that.
VirtualMidiSystem::~VirtualMidiSystem() = default;

// The index returned is the device number used everywhere else, and it is also what handles carry.
uint32_t VirtualMidiSystem::AddOutput(const std::string& name, MidiOutCaps caps) {
  outputs.push_back(std::make_unique<Output>(name, std::move(caps), messageCapacity, byteCapacity));
  return static_cast<uint32_t>(outputs.size() - 1);
}

uint32_t VirtualMidiSystem::AddInput(const std::string& name) {
  inputs.push_back(std::make_unique<Input>());
  inputs.back()->name = name;
  return static_cast<uint32_t>(inputs.size() - 1);
}

// Gives both ports the output's number as their group, so that equal groups show that they belong
// together: SetEcho(2, 0) makes OutGroup(2) and InGroup(0) both return 2. An unknown device throws
// from at().
void VirtualMidiSystem::SetEcho(uint32_t output, uint32_t input) {
  outputs.at(output)->echoTo = static_cast<int32_t>(input);
  outputs.at(output)->group = inputs.at(input)->group = static_cast<int32_t>(output);
}

int32_t VirtualMidiSystem::OutGroup(uint32_t device) {
  return device < outputs.size() ? outputs[device]->group : -1;
}

int32_t VirtualMidiSystem::InGroup(uint32_t device) {
  return device < inputs.size() ? inputs[device]->group : -1;
}

// The code stays in force for every later call of that operation until it is replaced; code 0
// lifts it, because the callers take 0 as no failure.
void VirtualMidiSystem::InjectFailure(VirtualOp op, uint32_t device, uint32_t code) {
  const bool isOut = op == VirtualOp::OutOpen || op == VirtualOp::OutClose;
  auto& failures = isOut ? outputs.at(device)->failures : inputs.at(device)->failures;
  failures[static_cast<size_t>(op)].store(code, std::memory_order_relaxed);
}

// Indexes without a range check, so device must be an existing port of the direction that op
// belongs to.
uint32_t VirtualMidiSystem::Failure(VirtualOp op, uint32_t device) const {
  const bool isOut = op == VirtualOp::OutOpen || op == VirtualOp::OutClose;
  const auto& failures = isOut ? outputs[device]->failures : inputs[device]->failures;
  return failures[static_cast<size_t>(op)].load(std::memory_order_relaxed);
}

MidiHandle VirtualMidiSystem::NewHandle(uint32_t device) {
  return NewPortHandle(nextSerial, device);
}

// The low byte of the handle finds the port, and comparing the whole handle rejects old ones.
// Serial 3 on device 0 gives 0x301; after a close and a reopen with serial 4 the port holds 0x401,
// so 0x301 still leads to device 0 but no longer matches, and the result is null.
VirtualMidiSystem::Output* VirtualMidiSystem::FindOutput(MidiHandle handle) const {
  const uint32_t device = DeviceOf(handle);
  if (handle == 0 || device >= outputs.size()) return nullptr;
  Output* output = outputs[device].get();
  return output->handle.load(std::memory_order_acquire) == handle ? output : nullptr;
}

VirtualMidiSystem::Input* VirtualMidiSystem::FindInput(MidiHandle handle) const {
  const uint32_t device = DeviceOf(handle);
  if (handle == 0 || device >= inputs.size()) return nullptr;
  Input* input = inputs[device].get();
  return input->callback.Handle() == handle ? input : nullptr;
}

// The path of untimed ports: stamps the message with the current time and takes no lock. A message
// lost for lack of room still returns MMSYSERR_NOERROR; only the dropped count shows it.
uint32_t VirtualMidiSystem::Record(MidiHandle handle, RecordedKind kind, uint32_t packed, const uint8_t* data,
                                   uint32_t length) {
  Output* output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  RecordOn(*output, MonotonicMicros(), kind, packed, data, length);
  return MMSYSERR_NOERROR;
}

// Appends one message; safe from several threads at once because each claims its own range of
// bytes and its own slot.
void VirtualMidiSystem::RecordOn(Output& output, uint64_t micros, RecordedKind kind, uint32_t packed,
                                 const uint8_t* data, uint32_t length) {
  size_t offset = 0;
  if (length > 0) {
    // The bytes are claimed before the slot, so that a message without room for its bytes leaves
    // no slot that never becomes ready, on which Recorded would wait forever.
    offset = output.nextByte.fetch_add(length, std::memory_order_relaxed);
    // A failed claim is not given back. With a capacity of 100 and 90 bytes used, a message of 20
    // is dropped and the counter stands at 110, so every later message with bytes is dropped too,
    // while short ones still find room.
    if (offset + length > output.byteCapacity) {
      output.dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    std::memcpy(output.bytes.get() + offset, data, length);
  }
  const size_t index = output.next.fetch_add(1, std::memory_order_relaxed);
  if (index >= output.slotCapacity) {
    output.dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  Output::Slot& slot = output.slots[index];
  slot.micros = micros;
  slot.packed = packed;
  slot.length = length;
  slot.offset = offset;
  slot.kind = kind;
  // The release pairs with the acquire in Recorded: a reader that sees ready also sees the fields
  // and the bytes written above.
  slot.ready.store(true, std::memory_order_release);
}

// Writes without timedLock, so it must run before other threads use the port.
void VirtualMidiSystem::SetTimed(uint32_t output, int64_t keepOnDropNs) {
  Output& out = *outputs.at(output);
  out.timed = true;
  out.keepOnDropNs = keepOnDropNs;
  out.queue.reset(new TimedItem[kTimedCapacity]);
  out.timedBytes.reset(new uint8_t[kTimedByteCapacity]);
}

// Moves everything due by nowNs into the recording, in queue order; the caller holds timedLock.
// Each message is stamped with its due time, not with nowNs: one due at 5,000,000 ns that a call
// at 7,000,000 ns finds is recorded at 5000 microseconds.
void VirtualMidiSystem::PlayDueOn(Output& output, int64_t nowNs) {
  size_t played = 0;
  while (played < output.queued && output.queue[played].dueNs <= nowNs) {
    const TimedItem& item = output.queue[played];
    RecordOn(output, static_cast<uint64_t>(item.dueNs) / 1000u, item.kind, item.packed,
             output.timedBytes.get() + item.offset, item.length);
    ++played;
  }
  if (played == 0) return;
  std::move(output.queue.get() + played, output.queue.get() + output.queued, output.queue.get());
  output.queued -= played;
  // Only an empty queue frees the byte store; items still waiting refer to their bytes by offset.
  if (output.queued == 0) output.timedBytesUsed = 0;
}

// Inserts a copy of item at its place by dueNs; the caller holds timedLock. Both limits are
// checked before anything changes, so MIDIERR_NOTREADY leaves the queue as it was.
uint32_t VirtualMidiSystem::Queue(Output& output, const TimedItem& item, const uint8_t* data) {
  if (output.queued == kTimedCapacity) return MIDIERR_NOTREADY;
  TimedItem copy = item;
  if (item.length > 0) {
    if (output.timedBytesUsed + item.length > kTimedByteCapacity) return MIDIERR_NOTREADY;
    copy.offset = output.timedBytesUsed;
    std::memcpy(output.timedBytes.get() + copy.offset, data, item.length);
    output.timedBytesUsed += item.length;
  }
  size_t at = output.queued;
  // Searches from the back, where new messages usually belong. The strict comparison keeps ties in
  // sending order: into due times 10, 20, 20 a new 20 goes last, while a 15 moves both 20s up by
  // one.
  while (at > 0 && output.queue[at - 1].dueNs > copy.dueNs) {
    output.queue[at] = output.queue[at - 1];
    --at;
  }
  output.queue[at] = copy;
  ++output.queued;
  return MMSYSERR_NOERROR;
}

// Lets time take effect on all timed ports without sending or reading anything. One clock reading
// serves them all, so they agree on what is due.
void VirtualMidiSystem::PlayDue() {
  const int64_t now = MonotonicNanos();
  for (const auto& output : outputs) {
    if (!output->timed) continue;
    std::lock_guard lock(output->timedLock);
    PlayDueOn(*output, now);
  }
}

// Plays what is due first, although it is const, so the count covers only the future. Messages
// sent at once that wait for a hold are not counted.
size_t VirtualMidiSystem::PendingTimed(uint32_t device) const {
  Output& output = *outputs.at(device);
  if (!output.timed) return 0;
  std::lock_guard lock(output.timedLock);
  PlayDueOn(output, MonotonicNanos());
  return static_cast<size_t>(std::count_if(output.queue.get(), output.queue.get() + output.queued,
                                           [](const TimedItem& i) { return i.timed; }));
}

// The path of timed ports for messages without a song time. They play now, unless a drop left a
// hold: after a drop at 1000 ms that keeps 20 ms, a message sent at 1005 ms is queued for 1020 ms.
// It thus follows the kept notes, so that a note-off does not come before the note-on it should
// end.
uint32_t VirtualMidiSystem::SendAtOnce(MidiHandle handle, RecordedKind kind, uint32_t packed,
                                       const uint8_t* data, uint32_t length) {
  Output* output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  std::lock_guard lock(output->timedLock);
  const int64_t now = MonotonicNanos();
  // Older due messages must enter the recording first, or this one would stand before them despite
  // its later time.
  PlayDueOn(*output, now);
  if (output->holdUntilNs <= now) {
    RecordOn(*output, static_cast<uint64_t>(now) / 1000u, kind, packed, data, length);
    return MMSYSERR_NOERROR;
  }
  TimedItem item;
  item.dueNs = output->holdUntilNs;
  item.packed = packed;
  item.length = length;
  item.kind = kind;
  return Queue(*output, item, data);
}

bool VirtualMidiSystem::OutTimed(MidiHandle handle) {
  const Output* output = FindOutput(handle);
  return output != nullptr && output->timed;
}

// From now on songNs counts as playing at monotonicNs. Queued items carry a due time computed when
// they were queued, which is why a new anchor does not move them.
uint32_t VirtualMidiSystem::OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) {
  Output* output = FindOutput(handle);
  if (output == nullptr || !output->timed) return MMSYSERR_INVALHANDLE;
  std::lock_guard lock(output->timedLock);
  PlayDueOn(*output, MonotonicNanos());
  // What a drop kept stays where it is in time; only what comes next follows the new anchor.
  output->anchored = true;
  output->anchorSongNs = songNs;
  output->anchorMonotonicNs = monotonicNs;
  // An anchor alone is enough for the next drop to report a song position, even if no message
  // followed.
  output->sinceDrop = true;
  return MMSYSERR_NOERROR;
}

uint32_t VirtualMidiSystem::OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) {
  return QueueTimed(handle, packed, nullptr, 0, songNs, 0);
}

uint32_t VirtualMidiSystem::OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length,
                                            int64_t songNs, uintptr_t tag) {
  // Accepts only a complete system exclusive message, from F0 to F7, unlike OutLongMsg, which
  // takes any bytes.
  if (data == nullptr || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
    return MMSYSERR_INVALPARAM;
  return QueueTimed(handle, 0, data, length, songNs, tag);
}

// Turns song time into a due time through the anchor and queues the message; null data means a
// short one. With song time 2 s anchored at 10 s, a message for 2.5 s is due at 10.5 s; handed
// over at 10.7 s, it is due at 10.7 s instead.
uint32_t VirtualMidiSystem::QueueTimed(MidiHandle handle, uint32_t packed, const uint8_t* data,
                                       uint32_t length, int64_t songNs, uintptr_t tag) {
  Output* output = FindOutput(handle);
  if (output == nullptr || !output->timed) return MMSYSERR_INVALHANDLE;
  std::lock_guard lock(output->timedLock);
  // Without an anchor there is no due time to compute.
  if (!output->anchored) return MMSYSERR_ERROR;
  const int64_t now = MonotonicNanos();
  PlayDueOn(*output, now);
  TimedItem item;
  item.timed = true;
  item.songNs = songNs;
  // Handed over late, it plays at once, as a real port does.
  item.dueNs = std::max(now, output->anchorMonotonicNs + (songNs - output->anchorSongNs));
  item.tag = tag;
  item.packed = packed;
  item.length = length;
  item.kind = data != nullptr ? RecordedKind::Long : RecordedKind::Short;
  const uint32_t result = Queue(*output, item, data);
  if (result != MMSYSERR_NOERROR) return result;
  output->sinceDrop = true;
  // A late message is due exactly at now, so this second pass records it before the call returns.
  PlayDueOn(*output, now);
  return MMSYSERR_NOERROR;
}

// Takes back timed messages not played yet and tells the caller where to resume. With a non-null
// dropped on an anchored port, messages due within keepOnDropNs stay and a hold begins; otherwise
// all timed ones go and any hold ends. An untimed port has nothing to take back and leaves dropped
// untouched.
uint32_t VirtualMidiSystem::OutDropPending(MidiHandle handle, TimedDrop* dropped) {
  Output* output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  if (!output->timed) return MMSYSERR_NOERROR;
  std::lock_guard lock(output->timedLock);
  const int64_t now = MonotonicNanos();
  PlayDueOn(*output, now);
  const bool keep = dropped != nullptr && output->anchored;
  // INT64_MIN lets no timed message pass the test below, so all of them go.
  const int64_t keepBelow = keep ? now + output->keepOnDropNs : INT64_MIN;
  int64_t from = INT64_MAX;
  uintptr_t firstTag = 0;
  size_t kept = 0;
  for (size_t i = 0; i < output->queued; ++i) {
    TimedItem& item = output->queue[i];
    if (!item.timed || item.dueNs < keepBelow) {
      // Without a hold nothing waits any longer for what was kept.
      if (!keep && !item.timed) item.dueNs = now;
      // Compacts in place: kept never exceeds i, so no unread item is overwritten, and the order
      // by due time remains.
      output->queue[kept++] = item;
      continue;
    }
    from = std::min(from, item.songNs);
    // The queue is in due order, so this is the tag of the earliest dropped long message that has
    // one; 0 means none.
    if (item.kind == RecordedKind::Long && firstTag == 0) firstTag = item.tag;
  }
  output->queued = kept;
  if (kept == 0) output->timedBytesUsed = 0;
  // Example with song time 0 anchored at 0, now at 100 ms and 20 ms kept: keepBelow is 120 ms. An
  // item due at 110 ms stays and one at 130 ms goes, yet the caller is told 120 ms, the end of the
  // kept part, so that no song time between the two is skipped. The max keeps a second drop from
  // shortening a hold.
  if (keep) {
    output->holdUntilNs = std::max(output->holdUntilNs, keepBelow);
    // Everything before the end of the kept part plays; everything after it comes again.
    if (output->sinceDrop)
      from = std::min(from, output->anchorSongNs + (keepBelow - output->anchorMonotonicNs));
  } else {
    output->holdUntilNs = INT64_MIN;
  }
  if (dropped != nullptr) {
    // INT64_MAX tells the caller that nothing came since the previous drop, so there is no new
    // position to go back to.
    dropped->fromSongNs = output->sinceDrop ? from : INT64_MAX;
    dropped->firstLongTag = firstTag;
  }
  output->sinceDrop = false;
  // Without a hold, the waiting messages sent at once were made due now, and this records them.
  PlayDueOn(*output, now);
  return MMSYSERR_NOERROR;
}

// Extends the anchor in a straight line to the caller's nowNs: with song time 2 s anchored at 10
// s, 10.25 s gives 2.25 s. The simulated port has no latency, so the heard time is the same. False
// until the port is anchored.
bool VirtualMidiSystem::OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) {
  Output* output = FindOutput(handle);
  if (output == nullptr || !output->timed) return false;
  std::lock_guard lock(output->timedLock);
  PlayDueOn(*output, MonotonicNanos());
  if (!output->anchored) return false;
  clock.songNs = output->anchorSongNs + (nowNs - output->anchorMonotonicNs);
  clock.heardSongNs = clock.songNs;
  clock.steps = 0;
  clock.underruns = 0;
  return true;
}

// Copies the messages since the last clear, in the order their slots were claimed. A timed port
// first records what is due, so that a test sees everything up to the current clock reading.
std::vector<RecordedMessage> VirtualMidiSystem::Recorded(uint32_t device) const {
  Output& output = *outputs.at(device);
  if (output.timed) {
    std::lock_guard lock(output.timedLock);
    PlayDueOn(output, MonotonicNanos());
  }
  // Claims beyond the capacity count in next but have no slot, hence the minimum.
  const size_t end = std::min(output.next.load(std::memory_order_acquire), output.slotCapacity);
  std::vector<RecordedMessage> result;
  for (size_t i = output.first.load(std::memory_order_acquire); i < end; ++i) {
    const Output::Slot& slot = output.slots[i];
    // A sender that has claimed the slot finishes writing it within a few instructions.
    while (!slot.ready.load(std::memory_order_acquire)) std::this_thread::yield();
    RecordedMessage message;
    message.kind = slot.kind;
    message.micros = slot.micros;
    message.packed = slot.packed;
    const uint8_t* bytes = output.bytes.get() + slot.offset;
    message.bytes.assign(bytes, bytes + slot.length);
    result.push_back(std::move(message));
  }
  return result;
}

std::vector<uint32_t> VirtualMidiSystem::RecordedShort(uint32_t device) const {
  std::vector<uint32_t> result;
  for (const RecordedMessage& message : Recorded(device)) {
    if (message.kind == RecordedKind::Short) result.push_back(message.packed);
  }
  return result;
}

// Skips what is recorded rather than freeing it. The slots and bytes stay used, so the capacities
// must suffice for the whole life of the port, not just between clears.
void VirtualMidiSystem::ClearRecorded(uint32_t device) {
  Output& output = *outputs.at(device);
  output.first.store(std::min(output.next.load(std::memory_order_acquire), output.slotCapacity),
                     std::memory_order_release);
  output.dropped.store(0, std::memory_order_relaxed);
}

uint64_t VirtualMidiSystem::Dropped(uint32_t device) const {
  return outputs.at(device)->dropped.load(std::memory_order_relaxed);
}

bool VirtualMidiSystem::OutIsOpen(uint32_t device) const {
  return outputs.at(device)->handle.load(std::memory_order_acquire) != 0;
}

// Delivers a message to an input as if it had arrived there. False means that the input is closed
// or not started, or that the waiting queue is full; for a nested call, true means only that the
// message was queued.
bool VirtualMidiSystem::Inject(uint32_t device, uint32_t packed, uint32_t timestampMs) {
  Input& input = *inputs.at(device);
  // Inside a callback the input's lock is held, and it is not recursive: delivering to the same
  // input here would lock it twice on one thread. So the message waits for the outer call.
  if (pending.delivering) {
    if (pending.count == std::size(pending.queue)) return false;
    pending.queue[pending.count++] = {device, packed};
    return true;
  }
  pending.delivering = true;
  const bool delivered = input.callback.Deliver(packed, timestampMs);
  // What the callback caused, in order; a loop stops after kMaxEchoDepth rounds.
  for (int round = 0; round < kMaxEchoDepth && pending.count > 0; ++round) {
    // The head is copied out and removed before the delivery, because the callback may append more
    // messages through a nested Inject.
    const auto [next, message] = pending.queue[0];
    std::copy(pending.queue + 1, pending.queue + pending.count, pending.queue);
    --pending.count;
    inputs[next]->callback.Deliver(message, timestampMs);
  }
  // Whatever is left after the last round is discarded, which ends an endless echo and leaves
  // nothing for the next Inject.
  pending.count = 0;
  pending.delivering = false;
  return delivered;
}

bool VirtualMidiSystem::InIsOpen(uint32_t device) const {
  return inputs.at(device)->callback.Handle() != 0;
}

bool VirtualMidiSystem::InIsStarted(uint32_t device) const {
  return inputs.at(device)->callback.Started();
}

uint32_t VirtualMidiSystem::OutCount() {
  return static_cast<uint32_t>(outputs.size());
}

uint32_t VirtualMidiSystem::OutCaps(uint32_t device, MidiOutCaps& caps) {
  if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
  caps = outputs[device]->caps;
  return MMSYSERR_NOERROR;
}

std::string VirtualMidiSystem::OutOpenError(uint32_t device) {
  const uint32_t code = Failure(VirtualOp::OutOpen, device);
  return code != 0 ? "injected failure " + std::to_string(code) : std::string();
}

uint32_t VirtualMidiSystem::OutOpen(MidiHandle& handle, uint32_t device) {
  handle = 0;
  if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
  if (const uint32_t code = Failure(VirtualOp::OutOpen, device)) return code;
  const MidiHandle fresh = NewHandle(device);
  MidiHandle closed = 0;
  // The exchange succeeds only from 0, so of two threads opening the port one gets the handle and
  // the other MMSYSERR_ALLOCATED. The caller's handle stays 0 on every failure.
  if (!outputs[device]->handle.compare_exchange_strong(closed, fresh, std::memory_order_acq_rel)) {
    return MMSYSERR_ALLOCATED;
  }
  handle = fresh;
  return MMSYSERR_NOERROR;
}

// Only untimed ports echo: a timed port returns before that step.
uint32_t VirtualMidiSystem::OutShortMsg(MidiHandle handle, uint32_t packed) {
  if (const Output* output = FindOutput(handle); output != nullptr && output->timed)
    return SendAtOnce(handle, RecordedKind::Short, packed, nullptr, 0);
  const uint32_t result = Record(handle, RecordedKind::Short, packed, nullptr, 0);
  const Output* output = FindOutput(handle);
  if (result == MMSYSERR_NOERROR && output != nullptr && output->echoTo >= 0) {
    // The result is ignored, as the send has succeeded even when the input is closed or not
    // started. Called from within an input's callback, this only queues the echo.
    Inject(static_cast<uint32_t>(output->echoTo), packed, 0);
  }
  return result;
}

uint32_t VirtualMidiSystem::OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) {
  if (FindOutput(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (data == nullptr || length == 0) return MMSYSERR_INVALPARAM;
  if (FindOutput(handle)->timed) return SendAtOnce(handle, RecordedKind::Long, 0, data, length);
  return Record(handle, RecordedKind::Long, 0, data, length);
}

// Recorded as a single Reset entry, not as the messages a reset would send. On a timed port it
// also waits for a hold.
uint32_t VirtualMidiSystem::OutReset(MidiHandle handle) {
  if (const Output* output = FindOutput(handle); output != nullptr && output->timed)
    return SendAtOnce(handle, RecordedKind::Reset, 0, nullptr, 0);
  return Record(handle, RecordedKind::Reset, 0, nullptr, 0);
}

uint32_t VirtualMidiSystem::OutClose(MidiHandle handle) {
  Output* output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  // An injected failure returns before anything is changed, so the port stays open and its queue
  // intact.
  if (const uint32_t code = Failure(VirtualOp::OutClose, DeviceOf(handle))) return code;
  if (output->timed) {
    // Closing takes back the timed messages not played yet; what was sent at once still goes.
    std::lock_guard lock(output->timedLock);
    const int64_t now = MonotonicNanos();
    PlayDueOn(*output, now);
    size_t kept = 0;
    for (size_t i = 0; i < output->queued; ++i) {
      if (output->queue[i].timed) continue;
      output->queue[kept] = output->queue[i];
      // Making the remaining messages due now lets the PlayDueOn below record them, even if a hold
      // had placed them later.
      output->queue[kept++].dueNs = now;
    }
    output->queued = kept;
    PlayDueOn(*output, now);
    output->queued = 0;
    output->timedBytesUsed = 0;
    // The next open starts without an anchor, so timed messages are refused until a new one is
    // set.
    output->anchored = false;
    output->holdUntilNs = INT64_MIN;
  }
  MidiHandle expected = handle;
  // Of two closes racing with the same handle, only one finds it still stored; the other gets
  // MMSYSERR_INVALHANDLE.
  return output->handle.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)
             ? MMSYSERR_NOERROR
             : MMSYSERR_INVALHANDLE;
}

uint32_t VirtualMidiSystem::InCount() {
  return static_cast<uint32_t>(inputs.size());
}

std::string VirtualMidiSystem::InName(uint32_t device) {
  return device < inputs.size() ? inputs[device]->name : "";
}

uint32_t VirtualMidiSystem::InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback,
                                   uintptr_t instance) {
  handle = 0;
  if (device >= inputs.size()) return MMSYSERR_BADDEVICEID;
  if (callback == nullptr) return MMSYSERR_INVALPARAM;
  if (const uint32_t code = Failure(VirtualOp::InOpen, device)) return code;
  const MidiHandle fresh = NewHandle(device);
  // Open calls the callback with MIM_OPEN before it returns, so the callback sees the new handle
  // before the caller's variable holds it.
  if (!inputs[device]->callback.Open(fresh, callback, instance)) return MMSYSERR_ALLOCATED;
  handle = fresh;
  return MMSYSERR_NOERROR;
}

uint32_t VirtualMidiSystem::InStart(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  if (const uint32_t code = Failure(VirtualOp::InStart, DeviceOf(handle))) return code;
  // Injected messages carry their own time stamps.
  input->callback.Start(0);
  return MMSYSERR_NOERROR;
}

// Stopping takes the lock that deliveries run under, so it waits for a running callback. For the
// same reason it must not be called from the callback itself.
uint32_t VirtualMidiSystem::InStop(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  if (const uint32_t code = Failure(VirtualOp::InStop, DeviceOf(handle))) return code;
  input->callback.Stop();
  return MMSYSERR_NOERROR;
}

uint32_t VirtualMidiSystem::InClose(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  if (const uint32_t code = Failure(VirtualOp::InClose, DeviceOf(handle))) return code;
  // Close sends MIM_CLOSE while the handle is still set, then clears it. It compares the handle
  // again under the lock, so a second close that got past FindInput is refused.
  return input->callback.Close(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

}  // namespace zelbrin
