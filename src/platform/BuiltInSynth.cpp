#include "platform/BuiltInSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/AudioClock.h"
#include "platform/AudioDrivers.h"
#include "platform/DevicePacer.h"
#include "platform/LibraryLog.h"
#include "platform/MpscRing.h"
#include "platform/MsClock.h"
#include "platform/ShortMessage_p.h"
#include "platform/SoundFonts.h"

namespace zelbrin {
namespace {

// The handle carries a serial so that a handle of an earlier open stays invalid.
constexpr uint32_t kHandleBase = 0x100;

// Periods of 64 frames, FluidSynth's own block, so that events take effect at block edges.
// 64 periods (93 ms at 44.1 kHz) outlast the stalls of a loaded desktop or a virtual machine,
// where even a real-time thread is now and then held up for tens of ms; the latency only delays
// what is heard, not the timing within the song.
constexpr int kPeriodSize = 64;
constexpr int kPeriods = 64;
// Each underrun doubles the buffer up to this: 186 ms, still short enough for a mute to be heard
// without a pause.
constexpr int kMaxBufferFrames = kPeriodSize * kPeriods * 2;

// Song time is tied to the audio clock this long after the tick that anchors it, so that the
// events of the anchoring moment itself, handed over by a tick up to a period late, still
// find their block ahead of them.
constexpr int64_t kLiveLeadNs = 5'000'000;
// Half of FluidSynth's 64-frame block: an event is applied at the block edge nearest its time.
constexpr int64_t kHalfBlock = 32;
// The most a callback waits for its time on a device that does not keep time: one block's worth
// at any rate a driver asks for.
constexpr int64_t kLongestPaceNs = 100'000'000;
// Even a real-time thread is held up now and then by tens of ms on a loaded machine or a
// virtual one; events handed over this far ahead still find their block.
constexpr int64_t kLookAheadNs = 60'000'000;
// A drop whose sender hands over again keeps what is due this soon after the block about to be
// rendered: the sender, stopped for the drop on a thread of normal priority, cannot be sure to
// hand it over again in time, and a message handed over late is heard late.
constexpr int64_t kKeepOnDropNs = 40'000'000;
// A callback that has not come for this long means the audio device has gone.
constexpr int64_t kLostAfterNs = 500'000'000;
// How long a drop waits for the audio thread to take it before the device counts as gone.
constexpr auto kDropWait = std::chrono::milliseconds(250);

// Everything that reaches FluidSynth goes through one queue to the thread that renders, so that
// no other thread ever calls into the synth while it renders, and order is kept.
struct SynthItem {
  enum Kind : uint8_t { kTimedShort, kTimedLong, kAnchor, kDrop, kShort, kLong, kReset };
  Kind kind = kShort;
  uint8_t ring = 0;         // long: which byte ring holds the copy
  uint32_t message = 0;     // short: the packed message; long: the length
  int64_t songNs = 0;       // timed and anchor
  int64_t monotonicNs = 0;  // anchor
  size_t start = 0;         // long: ring position of the copy and the position after it
  size_t end = 0;
  uintptr_t tag = 0;  // timed long
  bool held = false;  // untimed, taken after a drop that kept messages: waits for them (at songNs)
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

// Silencing a synth that sounds nothing, or lifting a pedal that is up, changes nothing; a stop
// or a song change sends 16 of each, a stress run thousands a second, and each one done is a walk
// over every voice on the audio thread.
bool Sounding(fluid_synth_t* synth) {
  return fluid_synth_get_active_voice_count(synth) > 0;
}
bool PedalAt(fluid_synth_t* synth, int channel, int value) {
  int now = -1;
  return fluid_synth_get_cc(synth, channel, 64, &now) == FLUID_OK && now == value;
}

// Plays a checked channel message or System Reset.
void PlayShort(fluid_synth_t* synth, uint32_t packed) {
  const int status = static_cast<int>(packed & 0xFF);
  const int channel = status & 0x0F;
  const int data1 = static_cast<int>((packed >> 8) & 0x7F);
  const int data2 = static_cast<int>((packed >> 16) & 0x7F);
  // FluidSynth's own results are not passed on: a note-off for a note that no longer sounds is
  // "failed" there but is no error of the port.
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, data1);
      break;
    case 0x90:
      fluid_synth_noteon(synth, channel, data1, data2);
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, data1, data2);
      break;
    case 0xB0:
      if ((data1 == 120 || data1 == 123) && !Sounding(synth)) break;  // All Sound/Notes Off
      if (data1 == 64 && PedalAt(synth, channel, data2)) break;
      fluid_synth_cc(synth, channel, data1, data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth, channel, data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, data1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
      break;
    default:
      if (status == 0xFF) fluid_synth_system_reset(synth);
      break;
  }
}

// The buffer FluidSynth's audio drivers are asked for: periods of periodSize frames.
struct AudioBuffer {
  int periodSize = kPeriodSize;
  int periods = kPeriods;
  int Frames() const { return periodSize * periods; }
};

// What the settings hold, which is what FluidSynth took of what it was asked.
AudioBuffer BufferOf(fluid_settings_t* settings) {
  AudioBuffer buffer;
  fluid_settings_getint(settings, "audio.period-size", &buffer.periodSize);
  fluid_settings_getint(settings, "audio.periods", &buffer.periods);
  return buffer;
}

// Twice the buffer, at most maxFrames and within the ranges FluidSynth takes (it refuses a value
// outside them and keeps the old one): more periods while their range allows, else longer ones.
// The same buffer when it cannot grow.
AudioBuffer Grown(fluid_settings_t* settings, AudioBuffer buffer, int maxFrames) {
  if (buffer.Frames() * 2 > maxFrames) return buffer;
  int low = 0, high = 0;
  if (fluid_settings_getint_range(settings, "audio.periods", &low, &high) == FLUID_OK &&
      buffer.periods * 2 <= high)
    return {buffer.periodSize, buffer.periods * 2};
  if (fluid_settings_getint_range(settings, "audio.period-size", &low, &high) == FLUID_OK &&
      buffer.periodSize * 2 <= high)
    return {buffer.periodSize * 2, buffer.periods};
  return buffer;
}

std::vector<std::string> AvailableDrivers(fluid_settings_t* settings) {
  std::vector<std::string> names;
  fluid_settings_foreach_option(settings, "audio.driver", &names,
                                [](void* data, const char*, const char* option) {
                                  static_cast<std::vector<std::string>*>(data)->push_back(option);
                                });
  return names;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

struct BuiltInSynthSystem::Impl {
  BuiltInSynthOptions options;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  std::atomic<MidiHandle> handle{0};
  uint32_t serial = 0;
  mutable std::mutex setupMutex;
  std::string openError;
  std::string driverName;
  std::string fontName;

  // Producers: the timer tick (timed messages), the window and the MIDI-input thread (at once).
  MpscRing<SynthItem, 8192> queue;
  // Ring 0 holds the tick's SysEx copies, ring 1 everyone else's (taken under sendMutex).
  ByteRing tickBytes{256 * 1024};
  ByteRing otherBytes{64 * 1024};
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
  std::atomic<bool> audioRunning{false};
  // Set once the sound font is loaded: the audio thread renders nothing before.
  std::atomic<bool> ready{false};
  // Asked before ready: the audio thread renders one block for nothing and sets warm. Debian's
  // FluidSynth (built with OpenMP) allocates on a thread's first render, in the OpenMP runtime's
  // state of that thread; done so before the sound starts, no render with sound allocates.
  std::atomic<bool> warmUp{false};
  std::atomic<bool> warm{false};
  // The audio thread sets it while it renders; lost is set when the device is given up on.
  std::atomic<bool> consuming{false};
  std::atomic<bool> lost{false};
  // The audio thread found a device that does not keep time; Service says so once.
  std::atomic<bool> unpaced{false};
  bool unpacedTold = false;  // Service only
  std::atomic<uint64_t> callbacks{0};
  // Frames of the buffer the driver was opened with.
  std::atomic<int> bufferFrames{kPeriodSize * kPeriods};
  bool largestTold = false;        // Service only: an underrun at the largest buffer was logged
  uint32_t underrunsServiced = 0;  // Service only
  uint32_t underrunsBefore = 0;    // found by the clocks of earlier drivers
  uint64_t lostSeenCallbacks = 0;  // the caller of OutLost only
  int64_t lostSeenNs = 0;

  // The consumer's own state: the audio thread, Render's caller, or a drop while neither runs.
  static constexpr size_t kPendingCapacity = 8192;
  std::array<SynthItem, kPendingCapacity> pending{};
  size_t pendingCount = 0;
  struct RingUse {
    uint32_t outstanding = 0;
    size_t lastEnd = 0;
  };
  std::array<RingUse, 2> ringUse{};
  bool anchored = false;
  double anchorFrame = 0;
  int64_t anchorSongNs = 0;
  int64_t appliedBelowNs = INT64_MIN;  // every timed message before this song time was applied
  int64_t dropFrom = INT64_MAX;        // collected for the drop under way
  int64_t holdUntilNs = INT64_MIN;     // untimed messages wait for what the last drop kept
  uintptr_t dropTag = 0;
  bool sinceDrop = false;  // an anchor or a timed message was taken since the last drop
  uint32_t anchorsTaken = 0;
  uint32_t steps = 0;
  int64_t frames = 0;     // rendered since the synth was opened
  int64_t delivered = 0;  // given to the device, the silence before the sound font included
  double rate = 44100.0;
  AudioClock clock;
  DevicePacer pacer;
  int64_t anchorMonotonicNs = 0;
  bool reanchor = false;  // the clock started over under an anchor taken on the old one
  ApplyProbe probe = nullptr;
  void* probeContext = nullptr;

  // What the tick reads of the consumer's clock, written as a sequence lock.
  struct Published {
    std::atomic<uint32_t> sequence{0};
    std::atomic<int64_t> anchorSongNs{0};
    std::atomic<double> anchorFrame{0};
    std::atomic<double> t0{0};
    std::atomic<double> nsPerFrame{0};
    std::atomic<uint32_t> anchorsTaken{0};
    std::atomic<uint32_t> steps{0};
    std::atomic<uint32_t> underruns{0};
    std::atomic<bool> valid{false};
  } published;

  ByteRing& Ring(uint8_t ring) { return ring == 0 ? tickBytes : otherBytes; }

  void Apply(const SynthItem& item) {
    if (probe != nullptr && item.kind != SynthItem::kReset) probe(probeContext, item.message, frames);
    switch (item.kind) {
      case SynthItem::kTimedLong:
      case SynthItem::kLong:
        // FluidSynth takes the message without its F0 and F7.
        fluid_synth_sysex(synth, reinterpret_cast<const char*>(Ring(item.ring).At(item.start)) + 1,
                          static_cast<int>(item.message - 2), nullptr, nullptr, nullptr, 0);
        break;
      case SynthItem::kReset:
        // The pedal first: notes turned off under a held pedal would keep sounding.
        for (int channel = 0; channel < 16; ++channel) {
          if (!PedalAt(synth, channel, 0)) fluid_synth_cc(synth, channel, 64, 0);
          if (Sounding(synth)) fluid_synth_all_notes_off(synth, channel);
        }
        break;
      default:
        PlayShort(synth, item.message);
        break;
    }
  }

  // A long message taken from the queue is done with (played or dropped).
  void Finish(const SynthItem& item) {
    if (!item.Long()) return;
    RingUse& use = ringUse[item.ring];
    if (--use.outstanding == 0) Ring(item.ring).Release(use.lastEnd);
  }

  double FrameOf(int64_t songNs) const {
    return anchorFrame + static_cast<double>(songNs - anchorSongNs) * rate * 1e-9;
  }
  int64_t SongNsOf(double frame) const {
    return anchorSongNs + static_cast<int64_t>(std::floor((frame - anchorFrame) * 1e9 / rate));
  }

  // Takes the timed messages from keepBelowNs on out of pending; they are remembered for the drop
  // under way.
  void DropTimed(int64_t keepBelowNs = INT64_MIN) {
    size_t kept = 0;
    for (size_t i = 0; i < pendingCount; ++i) {
      const SynthItem& item = pending[i];
      if (!item.Timed() || item.songNs < keepBelowNs) {
        pending[kept++] = item;
        continue;
      }
      dropFrom = std::min(dropFrom, item.songNs);
      if (item.kind == SynthItem::kTimedLong && dropTag == 0) dropTag = item.tag;
      Finish(item);
    }
    pendingCount = kept;
  }

  void TakeAnchor(const SynthItem& item, bool live, int64_t nowNs) {
    ++anchorsTaken;
    const double oldAnchorFrame = anchorFrame;
    const int64_t oldAnchorSongNs = anchorSongNs;
    const bool wasAnchored = anchored;
    double frame = static_cast<double>(frames);
    if (live && clock.Valid()) {
      // A late anchor moves the whole song later rather than crowding its first events.
      const double at = clock.FrameAt(static_cast<double>(item.monotonicNs + kLiveLeadNs));
      if (at < frame) {
        ++steps;
      } else {
        frame = at;
      }
    } else if (live) {
      frame += static_cast<double>(item.monotonicNs + kLiveLeadNs - nowNs) * rate * 1e-9;
      frame = std::max(frame, static_cast<double>(frames));
    }
    anchorFrame = frame;
    anchorSongNs = item.songNs;
    anchorMonotonicNs = item.monotonicNs;
    appliedBelowNs = std::min(item.songNs, SongNsOf(static_cast<double>(frames)));
    anchored = true;
    sinceDrop = true;
    if (!wasAnchored) return;
    // What a drop kept was timed on the old anchor: it stays at its place in the sound.
    auto moved = [&](int64_t songNs) {
      const double at = oldAnchorFrame + static_cast<double>(songNs - oldAnchorSongNs) * rate * 1e-9;
      return SongNsOf(at);
    };
    for (size_t i = 0; i < pendingCount; ++i) {
      SynthItem& kept = pending[i];
      if (kept.Timed() || kept.held) kept.songNs = moved(kept.songNs);
    }
    if (holdUntilNs != INT64_MIN) holdUntilNs = moved(holdUntilNs);
  }

  // Takes what was handed over, in order. nowNs is the clock at the first frame about to be
  // rendered (live only).
  void TakeQueued(bool live, int64_t nowNs) {
    SynthItem item;
    while (true) {
      if (pendingCount == kPendingCapacity) {
        // No room: what is queued waits, so that nothing overtakes it. A drop on its way takes
        // the timed messages anyway.
        if (dropsAsked.load(std::memory_order_acquire) != dropsDone.load(std::memory_order_relaxed))
          DropTimed();
        if (pendingCount == kPendingCapacity) break;
      }
      if (!queue.TryPop(item)) break;
      if (item.Long()) {
        RingUse& use = ringUse[item.ring];
        ++use.outstanding;
        use.lastEnd = item.end;
      }
      if (item.kind == SynthItem::kAnchor) {
        TakeAnchor(item, live, nowNs);
      } else if (item.kind == SynthItem::kDrop) {
        const bool keep = anchored && item.songNs > 0;
        const int64_t keepBelow = keep ? SongNsOf(static_cast<double>(frames)) + item.songNs : INT64_MIN;
        DropTimed(keepBelow);
        if (keep) {
          holdUntilNs = std::max(holdUntilNs, keepBelow);
        } else {
          // Nothing is kept now, so nothing needs waiting for.
          holdUntilNs = INT64_MIN;
          for (size_t i = 0; i < pendingCount; ++i) pending[i].held = false;
        }
        // Whatever was applied (or kept) below the boundary stays; the rest is taken back.
        const int64_t from =
            !sinceDrop ? INT64_MAX
                       : (anchored ? std::min(dropFrom, std::max({appliedBelowNs, anchorSongNs, keepBelow}))
                                   : dropFrom);
        droppedFrom.store(from, std::memory_order_relaxed);
        sinceDrop = false;
        droppedTag.store(dropTag, std::memory_order_relaxed);
        dropFrom = INT64_MAX;
        dropTag = 0;
        dropsDone.fetch_add(1, std::memory_order_release);
      } else {
        sinceDrop = sinceDrop || item.Timed();
        pending[pendingCount] = item;
        if (!item.Timed() && holdUntilNs > appliedBelowNs) {
          pending[pendingCount].held = true;
          pending[pendingCount].songNs = holdUntilNs;
        }
        ++pendingCount;
      }
    }
  }

  // Applies every pending message due before the block that starts at frame, in hand-over order.
  void ApplyDue(int64_t frame) {
    const int64_t below = anchored ? SongNsOf(static_cast<double>(frame + kHalfBlock)) : INT64_MAX;
    size_t kept = 0;
    for (size_t i = 0; i < pendingCount; ++i) {
      const SynthItem& item = pending[i];
      if ((!item.Timed() && !item.held) || item.songNs < below) {
        Apply(item);
        Finish(item);
      } else {
        pending[kept++] = item;
      }
    }
    pendingCount = kept;
    if (anchored) appliedBelowNs = std::max(appliedBelowNs, below);
  }

  void Publish() {
    Published& p = published;
    // Odd while writing; the read-modify-write keeps the stores below after it.
    p.sequence.fetch_add(1, std::memory_order_acq_rel);
    p.anchorSongNs.store(anchorSongNs, std::memory_order_relaxed);
    p.anchorFrame.store(anchorFrame, std::memory_order_relaxed);
    p.t0.store(clock.TimeOf(0), std::memory_order_relaxed);
    p.nsPerFrame.store(clock.NsPerFrame(), std::memory_order_relaxed);
    p.anchorsTaken.store(anchorsTaken, std::memory_order_relaxed);
    p.steps.store(steps + underrunsBefore + clock.Underruns(), std::memory_order_relaxed);
    p.underruns.store(underrunsBefore + clock.Underruns(), std::memory_order_relaxed);
    p.valid.store(anchored && clock.Valid(), std::memory_order_relaxed);
    p.sequence.fetch_add(1, std::memory_order_release);
  }

  // Renders len frames in FluidSynth's own 64-frame blocks, applying the messages due at each.
  int Process(int len, int nfx, float* fx[], int nout, float* out[], bool live, int64_t nowNs) {
    RenderingScope scope;
    callbacks.fetch_add(1, std::memory_order_relaxed);
    if (live) delivered += len;
    if (live) clock.Update(frames, nowNs);
    if (live && reanchor) {
      // The frames before were no clock: the song goes on from the anchor's own time.
      reanchor = false;
      if (anchored) anchorFrame = clock.FrameAt(static_cast<double>(anchorMonotonicNs + kLiveLeadNs));
    }
    TakeQueued(live, nowNs);
    constexpr int kMaxBuffers = 16;
    if (nout > kMaxBuffers || nfx > kMaxBuffers || nout < 1)
      return fluid_synth_process(synth, len, nfx, fx, nout, out);
    float* o[kMaxBuffers];
    float* e[kMaxBuffers];
    int result = FLUID_OK;
    for (int done = 0; done < len;) {
      // Slices end on FluidSynth's own block edges, where a message takes effect, whatever
      // lengths the caller asks for.
      const int n = std::min(static_cast<int>(64 - frames % 64), len - done);
      if (frames % 64 == 0) ApplyDue(frames);
      for (int i = 0; i < nout; ++i) o[i] = out[i] + done;
      if (nfx == 0 || fx == nullptr) {
        // Drivers without effect buffers: the effects go into the dry ones.
        float* mixed[4] = {o[0], o[nout > 1 ? 1 : 0], o[0], o[nout > 1 ? 1 : 0]};
        result = fluid_synth_process(synth, n, 4, mixed, nout, o);
      } else {
        for (int i = 0; i < nfx; ++i) e[i] = fx[i] + done;
        result = fluid_synth_process(synth, n, nfx, e, nout, o);
      }
      if (result != FLUID_OK) break;
      done += n;
      frames += n;
    }
    if (live) Publish();
    return result;
  }

  // Render and RenderAt: only for a synth without an audio driver.
  int RenderInto(float* left, float* right, int count, bool live, int64_t nowNs) {
    if (options.audio || count <= 0 || handle.load(std::memory_order_acquire) == 0 || synth == nullptr)
      return 0;
    std::fill(left, left + count, 0.0f);
    std::fill(right, right + count, 0.0f);
    float* out[2] = {left, right};
    return Process(count, 0, nullptr, 2, out, live, nowNs) == FLUID_OK ? count : 0;
  }

  // The clock time the callback that came at nowNs renders at (later on a device that does not
  // make it wait).
  int64_t Pace(int64_t nowNs) {
    const int64_t at = pacer.RenderAt(delivered, nowNs);
    if (pacer.TakeNoticed()) {
      unpaced.store(true, std::memory_order_relaxed);
      underrunsBefore += clock.Underruns();
      clock.Start(rate, bufferFrames.load(std::memory_order_relaxed));
      ++steps;
      reanchor = true;
    }
    return at;
  }

  static int AudioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* self = static_cast<Impl*>(data);
    int64_t now = MonotonicNanos();
    self->consuming.store(true, std::memory_order_seq_cst);
    // A device given up on may still call once more; the queue is no longer its.
    if (self->lost.load(std::memory_order_seq_cst)) {
      self->consuming.store(false, std::memory_order_release);
      for (int i = 0; i < nout; ++i) std::fill(out[i], out[i] + len, 0.0f);
      return FLUID_OK;
    }
    const int64_t at = std::min(self->Pace(now), now + kLongestPaceNs);
    if (at > now) {
      const timespec until{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      }
      now = MonotonicNanos();
    }
    // Silence while the sound font loads, paced as well: a large font takes a second or more.
    if (!self->ready.load(std::memory_order_acquire)) {
      if (self->warmUp.load(std::memory_order_acquire) && !self->warm.load(std::memory_order_relaxed)) {
        self->WarmUp();
        self->warm.store(true, std::memory_order_release);
      }
      self->delivered += len;
      self->consuming.store(false, std::memory_order_release);
      for (int i = 0; i < nout; ++i) std::fill(out[i], out[i] + len, 0.0f);
      return FLUID_OK;
    }
    const int result = self->Process(len, nfx, fx, nout, out, true, now);
    self->consuming.store(false, std::memory_order_release);
    return result;
  }

  // One block rendered for nothing; only while no message is applied (before ready).
  void WarmUp() {
    constexpr int kBlock = 64;  // FluidSynth's own
    float left[kBlock] = {}, right[kBlock] = {};
    float* dry[2] = {left, right};
    float* fx[4] = {left, right, left, right};
    fluid_synth_process(synth, kBlock, 4, fx, 2, dry);
  }

  // Has the audio thread of a driver just started warm up before the sound starts; a driver that
  // does not call back soon renders its first block warm-up and all.
  void WarmUpAudio() {
    warm.store(false, std::memory_order_relaxed);
    warmUp.store(true, std::memory_order_release);
    const auto until = std::chrono::steady_clock::now() + kDropWait;
    while (!warm.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    warmUp.store(false, std::memory_order_relaxed);
  }

  uint32_t Push(const SynthItem& item) { return queue.TryPush(item) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY; }

  // Copies a long message into ring and queues it; the caller keeps producers of ring apart.
  uint32_t PushLong(SynthItem item, uint8_t ring, const uint8_t* data, uint32_t length) {
    item.ring = ring;
    item.message = length;
    if (length > Ring(ring).Capacity()) return MMSYSERR_INVALPARAM;
    if (!Ring(ring).Copy(data, length, item.start, item.end)) return MIDIERR_NOTREADY;
    // Without room in the queue the copy is given back with the next message's.
    return queue.TryPush(item) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
  }

  // Only while no audio thread runs: forgets everything queued and the clock.
  void ResetConsumer() {
    SynthItem item;
    while (queue.TryPop(item)) {
    }
    pendingCount = 0;
    ringUse = {};
    tickBytes.Clear();
    otherBytes.Clear();
    anchored = false;
    appliedBelowNs = INT64_MIN;
    holdUntilNs = INT64_MIN;
    dropFrom = INT64_MAX;
    dropTag = 0;
    sinceDrop = false;
    anchorsTaken = 0;
    anchorsPushed.store(0, std::memory_order_relaxed);
    handedOver.store(false, std::memory_order_relaxed);
    steps = 0;
    frames = 0;
    delivered = 0;
    rate = options.sampleRate;
    bufferFrames.store(kPeriodSize * kPeriods, std::memory_order_relaxed);
    fluid_settings_setint(settings, "audio.period-size", kPeriodSize);
    fluid_settings_setint(settings, "audio.periods", kPeriods);
    largestTold = false;
    underrunsServiced = 0;
    underrunsBefore = 0;
    clock.Start(rate, static_cast<int64_t>(kPeriodSize) * kPeriods);
    pacer.Start(rate, static_cast<int64_t>(kPeriodSize) * kPeriods);
    reanchor = false;
    unpaced.store(false, std::memory_order_relaxed);
    unpacedTold = false;
    published.valid.store(false, std::memory_order_relaxed);
    lost.store(false, std::memory_order_relaxed);
    ready.store(false, std::memory_order_relaxed);
    warmUp.store(false, std::memory_order_relaxed);
    warm.store(false, std::memory_order_relaxed);
    callbacks.store(0, std::memory_order_relaxed);
    lostSeenCallbacks = 0;
    lostSeenNs = 0;
  }

  // Waits until the audio thread is outside a callback and keeps it out for good.
  void GiveUpAudio() {
    lost.store(true, std::memory_order_seq_cst);
    while (consuming.load(std::memory_order_seq_cst))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  void Release() {
    audioRunning.store(false, std::memory_order_release);
    ready.store(false, std::memory_order_release);
    if (driver != nullptr) delete_fluid_audio_driver(driver);
    if (synth != nullptr) delete_fluid_synth(synth);
    driver = nullptr;
    synth = nullptr;
    driverName.clear();
    fontName.clear();
  }

  fluid_synth_t* Find(MidiHandle h) const {
    return h != 0 && handle.load(std::memory_order_acquire) == h ? synth : nullptr;
  }

  // The first driver that opens; on failure openError says what each one said.
  bool StartAudio() {
    const std::vector<std::string> order = AudioDriverOrder(options.audioDriver, AvailableDrivers(settings));
    std::vector<std::string> tried;
    const KeepOwnSignals signals;
    for (const std::string& name : order) {
      LibraryLogCapture capture;
      fluid_settings_setstr(settings, "audio.driver", name.c_str());
      driver = new_fluid_audio_driver2(settings, AudioCallback, this);
      if (driver != nullptr) {
        audioRunning.store(true, std::memory_order_release);
        driverName = name;
        return true;
      }
      tried.push_back(name + " (" + (capture.Text().empty() ? "could not be opened" : capture.Text()) + ")");
    }
    openError = order.empty() ? "no audio device: FluidSynth offers none of the audio drivers "
                                "pipewire, pulseaudio, alsa, jack"
                              : "no audio device; tried " + Joined(tried);
    return false;
  }

  // The first font that loads; on failure openError says where it looked and what went wrong.
  bool LoadFont() {
    const std::vector<std::string> candidates =
        options.soundFonts.empty() ? SoundFontCandidates(options.soundFont) : options.soundFonts;
    std::vector<std::string> failed;
    for (const std::string& font : candidates) {
      LibraryLogCapture capture;
      if (fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED) {
        fontName = font;
        return true;
      }
      failed.push_back(font + " (" + (capture.Text().empty() ? "could not be loaded" : capture.Text()) + ")");
    }
    if (failed.empty()) {
      const std::vector<std::string> places =
          options.soundFonts.empty() ? SoundFontPlaces(options.soundFont) : options.soundFonts;
      openError = "no sound font found; looked in " + Joined(places) +
                  " (a font can be named with ZELBRIN_SOUNDFONT)";
    } else {
      openError = "no sound font could be loaded: " + Joined(failed);
    }
    return false;
  }
};

BuiltInSynthSystem::BuiltInSynthSystem(BuiltInSynthOptions options) : impl(std::make_unique<Impl>()) {
  RouteLibraryMessages();
  impl->options = std::move(options);
  impl->settings = new_fluid_settings();
  if (impl->settings != nullptr) {
    fluid_settings_setnum(impl->settings, "synth.sample-rate", impl->options.sampleRate);
    fluid_settings_setint(impl->settings, "audio.period-size", kPeriodSize);
    fluid_settings_setint(impl->settings, "audio.periods", kPeriods);
    // Only the thread that renders ever calls the synth's event functions.
    fluid_settings_setint(impl->settings, "synth.threadsafe-api", 0);
    if (!impl->options.alsaDevice.empty())
      fluid_settings_setstr(impl->settings, "audio.alsa.device", impl->options.alsaDevice.c_str());
  }
}

BuiltInSynthSystem::~BuiltInSynthSystem() {
  impl->Release();
  if (impl->settings != nullptr) delete_fluid_settings(impl->settings);
}

int BuiltInSynthSystem::Render(float* left, float* right, int frames) {
  return impl->RenderInto(left, right, frames, false, 0);
}

int BuiltInSynthSystem::RenderAt(float* left, float* right, int frames, int64_t callbackNs) {
  return impl->RenderInto(left, right, frames, true, callbackNs);
}

int64_t BuiltInSynthSystem::PaceAt(int64_t callbackNs) {
  if (impl->options.audio) return callbackNs;
  return impl->Pace(callbackNs);
}

int64_t BuiltInSynthSystem::FramesRendered() const {
  return impl->frames;
}

void BuiltInSynthSystem::SetApplyProbe(ApplyProbe probe, void* context) {
  impl->probe = probe;
  impl->probeContext = context;
}

uint32_t BuiltInSynthSystem::Underruns() const {
  return impl->published.underruns.load(std::memory_order_relaxed);
}

double BuiltInSynthSystem::SampleRate() const {
  double rate = 44100.0;
  if (impl->settings != nullptr) fluid_settings_getnum(impl->settings, "synth.sample-rate", &rate);
  return rate;
}

uint32_t BuiltInSynthSystem::OutCount() {
  return impl->settings != nullptr ? 1 : 0;
}

uint32_t BuiltInSynthSystem::OutCaps(uint32_t device, MidiOutCaps& caps) {
  if (device >= OutCount()) return MMSYSERR_BADDEVICEID;
  caps = MidiOutCaps{};
  caps.szPname = kPortName;
  caps.wTechnology = MOD_SWSYNTH;
  int polyphony = 0;
  fluid_settings_getint(impl->settings, "synth.polyphony", &polyphony);
  caps.wVoices = caps.wNotes = static_cast<uint16_t>(polyphony);
  caps.wChannelMask = 0xFFFF;
  int major = 0, minor = 0, micro = 0;
  fluid_version(&major, &minor, &micro);
  caps.vDriverVersion = static_cast<uint32_t>((major & 0xFF) << 8 | (minor & 0xFF));
  return MMSYSERR_NOERROR;
}

uint32_t BuiltInSynthSystem::OutOpen(MidiHandle& handle, uint32_t device) {
  handle = 0;
  if (device >= OutCount()) return MMSYSERR_BADDEVICEID;
  std::lock_guard lock(impl->setupMutex);
  if (impl->handle.load(std::memory_order_relaxed) != 0) return MMSYSERR_ALLOCATED;
  impl->openError.clear();
  impl->options.sampleRate = SampleRate();
  // Whatever an earlier open left queued belongs to another synth.
  impl->ResetConsumer();
  impl->synth = new_fluid_synth(impl->settings);
  if (impl->synth == nullptr) {
    impl->openError = "FluidSynth could not create a synthesizer";
    return MMSYSERR_NOMEM;
  }
  // The audio device before the sound font: without a device the open fails at once instead of
  // after loading a font of up to 140 MB. It renders nothing until the font is in.
  if (impl->options.audio && !impl->StartAudio()) {
    impl->Release();
    return MMSYSERR_NODRIVER;
  }
  if (!impl->LoadFont()) {
    impl->Release();
    return MMSYSERR_ERROR;
  }
  if (impl->options.audio) impl->WarmUpAudio();
  impl->ready.store(true, std::memory_order_release);
  handle = kHandleBase + ++impl->serial;
  impl->handle.store(handle, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

std::string BuiltInSynthSystem::OutOpenError(uint32_t device) {
  if (device >= OutCount()) return {};
  std::lock_guard lock(impl->setupMutex);
  return impl->openError;
}

std::string BuiltInSynthSystem::AudioDriver() const {
  std::lock_guard lock(impl->setupMutex);
  return impl->driverName;
}

std::string BuiltInSynthSystem::SoundFont() const {
  std::lock_guard lock(impl->setupMutex);
  return impl->fontName;
}

uint32_t BuiltInSynthSystem::OutShortMsg(MidiHandle handle, uint32_t packed) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (!IsSendableShortMessage(packed)) return MMSYSERR_INVALPARAM;
  SynthItem item;
  item.kind = SynthItem::kShort;
  item.message = packed;
  return impl->Push(item);
}

bool BuiltInSynthSystem::OutTimed(MidiHandle handle) {
  return impl->Find(handle) != nullptr;
}

uint32_t BuiltInSynthSystem::OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  SynthItem item;
  item.kind = SynthItem::kAnchor;
  item.songNs = songNs;
  item.monotonicNs = monotonicNs;
  impl->handedOver.store(true, std::memory_order_seq_cst);
  const uint32_t result = impl->Push(item);
  if (result == MMSYSERR_NOERROR) impl->anchorsPushed.fetch_add(1, std::memory_order_release);
  return result;
}

uint32_t BuiltInSynthSystem::OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (!IsSendableShortMessage(packed)) return MMSYSERR_INVALPARAM;
  SynthItem item;
  item.kind = SynthItem::kTimedShort;
  item.songNs = songNs;
  item.message = packed;
  impl->handedOver.store(true, std::memory_order_seq_cst);
  return impl->Push(item);
}

uint32_t BuiltInSynthSystem::OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length,
                                             int64_t songNs, uintptr_t tag) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (data == nullptr || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
    return MMSYSERR_INVALPARAM;
  SynthItem item;
  item.kind = SynthItem::kTimedLong;
  item.songNs = songNs;
  item.tag = tag;
  impl->handedOver.store(true, std::memory_order_seq_cst);
  // Ring 0 is the tick's alone.
  return impl->PushLong(item, 0, data, length);
}

uint32_t BuiltInSynthSystem::OutDropPending(MidiHandle handle, TimedDrop* dropped) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  std::lock_guard lock(impl->sendMutex);
  if (!impl->handedOver.exchange(false, std::memory_order_seq_cst)) {
    if (dropped != nullptr) *dropped = TimedDrop{};
    return MMSYSERR_NOERROR;
  }
  // What a drop keeps is still there for the next one to take back.
  if (dropped != nullptr) impl->handedOver.store(true, std::memory_order_seq_cst);
  const uint32_t asked = impl->dropsAsked.fetch_add(1, std::memory_order_acq_rel) + 1;
  SynthItem marker;
  marker.kind = SynthItem::kDrop;
  if (dropped != nullptr) marker.songNs = kKeepOnDropNs;
  // A full queue empties at the pace of the sound; the consumer makes room for a drop. With no
  // audio thread, this side takes what is queued to make room.
  if (impl->audioRunning.load(std::memory_order_acquire) && impl->lost.load(std::memory_order_seq_cst))
    impl->GiveUpAudio();
  const bool audio =
      impl->audioRunning.load(std::memory_order_acquire) && !impl->lost.load(std::memory_order_seq_cst);
  const auto deadline = std::chrono::steady_clock::now() + kDropWait;
  while (!impl->queue.TryPush(marker)) {
    if (!audio) impl->TakeQueued(false, 0);
    if (std::chrono::steady_clock::now() > deadline) break;
    if (audio) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  auto taken = [&] { return impl->dropsDone.load(std::memory_order_acquire) == asked; };
  bool live =
      impl->audioRunning.load(std::memory_order_acquire) && !impl->lost.load(std::memory_order_seq_cst);
  while (live && !taken()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The audio thread has stopped taking: the device is gone. From here on the queue is
      // this side's.
      impl->GiveUpAudio();
      live = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Offline (or given up), no thread renders now: take the queue up to the marker here.
  if (!taken()) {
    if (impl->audioRunning.load(std::memory_order_acquire)) impl->GiveUpAudio();
    impl->TakeQueued(false, 0);
  }
  if (dropped != nullptr) {
    dropped->fromSongNs = impl->droppedFrom.load(std::memory_order_relaxed);
    dropped->firstLongTag = impl->droppedTag.load(std::memory_order_relaxed);
  }
  return taken() ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

int64_t BuiltInSynthSystem::OutTimedLookAheadNs(MidiHandle /*handle*/) {
  return kLookAheadNs;
}

bool BuiltInSynthSystem::OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) {
  if (impl->Find(handle) == nullptr) return false;
  const Impl::Published& p = impl->published;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const uint32_t before = p.sequence.load(std::memory_order_acquire);
    if ((before & 1) != 0) continue;
    const bool valid = p.valid.load(std::memory_order_acquire);
    const int64_t anchorSongNs = p.anchorSongNs.load(std::memory_order_acquire);
    const double anchorFrame = p.anchorFrame.load(std::memory_order_acquire);
    const double t0 = p.t0.load(std::memory_order_acquire);
    const double nsPerFrame = p.nsPerFrame.load(std::memory_order_acquire);
    const uint32_t taken = p.anchorsTaken.load(std::memory_order_acquire);
    const uint32_t steps = p.steps.load(std::memory_order_acquire);
    const uint32_t underruns = p.underruns.load(std::memory_order_acquire);
    if (p.sequence.load(std::memory_order_relaxed) != before) continue;
    // Only the clock of the latest anchor says anything about the song handed over now.
    if (!valid || nsPerFrame <= 0 || taken != impl->anchorsPushed.load(std::memory_order_acquire))
      return false;
    const double songNsPerFrame = 1e9 / impl->rate;
    const double frameNow = (static_cast<double>(nowNs) - t0) / nsPerFrame;
    const double latencyFrames = impl->bufferFrames.load(std::memory_order_relaxed);
    const double leadFrames = static_cast<double>(kLiveLeadNs) / nsPerFrame;
    clock.songNs =
        anchorSongNs + static_cast<int64_t>((frameNow + leadFrames - anchorFrame) * songNsPerFrame);
    clock.heardSongNs =
        anchorSongNs + static_cast<int64_t>((frameNow - latencyFrames - anchorFrame) * songNsPerFrame);
    clock.steps = steps;
    clock.underruns = underruns;
    return true;
  }
  return false;
}

bool BuiltInSynthSystem::OutLost(MidiHandle handle, int64_t nowNs) {
  if (impl->Find(handle) == nullptr) return false;
  if (impl->lost.load(std::memory_order_acquire)) return true;
  if (!impl->audioRunning.load(std::memory_order_acquire)) return false;
  const uint64_t seen = impl->callbacks.load(std::memory_order_relaxed);
  if (seen != impl->lostSeenCallbacks || impl->lostSeenNs == 0) {
    impl->lostSeenCallbacks = seen;
    impl->lostSeenNs = nowNs;
    return false;
  }
  if (nowNs - impl->lostSeenNs <= kLostAfterNs) return false;
  // From here on nobody waits for the audio thread; the next drop takes the queue over.
  impl->lost.store(true, std::memory_order_seq_cst);
  return true;
}

uint32_t BuiltInSynthSystem::OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (data == nullptr || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
    return MMSYSERR_INVALPARAM;
  SynthItem item;
  item.kind = SynthItem::kLong;
  std::lock_guard lock(impl->sendMutex);
  return impl->PushLong(item, 1, data, length);
}

uint32_t BuiltInSynthSystem::OutReset(MidiHandle handle) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  SynthItem item;
  item.kind = SynthItem::kReset;
  return impl->Push(item);
}

int BuiltInSynthSystem::BufferFrames() const {
  return impl->bufferFrames.load(std::memory_order_relaxed);
}

void BuiltInSynthSystem::Service() {
  std::lock_guard setup(impl->setupMutex);
  if (impl->driver == nullptr || impl->lost.load(std::memory_order_acquire)) return;
  if (impl->unpaced.load(std::memory_order_relaxed) && !impl->unpacedTold) {
    impl->unpacedTold = true;
    LogLibraryLine(
        "Zelbrin GM Synth: the audio device takes sound without playing it in real time; "
        "the synth keeps time itself");
  }
  const uint32_t underruns = impl->published.underruns.load(std::memory_order_relaxed);
  if (underruns == impl->underrunsServiced) return;
  impl->underrunsServiced = underruns;
  const AudioBuffer now = BufferOf(impl->settings);
  const AudioBuffer wanted = Grown(impl->settings, now, kMaxBufferFrames);
  auto ms = [&](int frames) { return std::to_string(std::lround(frames * 1000.0 / impl->rate)) + " ms"; };
  if (wanted.Frames() == now.Frames()) {
    // A restart would only cost a gap in the sound.
    if (!impl->largestTold)
      LogLibraryLine("Zelbrin GM Synth: audio underrun; the buffer stays at " + ms(now.Frames()) +
                     ", the largest it is given");
    impl->largestTold = true;
    return;
  }
  // No drop may wait for the audio thread while it is replaced.
  std::lock_guard send(impl->sendMutex);
  delete_fluid_audio_driver(impl->driver);
  impl->driver = nullptr;
  // The new driver's thread warms up before it renders sound.
  impl->ready.store(false, std::memory_order_release);
  fluid_settings_setint(impl->settings, "audio.period-size", wanted.periodSize);
  fluid_settings_setint(impl->settings, "audio.periods", wanted.periods);
  fluid_settings_setstr(impl->settings, "audio.driver", impl->driverName.c_str());
  const int frames = BufferOf(impl->settings).Frames();
  impl->bufferFrames.store(frames, std::memory_order_relaxed);
  // The new thread takes the consumer over; its clock starts afresh, which the song clock sees
  // as a jump of the sound.
  impl->underrunsBefore += impl->clock.Underruns();
  impl->clock.Start(impl->rate, frames);
  impl->pacer.Start(impl->rate, frames);
  ++impl->steps;
  impl->driver = new_fluid_audio_driver2(impl->settings, Impl::AudioCallback, impl.get());
  if (impl->driver == nullptr) {
    impl->audioRunning.store(false, std::memory_order_release);
    impl->lost.store(true, std::memory_order_release);
    LogLibraryLine("Zelbrin GM Synth: the audio device could not be opened again with a larger buffer");
    return;
  }
  impl->WarmUpAudio();
  impl->ready.store(true, std::memory_order_release);
  LogLibraryLine("Zelbrin GM Synth: audio underrun; the buffer is now " + ms(frames));
}

uint32_t BuiltInSynthSystem::OutClose(MidiHandle handle) {
  std::lock_guard lock(impl->setupMutex);
  MidiHandle expected = handle;
  if (handle == 0 || !impl->handle.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
    return MMSYSERR_INVALHANDLE;
  }
  impl->Release();
  return MMSYSERR_NOERROR;
}

uint32_t BuiltInSynthSystem::InCount() {
  return 0;
}

uint32_t BuiltInSynthSystem::InOpen(MidiHandle& handle, uint32_t, MidiInCallback, uintptr_t) {
  handle = 0;
  return MMSYSERR_BADDEVICEID;
}

uint32_t BuiltInSynthSystem::InStart(MidiHandle) {
  return MMSYSERR_INVALHANDLE;
}
uint32_t BuiltInSynthSystem::InStop(MidiHandle) {
  return MMSYSERR_INVALHANDLE;
}
uint32_t BuiltInSynthSystem::InClose(MidiHandle) {
  return MMSYSERR_INVALHANDLE;
}

std::unique_ptr<BuiltInSynthSystem> CreateOfflineSynthSystem() {
  BuiltInSynthOptions options;
  options.audio = false;
  return std::make_unique<BuiltInSynthSystem>(std::move(options));
}

}  // namespace zelbrin
