/*
 * Carries the renderer's clock facts to other threads without a lock and turns them into song
 * times. Publish brackets its stores with two steps of a sequence counter, and Read accepts a copy
 * only if that counter was even and unchanged around it. SongClockAt extrapolates from such a
 * copy.
 */
#include "platform/synth/HandOver_p.h"
#include "platform/synth/SongClock_p.h"

namespace zelbrin::synth {

void PublishedClock::Publish(const ClockFacts& facts) {
  // Odd while writing; the read-modify-write keeps the stores below after it.
  sequence.fetch_add(1, std::memory_order_acq_rel);
  anchorSongNs.store(facts.anchorSongNs, std::memory_order_relaxed);
  anchorFrame.store(facts.anchorFrame, std::memory_order_relaxed);
  t0.store(facts.t0, std::memory_order_relaxed);
  nsPerFrame.store(facts.nsPerFrame, std::memory_order_relaxed);
  anchorsTaken.store(facts.anchorsTaken, std::memory_order_relaxed);
  steps.store(facts.steps, std::memory_order_relaxed);
  underruns.store(facts.underruns, std::memory_order_relaxed);
  valid.store(facts.valid, std::memory_order_relaxed);
  // Even again; a reader whose acquire load sees this count also sees the stores above.
  sequence.fetch_add(1, std::memory_order_release);
}

bool PublishedClock::Read(ClockFacts& facts) const {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const uint32_t before = sequence.load(std::memory_order_acquire);
    if ((before & 1) != 0) continue;
    facts.valid = valid.load(std::memory_order_acquire);
    facts.anchorSongNs = anchorSongNs.load(std::memory_order_acquire);
    facts.anchorFrame = anchorFrame.load(std::memory_order_acquire);
    facts.t0 = t0.load(std::memory_order_acquire);
    facts.nsPerFrame = nsPerFrame.load(std::memory_order_acquire);
    facts.anchorsTaken = anchorsTaken.load(std::memory_order_acquire);
    facts.steps = steps.load(std::memory_order_acquire);
    facts.underruns = underruns.load(std::memory_order_acquire);
    // The acquire loads above stay ahead of this check. On a mismatch facts may mix two blocks, so
    // its content means nothing after false.
    if (sequence.load(std::memory_order_relaxed) == before) return true;
  }
  return false;
}

bool SongClockAt(const PublishedClock& published, const HandOver& handOver, double rate, int bufferFrames,
                 int64_t nowNs, TimedClock& clock) {
  ClockFacts p;
  if (!published.Read(p)) return false;
  // A positive nsPerFrame is also what the divisions below rely on.
  if (!p.valid || p.nsPerFrame <= 0 || p.anchorsTaken != handOver.AnchorsPushed()) return false;
  const double songNsPerFrame = 1e9 / rate;
  const double frameNow = (static_cast<double>(nowNs) - p.t0) / p.nsPerFrame;
  const double latencyFrames = bufferFrames;
  const double leadFrames = static_cast<double>(kLiveLeadNs) / p.nsPerFrame;
  // With 20000 ns per frame on both clocks, the lead is 250 frames: 1000 frames past the anchor
  // gives anchorSongNs + 25 ms.
  clock.songNs =
      p.anchorSongNs + static_cast<int64_t>((frameNow + leadFrames - p.anchorFrame) * songNsPerFrame);
  // In that example a 500-frame buffer gives anchorSongNs + 10 ms; just after an anchor the result
  // lies before it.
  clock.heardSongNs =
      p.anchorSongNs + static_cast<int64_t>((frameNow - latencyFrames - p.anchorFrame) * songNsPerFrame);
  clock.steps = p.steps;
  clock.underruns = p.underruns;
  return true;
}

}  // namespace zelbrin::synth
