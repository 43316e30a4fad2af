#pragma once
// MIDI ports that exist only in memory, for tests and benchmarks: outputs record what is sent to
// them, inputs deliver what a test injects. Never offered to users. An output may be timed, as
// every real port is: it then plays timed messages at their time on the program's clock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MidiSystem.h"

namespace zelbrin {

enum class RecordedKind : uint8_t { Short, Long, Reset };

/// One message as an output received it.
struct RecordedMessage {
  RecordedKind kind = RecordedKind::Short;
  uint64_t micros = 0;         // MonotonicMicros() when it was sent (timed outputs: played)
  uint32_t packed = 0;         // short messages
  std::vector<uint8_t> bytes;  // long messages
};

/// Operations whose result a test can force for one device.
enum class VirtualOp : uint8_t { OutOpen, OutClose, InOpen, InStart, InStop, InClose };

class VirtualMidiSystem : public MidiSystem {
 public:
  /// Room each output reserves up front; recording never allocates, and what does not fit is
  /// counted in Dropped() instead of being kept.
  static constexpr size_t kDefaultMessageCapacity = size_t{1} << 18;
  static constexpr size_t kDefaultByteCapacity = size_t{1} << 20;
  static constexpr size_t kMaxPorts = 255;

  explicit VirtualMidiSystem(size_t messageCapacity = kDefaultMessageCapacity,
                             size_t byteCapacity = kDefaultByteCapacity);
  ~VirtualMidiSystem() override;

  /// Adds an output port named name (caps.szPname is replaced by it); returns its device number.
  /// Ports are added while setting up, before other threads use the system.
  uint32_t AddOutput(const std::string& name, MidiOutCaps caps = {});
  /// Adds an input port; returns its device number.
  uint32_t AddInput(const std::string& name);

  /// Makes output pass every short message it receives on to input, as "Midi Through" does;
  /// both become one group. The echo arrives after the callback that caused it, on the same
  /// thread; an echo feeding itself stops after kMaxEchoDepth rounds.
  void SetEcho(uint32_t output, uint32_t input);
  static constexpr int kMaxEchoDepth = 50;

  /// Makes output timed, before anything is sent to it: it takes the timed operations and plays
  /// each message when the program's clock (MsClock.h) reaches its time, in time order, and not
  /// before what was sent ahead of it at once. A drop for a sender that hands over again keeps
  /// what is due within keepOnDropNs and plays what is sent at once after it only when that has
  /// played, as the real ports do. A timed output passes nothing on to an echo input.
  void SetTimed(uint32_t output, int64_t keepOnDropNs = 40'000'000);
  /// Plays what the timed outputs hold that is due by the program's clock; every other call on
  /// an output, and reading what it recorded, does so too.
  void PlayDue();
  /// Timed messages an output holds that have not played yet.
  size_t PendingTimed(uint32_t device) const;

  /// Makes every later call of op on device return code (0 lets the call work again).
  void InjectFailure(VirtualOp op, uint32_t device, uint32_t code);

  /// Copies what output device received since it was created or last cleared, in sending order.
  std::vector<RecordedMessage> Recorded(uint32_t device) const;
  /// Only the short messages of Recorded(device), as packed values.
  std::vector<uint32_t> RecordedShort(uint32_t device) const;
  /// Forgets what output device has received so far (the reserved room is not reused).
  void ClearRecorded(uint32_t device);
  /// Messages of output device that did not fit into the reserved room.
  uint64_t Dropped(uint32_t device) const;
  /// Whether output device is open.
  bool OutIsOpen(uint32_t device) const;

  /// Delivers packed to the callback of input device with MIM_DATA and timestampMs, on the calling
  /// thread; returns false (and calls nothing) unless the input is open and started.
  bool Inject(uint32_t device, uint32_t packed, uint32_t timestampMs);
  /// Whether input device is open / started.
  bool InIsOpen(uint32_t device) const;
  bool InIsStarted(uint32_t device) const;

  uint32_t OutCount() override;
  uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) override;
  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override;
  /// "injected failure N" while an OutOpen failure is injected for device.
  std::string OutOpenError(uint32_t device) override;
  uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) override;
  uint32_t OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) override;
  uint32_t OutReset(MidiHandle handle) override;
  uint32_t OutClose(MidiHandle handle) override;

  bool OutTimed(MidiHandle handle) override;
  uint32_t OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) override;
  uint32_t OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) override;
  uint32_t OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length, int64_t songNs,
                           uintptr_t tag) override;
  uint32_t OutDropPending(MidiHandle handle, TimedDrop* dropped) override;
  bool OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) override;

  int32_t OutGroup(uint32_t device) override;
  int32_t InGroup(uint32_t device) override;

  uint32_t InCount() override;
  std::string InName(uint32_t device) override;
  uint32_t InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback, uintptr_t instance) override;
  uint32_t InStart(MidiHandle handle) override;
  uint32_t InStop(MidiHandle handle) override;
  uint32_t InClose(MidiHandle handle) override;

 private:
  struct Output;
  struct Input;

  Output* FindOutput(MidiHandle handle) const;
  Input* FindInput(MidiHandle handle) const;
  uint32_t Failure(VirtualOp op, uint32_t device) const;
  MidiHandle NewHandle(uint32_t device);
  uint32_t Record(MidiHandle handle, RecordedKind kind, uint32_t packed, const uint8_t* data,
                  uint32_t length);
  static void RecordOn(Output& output, uint64_t micros, RecordedKind kind, uint32_t packed,
                       const uint8_t* data, uint32_t length);
  /// A message sent at once to a timed output: queued behind what a drop kept, else recorded.
  uint32_t SendAtOnce(MidiHandle handle, RecordedKind kind, uint32_t packed, const uint8_t* data,
                      uint32_t length);
  struct TimedItem;
  static void PlayDueOn(Output& output, int64_t nowNs);
  static uint32_t Queue(Output& output, const TimedItem& item, const uint8_t* data);
  /// A timed short message (data null) or SysEx message at songNs of the output's anchor.
  uint32_t QueueTimed(MidiHandle handle, uint32_t packed, const uint8_t* data, uint32_t length,
                      int64_t songNs, uintptr_t tag);

  size_t messageCapacity;
  size_t byteCapacity;
  std::vector<std::unique_ptr<Output>> outputs;
  std::vector<std::unique_ptr<Input>> inputs;
  std::atomic<uint32_t> nextSerial{1};
};

}  // namespace zelbrin
