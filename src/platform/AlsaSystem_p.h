#pragma once
// The ALSA sequencer client and the records of the ports it lists. Its work is split by job:
// AlsaObserver.cpp lists ports and follows hot-plug, AlsaOutput.cpp sends (at once or on the
// kernel's queue), AlsaInput.cpp runs the input thread, AlsaCodec.cpp turns messages into events.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AlsaSequencer_p.h"
#include "platform/MidiSystem.h"
#include "platform/PortHandles_p.h"

namespace zelbrin::alsa {

constexpr size_t kMaxPorts = 255;

/// libasound's event coder of the calling thread, made on its first call (which allocates).
snd_midi_event_t* ThreadCoder();
// Room for scheduled events in the kernel, in cells of 28 bytes: a look-ahead of short messages
// needs little, a long SysEx paced over seconds about one cell per 28 bytes.
constexpr int kPoolCells = 2000;

// A port of another client as listed: the address changes when its device comes back.
struct Endpoint {
  std::atomic<int> client{0};
  std::atomic<int> port{0};
  std::string key;  // client and port name without the number: what a device that came back keeps
  std::atomic<int> ownPort{-1};
  std::atomic<bool> gone{false};
};

struct Output : Endpoint {
  MidiOutCaps caps;
  bool rawMidi = false;  // backed by a raw MIDI device, whose buffer drains at wire speed
  std::atomic<MidiHandle> handle{0};
  std::string openError;  // what ALSA said when the last open failed; under the setup lock
  int tag = 1;            // marks its scheduled events, so that a drop takes only this port's
  std::atomic<int64_t> queueAtSongZero{0};
  // Queue time minus CLOCK_MONOTONIC, measured at the anchor: the queue's time without asking
  // the kernel. INT64_MIN until the first anchor.
  std::atomic<int64_t> queueMinusMonotonic{INT64_MIN};
  // Nothing of this port is queued: the first event handed over may move the timeline.
  std::atomic<bool> mayMoveTimeline{false};
  std::atomic<uint32_t> timelineMoves{0};
  // Queue time when its last SysEx piece goes out: a status byte before that would cut it.
  std::atomic<int64_t> sysExUntil{0};
  // The last SysEx messages handed over (tag, song time, queue time of the last piece): a drop
  // tells the sender which one it must hand over again. Written by the sender only.
  struct HandedLong {
    std::atomic<uintptr_t> tag{0};
    std::atomic<int64_t> songNs{0};
    std::atomic<int64_t> endQueueNs{0};
  };
  std::array<HandedLong, 8> handedLongs;
  // A SysEx whose pieces did not all find room in the kernel's pool: handed over again, it goes
  // on at the piece that failed, and nothing else is taken before its last piece. Written by the
  // sender only; a drop or an anchor forgets it.
  struct LongInProgress {
    uintptr_t tag = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t nextPiece = 0;  // 0: none in progress
    int64_t songNs = 0;
    int64_t lastPieceAt = 0;  // queue time the last piece queued goes out at
  };
  LongInProgress longInProgress;
  // While the kernel still sends a SysEx (until the queue time), the sound stands before its
  // song time, and so does everything handed over after it, which waits for its end.
  std::atomic<int64_t> holdSongNs{INT64_MAX};
  std::atomic<int64_t> holdUntil{INT64_MIN};
  mutable std::atomic<int64_t> lastScheduledAt{0};  // queue time of the latest event handed over
  // Queue time of the last drop that left what was due in the queue; INT64_MIN when none since
  // the last hand-over.
  mutable std::atomic<int64_t> afterDropAt{INT64_MIN};
  std::atomic<uint32_t> nextHandedLong{0};
};

struct Input : Endpoint {
  std::string name;
  InputCallback callback;
};

// A fixed table of slots filled in order, so that threads that look a port up never see a
// reallocation while the user-interface thread adds one.
template <class T>
class Slots {
 public:
  Slots() : slots(kMaxPorts) {}
  uint32_t Size() const { return size.load(std::memory_order_acquire); }
  T* At(uint32_t i) const { return i < Size() ? slots[i].get() : nullptr; }
  T* Add() {
    const uint32_t n = size.load(std::memory_order_relaxed);
    if (n >= kMaxPorts) return nullptr;
    slots[n] = std::make_unique<T>();
    return slots[n].get();
  }
  /// Makes the slot filled by the last Add visible.
  void Publish() { size.fetch_add(1, std::memory_order_release); }

 private:
  std::vector<std::unique_ptr<T>> slots;
  std::atomic<uint32_t> size{0};
};

struct ListedPort {
  int client, port;
  unsigned caps, type;
  int voices;
  bool card;  // the client belongs to a sound card: its ports are raw MIDI devices
  std::string clientName, portName;
};

class AlsaMidiSystem : public MidiSystem {
 public:
  AlsaMidiSystem();
  ~AlsaMidiSystem() override;

  // Listing and hot-plug (AlsaObserver.cpp).
  uint32_t OutCount() override;
  uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) override;
  bool OutPresent(uint32_t device) override;
  bool InPresent(uint32_t device) override;
  void SetPortsChangedCallback(void (*callback)(uintptr_t), uintptr_t context) override;
  int32_t OutGroup(uint32_t device) override;
  int32_t InGroup(uint32_t device) override;
  uint32_t InCount() override;
  std::string InName(uint32_t device) override;
  bool Rescan() override;

  // Output, at once or on the kernel's queue (AlsaOutput.cpp).
  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override;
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
  int64_t OutTimedLookAheadNs(MidiHandle handle) override;
  bool OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) override;

  // Input (AlsaInput.cpp).
  uint32_t InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback, uintptr_t instance) override;
  uint32_t InStart(MidiHandle handle) override;
  uint32_t InStop(MidiHandle handle) override;
  uint32_t InClose(MidiHandle handle) override;

 private:
  // Observer.
  void Setup(std::vector<std::string>& failures);
  std::vector<ListedPort> ListPorts() const;
  template <class T, class Fill>
  bool Follow(Slots<T>& slots, const std::vector<ListedPort>& listed, unsigned needed, Fill&& fill);
  static MidiOutCaps CapsOf(const ListedPort& port, uint32_t version);
  void Announced(const snd_seq_event_t& event);

  // Output.
  void GrowEventBuffer();
  void OpenQueue(std::vector<std::string>& failures);
  Output* FindOutput(MidiHandle handle) const;
  int64_t QueueNowNs() const;
  int64_t MeasureQueueMinusMonotonic() const;
  void MoveTimelineForFirstEvent(Output& output, int64_t songNs) const;
  int64_t QueueTimeOf(Output& output, int64_t songNs) const;
  void ScheduleAt(Output& output, snd_seq_event_t& event, int64_t at) const;
  int64_t QueueNowOf(const Output& output) const;
  uint32_t SendTimedLong(Output& output, const uint8_t* data, uint32_t length, int64_t songNs, uintptr_t tag);
  static void Hold(Output& output, int64_t songNs, int64_t until, int64_t now);
  static void ForgetLongs(Output& output);
  uint32_t SendLongNow(Output& output, const uint8_t* data, uint32_t length);
  uint32_t DropScheduled(Output& output, int64_t from = INT64_MIN);
  static snd_seq_real_time_t RealTime(int64_t ns);
  uint32_t SendNow(Output& output, snd_seq_event_t& event);
  static void PrepareSend(const Output& output, snd_seq_event_t& event, bool direct, int tag);
  uint32_t Send(const Output& output, snd_seq_event_t& event, bool direct = true, int tag = -1);

  // Input.
  Input* FindInput(MidiHandle handle) const;
  uint32_t StartInputThread();
  void ReceiveLoop(std::vector<pollfd>& fds);
  void Deliver(const snd_seq_event_t& event);

  snd_seq_t* seq = nullptr;
  int ownClient = -1;
  int queue = -1;
  int announcePort = -1;
  Slots<Output> outputs;
  Slots<Input> inputs;
  std::atomic<uint32_t> nextSerial{1};
  std::mutex setupMutex;
  std::mutex bufferMutex;  // the client's output buffer: never the timer thread's
  std::atomic<void (*)(uintptr_t)> changedCallback{nullptr};
  std::atomic<uintptr_t> changedContext{0};
  int stopFd = -1;
  std::thread inputThread;
};

}  // namespace zelbrin::alsa
