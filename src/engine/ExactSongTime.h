#pragma once
// Song time of a tick position in ns, from the tempo map without rounding to whole ms: the
// time the timed ports play an event at. AbsTime stays the rounded ms time everything else uses.
#include <cstdint>

#include "song/ReadWriteSMF.h"

namespace zelbrin {

class SongClockNs {
 public:
  /// Forgets the remembered tempo segment (a new song or a jump back).
  void Reset() { index_ = 0; }
  /// Exact time of ticks in ns, rounded to the nearest ns: within 0.5 ms of the stored AbsTime of
  /// the same ticks. Cheap for ticks in or just after the segment of the last call, a binary search
  /// otherwise; never allocates.
  int64_t At(const TSMF& song, uint32_t ticks);

 private:
  uint32_t index_ = 0;  // segment of the last call
};

}  // namespace zelbrin
