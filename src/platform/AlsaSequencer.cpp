#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/AlsaSequencer_p.h"
#include "platform/LibraryLog.h"
#include "platform/MsClock.h"
#include "platform/PortHandles_p.h"
#include "platform/ShortMessage_p.h"

namespace zelbrin {
namespace {

constexpr size_t kNameLimit = 31;
constexpr size_t kMaxPorts = 255;

// The coder keeps running-status state between calls, so every thread that sends or receives
// gets one of its own rather than sharing one under a lock on the real-time path.
class Coder {
 public:
  Coder() {
    if (snd_midi_event_new(16, &dev) == 0) snd_midi_event_no_status(dev, 1);
  }
  ~Coder() {
    if (dev != nullptr) snd_midi_event_free(dev);
  }
  Coder(const Coder&) = delete;
  Coder& operator=(const Coder&) = delete;
  snd_midi_event_t* dev = nullptr;
};

snd_midi_event_t* ThreadCoder() {
  thread_local Coder coder;
  return coder.dev;
}

uint32_t LibraryVersion() {
  unsigned major = 0, minor = 0;
  if (std::sscanf(snd_asoundlib_version(), "%u.%u", &major, &minor) != 2) return 0;
  return (major & 0xFF) << 8 | (minor & 0xFF);
}

uint32_t ResultOf(int alsaError) {
  switch (alsaError) {
    case 0:
      return MMSYSERR_NOERROR;
    case -EBUSY:
      return MMSYSERR_ALLOCATED;
    case -ENOMEM:
      return MMSYSERR_NOMEM;
    case -ENOENT:
    case -ENXIO:
    case -ENODEV:
      return MMSYSERR_NODRIVER;
    case -EAGAIN:
      return MIDIERR_NOTREADY;  // the kernel's pool is full: hand it over again later
    default:
      return MMSYSERR_ERROR;
  }
}

std::string Trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Room for scheduled events in the kernel, in cells of 28 bytes: a look-ahead of short messages
// needs little, a long SysEx paced over seconds about one cell per 28 bytes.
constexpr int kPoolCells = 2000;
// A raw MIDI wire takes 320 us per byte at 31250 baud; a piece of a SysEx is sent once the
// previous one has drained from the kernel's buffer.
// How far ahead events are handed to the kernel's queue: enough to ride out the sender's thread
// being held up on a busy machine; a drop takes back whatever the queue still holds.
constexpr int64_t kLookAheadNs = 100'000'000;
constexpr int64_t kChunkPaceNs = int64_t{320'000} * kSysExChunk;
// How far ahead the first event after an anchor or a drop goes out: room for the rest of that
// first hand-over (every track's events at the same instant), which would otherwise be late.
constexpr int64_t kStartLeadNs = 10'000'000;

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
  int tag = 1;  // marks its scheduled events, so that a drop takes only this port's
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
  AlsaMidiSystem() {
    RouteLibraryMessages();
    // A machine without a sequencer is ordinary: what libasound says about it is not printed.
    LibraryLogCapture capture;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
      seq = nullptr;
      return;
    }
    snd_seq_set_client_name(seq, "Zelbrin");
    ownClient = snd_seq_client_id(seq);
    snd_seq_set_client_pool_output(seq, kPoolCells);
    GrowEventBuffer();
    OpenQueue();
    // A full kernel pool must not stop the timer thread: a send then fails instead of waiting.
    snd_seq_nonblock(seq, 1);
    // Devices that come and go are announced on the system's announce port.
    announcePort = snd_seq_create_simple_port(
        seq, "Announce", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT, SND_SEQ_PORT_TYPE_APPLICATION);
    if (announcePort >= 0 &&
        snd_seq_connect_from(seq, announcePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
      snd_seq_delete_simple_port(seq, announcePort);
      announcePort = -1;
    }
    Rescan();
    if (announcePort >= 0) StartInputThread();
  }

  ~AlsaMidiSystem() override {
    if (inputThread.joinable()) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof one);
      inputThread.join();
    }
    if (stopFd >= 0) close(stopFd);
    // Closing the client removes its ports, its queue and every connection they had.
    if (seq != nullptr) snd_seq_close(seq);
  }

  uint32_t OutCount() override { return outputs.Size(); }

  uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) override {
    std::lock_guard lock(setupMutex);
    const Output* output = outputs.At(device);
    if (output == nullptr) return MMSYSERR_BADDEVICEID;
    caps = output->caps;
    return MMSYSERR_NOERROR;
  }

  bool OutPresent(uint32_t device) override {
    const Output* output = outputs.At(device);
    return output != nullptr && !output->gone.load(std::memory_order_acquire);
  }
  bool InPresent(uint32_t device) override {
    const Input* input = inputs.At(device);
    return input != nullptr && !input->gone.load(std::memory_order_acquire);
  }

  void SetPortsChangedCallback(void (*callback)(uintptr_t), uintptr_t context) override {
    changedContext.store(context, std::memory_order_relaxed);
    changedCallback.store(callback, std::memory_order_release);
  }

  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override {
    handle = 0;
    Output* output = outputs.At(device);
    if (output == nullptr) return MMSYSERR_BADDEVICEID;
    std::lock_guard lock(setupMutex);
    if (output->handle.load(std::memory_order_relaxed) != 0) return MMSYSERR_ALLOCATED;
    if (output->gone.load(std::memory_order_acquire)) return MMSYSERR_NODRIVER;
    const int port = snd_seq_create_simple_port(
        seq, ("Out " + std::to_string(device)).c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) return ResultOf(port);
    if (const int err = snd_seq_connect_to(seq, port, output->client, output->port); err < 0) {
      snd_seq_delete_simple_port(seq, port);
      return ResultOf(err);
    }
    output->ownPort.store(port, std::memory_order_relaxed);
    handle = NewPortHandle(nextSerial, device);
    output->handle.store(handle, std::memory_order_release);
    return MMSYSERR_NOERROR;
  }

  uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) override {
    Output* output = FindOutput(handle);
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    snd_seq_event_t event;
    if (!PackedToSeqEvent(packed, event)) return MMSYSERR_INVALPARAM;
    return SendNow(*output, event);
  }

  uint32_t OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) override {
    Output* output = FindOutput(handle);
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    if (data == nullptr || length == 0) return MMSYSERR_INVALPARAM;
    // The kernel copies each piece, so the caller's bytes are free on return; the pieces after
    // the first wait on the queue for the wire, nobody sleeps for them.
    return SendLongNow(*output, data, length);
  }

  uint32_t OutReset(MidiHandle handle) override {
    Output* output = FindOutput(handle);
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    uint32_t result = MMSYSERR_NOERROR;
    for (uint32_t message : PortResetMessages()) {
      snd_seq_event_t event;
      PackedToSeqEvent(message, event);
      if (const uint32_t code = SendNow(*output, event)) result = code;
    }
    return result;
  }

  uint32_t OutClose(MidiHandle handle) override {
    const uint32_t device = DeviceOfHandle(handle);
    Output* output = handle != 0 ? outputs.At(device) : nullptr;
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(setupMutex);
    MidiHandle expected = handle;
    if (!output->handle.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
      return MMSYSERR_INVALHANDLE;
    }
    DropScheduled(*output);
    const int port = output->ownPort.exchange(-1, std::memory_order_relaxed);
    return ResultOf(snd_seq_delete_simple_port(seq, port));
  }

  // Every port plays on the client's queue: events are handed over ahead and the kernel sends
  // each at its time, whenever the timer thread runs.
  bool OutTimed(MidiHandle handle) override { return queue >= 0 && FindOutput(handle) != nullptr; }

  uint32_t OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) override {
    Output* output = FindOutput(handle);
    if (output == nullptr || queue < 0) return MMSYSERR_INVALHANDLE;
    const int64_t queueMinusMonotonic = MeasureQueueMinusMonotonic();
    output->queueMinusMonotonic.store(queueMinusMonotonic, std::memory_order_relaxed);
    output->queueAtSongZero.store(monotonicNs + queueMinusMonotonic - songNs, std::memory_order_relaxed);
    output->mayMoveTimeline.store(true, std::memory_order_relaxed);
    ForgetLongs(*output);
    return MMSYSERR_NOERROR;
  }

  uint32_t OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) override {
    Output* output = FindOutput(handle);
    if (output == nullptr || queue < 0) return MMSYSERR_INVALHANDLE;
    snd_seq_event_t event;
    if (!PackedToSeqEvent(packed, event)) return MMSYSERR_INVALPARAM;
    // Nothing goes between the pieces of a SysEx: its status byte would cut it short.
    if (output->longInProgress.nextPiece != 0) return MIDIERR_NOTREADY;
    ScheduleAt(*output, event, QueueTimeOf(*output, songNs));
    return Send(*output, event, false);
  }

  uint32_t OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length, int64_t songNs,
                           uintptr_t tag) override {
    Output* output = FindOutput(handle);
    if (output == nullptr || queue < 0) return MMSYSERR_INVALHANDLE;
    if (data == nullptr || length == 0) return MMSYSERR_INVALPARAM;
    const uint32_t code = SendTimedLong(*output, data, length, songNs, tag);
    if (code == MMSYSERR_NOERROR && tag != 0) {
      auto& handed = output->handedLongs[output->nextHandedLong.fetch_add(1, std::memory_order_relaxed) %
                                         output->handedLongs.size()];
      handed.songNs.store(songNs, std::memory_order_relaxed);
      handed.endQueueNs.store(output->sysExUntil.load(std::memory_order_relaxed), std::memory_order_relaxed);
      handed.tag.store(tag, std::memory_order_release);
    }
    return code;
  }

  uint32_t OutDropPending(MidiHandle handle, TimedDrop* dropped) override {
    Output* output = FindOutput(handle);
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    // Taken back is what is due from now on. What was due before stays and goes out even where
    // the kernel's timer runs late and has not sent it yet: it counts as heard, so taking it
    // back would lose it.
    int64_t from = INT64_MIN;
    if (dropped != nullptr && queue >= 0) {
      from = QueueNowNs();
      // Nothing still held: nothing to take back, and no song time to tell.
      if (output->lastScheduledAt.load(std::memory_order_relaxed) >= from)
        dropped->fromSongNs = from - output->queueAtSongZero.load(std::memory_order_relaxed);
      int64_t earliestEnd = INT64_MAX;
      int64_t cutSongNs = INT64_MAX;
      for (auto& handed : output->handedLongs) {
        const uintptr_t tag = handed.tag.load(std::memory_order_acquire);
        const int64_t end = handed.endQueueNs.load(std::memory_order_relaxed);
        // A SysEx cut short must go again whole.
        if (tag != 0 && end >= from && end < earliestEnd) {
          earliestEnd = end;
          dropped->firstLongTag = tag;
          cutSongNs = handed.songNs.load(std::memory_order_relaxed);
        }
      }
      // One whose pieces are not all queued yet is cut short whenever the drop comes; any
      // handed over whole came before it.
      const Output::LongInProgress& progress = output->longInProgress;
      if (dropped->firstLongTag == 0 && progress.nextPiece != 0) {
        dropped->firstLongTag = progress.tag;
        cutSongNs = progress.songNs;
      }
      // What was handed over after a SysEx waits on the queue for its end: the drop took all of
      // it, though its song times may lie before the queue time of the drop.
      if (cutSongNs != INT64_MAX) dropped->fromSongNs = std::min(dropped->fromSongNs, cutSongNs + 1);
    }
    ForgetLongs(*output);
    output->lastScheduledAt.store(0, std::memory_order_relaxed);
    const uint32_t result = DropScheduled(*output, from);
    output->afterDropAt.store(from, std::memory_order_relaxed);
    output->mayMoveTimeline.store(true, std::memory_order_relaxed);
    return result;
  }

  // The sender's thread may be held up for tens of ms on a busy machine; what the kernel holds
  // is sent on time regardless, and a drop takes back whatever it holds.
  int64_t OutTimedLookAheadNs(MidiHandle /*handle*/) override { return kLookAheadNs; }

  // The queue's own time, so that the song clock follows a timeline the port moved.
  bool OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) override {
    const Output* output = FindOutput(handle);
    if (output == nullptr || queue < 0) return false;
    const int64_t queueMinusMonotonic = output->queueMinusMonotonic.load(std::memory_order_relaxed);
    if (queueMinusMonotonic == INT64_MIN) return false;
    clock.songNs = nowNs + queueMinusMonotonic - output->queueAtSongZero.load(std::memory_order_relaxed);
    clock.heardSongNs = clock.songNs;
    // A SysEx still going out is not heard yet, nor what waits for its end.
    if (nowNs + queueMinusMonotonic < output->holdUntil.load(std::memory_order_relaxed))
      clock.heardSongNs = std::min(clock.songNs, output->holdSongNs.load(std::memory_order_relaxed) - 1);
    clock.steps = output->timelineMoves.load(std::memory_order_relaxed);
    clock.underruns = 0;
    return true;
  }

  int64_t OutTimedPlayedNs(MidiHandle handle) override {
    const Output* output = FindOutput(handle);
    if (output == nullptr || queue < 0) return INT64_MIN;
    return QueueNowNs() - output->queueAtSongZero.load(std::memory_order_relaxed);
  }

  // A client may pass on what it receives ("Midi Through" does): its ports form one group.
  int32_t OutGroup(uint32_t device) override {
    const Output* output = outputs.At(device);
    return output != nullptr ? output->client.load(std::memory_order_relaxed) : -1;
  }
  int32_t InGroup(uint32_t device) override {
    const Input* input = inputs.At(device);
    return input != nullptr ? input->client.load(std::memory_order_relaxed) : -1;
  }

  uint32_t InCount() override { return inputs.Size(); }

  std::string InName(uint32_t device) override {
    std::lock_guard lock(setupMutex);
    const Input* input = inputs.At(device);
    return input != nullptr ? input->name : "";
  }

  uint32_t InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback, uintptr_t instance) override {
    handle = 0;
    Input* input = inputs.At(device);
    if (input == nullptr) return MMSYSERR_BADDEVICEID;
    if (callback == nullptr) return MMSYSERR_INVALPARAM;
    std::lock_guard setup(setupMutex);
    if (input->callback.Handle() != 0) return MMSYSERR_ALLOCATED;
    if (input->gone.load(std::memory_order_acquire)) return MMSYSERR_NODRIVER;
    if (const uint32_t code = StartInputThread()) return code;
    const int port = snd_seq_create_simple_port(
        seq, ("In " + std::to_string(device)).c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) return ResultOf(port);
    if (const int err = snd_seq_connect_from(seq, port, input->client, input->port); err < 0) {
      snd_seq_delete_simple_port(seq, port);
      return ResultOf(err);
    }
    input->ownPort.store(port, std::memory_order_relaxed);
    const MidiHandle fresh = NewPortHandle(nextSerial, device);
    input->callback.Open(fresh, callback, instance);
    handle = fresh;
    return MMSYSERR_NOERROR;
  }

  uint32_t InStart(MidiHandle handle) override {
    Input* input = FindInput(handle);
    if (input == nullptr) return MMSYSERR_INVALHANDLE;
    input->callback.Start(timeGetTime());
    return MMSYSERR_NOERROR;
  }

  uint32_t InStop(MidiHandle handle) override {
    Input* input = FindInput(handle);
    if (input == nullptr) return MMSYSERR_INVALHANDLE;
    input->callback.Stop();
    return MMSYSERR_NOERROR;
  }

  uint32_t InClose(MidiHandle handle) override {
    Input* input = FindInput(handle);
    if (input == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard setup(setupMutex);
    if (!input->callback.Close(handle)) return MMSYSERR_INVALHANDLE;
    const int port = input->ownPort.exchange(-1, std::memory_order_relaxed);
    return ResultOf(snd_seq_delete_simple_port(seq, port));
  }

  bool Rescan() override {
    if (seq == nullptr) return false;
    std::lock_guard lock(setupMutex);
    const std::vector<ListedPort> listed = ListPorts();
    const uint32_t version = LibraryVersion();
    bool changed = false;
    constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    changed |= Follow(outputs, listed, kWritable, [&](Output& output, const ListedPort& port, bool fresh) {
      output.caps = CapsOf(port, version);
      output.rawMidi = port.card || (port.type & SND_SEQ_PORT_TYPE_HARDWARE) != 0;
      if (fresh) output.tag = static_cast<int>(outputs.Size() % 127) + 1;
    });
    changed |= Follow(inputs, listed, kReadable, [&](Input& input, const ListedPort& port, bool) {
      input.name = SeqPortName(port.client, port.clientName, port.portName);
    });
    return changed;
  }

 private:
  // alsa-lib copies a SysEx piece into a buffer of its own before writing it, and compares the
  // piece's bytes with that buffer's size counted in events: the buffer it sized for the last
  // piece is too small for the next, and it reallocates it for every piece, on the timer thread.
  // A first event of as many events' worth of bytes as a piece has bytes leaves it large enough
  // for good. The kernel refuses that event (no queue of this client yet, and more cells than
  // the pool has), so nothing is sent.
  void GrowEventBuffer() {
    constexpr size_t kPieceEventBytes = sizeof(snd_seq_event_t) + kSysExChunk;
    static_assert(kPieceEventBytes > kPoolCells, "the event must be too large for the pool");
    std::vector<uint8_t> bytes((kPieceEventBytes - 1) * sizeof(snd_seq_event_t), 0);
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_sysex(&event, static_cast<unsigned>(bytes.size()), bytes.data());
    snd_seq_event_output_direct(seq, &event);
  }

  void OpenQueue() {
    queue = snd_seq_alloc_named_queue(seq, "Zelbrin");
    if (queue < 0) return;
    if (snd_seq_start_queue(seq, queue, nullptr) < 0 || snd_seq_drain_output(seq) < 0) {
      snd_seq_free_queue(seq, queue);
      queue = -1;
    }
  }

  std::vector<ListedPort> ListPorts() const {
    std::vector<ListedPort> listed;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
      const int clientId = snd_seq_client_info_get_client(client);
      if (clientId == SND_SEQ_CLIENT_SYSTEM || clientId == ownClient) continue;
      const std::string clientName = Trimmed(snd_seq_client_info_get_name(client));
      snd_seq_port_info_set_client(port, clientId);
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(seq, port) >= 0) {
        const unsigned caps = snd_seq_port_info_get_capability(port);
        if ((caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
        listed.push_back(
            ListedPort{clientId, snd_seq_port_info_get_port(port), caps, snd_seq_port_info_get_type(port),
                       snd_seq_port_info_get_synth_voices(port), snd_seq_client_info_get_card(client) >= 0,
                       clientName, Trimmed(snd_seq_port_info_get_name(port))});
      }
    }
    return listed;
  }

  // Matches the listed ports that have the capabilities against the slots: one still at its
  // address stays; one whose device came back under another number takes the slot it had and
  // an open port of it is connected again; a new one gets a new slot; a slot whose port is no
  // longer listed is gone (its announcement may have been missed).
  template <class T, class Fill>
  bool Follow(Slots<T>& slots, const std::vector<ListedPort>& listed, unsigned needed, Fill&& fill) {
    bool changed = false;
    std::vector<bool> seen(slots.Size(), false);
    for (const ListedPort& port : listed) {
      if ((port.caps & needed) != needed) continue;
      const std::string key = port.clientName + ":" + port.portName;
      T* slot = nullptr;
      for (uint32_t i = 0; i < slots.Size() && slot == nullptr; ++i) {
        T* s = slots.At(i);
        if (!seen[i] && !s->gone.load() && s->client.load() == port.client && s->port.load() == port.port) {
          slot = s;
          seen[i] = true;
        }
      }
      if (slot != nullptr) continue;
      for (uint32_t i = 0; i < slots.Size() && slot == nullptr; ++i) {
        T* s = slots.At(i);
        if (!seen[i] && s->gone.load() && s->key == key) {
          slot = s;
          seen[i] = true;
          s->client.store(port.client);
          s->port.store(port.port);
          fill(*s, port, false);
          const int own = s->ownPort.load();
          if (own >= 0) {
            if constexpr (std::is_same_v<T, Output>) {
              snd_seq_connect_to(seq, own, port.client, port.port);
            } else {
              snd_seq_connect_from(seq, own, port.client, port.port);
            }
          }
          s->gone.store(false, std::memory_order_release);
          changed = true;
        }
      }
      if (slot != nullptr) continue;
      T* fresh = slots.Add();
      if (fresh == nullptr) continue;
      fresh->client.store(port.client);
      fresh->port.store(port.port);
      fresh->key = key;
      fill(*fresh, port, true);
      slots.Publish();
      seen.push_back(true);
      changed = true;
    }
    for (uint32_t i = 0; i < slots.Size(); ++i) {
      if (seen[i] || slots.At(i)->gone.load()) continue;
      slots.At(i)->gone.store(true, std::memory_order_release);
      changed = true;
    }
    return changed;
  }

  static MidiOutCaps CapsOf(const ListedPort& port, uint32_t version) {
    MidiOutCaps caps;
    caps.szPname = SeqPortName(port.client, port.clientName, port.portName);
    const bool synth = (port.type & (SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_SYNTHESIZER)) != 0;
    if ((port.type & SND_SEQ_PORT_TYPE_HARDWARE) != 0) {
      caps.wTechnology = synth ? MOD_SYNTH : MOD_MIDIPORT;
    } else {
      caps.wTechnology = MOD_SWSYNTH;
    }
    const int voices = port.voices;
    caps.wVoices = caps.wNotes = static_cast<uint16_t>(voices > 0xFFFF ? 0xFFFF : (voices < 0 ? 0 : voices));
    caps.wChannelMask = 0xFFFF;
    caps.vDriverVersion = version;
    return caps;
  }

  Output* FindOutput(MidiHandle handle) const {
    if (handle == 0) return nullptr;
    Output* output = outputs.At(DeviceOfHandle(handle));
    if (output == nullptr || output->handle.load(std::memory_order_acquire) != handle) return nullptr;
    // A device that went takes nothing more, until it comes back.
    return output->gone.load(std::memory_order_acquire) ? nullptr : output;
  }

  Input* FindInput(MidiHandle handle) const {
    if (handle == 0) return nullptr;
    Input* input = inputs.At(DeviceOfHandle(handle));
    return input != nullptr && input->callback.Handle() == handle ? input : nullptr;
  }

  int64_t QueueNowNs() const {
    snd_seq_queue_status_t* status;
    snd_seq_queue_status_alloca(&status);
    if (snd_seq_get_queue_status(seq, queue, status) < 0) return 0;
    const snd_seq_real_time_t* now = snd_seq_queue_status_get_real_time(status);
    return static_cast<int64_t>(now->tv_sec) * 1'000'000'000 + now->tv_nsec;
  }

  // Queue time minus CLOCK_MONOTONIC; the kernel's answer is placed in the middle of the wait
  // for it, which may be long on a busy machine.
  int64_t MeasureQueueMinusMonotonic() const {
    const int64_t before = MonotonicNanos();
    const int64_t queueNow = QueueNowNs();
    const int64_t after = MonotonicNanos();
    return queueNow - (before + (after - before) / 2);
  }

  // The first event handed over with nothing of the port queued: playing starts (or goes on) at
  // an instant already past when the tick comes, and events before "now" may still follow from
  // other tracks; the timeline moves back so that the earlier of now and this event goes out
  // kStartLeadNs from now, and the port's clock tells the engine.
  void MoveTimelineForFirstEvent(Output& output, int64_t songNs) const {
    if (!output.mayMoveTimeline.exchange(false, std::memory_order_relaxed)) return;
    const int64_t queueMinusMonotonic = output.queueMinusMonotonic.load(std::memory_order_relaxed);
    if (queueMinusMonotonic == INT64_MIN) return;
    const int64_t queueNow = MonotonicNanos() + queueMinusMonotonic;
    const int64_t zero = output.queueAtSongZero.load(std::memory_order_relaxed);
    const int64_t from = std::min(queueNow - zero, songNs);
    output.queueAtSongZero.store(queueNow + kStartLeadNs - from, std::memory_order_relaxed);
    output.timelineMoves.fetch_add(1, std::memory_order_relaxed);
  }

  // The queue time of song time songNs: after the SysEx still going out, never before the queue
  // started.
  int64_t QueueTimeOf(Output& output, int64_t songNs) const {
    MoveTimelineForFirstEvent(output, songNs);
    const int64_t at = output.queueAtSongZero.load(std::memory_order_relaxed) + songNs;
    return std::max<int64_t>({at, 0, output.sysExUntil.load(std::memory_order_relaxed)});
  }

  void ScheduleAt(Output& output, snd_seq_event_t& event, int64_t at) const {
    const snd_seq_real_time_t time = RealTime(at);
    snd_seq_ev_schedule_real(&event, queue, 0, &time);
    // Handed over again: what is sent at once no longer waits for the queue.
    output.afterDropAt.store(INT64_MIN, std::memory_order_relaxed);
    if (at > output.lastScheduledAt.load(std::memory_order_relaxed))
      output.lastScheduledAt.store(at, std::memory_order_relaxed);
  }

  // The queue's time from the anchor's measure, without a call into the kernel.
  int64_t QueueNowOf(const Output& output) const {
    const int64_t queueMinusMonotonic = output.queueMinusMonotonic.load(std::memory_order_relaxed);
    return queueMinusMonotonic == INT64_MIN ? QueueNowNs() : MonotonicNanos() + queueMinusMonotonic;
  }

  // Queues the pieces of a SysEx from its song time on, those for a raw MIDI wire each once the
  // one before has drained. Where the kernel's pool has no room for a piece, the message waits
  // half-sent: handed over again, it goes on at that piece. Called by the sender only.
  uint32_t SendTimedLong(Output& output, const uint8_t* data, uint32_t length, int64_t songNs,
                         uintptr_t tag) {
    Output::LongInProgress& progress = output.longInProgress;
    if (progress.nextPiece != 0 && (progress.tag != tag || progress.data != data ||
                                    progress.length != length || progress.songNs != songNs))
      progress = {};
    const uint32_t chunks = SysExChunkCount(length);
    const int64_t pace = output.rawMidi ? kChunkPaceNs : 0;
    for (uint32_t index = progress.nextPiece; index < chunks; ++index) {
      snd_seq_event_t event;
      SysExChunkEvent(data, length, index, event);
      // A piece queued late goes out when queued: the next one keeps its distance from then.
      const int64_t now = QueueNowOf(output);
      const int64_t at = index == 0 ? std::max(QueueTimeOf(output, songNs), now)
                                    : std::max(progress.lastPieceAt + pace, pace != 0 ? now : 0);
      ScheduleAt(output, event, at);
      const uint32_t code = Send(output, event, false);
      if (code != MMSYSERR_NOERROR) {
        if (code == MIDIERR_NOTREADY && index > 0) {
          progress.nextPiece = index;
          return code;
        }
        // Refused for good: what went of it is all that goes, and nothing overtakes that.
        if (index > 0) output.sysExUntil.store(progress.lastPieceAt, std::memory_order_relaxed);
        progress = {};
        return code;
      }
      if (index == 0) {
        progress = {tag, data, length, 0, songNs, at};
        Hold(output, songNs, at + pace * (chunks - 1), now);
      }
      progress.lastPieceAt = at;
    }
    output.sysExUntil.store(progress.lastPieceAt, std::memory_order_relaxed);
    Hold(output, songNs, progress.lastPieceAt, QueueNowOf(output));
    progress = {};
    return MMSYSERR_NOERROR;
  }

  // The sound stands before songNs until queue time until; a hold still running keeps its
  // earlier song time.
  static void Hold(Output& output, int64_t songNs, int64_t until, int64_t now) {
    const bool running = now < output.holdUntil.load(std::memory_order_relaxed);
    if (!running || songNs < output.holdSongNs.load(std::memory_order_relaxed))
      output.holdSongNs.store(songNs, std::memory_order_relaxed);
    output.holdUntil.store(std::max(until, output.holdUntil.load(std::memory_order_relaxed)),
                           std::memory_order_relaxed);
  }

  // Nothing of the port's SysEx messages is queued any longer (a drop, or a new anchor).
  static void ForgetLongs(Output& output) {
    output.sysExUntil.store(0, std::memory_order_relaxed);
    for (auto& handed : output.handedLongs) handed.tag.store(0, std::memory_order_relaxed);
    output.longInProgress = {};
    output.holdSongNs.store(INT64_MAX, std::memory_order_relaxed);
    output.holdUntil.store(INT64_MIN, std::memory_order_relaxed);
  }

  // The first piece at once, the others after it as the wire drains them. These go through the
  // client's output buffer, under a lock: the timer thread's pieces take alsa-lib's other
  // buffer, which only that thread uses, and so it takes no lock.
  uint32_t SendLongNow(Output& output, const uint8_t* data, uint32_t length) {
    const bool paced = output.rawMidi;
    const uint32_t chunks = SysExChunkCount(length);
    std::lock_guard lock(bufferMutex);
    for (uint32_t index = 0; index < chunks; ++index) {
      snd_seq_event_t event;
      SysExChunkEvent(data, length, index, event);
      const int64_t delay = paced ? kChunkPaceNs * index : 0;
      const bool direct = index == 0 || queue < 0;
      if (!direct) {
        const snd_seq_real_time_t time = RealTime(delay);
        snd_seq_ev_schedule_real(&event, queue, 1, &time);
      } else if (index > 0 && paced) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(kChunkPaceNs));
      }
      PrepareSend(output, event, direct, -1);
      int err = snd_seq_event_output_buffer(seq, &event);
      if (err >= 0) err = snd_seq_drain_output(seq);
      if (err < 0) {
        // What the kernel did not take is not sent later by surprise.
        snd_seq_drop_output_buffer(seq);
        return ResultOf(err);
      }
    }
    return MMSYSERR_NOERROR;
  }

  // Removes the port's events due at or after queue time from; all of them for INT64_MIN.
  uint32_t DropScheduled(Output& output, int64_t from = INT64_MIN) {
    if (queue < 0) return MMSYSERR_NOERROR;
    ForgetLongs(output);
    snd_seq_remove_events_t* remove;
    snd_seq_remove_events_alloca(&remove);
    snd_seq_remove_events_set_queue(remove, queue);
    unsigned condition = SND_SEQ_REMOVE_OUTPUT | SND_SEQ_REMOVE_TAG_MATCH;
    if (from != INT64_MIN) {
      condition |= SND_SEQ_REMOVE_TIME_AFTER;
      snd_seq_timestamp_t time{};
      time.time = RealTime(from);
      snd_seq_remove_events_set_time(remove, &time);
    }
    snd_seq_remove_events_set_condition(remove, condition);
    snd_seq_remove_events_set_tag(remove, output.tag);
    // It looks through the output buffer too.
    std::lock_guard lock(bufferMutex);
    return ResultOf(snd_seq_remove_events(seq, remove));
  }

  static snd_seq_real_time_t RealTime(int64_t ns) {
    ns = std::max<int64_t>(ns, 0);
    return {static_cast<unsigned>(ns / 1'000'000'000), static_cast<unsigned>(ns % 1'000'000'000)};
  }

  // At once; but after a drop that left due events in the queue, right behind them, so that a
  // reset is never overtaken by a note it has to end. Such a message is not tagged: no later
  // drop takes it back.
  uint32_t SendNow(Output& output, snd_seq_event_t& event) {
    const int64_t after = output.afterDropAt.load(std::memory_order_relaxed);
    if (after == INT64_MIN || queue < 0) return Send(output, event);
    const snd_seq_real_time_t time = RealTime(after);
    snd_seq_ev_schedule_real(&event, queue, 0, &time);
    return Send(output, event, false, 0);
  }

  static void PrepareSend(const Output& output, snd_seq_event_t& event, bool direct, int tag) {
    snd_seq_ev_set_source(&event, output.ownPort.load(std::memory_order_relaxed));
    snd_seq_ev_set_subs(&event);
    if (direct) snd_seq_ev_set_direct(&event);
    event.tag = static_cast<unsigned char>(tag < 0 ? output.tag : tag);
  }

  // A short message or a SysEx piece of the sender; see GrowEventBuffer for the latter.
  uint32_t Send(const Output& output, snd_seq_event_t& event, bool direct = true, int tag = -1) {
    PrepareSend(output, event, direct, tag);
    const int err = snd_seq_event_output_direct(seq, &event);
    return err < 0 ? ResultOf(err) : MMSYSERR_NOERROR;
  }

  uint32_t StartInputThread() {
    if (inputThread.joinable()) return MMSYSERR_NOERROR;
    stopFd = eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) return MMSYSERR_NOMEM;
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    fds[0] = pollfd{stopFd, POLLIN, 0};
    snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
    try {
      inputThread = std::thread([this, fds = std::move(fds)]() mutable { ReceiveLoop(fds); });
    } catch (...) {
      close(stopFd);
      stopFd = -1;
      return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
  }

  void ReceiveLoop(std::vector<pollfd>& fds) {
    // The thread's coder is made before the first message comes, not when it comes.
    ThreadCoder();
    while (true) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if ((fds[0].revents & POLLIN) != 0) return;
      while (true) {
        snd_seq_event_t* event = nullptr;
        const int got = snd_seq_event_input(seq, &event);
        // -ENOSPC: the kernel dropped input while this thread was late; go on with what follows.
        if (got == -ENOSPC) continue;
        if (got < 0 || event == nullptr) break;
        Deliver(*event);
      }
    }
  }

  void Deliver(const snd_seq_event_t& event) {
    if (announcePort >= 0 && event.dest.port == announcePort) {
      Announced(event);
      return;
    }
    // SysEx from an input is not passed on: the program forwards short messages only.
    uint32_t packed = 0;
    if (!SeqEventToPacked(event, packed)) return;
    for (uint32_t i = 0; i < inputs.Size(); ++i) {
      Input* input = inputs.At(i);
      if (input->ownPort.load(std::memory_order_relaxed) != event.dest.port) continue;
      input->callback.Deliver(packed, timeGetTime());
      return;
    }
  }

  // A device that leaves takes its ports at once: nothing more is sent to them. The lists are
  // brought up to date by Rescan, on the thread that owns them.
  void Announced(const snd_seq_event_t& event) {
    const snd_seq_addr_t& addr = event.data.addr;
    if (addr.client == ownClient) return;
    bool notify = false;
    switch (event.type) {
      case SND_SEQ_EVENT_CLIENT_EXIT:
      case SND_SEQ_EVENT_PORT_EXIT: {
        const bool wholeClient = event.type == SND_SEQ_EVENT_CLIENT_EXIT;
        auto leave = [&](auto& slots) {
          for (uint32_t i = 0; i < slots.Size(); ++i) {
            Endpoint* e = slots.At(i);
            if (e->client.load() == addr.client && (wholeClient || e->port.load() == addr.port)) {
              e->gone.store(true, std::memory_order_release);
            }
          }
        };
        leave(outputs);
        leave(inputs);
        notify = true;
        break;
      }
      case SND_SEQ_EVENT_CLIENT_START:
      case SND_SEQ_EVENT_PORT_START:
        notify = true;
        break;
      default:
        break;
    }
    auto* callback = changedCallback.load(std::memory_order_acquire);
    if (notify && callback != nullptr) callback(changedContext.load(std::memory_order_relaxed));
  }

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

}  // namespace

// By hand, as libasound's coder does it, so that the timer thread needs no coder of its own:
// making one allocates.
bool PackedToSeqEvent(uint32_t packed, snd_seq_event& event) {
  if (!IsSendableShortMessage(packed)) return false;
  const auto status = static_cast<uint8_t>(packed);
  const auto data1 = static_cast<uint8_t>(packed >> 8);
  const auto data2 = static_cast<uint8_t>(packed >> 16);
  const uint8_t channel = status & 0x0F;
  snd_seq_ev_clear(&event);
  switch (status & 0xF0) {
    case 0x80:
      snd_seq_ev_set_noteoff(&event, channel, data1, data2);
      return true;
    case 0x90:
      snd_seq_ev_set_noteon(&event, channel, data1, data2);
      return true;
    case 0xA0:
      snd_seq_ev_set_keypress(&event, channel, data1, data2);
      return true;
    case 0xB0:
      snd_seq_ev_set_controller(&event, channel, data1, data2);
      return true;
    case 0xC0:
      snd_seq_ev_set_pgmchange(&event, channel, data1);
      return true;
    case 0xD0:
      snd_seq_ev_set_chanpress(&event, channel, data1);
      return true;
    case 0xE0:
      snd_seq_ev_set_pitchbend(&event, channel, (data2 << 7 | data1) - 8192);
      return true;
    default:
      break;
  }
  snd_seq_ev_set_fixed(&event);
  switch (status) {
    case 0xF1:
      event.type = SND_SEQ_EVENT_QFRAME;
      event.data.control.value = data1;
      return true;
    case 0xF2:
      event.type = SND_SEQ_EVENT_SONGPOS;
      event.data.control.value = data2 << 7 | data1;
      return true;
    case 0xF3:
      event.type = SND_SEQ_EVENT_SONGSEL;
      event.data.control.value = data1;
      return true;
    case 0xF6:
      event.type = SND_SEQ_EVENT_TUNE_REQUEST;
      return true;
    case 0xF8:
      event.type = SND_SEQ_EVENT_CLOCK;
      return true;
    case 0xFA:
      event.type = SND_SEQ_EVENT_START;
      return true;
    case 0xFB:
      event.type = SND_SEQ_EVENT_CONTINUE;
      return true;
    case 0xFC:
      event.type = SND_SEQ_EVENT_STOP;
      return true;
    case 0xFE:
      event.type = SND_SEQ_EVENT_SENSING;
      return true;
    case 0xFF:
      event.type = SND_SEQ_EVENT_RESET;
      return true;
    default:
      return false;
  }
}

bool SeqEventToPacked(const snd_seq_event& event, uint32_t& packed) {
  if (event.type == SND_SEQ_EVENT_SYSEX) return false;
  snd_midi_event_t* coder = ThreadCoder();
  if (coder == nullptr) return false;
  unsigned char bytes[12];
  snd_midi_event_reset_decode(coder);
  const long count = snd_midi_event_decode(coder, bytes, sizeof bytes, &event);
  if (count <= 0 || count > 3 || ShortMessageLength(bytes[0]) != count) return false;
  packed = 0;
  for (long i = 0; i < count; ++i) packed |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return true;
}

std::string SeqPortName(int clientId, const std::string& client, const std::string& port) {
  // Ports usually repeat their client's name ("Midi Through" / "Midi Through Port-0"); saying it
  // once keeps the telling part within the 31 bytes.
  std::string name = std::to_string(clientId) + ":" + client + ":";
  if (port.size() > client.size() + 1 && port.compare(0, client.size(), client) == 0 &&
      port[client.size()] == ' ') {
    name += port.substr(client.size() + 1);
  } else {
    name += port;
  }
  if (name.size() <= kNameLimit) return name;
  size_t cut = kNameLimit;
  // Step back over UTF-8 continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  while (cut > 0 && name[cut - 1] == ' ') --cut;
  name.resize(cut);
  return name;
}

void SysExChunkEvent(const uint8_t* data, uint32_t length, uint32_t index, snd_seq_event& event,
                     uint32_t chunk) {
  const uint32_t offset = index * chunk;
  const uint32_t size = offset < length ? std::min(chunk, length - offset) : 0;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_sysex(&event, size, const_cast<uint8_t*>(data) + offset);
}

std::unique_ptr<MidiSystem> CreateAlsaMidiSystem() {
  try {
    return std::make_unique<AlsaMidiSystem>();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zelbrin
