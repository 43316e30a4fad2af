#pragma once
// The scheduler's walk over the song: what the timer tick sends live and what the renderer
// sends to the offline synth, by the same rules.
#include <cstdint>
#include <type_traits>

#include "engine/OutgoingMix.h"
#include "engine/TrackAudible.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

/// The message with its note moved by transpose semitones (modulo 256) when it is a note-on or
/// note-off outside channel 10; channel-10 notes are percussion, where another note would be
/// another instrument.
inline uint32_t Transposed(uint32_t message, int8_t transpose) {
  const uint32_t status = message & 0xFF;
  if (status >= 0x80 && status <= 0x9F && status != 0x89 && status != 0x99) {
    const uint32_t note = ((message >> 8) + static_cast<uint32_t>(static_cast<int32_t>(transpose))) & 0xFF;
    message = (message & 0xFFFF00FF) | (note << 8);
  }
  return message;
}

/// Walks every track from its cursor while isDue(event) holds, handing each due event of an
/// audible track (not muted, or soloed) to send, transposed and as PlayedMix lets it pass, and
/// advances the cursors; track by
/// track in stored order. A send that returns false (no room) ends the walk before that event,
/// so that nothing overtakes it. Returns true when every track has reached its end. Never
/// allocates, locks or logs.
template <class IsDue, class Send>
bool WalkDueTrackEvents(TSMF& song, IsDue&& isDue, Send&& send) {
  const int8_t transpose = song.Transpose.load(std::memory_order_relaxed);
  const bool anySolo = AnySolo.load(std::memory_order_relaxed);
  int ended = 0;
  for (int j = 1; j <= song.NumTracks; ++j) {
    R_ONE_TRACK& track = song.Tracks[j];
    R_MIDI_EVENT* pos = track.PlayPos.load(std::memory_order_acquire);
    if (pos == nullptr) {
      // A track without storage has nothing left to play.
      ++ended;
      continue;
    }
    const bool audible = TrackAudible(track, anySolo);
    bool full = false;
    while (pos->Message != 0 && isDue(*pos)) {
      uint32_t message = Transposed(pos->Message, transpose);
      if (audible && PlayedMix.Pass(message, pos->AbsTime)) {
        if constexpr (std::is_same_v<decltype(send(uint32_t{})), bool>) {
          if (!send(message)) {
            full = true;
            break;
          }
        } else {
          send(message);
        }
      }
      ++pos;
    }
    track.PlayPos.store(pos, std::memory_order_release);
    if (full) return false;
    if (pos->Message == 0) ++ended;
  }
  return ended == song.NumTracks;
}

/// Hands every event due at elapsed ms to sendShort (see WalkDueTrackEvents).
template <class SendShort>
bool SendDueTrackEvents(TSMF& song, int64_t elapsed, SendShort&& sendShort) {
  return WalkDueTrackEvents(
      song, [elapsed](const R_MIDI_EVENT& event) { return static_cast<int64_t>(event.AbsTime) <= elapsed; },
      sendShort);
}

/// Hands the SysEx message at SysExCursor to sendLong when it is due at elapsed ms and moves the
/// cursor on; one message per call. Returns whether one was sent.
template <class SendLong>
bool SendDueSysEx(int64_t elapsed, SendLong&& sendLong) {
  R_SYSEX_NODE* node = SysExCursor.load(std::memory_order_acquire);
  if (node == nullptr || static_cast<int64_t>(node->AbsTime) > elapsed) return false;
  sendLong(node->Data, node->Size);
  SysExCursor.store(node->Next, std::memory_order_release);
  return true;
}

}  // namespace zelbrin
