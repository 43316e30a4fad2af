/*
 * Takes the silence between the last note event and the end of the song, in play time, off
 * kRingOutMaxMs: 500 ms of silence leaves 1500 to ring.
 */
#include "engine/RingOut.h"

#include <algorithm>

#include "song/PlaySpeed.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

uint32_t RingOutMs(const TSMF& song, uint32_t percent) {
  uint32_t lastNote = 0;
  for (int n = 1; n <= song.NumTracks; ++n) {
    const R_MIDI_EVENT* p = song.Tracks[n].FirstEvent;
    if (p == nullptr) continue;
    for (; p->Message != 0; ++p) {
      const uint32_t status = p->Message & 0xF0;
      if (status == 0x80 || status == 0x90) lastNote = std::max(lastNote, p->AbsTime);
    }
  }
  // Tested first, because the unsigned subtraction below would wrap round.
  if (lastNote > song.TotalTime) return kRingOutMaxMs;
  const int64_t silenceMs = PlayFromSong(song.TotalTime - lastNote, percent);
  return static_cast<uint32_t>(std::clamp<int64_t>(kRingOutMaxMs - silenceMs, 0, kRingOutMaxMs));
}

}  // namespace zelbrin
