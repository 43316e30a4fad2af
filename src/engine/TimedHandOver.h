#pragma once
// The scheduler's walk for a timed port: every event due within a short look-ahead is handed
// over with its exact time, and the port plays it on its own clock. The port's times are play
// times (song time stretched by the tempo, see PlaySpeed.h), so that it never needs the tempo.
#include <cstdint>

#include "engine/ExactSongTime.h"
#include "platform/MidiSystem.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

/// How far ahead of the song clock events are handed over at least: more than a timer period
/// plus the wake-up delay of a loaded machine and an audio buffer refilled in one burst, and
/// still short enough that a mute is heard at once. A port that needs more says so itself
/// (OutTimedLookAheadNs), and gets it.
constexpr int64_t kLeastLookAheadNs = 12'000'000;

/// What the walk remembers between ticks; used by one thread only.
struct HandOverState {
  bool playing = false;    // Playing as the last tick saw it
  bool anchored = false;   // the port has an anchor for this start time, port and tempo
  uint32_t percent = 100;  // tempo of the anchor
  uint32_t startTime = 0;
  int32_t out = -1;
  MidiHandle port = 0;
  int64_t lastNs = INT64_MIN;  // latest play time handed over since the anchor
  // The song clock follows the sound: the correction of the system clock's song time, and the
  // sound's count of jumps when the tick last looked.
  int64_t offsetNs = 0;
  int64_t lastTickNs = 0;
  uint32_t steps = 0;
  bool stepsKnown = false;
  // The display's clock holds rather than step back: the latest play time shown since the
  // anchor, and whether the port has ever told where its sound stands.
  int64_t anchorNs = 0;
  int64_t shownNs = INT64_MIN;
  bool clockSeen = false;
  // After a slower tempo in play the port first plays out what it kept at the old one: until
  // then the display follows the old tempo from the song time last shown, at the instant shown.
  struct OldTempoLine {
    bool on = false;
    int64_t songNs = 0;
    int64_t atNs = 0;
    uint32_t percent = 100;
  } oldTempo;
  uint32_t generation = 0;  // of the play the last tick saw
  SongClockNs clock;
  SongClockNs sysExClock;  // its own, so that tracks and SysEx do not move one cursor to and fro
};

struct HandOverResult {
  bool ended = false;  // every track at its end and its last event heard
  bool sysExSent = false;
  bool atStop = false;  // everything before the stop is handed over and taken in by the port
};

/// Ties play time playNs to the clock instant monotonicNs on the port and starts the walk afresh;
/// events are handed over at percent of their own tempo from here on.
void AnchorTimedPort(MidiSystem& system, MidiHandle port, int64_t playNs, int64_t monotonicNs,
                     HandOverState& state, uint32_t percent = 100);

/// Hands over every event of song up to play time playNs + the look-ahead, track by track in
/// stored order, transposed, without those of muted or not soloed tracks, and at most one SysEx
/// message, in its place: nothing later than it goes before it; none at or after the song time
/// stopSongNs. What finds no room at the port waits for the next call, and nothing after it goes
/// first. The song has ended once everything, SysEx messages too, is handed over and heardNs
/// (playNs when not given) has reached the last of it. Never allocates, locks or logs.
HandOverResult HandOverDue(TSMF& song, MidiSystem& system, MidiHandle port, int64_t playNs,
                           HandOverState& state, int64_t heardNs = INT64_MIN, int64_t stopSongNs = INT64_MAX);

struct TimedTickResult {
  HandOverResult handOver;
  int64_t elapsedMs = 0;  // the song time heard, for the display; never less than the last tick's
  int64_t heardSongNs = 0;
  uint32_t underruns = 0;  // of the port's audio device so far
};

/// One tick for a timed port at the clock instant nowNs: anchors when playing starts, the start
/// time moves or the port changes; lets the song clock follow the port's sound (slowly, or at
/// once after a jump of the sound); hands over what is due up to the later of the two clocks
/// plus the look-ahead. song may be null. The start time is one of play time (see PlaySpeed.h);
/// a change of percent anchors afresh. Nothing at or after stopSongNs is handed over. generation
/// tells a tempo change within one play (the same) from one with a jump.
TimedTickResult TimedPortTick(TSMF* song, MidiSystem& system, MidiHandle port, int32_t out,
                              uint32_t startTime, int64_t nowNs, HandOverState& state, uint32_t percent = 100,
                              int64_t stopSongNs = INT64_MAX, uint32_t generation = 0);

/// The ms clock instant at which what a drop kept has played out (rounded up), for a port
/// whose play time started at startTime: the song goes on from the drop's boundary there, so
/// that what is handed over again follows what was kept instead of overlapping it. The ms of
/// nowNs when the drop took nothing back.
uint32_t KeptEndMs(MidiSystem& system, MidiHandle port, const TimedDrop& drop, int64_t nowNs,
                   uint32_t startTime);

/// Play time (at percent) of the first event at a track's cursor or the SysEx cursor; INT64_MAX
/// when every cursor is at its end.
int64_t FirstUnplayedNs(TSMF& song, uint32_t percent = 100);

/// Moves every track's cursor back to its first event at or after what a drop took back, and
/// the SysEx cursor to the first SysEx message it took back; percent is the tempo the dropped
/// messages were handed over at. Playing must be off.
void RewindToDrop(TSMF& song, const TimedDrop& drop, uint32_t percent = 100);

}  // namespace zelbrin
