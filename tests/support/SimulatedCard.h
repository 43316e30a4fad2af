#pragma once
// The built-in synth played by the real timed hand-over, on simulated time: timer ticks every
// 3 ms of the system clock and audio callbacks at the pace of a sound card whose crystal may be
// off by some ppm. Records at which frame every message took effect and what the song clock
// showed, so that timing can be checked against the card's own clock without a sound card.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/TimedHandOver.h"
#include "platform/BuiltInSynth.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin::test {

class SimulatedCard {
 public:
  struct Applied {
    uint32_t message;
    int64_t frame;
  };
  struct Shown {
    int64_t atNs;
    int64_t elapsedMs;
  };

  static constexpr int kCallbackFrames = 64;

  /// synth: an offline synth whose port is open as port; the song is played from song time 0.
  SimulatedCard(BuiltInSynthSystem& synth, MidiHandle port, TSMF& song, double ppm)
      : synth_(synth), port_(port), song_(song), framesPerSecond_(synth.SampleRate() * (1 + ppm * 1e-6)) {
    synth_.SetApplyProbe(
        [](void* self, uint32_t message, int64_t frame) {
          static_cast<SimulatedCard*>(self)->applied.push_back({message, frame});
        },
        this);
    startTime_ = static_cast<uint32_t>(nowNs_ / 1'000'000);
    nextTickNs_ = nowNs_;
    cardStartNs_ = nowNs_;
    nextCallbackNs_ = nowNs_;
  }
  ~SimulatedCard() { synth_.SetApplyProbe(nullptr, nullptr); }

  /// Runs ticks and callbacks in time order until the clock reaches endNs (relative to the start).
  void RunFor(int64_t durationNs) {
    const int64_t endNs = nowNs_ + durationNs;
    float left[kCallbackFrames], right[kCallbackFrames];
    while (true) {
      const int64_t next = std::min(nextTickNs_, nextCallbackNs_);
      if (next > endNs) break;
      nowNs_ = next;
      if (next == nextCallbackNs_ && takesAtOnce_) {
        // The device takes each block right after the last; the thread waits when told to.
        const int64_t at = synth_.PaceAt(next);
        if (at > next) {
          nextCallbackNs_ = at;
          continue;
        }
        synth_.RenderAt(left, right, kCallbackFrames, next);
        ++callbacks_;
        nextCallbackNs_ = next + 20'000;
      } else if (next == nextCallbackNs_) {
        // A callback comes late by up to a few hundred us, as a thread woken by the card does.
        const int64_t jitter = static_cast<int64_t>((callbacks_ * 7919) % 400) * 1000;
        if (synth_.PaceAt(next + jitter) != next + jitter) ++heldBack_;
        synth_.RenderAt(left, right, kCallbackFrames, next + jitter);
        if (underrunAt_ >= 0 && next >= underrunAt_) {
          // The card ran dry for gapNs: the next callback comes that much later.
          cardStartNs_ += gapNs_;
          underrunAt_ = -1;
        }
        ++callbacks_;
        nextCallbackNs_ = cardStartNs_ + CardNs(callbacks_ * kCallbackFrames);
      } else {
        if (next < stallFromNs_ || next >= stallToNs_) Tick();
        nextTickNs_ += 3'000'000;
      }
    }
    nowNs_ = endNs;
  }

  /// What the engine does for a mute, solo or pause: the tick stops, the port drops what it
  /// holds ahead of time and the cursors go back to what it has not played.
  TimedDrop TakeBack() {
    state.playing = false;
    TimedDrop drop;
    synth_.OutDropPending(port_, &drop);
    RewindToDrop(song_, drop, percent);
    return drop;
  }

  /// Playing off (a pause); Resume moves the start time on by the time paused, as the window does.
  void Pause() {
    playing_ = false;
    state.playing = false;
    pausedAtMs_ = static_cast<uint32_t>(nowNs_ / 1'000'000);
  }
  void Resume(int64_t heardMs) {
    // The engine's pause moves the start time so that the song goes on from what was heard.
    startTime_ = static_cast<uint32_t>(nowNs_ / 1'000'000) - static_cast<uint32_t>(heardMs);
    playing_ = true;
  }

  /// The timer thread is held up for stallNs from atNs (from the start): no tick runs meanwhile.
  void StallTicksAt(int64_t atNs, int64_t stallNs) {
    stallFromNs_ = startNs_ + atNs;
    stallToNs_ = stallFromNs_ + stallNs;
  }
  /// A device without a clock of its own (ALSA's null device): it takes every block at once.
  void TakeEverythingAtOnce() { takesAtOnce_ = true; }
  /// Callbacks of a card that keeps time that the synth held back: there should be none.
  int HeldBack() const { return heldBack_; }

  /// Lets the card play silence for gapNs after the callback at atNs (from the start).
  void UnderrunAt(int64_t atNs, int64_t gapNs) {
    underrunAt_ = startNs_ + atNs;
    gapNs_ = gapNs;
  }

  /// The clock instant at which the card plays frame (it takes frames after the buffer ahead).
  int64_t HeardAtNs(int64_t frame) const { return cardStartNs_ + CardNs(frame + synth_.BufferFrames()); }
  /// The song clock shown at the instant atNs (the last tick's Elapsed, moved on since).
  double ShownMsAt(int64_t atNs) const {
    const auto after = std::upper_bound(shown.begin(), shown.end(), atNs,
                                        [](int64_t t, const Shown& s) { return t < s.atNs; });
    if (after == shown.begin()) return 0.0;
    const Shown& last = *(after - 1);
    return static_cast<double>(last.elapsedMs) + static_cast<double>(atNs - last.atNs) / 1e6;
  }
  /// Frames at which message took effect, in order.
  std::vector<int64_t> FramesOf(uint32_t message) const {
    std::vector<int64_t> frames;
    for (const Applied& a : applied)
      if (a.message == message) frames.push_back(a.frame);
    return frames;
  }
  int64_t NowNs() const { return nowNs_ - startNs_; }
  /// The song time the synth is rendering now, in ms (a few ms of lead included).
  int64_t RenderingSongMs() const {
    TimedClock clock;
    return synth_.OutTimedClock(port_, nowNs_, clock) ? clock.songNs / 1'000'000 : -1;
  }
  double ShownMsNow() const { return ShownMsAt(nowNs_); }
  bool Ended() const { return ended_; }
  double FramesPerSecond() const { return framesPerSecond_; }

  HandOverState state;
  /// The tempo the ticks play at, and the song time where they stop handing over (an A-B end).
  uint32_t percent = 100;
  int64_t stopSongNs = INT64_MAX;
  /// Frames rendered when a tick first reported the stop reached; -1 before.
  int64_t stopFrame = -1;
  std::vector<Applied> applied;
  std::vector<Shown> shown;

 private:
  int64_t CardNs(int64_t frames) const {
    return static_cast<int64_t>(static_cast<double>(frames) * 1e9 / framesPerSecond_);
  }
  void Tick() {
    if (!playing_) {
      state.playing = false;
      return;
    }
    const TimedTickResult result =
        TimedPortTick(&song_, synth_, port_, 0, startTime_, nowNs_, state, percent, stopSongNs);
    shown.push_back({nowNs_, result.elapsedMs});
    if (result.handOver.atStop && stopFrame < 0) stopFrame = callbacks_ * kCallbackFrames;
    if (result.handOver.ended) {
      ended_ = true;
      playing_ = false;
      state.playing = false;
    }
  }

  BuiltInSynthSystem& synth_;
  MidiHandle port_;
  TSMF& song_;
  double framesPerSecond_;
  int64_t startNs_ = 1'000'000'000'000;  // a clock far from 0, as on a machine that has run a while
  int64_t nowNs_ = startNs_;
  uint32_t startTime_ = 0;
  uint32_t pausedAtMs_ = 0;
  int64_t nextTickNs_ = 0;
  int64_t cardStartNs_ = 0;
  int64_t nextCallbackNs_ = 0;
  int64_t callbacks_ = 0;
  int64_t underrunAt_ = -1;
  int64_t gapNs_ = 0;
  int64_t stallFromNs_ = 0;
  int64_t stallToNs_ = 0;
  bool takesAtOnce_ = false;
  int heldBack_ = 0;
  bool playing_ = true;
  bool ended_ = false;
};

}  // namespace zelbrin::test
