#include "engine/TimedHandOver.h"

#include <algorithm>

#include "engine/DueEvents.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

namespace {
// How fast the song clock may be pulled toward the sound: 0.5 ms per second, too little to see
// or hear, and ten times what a crystal is off by.
constexpr double kSlewPerNs = 0.5e-3;
}  // namespace

void AnchorTimedPort(MidiSystem& system, MidiHandle port, int64_t playNs, int64_t monotonicNs,
                     HandOverState& state, uint32_t percent) {
  system.OutTimedAnchor(port, playNs, monotonicNs);
  state.percent = percent;
  state.lastNs = INT64_MIN;
  state.clock.Reset();
  state.sysExClock.Reset();
}

HandOverResult HandOverDue(TSMF& song, MidiSystem& system, MidiHandle port, int64_t playNs,
                           HandOverState& state, int64_t heardNs, int64_t stopSongNs) {
  HandOverResult result;
  const int64_t horizon = playNs + std::max(kLeastLookAheadNs, system.OutTimedLookAheadNs(port));
  // The next SysEx is handed over in its place among the tracks' events: what comes after it
  // follows it, even where the port takes it in several goes.
  R_SYSEX_NODE* node = SysExCursor.load(std::memory_order_acquire);
  int64_t sysExSongAt = INT64_MAX, sysExAt = INT64_MAX;
  auto nextSysEx = [&] {
    sysExSongAt = node != nullptr ? state.sysExClock.At(song, node->AbsTicks) : INT64_MAX;
    sysExAt = node != nullptr ? PlayFromSong(sysExSongAt, state.percent) : INT64_MAX;
  };
  nextSysEx();
  int64_t at = 0;
  bool full = false;
  auto walk = [&] {
    return WalkDueTrackEvents(
        song,
        [&](const R_MIDI_EVENT& event) {
          const int64_t songAt = state.clock.At(song, event.AbsTicks);
          at = PlayFromSong(songAt, state.percent);
          return at <= horizon && songAt < stopSongNs && at <= sysExAt;
        },
        [&](uint32_t message) {
          if (system.OutTimedShortMsg(port, message, at) == MIDIERR_NOTREADY) return full = true, false;
          state.lastNs = std::max(state.lastNs, at);
          return true;
        });
  };
  bool allEnded = walk();
  if (!full && node != nullptr && sysExAt <= horizon && sysExSongAt < stopSongNs) {
    const uint32_t sent =
        system.OutTimedLongMsg(port, node->Data, node->Size, sysExAt, reinterpret_cast<uintptr_t>(node));
    // Without room it is tried again next time; one the port can never take is passed over.
    if (sent != MIDIERR_NOTREADY) {
      result.sysExSent = sent == MMSYSERR_NOERROR;
      if (result.sysExSent) state.lastNs = std::max(state.lastNs, sysExAt);
      node = node->Next;
      SysExCursor.store(node, std::memory_order_release);
      // At most one SysEx a tick; the events up to the next one go now.
      nextSysEx();
      allEnded = walk();
    }
  }
  // Ended only once the last event handed over is heard, so that stopping at the end drops none,
  // and once the last SysEx is handed over whole.
  if (heardNs == INT64_MIN) heardNs = playNs;
  result.ended = allEnded && node == nullptr && heardNs >= state.lastNs;

  // A look-ahead past the stop the port has taken in (a synth has rendered) everything before
  // it, though not yet played it out: a reset now cuts what still sounds right at the stop, and
  // what is played next follows it in the sound without a gap of the audio buffer.
  if (stopSongNs != INT64_MAX && playNs >= PlayFromSong(stopSongNs, state.percent) + kLeastLookAheadNs) {
    // Unless something before the stop found no room yet.
    bool allHandedOver = true;
    for (int j = 1; j <= song.NumTracks && allHandedOver; ++j) {
      const R_MIDI_EVENT* pos = song.Tracks[j].PlayPos.load(std::memory_order_acquire);
      allHandedOver =
          pos == nullptr || pos->Message == 0 || state.clock.At(song, pos->AbsTicks) >= stopSongNs;
    }
    const R_SYSEX_NODE* next = SysExCursor.load(std::memory_order_acquire);
    result.atStop =
        allHandedOver && (next == nullptr || state.sysExClock.At(song, next->AbsTicks) >= stopSongNs);
  }
  return result;
}

TimedTickResult TimedPortTick(TSMF* song, MidiSystem& system, MidiHandle port, int32_t out,
                              uint32_t startTime, int64_t nowNs, HandOverState& state, uint32_t percent,
                              int64_t stopSongNs, uint32_t generation) {
  TimedTickResult result;
  // The ms clock of the same instant, so that the ms and the exact song time agree.
  const auto nowMs = static_cast<uint32_t>(nowNs / 1'000'000);
  const int64_t elapsed = PlayMsSince(nowMs, startTime);
  const int64_t systemNs = elapsed * 1'000'000 + nowNs % 1'000'000;
  if (!state.anchored || state.startTime != startTime || state.out != out || state.port != port ||
      state.percent != percent) {
    // A slower tempo in play is anchored where what the port kept ends: the new tempo's line
    // lies ahead of the sound until then.
    state.oldTempo.on = state.anchored && percent < state.percent && state.port == port && state.out == out &&
                        state.generation == generation && state.shownNs != INT64_MIN;
    if (state.oldTempo.on)
      state.oldTempo = {true, SongFromPlay(state.shownNs, state.percent), state.lastTickNs, state.percent};
    AnchorTimedPort(system, port, systemNs, nowNs, state, percent);
    state.anchored = true;
    state.startTime = startTime;
    state.out = out;
    if (state.port != port) state.clockSeen = false;
    state.port = port;
    state.offsetNs = 0;
    state.stepsKnown = false;
    state.anchorNs = systemNs;
    state.shownNs = INT64_MIN;
  } else if (!state.playing) {
    // Playing again on the same anchor (after a mute took back what was handed over): the
    // cursors may have moved back.
    state.clock.Reset();
    state.sysExClock.Reset();
  }
  state.playing = true;
  state.generation = generation;

  int64_t playNs = systemNs + state.offsetNs;
  int64_t heardNs = playNs;
  // A port that has told where its sound stands before will again for this anchor, soon: until
  // then nothing of it is heard, and the display stays at the anchor.
  int64_t shownNs = state.clockSeen ? state.anchorNs : playNs;
  TimedClock sound;
  if (system.OutTimedClock(port, nowNs, sound)) {
    const int64_t error = sound.songNs - playNs;
    if (!state.stepsKnown || sound.steps != state.steps) {
      // The sound jumped (an underrun, a late start): the song clock jumps with it.
      state.offsetNs += error;
    } else {
      const auto limit = static_cast<int64_t>(kSlewPerNs * static_cast<double>(nowNs - state.lastTickNs));
      state.offsetNs += std::clamp(error, -limit, limit);
    }
    state.steps = sound.steps;
    result.underruns = sound.underruns;
    state.stepsKnown = true;
    playNs = systemNs + state.offsetNs;
    heardNs = sound.heardSongNs;
    playNs = std::max(playNs, sound.songNs);
    state.clockSeen = true;
    shownNs = std::min(heardNs, sound.songNs);
  }
  state.lastTickNs = nowNs;
  result.heardSongNs = SongFromPlay(heardNs, state.percent);
  if (state.oldTempo.on) {
    const int64_t oldLine = PlayFromSong(
        state.oldTempo.songNs + (nowNs - state.oldTempo.atNs) * state.oldTempo.percent / 100, state.percent);
    // Once the new tempo's line is the lower, the kept part has played.
    if (oldLine >= shownNs)
      state.oldTempo.on = false;
    else
      shownNs = oldLine;
  }
  // The sound's clock comes some ms after the anchor and lags the system clock by the device's
  // buffer, and after a stall it falls behind: held, the display never steps back.
  state.shownNs = std::max(state.shownNs, shownNs);
  const int64_t heardSong = SongFromPlay(state.shownNs, state.percent);
  result.elapsedMs = heardSong >= 0 ? heardSong / 1'000'000 : -((-heardSong + 999'999) / 1'000'000);
  if (song != nullptr) result.handOver = HandOverDue(*song, system, port, playNs, state, heardNs, stopSongNs);
  return result;
}

uint32_t KeptEndMs(MidiSystem& system, MidiHandle port, const TimedDrop& drop, int64_t nowNs,
                   uint32_t startTime) {
  const auto nowMs = static_cast<uint32_t>(nowNs / 1'000'000);
  if (drop.fromSongNs == INT64_MAX) return nowMs;
  const int64_t belowMs = nowNs % 1'000'000;
  TimedClock sound;
  const int64_t playNowNs = system.OutTimedClock(port, nowNs, sound)
                                ? sound.songNs
                                : PlayMsSince(nowMs, startTime) * 1'000'000 + belowMs;
  const int64_t aheadNs = std::max<int64_t>(0, drop.fromSongNs - playNowNs);
  // Up, not to the nearest: a ms early would put what comes first again before the last kept.
  return nowMs + static_cast<uint32_t>((belowMs + aheadNs + 999'999) / 1'000'000);
}

int64_t FirstUnplayedNs(TSMF& song, uint32_t percent) {
  SongClockNs clock;
  int64_t first = INT64_MAX;
  for (int j = 1; j <= song.NumTracks; ++j) {
    const R_MIDI_EVENT* pos = song.Tracks[j].PlayPos.load(std::memory_order_acquire);
    if (pos != nullptr && pos->Message != 0)
      first = std::min(first, PlayFromSong(clock.At(song, pos->AbsTicks), percent));
  }
  if (const R_SYSEX_NODE* node = SysExCursor.load(std::memory_order_acquire))
    first = std::min(first, PlayFromSong(clock.At(song, node->AbsTicks), percent));
  return first;
}

void RewindToDrop(TSMF& song, const TimedDrop& drop, uint32_t percent) {
  if (drop.fromSongNs != INT64_MAX) {
    SongClockNs clock;
    for (int j = 1; j <= song.NumTracks; ++j) {
      R_ONE_TRACK& track = song.Tracks[j];
      R_MIDI_EVENT* pos = track.PlayPos.load(std::memory_order_acquire);
      if (pos == nullptr || track.FirstEvent == nullptr) continue;
      while (pos > track.FirstEvent &&
             PlayFromSong(clock.At(song, (pos - 1)->AbsTicks), percent) >= drop.fromSongNs)
        --pos;
      track.PlayPos.store(pos, std::memory_order_release);
    }
  }
  if (drop.firstLongTag != 0)
    SysExCursor.store(reinterpret_cast<R_SYSEX_NODE*>(drop.firstLongTag), std::memory_order_release);
}

}  // namespace zelbrin
