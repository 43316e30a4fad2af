#include "platform/AudioClock.h"

#include <algorithm>
#include <cmath>

namespace zelbrin {

namespace {
// 0.1 Hz: callbacks jitter by a period or more, a crystal drifts over minutes.
constexpr double kBandwidthHz = 0.1;
// Phase corrections are spread out so that nothing heard jumps: 20 ms per second at most. A card
// 2 % off builds 20 ms of phase error per second until its rate is learnt; a tighter limit takes
// the loop's damping away and lets that error swing on for minutes.
constexpr double kSlewPerSecond = 20e-3;
// Cheap USB devices are up to 1 % off, some more; a device further off than this keeps no time
// worth following. The rate estimate stays inside it.
constexpr double kMaxRateError = 0.05;
// The loop's own phase error while it learns a card's rate (one 2 % off builds tens of ms) is no
// underrun, however small the buffer: only a callback this much later than the loop expects, or
// later after the one before than the whole buffer lasts, is one.
constexpr double kPhaseSlackNs = 93e6;
}  // namespace

void AudioClock::Start(double framesPerSecond, int64_t bufferFrames) {
  nominalNsPerFrame_ = 1e9 / framesPerSecond;
  nsPerFrame_ = nominalNsPerFrame_;
  bufferNs_ = static_cast<double>(bufferFrames) * nominalNsPerFrame_;
  valid_ = false;
  underruns_ = 0;
}

bool AudioClock::Update(int64_t frame, int64_t nowNs) {
  const double f = static_cast<double>(frame);
  const double now = static_cast<double>(nowNs);
  if (!valid_) {
    t0_ = now;
    f0_ = f;
    lastNs_ = now;
    valid_ = true;
    return false;
  }
  const double predicted = TimeOf(f);
  const double error = now - predicted;
  const double sinceLast = now - lastNs_;
  lastNs_ = now;
  // Later than the whole buffer lasts: the card played silence in between, and the frames
  // from here on are heard that much later. The phase moves at once.
  if (error > std::max(bufferNs_, kPhaseSlackNs) || sinceLast > bufferNs_ * (1 + kMaxRateError)) {
    ++underruns_;
    t0_ = now;
    f0_ = f;
    return true;
  }
  const double dtNs = std::max(1.0, (f - f0_) * nsPerFrame_);
  const double omega = 2.0 * M_PI * kBandwidthHz * dtNs * 1e-9;
  const double limit = kSlewPerSecond * dtNs;
  const double correction = std::clamp(std::sqrt(2.0) * omega * error, -limit, limit);
  nsPerFrame_ += omega * omega * error / std::max(1.0, f - f0_);
  nsPerFrame_ = std::clamp(nsPerFrame_, nominalNsPerFrame_ * (1 - kMaxRateError),
                           nominalNsPerFrame_ * (1 + kMaxRateError));
  t0_ = predicted + correction;
  f0_ = f;
  return false;
}

}  // namespace zelbrin
