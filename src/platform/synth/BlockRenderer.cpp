#include <algorithm>
#include <cmath>

#include "platform/LibraryLog.h"
#include "platform/synth/BlockRenderer_p.h"
#include "platform/synth/Ports_p.h"

namespace zelbrin::synth {
namespace {

// FluidSynth's own block; a message takes effect at the block edge nearest its time.
constexpr int kBlock = 64;
constexpr int64_t kHalfBlock = kBlock / 2;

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
  const int channel = ChannelOf(packed);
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

}  // namespace

void BlockRenderer::Reset(double newRate, int bufferFrames) {
  pendingCount = 0;
  ringUse = {};
  drums.Reset();
  anchor.anchored = false;
  appliedBelowNs = INT64_MIN;
  holdUntilNs = INT64_MIN;
  liveLeadNs = 0;
  placeLive = false;
  lastCallbackNs = 0;
  untimedDue = 0;
  this->bufferFrames = bufferFrames;
  dropFrom = INT64_MAX;
  dropTag = 0;
  sinceDrop = false;
  anchorsTaken = 0;
  steps = 0;
  frames = 0;
  delivered = 0;
  rate = newRate;
  underrunsBefore = 0;
  clock.Start(rate, bufferFrames);
  pacer.SetTiming(DeviceTiming::kUnknown);
  pacer.Start(rate, bufferFrames);
  reanchor = false;
  unpaced.store(false, std::memory_order_relaxed);
  published.Invalidate();
}

void BlockRenderer::RestartClock(int bufferFrames) {
  underrunsBefore += clock.Underruns();
  clock.Start(rate, bufferFrames);
  pacer.Start(rate, bufferFrames);
  this->bufferFrames = bufferFrames;
  lastCallbackNs = 0;
  ++steps;
}

void BlockRenderer::Apply(const SynthItem& item) {
  if (probe != nullptr && item.kind != SynthItem::kReset) probe(probeContext, item.message, frames);
  switch (item.kind) {
    case SynthItem::kTimedLong:
    case SynthItem::kLong:
      // FluidSynth takes the message without its F0 and F7.
      fluid_synth_sysex(synth, reinterpret_cast<const char*>(handOver.Bytes(item)) + 1,
                        static_cast<int>(item.message - 2), nullptr, nullptr, nullptr, 0);
      drums.AfterSysEx(synth, handOver.Bytes(item), item.message);
      break;
    case SynthItem::kReset:
      // The pedal first: notes turned off under a held pedal would keep sounding.
      for (int channel = 0; channel < kChannels; ++channel) {
        if (!PedalAt(synth, channel, 0)) fluid_synth_cc(synth, channel, 64, 0);
        if (Sounding(synth)) fluid_synth_all_notes_off(synth, channel);
      }
      break;
    default:
      drums.BeforeShort(synth, item.message);
      if ((item.message & 0xFF) == 0xFF) drums.Reset();
      PlayShort(synth, item.message);
      break;
  }
}

// A long message taken from the queue is done with (played or dropped).
void BlockRenderer::Finish(const SynthItem& item) {
  if (!item.Long()) return;
  RingUse& use = ringUse[item.ring];
  if (--use.outstanding == 0) handOver.Release(item.ring, use.lastEnd);
}

// Takes the timed messages from keepBelowNs on out of pending; they are remembered for the drop
// under way.
void BlockRenderer::DropTimed(int64_t keepBelowNs) {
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

void BlockRenderer::TakeAnchor(const SynthItem& item, bool live, int64_t nowNs) {
  ++anchorsTaken;
  const SongAnchor old = anchor;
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
  anchor.frame = frame;
  anchor.songNs = item.songNs;
  anchorMonotonicNs = item.monotonicNs;
  appliedBelowNs = std::min(item.songNs, SongNsOf(static_cast<double>(frames)));
  anchor.anchored = true;
  sinceDrop = true;
  // What was sent before the song's place is tied to the sound comes before its first events.
  for (size_t i = 0; i < pendingCount; ++i) pending[i].dueFrame = 0;
  untimedDue = 0;
  if (!old.anchored) return;
  // What a drop kept was timed on the old anchor: it stays at its place in the sound.
  auto moved = [&](int64_t songNs) {
    const double at = old.frame + static_cast<double>(songNs - old.songNs) * rate * 1e-9;
    return SongNsOf(at);
  };
  for (size_t i = 0; i < pendingCount; ++i) {
    SynthItem& kept = pending[i];
    if (kept.Timed() || kept.held) kept.songNs = moved(kept.songNs);
  }
  if (holdUntilNs != INT64_MIN) holdUntilNs = moved(holdUntilNs);
}

void BlockRenderer::TakeDrop(const SynthItem& item) {
  const bool keep = anchor.anchored && item.songNs > 0;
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
                 : (anchor.anchored ? std::min(dropFrom, std::max({appliedBelowNs, anchor.songNs, keepBelow}))
                                    : dropFrom);
  sinceDrop = false;
  handOver.FinishDrop(from, dropTag);
  dropFrom = INT64_MAX;
  dropTag = 0;
}

void BlockRenderer::TakeQueued(bool live, int64_t nowNs) {
  SynthItem item;
  while (true) {
    if (pendingCount == kPendingCapacity) {
      // No room: what is queued waits, so that nothing overtakes it. A drop on its way takes
      // the timed messages anyway.
      if (handOver.DropUnderWay()) DropTimed();
      if (pendingCount == kPendingCapacity) break;
    }
    if (!handOver.TryTake(item)) break;
    if (item.Long()) {
      RingUse& use = ringUse[item.ring];
      ++use.outstanding;
      use.lastEnd = item.end;
    }
    if (item.kind == SynthItem::kAnchor) {
      TakeAnchor(item, live, nowNs);
    } else if (item.kind == SynthItem::kDrop) {
      TakeDrop(item);
    } else {
      sinceDrop = sinceDrop || item.Timed();
      pending[pendingCount] = item;
      if (!item.Timed()) {
        pending[pendingCount].dueFrame = untimedDue = DueFrameOf(item, live, nowNs);
        if (holdUntilNs > appliedBelowNs) {
          pending[pendingCount].held = true;
          pending[pendingCount].songNs = holdUntilNs;
        }
      }
      ++pendingCount;
    }
  }
}

// The frame at which an untimed message taken now is applied: a live one the lead after its
// arrival, so that what it waited for this callback is made up; the others at once; none before
// one taken earlier. Taken from the callback's own time, not the card's smoothed clock, whose
// phase moves at an underrun.
int64_t BlockRenderer::DueFrameOf(const SynthItem& item, bool live, int64_t nowNs) const {
  int64_t due = 0;
  if (item.live && live && placeLive) {
    const int64_t waited = nowNs - std::min(item.monotonicNs, nowNs);
    if (waited < liveLeadNs)
      due = frames + static_cast<int64_t>(std::llround(static_cast<double>(liveLeadNs - waited) * rate * 1e-9));
  }
  return std::max(due, untimedDue);
}

// A live message waits for the next callback, up to the time between two: that gap is the lead.
// Held at its peak and let go slowly; a gap longer than the buffer is a stall, whose messages are
// late whatever the lead. Placing is worth it only where callbacks come about a period apart (a
// card's interrupt): where they come in bursts (a loopback card at the kernel's timer ticks, a
// sound server's quantum) the lead would add the whole burst to every key, so keys go at once.
void BlockRenderer::FollowCallbacks(int len, int64_t nowNs) {
  if (lastCallbackNs != 0) {
    const int64_t gap = nowNs - lastCallbackNs;
    const double callbackNs = len * 1e9 / rate;
    liveLeadNs = std::max<int64_t>(0, liveLeadNs - static_cast<int64_t>(callbackNs / 256));
    const double stallNs = (bufferFrames + 2 * kBlock) * 1e9 / rate;
    if (gap >= 0 && static_cast<double>(gap) <= stallNs) liveLeadNs = std::max(liveLeadNs, gap);
    placeLive = liveLeadNs > 0 && static_cast<double>(liveLeadNs) <= 2 * callbackNs;
  }
  lastCallbackNs = nowNs;
}

// Applies every pending message due before the block that starts at frame, in hand-over order.
void BlockRenderer::ApplyDue(int64_t frame) {
  const int64_t below = anchor.anchored ? SongNsOf(static_cast<double>(frame + kHalfBlock)) : INT64_MAX;
  size_t kept = 0;
  for (size_t i = 0; i < pendingCount; ++i) {
    const SynthItem& item = pending[i];
    const bool due = item.Timed() ? item.songNs < below
                                  : (!item.held || item.songNs < below) && item.dueFrame < frame + kHalfBlock;
    if (due) {
      Apply(item);
      Finish(item);
    } else {
      pending[kept++] = item;
    }
  }
  pendingCount = kept;
  if (anchor.anchored) appliedBelowNs = std::max(appliedBelowNs, below);
}

void BlockRenderer::Publish() {
  ClockFacts facts;
  facts.anchorSongNs = anchor.songNs;
  facts.anchorFrame = anchor.frame;
  facts.t0 = clock.TimeOf(0);
  facts.nsPerFrame = clock.NsPerFrame();
  facts.anchorsTaken = anchorsTaken;
  facts.steps = steps + underrunsBefore + clock.Underruns();
  facts.underruns = underrunsBefore + clock.Underruns();
  facts.valid = anchor.anchored && clock.Valid();
  published.Publish(facts);
}

void BlockRenderer::TakeOffer() {
  fluid_synth_t* next = incoming.exchange(nullptr, std::memory_order_acq_rel);
  if (next == nullptr) return;
  retired.store(synth, std::memory_order_release);
  synth = next;
  attached.store(next, std::memory_order_release);
  // The new synth starts at its defaults; the player's chase sets the parts again.
  drums.Reset();
  appliedGain = -1;
}

void BlockRenderer::TakeGain() {
  const float wanted = gain.load(std::memory_order_relaxed);
  if (wanted < 0 || wanted == appliedGain) return;
  fluid_synth_set_gain(synth, wanted);
  appliedGain = wanted;
}

int BlockRenderer::Process(int len, int nfx, float* fx[], int nout, float* out[], bool live, int64_t nowNs) {
  RenderingScope scope;
  TakeOffer();
  TakeGain();
  if (live) delivered += len;
  if (live) clock.Update(frames, nowNs);
  if (live && reanchor) {
    // The frames before were no clock: the song goes on from the anchor's own time.
    reanchor = false;
    if (anchor.anchored) anchor.frame = clock.FrameAt(static_cast<double>(anchorMonotonicNs + kLiveLeadNs));
  }
  if (live) FollowCallbacks(len, nowNs);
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
    const int n = std::min(static_cast<int>(kBlock - frames % kBlock), len - done);
    if (frames % kBlock == 0) ApplyDue(frames);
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

int BlockRenderer::RenderInto(float* left, float* right, int count, bool live, int64_t nowNs) {
  std::fill(left, left + count, 0.0f);
  std::fill(right, right + count, 0.0f);
  float* out[2] = {left, right};
  return Process(count, 0, nullptr, 2, out, live, nowNs) == FLUID_OK ? count : 0;
}

int64_t BlockRenderer::Pace(int64_t nowNs, int bufferFrames) {
  const int64_t at = pacer.RenderAt(delivered, nowNs);
  if (pacer.TakeNoticed()) {
    unpaced.store(true, std::memory_order_relaxed);
    underrunsBefore += clock.Underruns();
    clock.Start(rate, bufferFrames);
    lastCallbackNs = 0;
    ++steps;
    reanchor = true;
  }
  return at;
}

void BlockRenderer::WarmUp() {
  float left[kBlock] = {}, right[kBlock] = {};
  float* dry[2] = {left, right};
  float* fx[4] = {left, right, left, right};
  fluid_synth_process(synth, kBlock, 4, fx, 2, dry);
}

}  // namespace zelbrin::synth
