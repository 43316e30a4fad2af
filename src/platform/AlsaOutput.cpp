#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/AlsaCheck_p.h"
#include "platform/AlsaSystem_p.h"
#include "platform/MsClock.h"
#include "platform/ShortMessage_p.h"

namespace zelbrin::alsa {
namespace {

// How far ahead events are handed to the kernel's queue: enough to ride out the sender's thread
// being held up on a busy machine; a drop takes back whatever the queue still holds.
constexpr int64_t kKernelLookAheadNs = 100'000'000;
// A raw MIDI wire takes 320 us per byte at 31250 baud; a piece of a SysEx is sent once the
// previous one has drained from the kernel's buffer.
constexpr int64_t kChunkPaceNs = int64_t{320'000} * kSysExChunk;
// How far ahead the first event after an anchor or a drop goes out: room for the rest of that
// first hand-over (every track's events at the same instant), which would otherwise be late.
constexpr int64_t kStartLeadNs = 10'000'000;

}  // namespace

uint32_t AlsaMidiSystem::OutOpen(MidiHandle& handle, uint32_t device) {
  handle = 0;
  Output* output = outputs.At(device);
  if (output == nullptr) return MMSYSERR_BADDEVICEID;
  std::lock_guard lock(setupMutex);
  if (output->handle.load(std::memory_order_relaxed) != 0) return MMSYSERR_ALLOCATED;
  if (output->gone.load(std::memory_order_acquire)) return MMSYSERR_NODRIVER;
  output->openError.clear();
  const int port = snd_seq_create_simple_port(seq, ("Out " + std::to_string(device)).c_str(),
                                              SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) {
    output->openError = AlsaFailure("snd_seq_create_simple_port", port);
    return ResultOf(port);
  }
  if (const int err = snd_seq_connect_to(seq, port, output->client, output->port); err < 0) {
    output->openError = AlsaFailure("snd_seq_connect_to", err) + " (" + output->key + ")";
    snd_seq_delete_simple_port(seq, port);
    return ResultOf(err);
  }
  output->ownPort.store(port, std::memory_order_relaxed);
  handle = NewPortHandle(nextSerial, device);
  output->handle.store(handle, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

std::string AlsaMidiSystem::OutOpenError(uint32_t device) {
  std::lock_guard lock(setupMutex);
  const Output* output = outputs.At(device);
  return output != nullptr ? output->openError : std::string();
}

uint32_t AlsaMidiSystem::OutShortMsg(MidiHandle handle, uint32_t packed) {
  Output* output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  snd_seq_event_t event;
  if (!PackedToSeqEvent(packed, event)) return MMSYSERR_INVALPARAM;
  return SendNow(*output, event);
}

uint32_t AlsaMidiSystem::OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) {
  Output* output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  if (data == nullptr || length == 0) return MMSYSERR_INVALPARAM;
  // The kernel copies each piece, so the caller's bytes are free on return; the pieces after
  // the first wait on the queue for the wire, nobody sleeps for them.
  return SendLongNow(*output, data, length);
}

uint32_t AlsaMidiSystem::OutReset(MidiHandle handle) {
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

uint32_t AlsaMidiSystem::OutClose(MidiHandle handle) {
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
bool AlsaMidiSystem::OutTimed(MidiHandle handle) {
  return queue >= 0 && FindOutput(handle) != nullptr;
}

uint32_t AlsaMidiSystem::OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) {
  Output* output = FindOutput(handle);
  if (output == nullptr || queue < 0) return MMSYSERR_INVALHANDLE;
  const int64_t queueMinusMonotonic = MeasureQueueMinusMonotonic();
  output->queueMinusMonotonic.store(queueMinusMonotonic, std::memory_order_relaxed);
  output->queueAtSongZero.store(monotonicNs + queueMinusMonotonic - songNs, std::memory_order_relaxed);
  output->mayMoveTimeline.store(true, std::memory_order_relaxed);
  ForgetLongs(*output);
  return MMSYSERR_NOERROR;
}

uint32_t AlsaMidiSystem::OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) {
  Output* output = FindOutput(handle);
  if (output == nullptr || queue < 0) return MMSYSERR_INVALHANDLE;
  snd_seq_event_t event;
  if (!PackedToSeqEvent(packed, event)) return MMSYSERR_INVALPARAM;
  // Nothing goes between the pieces of a SysEx: its status byte would cut it short.
  if (output->longInProgress.nextPiece != 0) return MIDIERR_NOTREADY;
  ScheduleAt(*output, event, QueueTimeOf(*output, songNs));
  return Send(*output, event, false);
}

uint32_t AlsaMidiSystem::OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length,
                                         int64_t songNs, uintptr_t tag) {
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

uint32_t AlsaMidiSystem::OutDropPending(MidiHandle handle, TimedDrop* dropped) {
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
int64_t AlsaMidiSystem::OutTimedLookAheadNs(MidiHandle /*handle*/) {
  return kKernelLookAheadNs;
}

// The queue's own time, so that the song clock follows a timeline the port moved.
bool AlsaMidiSystem::OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) {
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

// alsa-lib copies a SysEx piece into a buffer of its own before writing it, and compares the
// piece's bytes with that buffer's size counted in events: the buffer it sized for the last
// piece is too small for the next, and it reallocates it for every piece, on the timer thread.
// A first event of as many events' worth of bytes as a piece has bytes leaves it large enough
// for good. The kernel refuses that event (no queue of this client yet, and more cells than
// the pool has), so nothing is sent.
void AlsaMidiSystem::GrowEventBuffer() {
  constexpr size_t kPieceEventBytes = sizeof(snd_seq_event_t) + kSysExChunk;
  static_assert(kPieceEventBytes > kPoolCells, "the event must be too large for the pool");
  std::vector<uint8_t> bytes((kPieceEventBytes - 1) * sizeof(snd_seq_event_t), 0);
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_sysex(&event, static_cast<unsigned>(bytes.size()), bytes.data());
  snd_seq_event_output_direct(seq, &event);
}

// Without a queue every port sends at once, on the timer thread's time.
void AlsaMidiSystem::OpenQueue(std::vector<std::string>& failures) {
  queue = snd_seq_alloc_named_queue(seq, "Zelbrin");
  if (queue < 0) {
    failures.push_back(AlsaFailure("snd_seq_alloc_named_queue", queue) + "; MIDI ports send without a queue");
    queue = -1;
    return;
  }
  int err = snd_seq_start_queue(seq, queue, nullptr);
  const char* call = "snd_seq_start_queue";
  if (err >= 0) {
    err = snd_seq_drain_output(seq);
    call = "snd_seq_drain_output";
  }
  if (err < 0) {
    failures.push_back(AlsaFailure(call, err) + "; MIDI ports send without a queue");
    snd_seq_free_queue(seq, queue);
    queue = -1;
  }
}

Output* AlsaMidiSystem::FindOutput(MidiHandle handle) const {
  if (handle == 0) return nullptr;
  Output* output = outputs.At(DeviceOfHandle(handle));
  if (output == nullptr || output->handle.load(std::memory_order_acquire) != handle) return nullptr;
  // A device that went takes nothing more, until it comes back.
  return output->gone.load(std::memory_order_acquire) ? nullptr : output;
}

int64_t AlsaMidiSystem::QueueNowNs() const {
  snd_seq_queue_status_t* status;
  snd_seq_queue_status_alloca(&status);
  if (snd_seq_get_queue_status(seq, queue, status) < 0) return 0;
  const snd_seq_real_time_t* now = snd_seq_queue_status_get_real_time(status);
  return static_cast<int64_t>(now->tv_sec) * 1'000'000'000 + now->tv_nsec;
}

// Queue time minus CLOCK_MONOTONIC; the kernel's answer is placed in the middle of the wait
// for it, which may be long on a busy machine.
int64_t AlsaMidiSystem::MeasureQueueMinusMonotonic() const {
  const int64_t before = MonotonicNanos();
  const int64_t queueNow = QueueNowNs();
  const int64_t after = MonotonicNanos();
  return queueNow - (before + (after - before) / 2);
}

// The first event handed over with nothing of the port queued: playing starts (or goes on) at
// an instant already past when the tick comes, and events before "now" may still follow from
// other tracks; the timeline moves back so that the earlier of now and this event goes out
// kStartLeadNs from now, and the port's clock tells the engine.
void AlsaMidiSystem::MoveTimelineForFirstEvent(Output& output, int64_t songNs) const {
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
int64_t AlsaMidiSystem::QueueTimeOf(Output& output, int64_t songNs) const {
  MoveTimelineForFirstEvent(output, songNs);
  const int64_t at = output.queueAtSongZero.load(std::memory_order_relaxed) + songNs;
  return std::max<int64_t>({at, 0, output.sysExUntil.load(std::memory_order_relaxed)});
}

void AlsaMidiSystem::ScheduleAt(Output& output, snd_seq_event_t& event, int64_t at) const {
  const snd_seq_real_time_t time = RealTime(at);
  snd_seq_ev_schedule_real(&event, queue, 0, &time);
  // Handed over again: what is sent at once no longer waits for the queue.
  output.afterDropAt.store(INT64_MIN, std::memory_order_relaxed);
  if (at > output.lastScheduledAt.load(std::memory_order_relaxed))
    output.lastScheduledAt.store(at, std::memory_order_relaxed);
}

// The queue's time from the anchor's measure, without a call into the kernel.
int64_t AlsaMidiSystem::QueueNowOf(const Output& output) const {
  const int64_t queueMinusMonotonic = output.queueMinusMonotonic.load(std::memory_order_relaxed);
  return queueMinusMonotonic == INT64_MIN ? QueueNowNs() : MonotonicNanos() + queueMinusMonotonic;
}

// Queues the pieces of a SysEx from its song time on, those for a raw MIDI wire each once the
// one before has drained. Where the kernel's pool has no room for a piece, the message waits
// half-sent: handed over again, it goes on at that piece. Called by the sender only.
uint32_t AlsaMidiSystem::SendTimedLong(Output& output, const uint8_t* data, uint32_t length, int64_t songNs,
                                       uintptr_t tag) {
  Output::LongInProgress& progress = output.longInProgress;
  if (progress.nextPiece != 0 && (progress.tag != tag || progress.data != data || progress.length != length ||
                                  progress.songNs != songNs))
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
void AlsaMidiSystem::Hold(Output& output, int64_t songNs, int64_t until, int64_t now) {
  const bool running = now < output.holdUntil.load(std::memory_order_relaxed);
  if (!running || songNs < output.holdSongNs.load(std::memory_order_relaxed))
    output.holdSongNs.store(songNs, std::memory_order_relaxed);
  output.holdUntil.store(std::max(until, output.holdUntil.load(std::memory_order_relaxed)),
                         std::memory_order_relaxed);
}

// Nothing of the port's SysEx messages is queued any longer (a drop, or a new anchor).
void AlsaMidiSystem::ForgetLongs(Output& output) {
  output.sysExUntil.store(0, std::memory_order_relaxed);
  for (auto& handed : output.handedLongs) handed.tag.store(0, std::memory_order_relaxed);
  output.longInProgress = {};
  output.holdSongNs.store(INT64_MAX, std::memory_order_relaxed);
  output.holdUntil.store(INT64_MIN, std::memory_order_relaxed);
}

// The first piece at once, the others after it as the wire drains them. These go through the
// client's output buffer, under a lock: the timer thread's pieces take alsa-lib's other
// buffer, which only that thread uses, and so it takes no lock.
uint32_t AlsaMidiSystem::SendLongNow(Output& output, const uint8_t* data, uint32_t length) {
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
uint32_t AlsaMidiSystem::DropScheduled(Output& output, int64_t from) {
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

snd_seq_real_time_t AlsaMidiSystem::RealTime(int64_t ns) {
  ns = std::max<int64_t>(ns, 0);
  return {static_cast<unsigned>(ns / 1'000'000'000), static_cast<unsigned>(ns % 1'000'000'000)};
}

// At once; but after a drop that left due events in the queue, right behind them, so that a
// reset is never overtaken by a note it has to end. Such a message is not tagged: no later
// drop takes it back.
uint32_t AlsaMidiSystem::SendNow(Output& output, snd_seq_event_t& event) {
  const int64_t after = output.afterDropAt.load(std::memory_order_relaxed);
  if (after == INT64_MIN || queue < 0) return Send(output, event);
  const snd_seq_real_time_t time = RealTime(after);
  snd_seq_ev_schedule_real(&event, queue, 0, &time);
  return Send(output, event, false, 0);
}

void AlsaMidiSystem::PrepareSend(const Output& output, snd_seq_event_t& event, bool direct, int tag) {
  snd_seq_ev_set_source(&event, output.ownPort.load(std::memory_order_relaxed));
  snd_seq_ev_set_subs(&event);
  if (direct) snd_seq_ev_set_direct(&event);
  event.tag = static_cast<unsigned char>(tag < 0 ? output.tag : tag);
}

// A short message or a SysEx piece of the sender; see GrowEventBuffer for the latter.
uint32_t AlsaMidiSystem::Send(const Output& output, snd_seq_event_t& event, bool direct, int tag) {
  PrepareSend(output, event, direct, tag);
  const int err = snd_seq_event_output_direct(seq, &event);
  return err < 0 ? ResultOf(err) : MMSYSERR_NOERROR;
}

}  // namespace zelbrin::alsa
