/*
 * Provides MIDI ports that exist only in memory: outputs log what is sent to them, and inputs
 * deliver what Inject hands them. Opening a port gives it a fresh handle, and later calls find the
 * port through that handle. Sends go through Record into a fixed-size log that Recorded copies
 * out. SetEcho ties an output to an input, so that short messages sent to the one also arrive at
 * the other. Output state is atomic for concurrent senders, while an input's callback and started
 * flag are guarded by its mutex.
 */
#include "platform/VirtualMidi.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/MsClock.h"

namespace zelbrin {
namespace {

// Size of each port's failure table. It is indexed by VirtualOp, so it has to stay above the
// largest value of that enumeration.
constexpr size_t kOpCount = 6;

// A handle carries its device in the low byte, so that a send finds its port without a lookup
// table; the serial above it keeps handles unique across opens, inputs and outputs.
constexpr uint32_t kDeviceBits = 8;
constexpr uint32_t kDeviceMask = (1u << kDeviceBits) - 1;

// Handle 0x503 gives device 2. Handle 0 wraps to 0xFFFFFFFF, which the range checks on the device
// reject.
uint32_t DeviceOf(MidiHandle handle) {
  return (handle & kDeviceMask) - 1;
}

}  // namespace

struct VirtualMidiSystem::Output {
  // One log entry. The sender that claimed it writes the plain fields first and ready last; a
  // reader may touch them only after seeing ready. For data messages, offset and length locate the
  // bytes in the output's shared byte buffer.
  struct Slot {
    uint64_t micros = 0;
    uint32_t packed = 0;
    uint32_t length = 0;
    size_t offset = 0;
    RecordedKind kind = RecordedKind::Short;
    std::atomic<bool> ready{false};
  };

  Output(const std::string& name, MidiOutCaps outCaps, size_t messages, size_t byteCount)
      : caps(std::move(outCaps)),
        slots(new Slot[messages]),
        slotCapacity(messages),
        bytes(new uint8_t[byteCount]()),
        byteCapacity(byteCount) {
    caps.szPname = name;
  }

  MidiOutCaps caps;
  std::atomic<MidiHandle> handle{0};
  // Indexed by VirtualOp; 0 means that the operation is not made to fail.
  std::atomic<uint32_t> failures[kOpCount] = {};
  // Append-only: a sender claims a slot (and bytes) with one atomic add and marks it ready when
  // written, so senders on different threads never wait for each other or for a reader.
  std::unique_ptr<Slot[]> slots;
  size_t slotCapacity;
  std::unique_ptr<uint8_t[]> bytes;
  size_t byteCapacity;
  std::atomic<size_t> next{0};
  std::atomic<size_t> nextByte{0};
  // Where reading starts. ClearRecorded moves it forward; the slots before it are not used again.
  std::atomic<size_t> first{0};
  std::atomic<uint64_t> dropped{0};
  // Both are -1 until SetEcho sets them.
  int32_t group = -1;
  int32_t echoTo = -1;
};

// An input port. The handle is atomic so that FindInput can check it without the mutex, but it
// changes only while the mutex is held.
struct VirtualMidiSystem::Input {
  std::string name;
  std::atomic<MidiHandle> handle{0};
  std::atomic<uint32_t> failures[kOpCount] = {};
  // Held while a callback runs, so that stop and close return only when no callback is running.
  mutable std::mutex mutex;
  MidiInCallback callback = nullptr;
  uintptr_t instance = 0;
  bool started = false;
  int32_t group = -1;
};

VirtualMidiSystem::VirtualMidiSystem(size_t messageCapacityPerOutput, size_t byteCapacityPerOutput)
    : messageCapacity(messageCapacityPerOutput), byteCapacity(byteCapacityPerOutput) {
  // Reserved up front, so that adding up to kMaxPorts ports of a kind does not move the array that
  // handle lookups index.
  outputs.reserve(kMaxPorts);
  inputs.reserve(kMaxPorts);
}

// Defaulted here because destroying the ports needs the complete Output and Input.
VirtualMidiSystem::~VirtualMidiSystem() = default;

uint32_t VirtualMidiSystem::AddOutput(const std::string& name, MidiOutCaps caps) {
  outputs.push_back(std::make_unique<Output>(name, std::move(caps), messageCapacity, byteCapacity));
  // The device number is the index in outputs, so it stays the same as more ports are added.
  return static_cast<uint32_t>(outputs.size() - 1);
}

uint32_t VirtualMidiSystem::AddInput(const std::string& name) {
  inputs.push_back(std::make_unique<Input>());
  inputs.back()->name = name;
  return static_cast<uint32_t>(inputs.size() - 1);
}

// The pair shares the output's number as its group: SetEcho(2, 0) gives output 2 and input 0 group
// 2. Unknown device numbers throw std::out_of_range.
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

// The failure is not used up by being hit: the operation keeps returning code until another call
// stores 0 for it.
void VirtualMidiSystem::InjectFailure(VirtualOp op, uint32_t device, uint32_t code) {
  const bool isOut = op == VirtualOp::OutOpen || op == VirtualOp::OutClose;
  auto& failures = isOut ? outputs.at(device)->failures : inputs.at(device)->failures;
  failures[static_cast<size_t>(op)].store(code, std::memory_order_relaxed);
}

uint32_t VirtualMidiSystem::Failure(VirtualOp op, uint32_t device) const {
  const bool isOut = op == VirtualOp::OutOpen || op == VirtualOp::OutClose;
  const auto& failures = isOut ? outputs[device]->failures : inputs[device]->failures;
  return failures[static_cast<size_t>(op)].load(std::memory_order_relaxed);
}

// Serial 5 on device 2 gives 0x503. Only the low 24 bits of the serial survive the shift, so
// serial 0x1000000 counts as 0 and is skipped.
MidiHandle VirtualMidiSystem::NewHandle(uint32_t device) {
  MidiHandle handle = 0;
  while (handle == 0) {
    handle = (nextSerial.fetch_add(1, std::memory_order_relaxed) << kDeviceBits) | (device + 1);
    if ((handle >> kDeviceBits) == 0) handle = 0;  // the serial wrapped to 0
  }
  return handle;
}

VirtualMidiSystem::Output* VirtualMidiSystem::FindOutput(MidiHandle handle) const {
  const uint32_t device = DeviceOf(handle);
  if (handle == 0 || device >= outputs.size()) return nullptr;
  Output* output = outputs[device].get();
  // The whole handle is compared, serial included, so a handle from an earlier open of the same
  // device is refused.
  return output->handle.load(std::memory_order_acquire) == handle ? output : nullptr;
}

VirtualMidiSystem::Input* VirtualMidiSystem::FindInput(MidiHandle handle) const {
  const uint32_t device = DeviceOf(handle);
  if (handle == 0 || device >= inputs.size()) return nullptr;
  Input* input = inputs[device].get();
  return input->handle.load(std::memory_order_acquire) == handle ? input : nullptr;
}

// Appends one entry to the output's log. A full log is counted in dropped and still returns
// MMSYSERR_NOERROR, so the sender sees no error. The time is taken before the slot is claimed, so
// entries of concurrent senders may have times slightly out of order.
uint32_t VirtualMidiSystem::Record(MidiHandle handle, RecordedKind kind, uint32_t packed, const uint8_t* data,
                                   uint32_t length) {
  Output* output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  const uint64_t now = MonotonicMicros();
  size_t offset = 0;
  if (length > 0) {
    offset = output->nextByte.fetch_add(length, std::memory_order_relaxed);
    // The claim is not given back. With 100 bytes and 90 used, a 20-byte message moves nextByte to
    // 110, and a later 5-byte message is dropped too. Messages without data can still be logged.
    if (offset + length > output->byteCapacity) {
      output->dropped.fetch_add(1, std::memory_order_relaxed);
      return MMSYSERR_NOERROR;
    }
    std::memcpy(output->bytes.get() + offset, data, length);
  }
  const size_t index = output->next.fetch_add(1, std::memory_order_relaxed);
  if (index >= output->slotCapacity) {
    output->dropped.fetch_add(1, std::memory_order_relaxed);
    return MMSYSERR_NOERROR;
  }
  Output::Slot& slot = output->slots[index];
  slot.micros = now;
  slot.packed = packed;
  slot.length = length;
  slot.offset = offset;
  slot.kind = kind;
  // The release store publishes the fields above, and the bytes, to the reader that loads ready
  // with acquire.
  slot.ready.store(true, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

std::vector<RecordedMessage> VirtualMidiSystem::Recorded(uint32_t device) const {
  const Output& output = *outputs.at(device);
  // next keeps counting past the last slot when messages are dropped, so it must be capped before
  // it serves as an index.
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

// Long messages and resets are left out; the order of sending is kept.
std::vector<uint32_t> VirtualMidiSystem::RecordedShort(uint32_t device) const {
  std::vector<uint32_t> result;
  for (const RecordedMessage& message : Recorded(device)) {
    if (message.kind == RecordedKind::Short) result.push_back(message.packed);
  }
  return result;
}

// Hides the entries so far without freeing their room: of 100 slots with 60 used, 40 remain for
// later messages. The byte buffer is not rewound either.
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

// Runs the callback on the calling thread with the input's mutex held. The callback must therefore
// not start, stop or close this same input, which would lock the mutex again.
bool VirtualMidiSystem::Inject(uint32_t device, uint32_t packed, uint32_t timestampMs) {
  Input& input = *inputs.at(device);
  std::lock_guard lock(input.mutex);
  const MidiHandle handle = input.handle.load(std::memory_order_relaxed);
  if (handle == 0 || !input.started) return false;
  input.callback(handle, MIM_DATA, input.instance, packed, timestampMs);
  return true;
}

bool VirtualMidiSystem::InIsOpen(uint32_t device) const {
  return inputs.at(device)->handle.load(std::memory_order_acquire) != 0;
}

bool VirtualMidiSystem::InIsStarted(uint32_t device) const {
  const Input& input = *inputs.at(device);
  std::lock_guard lock(input.mutex);
  return input.started;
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
  // Only a closed port, with handle 0, takes the new handle. Of two threads opening at once, one
  // succeeds and the other gets MMSYSERR_ALLOCATED, with the caller's handle left at 0.
  if (!outputs[device]->handle.compare_exchange_strong(closed, fresh, std::memory_order_acq_rel)) {
    return MMSYSERR_ALLOCATED;
  }
  handle = fresh;
  return MMSYSERR_NOERROR;
}

uint32_t VirtualMidiSystem::OutShortMsg(MidiHandle handle, uint32_t packed) {
  const uint32_t result = Record(handle, RecordedKind::Short, packed, nullptr, 0);
  // Looked up again because another thread may have closed the port since Record; then there is no
  // echo.
  const Output* output = FindOutput(handle);
  if (result == MMSYSERR_NOERROR && output != nullptr && output->echoTo >= 0) {
    // The echo arrives on the sender's thread; a loop would otherwise recurse without end.
    thread_local int depth = 0;
    // The depth is counted per thread across all outputs. A send nested kMaxEchoDepth deep is
    // still logged but no longer echoed. An echo to an input that is not started is lost.
    if (depth < kMaxEchoDepth) {
      ++depth;
      Inject(static_cast<uint32_t>(output->echoTo), packed, 0);
      --depth;
    }
  }
  return result;
}

uint32_t VirtualMidiSystem::OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) {
  // Checked ahead of the data, so that a bad handle is reported as such even when the data is bad
  // too.
  if (FindOutput(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (data == nullptr || length == 0) return MMSYSERR_INVALPARAM;
  return Record(handle, RecordedKind::Long, 0, data, length);
}

// Logged as a single entry of its own kind; no controller messages are generated and nothing is
// echoed.
uint32_t VirtualMidiSystem::OutReset(MidiHandle handle) {
  return Record(handle, RecordedKind::Reset, 0, nullptr, 0);
}

uint32_t VirtualMidiSystem::OutClose(MidiHandle handle) {
  Output* output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  // An injected failure returns before anything changes, so the port stays open and the handle
  // valid.
  if (const uint32_t code = Failure(VirtualOp::OutClose, DeviceOf(handle))) return code;
  MidiHandle expected = handle;
  // If two threads close the same handle, only one exchange succeeds; the other gets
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
  Input& input = *inputs[device];
  std::lock_guard lock(input.mutex);
  if (input.handle.load(std::memory_order_relaxed) != 0) return MMSYSERR_ALLOCATED;
  input.callback = callback;
  input.instance = instance;
  input.started = false;
  const MidiHandle fresh = NewHandle(device);
  // Stored before the callback runs, so the port already counts as open during MIM_OPEN. The
  // caller's own handle is still 0 at that point and is set afterwards.
  input.handle.store(fresh, std::memory_order_release);
  callback(fresh, MIM_OPEN, instance, 0, 0);
  handle = fresh;
  return MMSYSERR_NOERROR;
}

uint32_t VirtualMidiSystem::InStart(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  if (const uint32_t code = Failure(VirtualOp::InStart, DeviceOf(handle))) return code;
  std::lock_guard lock(input->mutex);
  input->started = true;
  return MMSYSERR_NOERROR;
}

// Taking the mutex waits for a callback in progress; once this returns, Inject delivers nothing
// until the next InStart.
uint32_t VirtualMidiSystem::InStop(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  if (const uint32_t code = Failure(VirtualOp::InStop, DeviceOf(handle))) return code;
  std::lock_guard lock(input->mutex);
  input->started = false;
  return MMSYSERR_NOERROR;
}

uint32_t VirtualMidiSystem::InClose(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  if (const uint32_t code = Failure(VirtualOp::InClose, DeviceOf(handle))) return code;
  std::lock_guard lock(input->mutex);
  // Checked again under the mutex, since another thread may have closed the input after FindInput.
  // Without this, MIM_CLOSE could be sent twice.
  if (input->handle.load(std::memory_order_relaxed) != handle) return MMSYSERR_INVALHANDLE;
  input->started = false;
  input->callback(handle, MIM_CLOSE, input->instance, 0, 0);
  // Cleared last, so the handle is still the port's own while the callback handles MIM_CLOSE, and
  // a new open can only follow it.
  input->handle.store(0, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

}  // namespace zelbrin
