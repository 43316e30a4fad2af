#pragma once
// The timing model: the song's time is tied to the sound by an anchor (a song time at a frame),
// the frames to the monotonic clock by the audio clock; the renderer publishes both for the tick.
#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/MidiSystem.h"

namespace zelbrin::synth {

class HandOver;

// Song time is tied to the audio clock this long after the tick that anchors it, so that the
// events of the anchoring moment itself, handed over by a tick up to a period late, still
// find their block ahead of them.
constexpr int64_t kLiveLeadNs = 5'000'000;

// Where the song is in the sound: songNs plays at frame, at rate frames a second.
struct SongAnchor {
  bool anchored = false;
  double frame = 0;
  int64_t songNs = 0;

  int64_t SongNsOf(double at, double rate) const {
    return songNs + static_cast<int64_t>(std::floor((at - frame) * 1e9 / rate));
  }
};

// What the renderer tells the other threads of its clocks.
struct ClockFacts {
  int64_t anchorSongNs = 0;
  double anchorFrame = 0;
  double t0 = 0;  // the monotonic time of frame 0
  double nsPerFrame = 0;
  uint32_t anchorsTaken = 0;
  uint32_t steps = 0;
  uint32_t underruns = 0;
  bool valid = false;
};

// Written by the renderer alone, read by any thread, as a sequence lock.
class PublishedClock {
 public:
  /// The renderer: the facts of the block just rendered.
  void Publish(const ClockFacts& facts);
  /// Only while no thread renders: nothing is known any more.
  void Invalidate() { valid.store(false, std::memory_order_relaxed); }
  /// Any thread: a consistent copy; false when the renderer kept writing meanwhile.
  bool Read(ClockFacts& facts) const;
  /// Any thread: underruns of the audio device found so far.
  uint32_t Underruns() const { return underruns.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> sequence{0};
  std::atomic<int64_t> anchorSongNs{0};
  std::atomic<double> anchorFrame{0};
  std::atomic<double> t0{0};
  std::atomic<double> nsPerFrame{0};
  std::atomic<uint32_t> anchorsTaken{0};
  std::atomic<uint32_t> steps{0};
  std::atomic<uint32_t> underruns{0};
  std::atomic<bool> valid{false};
};

/// The song clock at monotonic time nowNs as the tick sees it: the song time it hands over for
/// now and the one heard now, bufferFrames later. False until the renderer has taken the latest
/// anchor pushed, since only its clock says anything about the song handed over now.
bool SongClockAt(const PublishedClock& published, const HandOver& handOver, double rate, int bufferFrames,
                 int64_t nowNs, TimedClock& clock);

}  // namespace zelbrin::synth
