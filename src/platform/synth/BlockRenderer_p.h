#pragma once
// The thread that renders: it takes what was handed over, keeps it until its block, applies it
// to FluidSynth at the block edge nearest its time and renders. Everything here but what it
// tells others (the published clock, the unpaced device) belongs to that one thread: the audio
// callback, Render's caller, or a drop's sender while neither runs.
#include <fluidsynth.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/AudioClock.h"
#include "platform/BuiltInSynth.h"
#include "platform/DevicePacer.h"
#include "platform/synth/DrumParts_p.h"
#include "platform/synth/HandOver_p.h"
#include "platform/synth/SongClock_p.h"

namespace zelbrin::synth {

class BlockRenderer {
 public:
  using ApplyProbe = BuiltInSynthSystem::ApplyProbe;

  explicit BlockRenderer(HandOver& handOver) : handOver(handOver) {}

  // --- Only while no thread renders (open, close, a restart of the audio driver).
  /// The synth to render from now on; nullptr for none.
  void Attach(fluid_synth_t* synth) {
    this->synth = synth;
    attached.store(synth, std::memory_order_release);
    appliedGain = -1;
  }
  /// Takes back a synth offered and the one it replaced, for the setup side to delete.
  fluid_synth_t* TakeBackOffer() { return incoming.exchange(nullptr, std::memory_order_acq_rel); }
  fluid_synth_t* TakeRetired() { return retired.exchange(nullptr, std::memory_order_acq_rel); }
  /// Forgets what was queued and the clocks, for a new synth at rate with an audio buffer of
  /// bufferFrames.
  void Reset(double rate, int bufferFrames);
  /// What the device about to play is known to do of time (unknown after Reset).
  void SetDeviceTiming(DeviceTiming timing) { pacer.SetTiming(timing); }
  /// A new audio thread takes over with a buffer of bufferFrames: its clock starts afresh, which
  /// the song clock sees as a jump of the sound.
  void RestartClock(int bufferFrames);
  void SetApplyProbe(ApplyProbe probe, void* context) {
    this->probe = probe;
    probeContext = context;
  }

  // --- The rendering thread.
  /// Renders len frames in FluidSynth's own 64-frame blocks, applying the messages due at each;
  /// live: as an audio driver's callback at the clock time nowNs.
  int Process(int len, int nfx, float* fx[], int nout, float* out[], bool live, int64_t nowNs);
  /// Process into two channels that it clears first; the frames rendered.
  int RenderInto(float* left, float* right, int count, bool live, int64_t nowNs);
  /// The clock time the callback that came at nowNs renders at: later on a device that does not
  /// make it wait. bufferFrames is the device's buffer.
  int64_t Pace(int64_t nowNs, int bufferFrames);
  /// One block rendered for nothing; only while no message is applied.
  void WarmUp();
  /// len frames of silence went to the device while nothing was rendered.
  void DeliverSilence(int len) { delivered += len; }
  /// Takes what was handed over, in order. nowNs is the clock at the first frame about to be
  /// rendered (live only). Also a drop's sender, while no thread renders.
  void TakeQueued(bool live, int64_t nowNs);

  // --- The setup side, while a thread may render.
  /// The rendering thread plays next from its next block on, with what is queued; the one
  /// it played is retired. Returns an earlier offer not yet taken.
  fluid_synth_t* Offer(fluid_synth_t* next) { return incoming.exchange(next, std::memory_order_acq_rel); }
  /// FluidSynth's gain from the next block on, kept across a font switch.
  void SetGain(float value) { gain.store(value, std::memory_order_relaxed); }

  // --- Any thread.
  /// The synth attached (set while no thread renders, or by the rendering thread taking an offer).
  fluid_synth_t* Synth() const { return attached.load(std::memory_order_acquire); }
  /// Frames per second of the open synth (set while no thread renders).
  double Rate() const { return rate; }
  /// Frames rendered since the synth was attached.
  int64_t Frames() const { return frames; }
  const PublishedClock& Published() const { return published; }
  /// True once a device was found that takes sound without keeping time.
  bool FoundUnpaced() const { return unpaced.load(std::memory_order_relaxed); }

 private:
  struct RingUse {
    uint32_t outstanding = 0;
    size_t lastEnd = 0;
  };

  void Apply(const SynthItem& item);
  void Finish(const SynthItem& item);
  void DropTimed(int64_t keepBelowNs = INT64_MIN);
  void TakeAnchor(const SynthItem& item, bool live, int64_t nowNs);
  void TakeDrop(const SynthItem& item);
  void ApplyDue(int64_t frame);
  void FollowCallbacks(int len, int64_t nowNs);
  int64_t DueFrameOf(const SynthItem& item, bool live, int64_t nowNs) const;
  void Publish();
  int64_t SongNsOf(double frame) const { return anchor.SongNsOf(frame, rate); }

  void TakeOffer();
  void TakeGain();

  HandOver& handOver;
  fluid_synth_t* synth = nullptr;  // the rendering thread's own copy of attached
  std::atomic<fluid_synth_t*> attached{nullptr};
  std::atomic<fluid_synth_t*> incoming{nullptr};
  std::atomic<fluid_synth_t*> retired{nullptr};
  std::atomic<float> gain{-1};  // below 0: FluidSynth's own
  float appliedGain = -1;
  DrumParts drums;
  static constexpr size_t kPendingCapacity = 8192;
  std::array<SynthItem, kPendingCapacity> pending{};
  size_t pendingCount = 0;
  std::array<RingUse, 2> ringUse{};
  SongAnchor anchor;
  int64_t appliedBelowNs = INT64_MIN;  // every timed message before this song time was applied
  int64_t dropFrom = INT64_MAX;        // collected for the drop under way
  int64_t holdUntilNs = INT64_MIN;     // untimed messages wait for what the last drop kept
  // Live messages are placed this long after they arrived: as far as the callbacks lie apart,
  // so that none has to be placed late.
  int64_t liveLeadNs = 0;
  bool placeLive = false;  // the callbacks come regularly enough for it
  int64_t lastCallbackNs = 0;  // 0: none since the clock started
  int64_t untimedDue = 0;      // the latest due frame given to an untimed message: none overtakes
  int bufferFrames = 0;
  uintptr_t dropTag = 0;
  bool sinceDrop = false;  // an anchor or a timed message was taken since the last drop
  uint32_t anchorsTaken = 0;
  uint32_t steps = 0;
  uint32_t underrunsBefore = 0;  // found by the clocks of earlier drivers
  int64_t frames = 0;            // rendered since the synth was attached
  int64_t delivered = 0;         // given to the device, the silence before the sound font included
  double rate = 44100.0;
  AudioClock clock;
  DevicePacer pacer;
  int64_t anchorMonotonicNs = 0;
  bool reanchor = false;  // the clock started over under an anchor taken on the old one
  ApplyProbe probe = nullptr;
  void* probeContext = nullptr;
  // Told to the thread that services the port, which says so once.
  std::atomic<bool> unpaced{false};
  PublishedClock published;
};

}  // namespace zelbrin::synth
