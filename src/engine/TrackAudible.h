#pragma once
// Which tracks are heard under the mute and solo flags: a soloed track always, and while no
// track is soloed every track not muted.
#include "song/ReadWriteSMF.h"

namespace zelbrin {

/// Whether any track of song is soloed (what AnySolo holds for the song that plays).
inline bool AnyTrackSoloed(const TSMF& song) {
  for (int n = 1; n <= song.NumTracks; ++n)
    if (song.Tracks[n].Solo.load(std::memory_order_relaxed)) return true;
  return false;
}

/// Whether track is heard, anySolo being AnyTrackSoloed of its song. Never allocates or locks.
inline bool TrackAudible(const R_ONE_TRACK& track, bool anySolo) {
  return (!track.Mute.load(std::memory_order_relaxed) && !anySolo) ||
         track.Solo.load(std::memory_order_relaxed);
}

}  // namespace zelbrin
