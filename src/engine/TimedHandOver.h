#pragma once
// The scheduler's walk for a timed port: every event due within a short look-ahead is handed
// over with its exact song time, and the port plays it on its own clock.
#include <cstdint>

#include "engine/ExactSongTime.h"
#include "platform/MidiSystem.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

/// How far ahead of the song clock events are handed over: more than a timer period plus the
/// wake-up delay of a loaded machine and an audio buffer refilled in one burst, and still short
/// enough that a mute is heard at once.
constexpr int64_t kLookAheadNs = 12'000'000;

/// What the walk remembers between ticks; used by one thread only.
struct HandOverState {
  bool playing = false;  // Playing as the last tick saw it
  uint32_t startTime = 0;
  int32_t out = -1;
  int64_t lastNs = INT64_MIN;  // latest song time handed over since the anchor
  SongClockNs clock;
  SongClockNs sysExClock;  // its own, so that tracks and SysEx do not move one cursor to and fro
};

struct HandOverResult {
  bool ended = false;  // every track at its end and its last event due
  bool sysExSent = false;
};

/// Ties song time songNs to the clock instant monotonicNs on the port and starts the walk afresh.
void AnchorTimedPort(MidiSystem& system, MidiHandle port, int64_t songNs, int64_t monotonicNs,
                     HandOverState& state);

/// Hands over every event of song up to songNs + kLookAheadNs, track by track in stored order,
/// transposed, without those of muted or not soloed tracks, and at most one SysEx message.
/// Never allocates, locks or logs.
HandOverResult HandOverDue(TSMF& song, MidiSystem& system, MidiHandle port, int64_t songNs,
                           HandOverState& state);

}  // namespace zelbrin
