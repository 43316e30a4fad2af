#include "engine/AppliedChoices.h"

#include <algorithm>
#include <cmath>

#include "engine/DueEvents.h"
#include "engine/TrackAudible.h"
#include "song/PlaySpeed.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

bool IsNote(uint32_t message) {
  const uint32_t status = message & 0xF0;
  return status == 0x80 || status == 0x90;
}

// Keeps the events of store for which keep(message) holds, each transposed as playback would,
// and closes the store behind the last one kept.
template <class Keep>
void Rewrite(R_ONE_TRACK& store, int8_t transpose, Keep&& keep) {
  if (store.FirstEvent == nullptr) return;
  const uint32_t limit =
      std::min(store.NumMIDImessages, static_cast<uint32_t>(store.MemSize / sizeof(R_MIDI_EVENT)));
  uint32_t kept = 0;
  for (uint32_t i = 0; i < limit && store.FirstEvent[i].Message != 0; ++i) {
    const R_MIDI_EVENT event = store.FirstEvent[i];
    if (!keep(event.Message)) continue;
    const uint32_t moved = Transposed(event.Message, transpose);
    // Playback sends the key modulo 256, which no instrument plays; a file cannot hold it at all.
    if (IsNote(moved) && moved != event.Message &&
        (static_cast<int>((event.Message >> 8) & 0x7F) + transpose < 0 ||
         static_cast<int>((event.Message >> 8) & 0x7F) + transpose > 127))
      continue;
    store.FirstEvent[kept] = event;
    store.FirstEvent[kept].Message = moved;
    ++kept;
  }
  if (kept < limit) {
    store.FirstEvent[kept] = R_MIDI_EVENT{kEndMarkerTicks, 0, {0}};
    store.WritePos = store.FirstEvent + kept;
  }
  store.NumMIDImessages = kept;
}

}  // namespace

void ApplyPlaybackChoices(TSMF& song, uint32_t tempoPercent, bool anySolo) {
  const int8_t transpose = song.Transpose.load();
  auto audible = [&](int n) { return TrackAudible(song.Tracks[n], anySolo); };
  for (int n = 1; n <= song.NumTracks && n <= kMaxTracks; ++n) {
    const bool heard = audible(n);
    Rewrite(song.Tracks[n], transpose, [heard](uint32_t) { return heard; });
  }
  // The single track of a format-0 file, which the writer writes, holds channel n - 1 of track n.
  if (song.MIDIfileFormat == 0 && song.NumTracks == 16)
    Rewrite(song.Format0Copy, transpose, [&](uint32_t message) { return audible(int(message & 0x0F) + 1); });

  const uint32_t percent = ClampedTempo(tempoPercent);
  R_TEMPO* entry = song.TempoList.TempoFirst();
  const uint32_t capacity = song.TempoList.MemSize / sizeof(R_TEMPO);
  for (uint32_t i = 0; entry != nullptr && i < capacity && entry[i].Tempo != 0; ++i) {
    // Microseconds per quarter note: a faster tempo is a shorter quarter.
    const double scaled = std::round(static_cast<double>(entry[i].Tempo) * 100.0 / percent);
    entry[i].Tempo = static_cast<uint32_t>(std::clamp(scaled, 1.0, double{0xFFFFFF}));
    entry[i].BPM = TempoToBPM(entry[i].Tempo);
  }

  song.Transpose.store(0);
  for (int n = 1; n <= song.NumTracks && n <= kMaxTracks; ++n) {
    song.Tracks[n].Mute.store(false);
    song.Tracks[n].Solo.store(false);
  }
}

}  // namespace zelbrin
