#pragma once
// Where a sound card's frames fall on the system clock: a delay-locked loop over the time of
// each audio callback, so that a card whose crystal runs fast or slow (a cheap one by a percent
// or two) is followed without the jitter of single callbacks, and an underrun is noticed.
#include <cstdint>

namespace zelbrin {

class AudioClock {
 public:
  /// Starts afresh: nominal frames per second, and frames queued in the device (a callback
  /// arriving later after the one before than they last means the card ran dry).
  void Start(double framesPerSecond, int64_t bufferFrames);
  /// One callback that is about to render from frame on, called at nowNs. Returns true when it
  /// found an underrun, after which the loop has been moved to the new phase at once.
  bool Update(int64_t frame, int64_t nowNs);

  bool Valid() const { return valid_; }
  /// Estimated clock time at which frame is rendered.
  double TimeOf(double frame) const { return t0_ + (frame - f0_) * nsPerFrame_; }
  /// Frame rendered at the clock time ns (fractional).
  double FrameAt(double ns) const { return f0_ + (ns - t0_) / nsPerFrame_; }
  double NsPerFrame() const { return nsPerFrame_; }
  uint32_t Underruns() const { return underruns_; }

 private:
  double nominalNsPerFrame_ = 1e9 / 44100.0;
  double bufferNs_ = 0;
  double t0_ = 0;  // the loop's time of frame f0_
  double f0_ = 0;
  double lastNs_ = 0;  // the callback before
  double nsPerFrame_ = 1e9 / 44100.0;
  bool valid_ = false;
  uint32_t underruns_ = 0;
};

}  // namespace zelbrin
