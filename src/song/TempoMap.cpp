// The tempo map of a song, built from the tempo changes of all its tracks.
#include <algorithm>

#include "song/ReadWriteSMF.h"

namespace zelbrin {

void TSMF::iBuildTempoMap() {
  R_ONE_TRACK& map = TempoList;
  std::vector<TempoChange>& changes = tempoChanges_;
  // Tracks were read in order, so a stable sort keeps track order, and file order within a
  // track, among changes at the same tick.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.AbsTicks < b.AbsTicks; });
  R_TEMPO* entry = map.TempoFirst();
  bool first = true;
  size_t group = 0;  // first change at the current tick
  for (size_t i = 0; i < changes.size() && entry != nullptr; ++i) {
    const TempoChange& change = changes[i];
    if (changes[group].AbsTicks != change.AbsTicks) group = i;
    // At one tick the lowest track decides (the conductor track of a format-1 file); changes of
    // later tracks at that tick are passed over.
    if (changes[group].Track != change.Track) continue;

    if (first) {
      first = false;
      // At tick 0 the file's tempo replaces the default one; later, the default covers the start.
      const uint32_t index = change.AbsTicks == 0 ? 0 : 1;
      entry[index].AbsTicks = change.AbsTicks;
      entry[index].Tempo = change.Tempo;
      map.NumMIDImessages = index + 1;
      map.SetTempoWritePos(entry + index + 1);
      continue;
    }
    // The entry and the zero entry behind it must fit.
    if (!StoreHolds(map, uint64_t{map.NumMIDImessages} + 2, sizeof(R_TEMPO)) && !iGrowTrack(map)) break;
    entry = map.TempoFirst();
    R_TEMPO* next = map.TempoWritePos();
    next->AbsTicks = change.AbsTicks;
    next->Tempo = change.Tempo;
    map.SetTempoWritePos(next + 1);
    ++map.NumMIDImessages;
  }
  changes.clear();
}

}  // namespace zelbrin
