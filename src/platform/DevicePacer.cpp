#include "platform/DevicePacer.h"

#include <algorithm>

namespace zelbrin {

namespace {
// A card's frames are measured against the system clock over windows this long, so that a
// crystal that is off, even by a lot, adds only a few ms within one window.
constexpr int64_t kWindowNs = 2'000'000'000;
// Beyond two buffers (a card refills its whole buffer at once after an underrun) and a
// scheduling delay: no card can take frames this far ahead of their time.
constexpr int64_t kSlackNs = 150'000'000;
}  // namespace

void DevicePacer::Start(double framesPerSecond, int64_t bufferFrames) {
  nsPerFrame_ = 1e9 / framesPerSecond;
  bufferNs_ = static_cast<double>(bufferFrames) * nsPerFrame_;
  started_ = false;
  unpaced_ = false;
  noticed_ = false;
}

int64_t DevicePacer::RenderAt(int64_t frame, int64_t nowNs) {
  if (timing_ == DeviceTiming::kKeepsTime) return nowNs;
  if (!started_) {
    started_ = true;
    refFrame_ = frame;
    refNs_ = nowNs;
    if (timing_ == DeviceTiming::kTakesAtOnce) {
      unpaced_ = true;
      noticed_ = true;
    }
    return nowNs;
  }
  const double framesNs = static_cast<double>(frame - refFrame_) * nsPerFrame_;
  if (!unpaced_) {
    const double ahead = framesNs - static_cast<double>(nowNs - refNs_);
    if (ahead > 2 * bufferNs_ + static_cast<double>(kSlackNs)) {
      // From here on each block waits for its own time, as a card's callback would.
      unpaced_ = true;
      noticed_ = true;
      refFrame_ = frame;
      refNs_ = nowNs;
      return nowNs;
    }
    if (nowNs - refNs_ >= kWindowNs) {
      refFrame_ = frame;
      refNs_ = nowNs;
    }
    return nowNs;
  }
  const int64_t due = refNs_ + static_cast<int64_t>(framesNs);
  // Held up for longer than the buffer lasts (a stalled thread, a suspended machine): a card
  // would have run dry; go on from now rather than rush the missed frames out in a burst, which
  // a clock following the callbacks would take for a card running fast.
  if (static_cast<double>(nowNs - due) > bufferNs_) {
    refFrame_ = frame;
    refNs_ = nowNs;
    return nowNs;
  }
  return std::max(nowNs, due);
}

}  // namespace zelbrin
