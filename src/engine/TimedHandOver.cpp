#include "engine/TimedHandOver.h"

#include <algorithm>

#include "engine/DueEvents.h"
#include "song/PlaybackState.h"

namespace zelbrin {

void AnchorTimedPort(MidiSystem& system, MidiHandle port, int64_t songNs, int64_t monotonicNs,
                     HandOverState& state) {
  system.OutTimedAnchor(port, songNs, monotonicNs);
  state.lastNs = INT64_MIN;
  state.clock.Reset();
  state.sysExClock.Reset();
}

HandOverResult HandOverDue(TSMF& song, MidiSystem& system, MidiHandle port, int64_t songNs,
                           HandOverState& state) {
  HandOverResult result;
  const int64_t horizon = songNs + kLookAheadNs;
  const int8_t transpose = song.Transpose.load(std::memory_order_relaxed);
  const bool anySolo = AnySolo.load(std::memory_order_relaxed);
  int ended = 0;
  for (int j = 1; j <= song.NumTracks; ++j) {
    R_ONE_TRACK& track = song.Tracks[j];
    R_MIDI_EVENT* pos = track.PlayPos.load(std::memory_order_acquire);
    if (pos == nullptr) {
      ++ended;
      continue;
    }
    const bool audible = (!track.Mute.load(std::memory_order_relaxed) && !anySolo) ||
                         track.Solo.load(std::memory_order_relaxed);
    while (pos->Message != 0) {
      const int64_t at = state.clock.At(song, pos->AbsTicks);
      if (at > horizon) break;
      if (audible) system.OutTimedShortMsg(port, Transposed(pos->Message, transpose), at);
      state.lastNs = std::max(state.lastNs, at);
      ++pos;
    }
    track.PlayPos.store(pos, std::memory_order_release);
    if (pos->Message == 0) ++ended;
  }
  // Ended only once the last event handed over is due, so that stopping at the end drops none.
  result.ended = song.NumTracks >= 1 && ended == song.NumTracks && songNs >= state.lastNs;

  R_SYSEX_NODE* node = SysExCursor.load(std::memory_order_acquire);
  if (node != nullptr) {
    const int64_t at = state.sysExClock.At(song, node->AbsTicks);
    if (at <= horizon) {
      system.OutTimedLongMsg(port, node->Data, node->Size, at);
      SysExCursor.store(node->Next, std::memory_order_release);
      result.sysExSent = true;
    }
  }
  return result;
}

}  // namespace zelbrin
