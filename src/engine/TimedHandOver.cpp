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
  int64_t at = 0;
  const bool allEnded = WalkDueTrackEvents(
      song,
      [&](const R_MIDI_EVENT& event) {
        at = state.clock.At(song, event.AbsTicks);
        if (at > horizon) return false;
        state.lastNs = std::max(state.lastNs, at);
        return true;
      },
      [&](uint32_t message) { system.OutTimedShortMsg(port, message, at); });
  // Ended only once the last event handed over is due, so that stopping at the end drops none.
  result.ended = allEnded && songNs >= state.lastNs;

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
