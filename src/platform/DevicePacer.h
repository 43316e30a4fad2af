#pragma once
// Some audio devices take sound as fast as it is rendered and never make the renderer wait
// (ALSA's null device, a file sink). Their frames say nothing about time: the audio thread would
// spin and the song clock, which follows the frames, would stand still or race. Such a device
// shows itself by taking frames far ahead of the system clock; from then on the audio thread
// waits for each block's own time, as a card would make it wait. Where the device is known, the
// pacer does not guess: a card or a sound server is never held back, however its callbacks come.
#include <cstdint>

namespace zelbrin {

/// What is known of a device before it plays.
enum class DeviceTiming {
  kUnknown,      // found out from how it takes frames
  kKeepsTime,    // a card, a loopback card, a sound server: never paced
  kTakesAtOnce,  // ALSA's null device and what writes only to it: paced from the first block
};

class DevicePacer {
 public:
  /// What the device is known to do; kept over every Start.
  void SetTiming(DeviceTiming timing) { timing_ = timing; }
  DeviceTiming Timing() const { return timing_; }
  /// Starts afresh for a new stream: nominal frames per second and the frames a card may hold.
  void Start(double framesPerSecond, int64_t bufferFrames);
  /// The callback that came at nowNs and is about to render from frame on. Returns the clock time
  /// to render at: nowNs on a device that keeps time, later on one that does not. Asking again
  /// for the same frame at the time returned gives that time back.
  int64_t RenderAt(int64_t frame, int64_t nowNs);
  /// From the callback on at which the device was found not to keep time.
  bool Unpaced() const { return unpaced_; }
  /// True once after the device was found out: what followed its frames must start over.
  bool TakeNoticed() {
    const bool noticed = noticed_;
    noticed_ = false;
    return noticed;
  }

 private:
  DeviceTiming timing_ = DeviceTiming::kUnknown;
  double nsPerFrame_ = 1e9 / 44100.0;
  double bufferNs_ = 0;
  bool started_ = false;
  bool unpaced_ = false;
  bool noticed_ = false;
  int64_t refFrame_ = 0;  // the window the frames are measured over, or the pace once unpaced
  int64_t refNs_ = 0;
};

}  // namespace zelbrin
