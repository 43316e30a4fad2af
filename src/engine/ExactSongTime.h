#pragma once
// Song time of a tick position in ns, from the tempo map without rounding to whole ms: the
// time the timed ports play an event at. AbsTime stays the rounded ms time everything else uses.
#include <cstdint>

#include "song/ReadWriteSMF.h"

namespace zelbrin {

class SongClockNs {
 public:
  /// Forgets the remembered tempo segment (a new song or a jump back).
  void Reset() { index_ = 0, startNs_ = 0, valid_ = false; }
  /// Exact time of ticks in ns. Cheap for ticks near the last call; never allocates.
  int64_t At(const TSMF& song, uint32_t ticks);

 private:
  uint32_t index_ = 0;
  double startNs_ = 0;  // exact time of the segment at index_
  bool valid_ = false;
};

}  // namespace zelbrin
