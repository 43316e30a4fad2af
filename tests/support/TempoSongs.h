#pragma once
// A song whose tempo changes on every beat, with everything that carries a time (events, texts,
// lyrics, SysEx, time signatures) between the changes, and its exact times worked out plainly.
#include <cstdint>
#include <vector>

#include "support/SmfBuilder.h"

namespace zelbrin::test {

constexpr uint16_t kBeatTempoDivision = 480;

struct BeatTempoSong {
  struct Change {
    uint32_t ticks, tempo;
  };
  Bytes image;
  std::vector<Change> changes;  // the tempo map the file must give, in tick order

  /// Exact song time of ticks in us times the division (integer: no rounding at all).
  unsigned __int128 ExactScaled(uint32_t ticks) const;
  /// Whether ms lies within half a millisecond of the exact time of ticks.
  bool WithinHalfMs(uint32_t ticks, int64_t ms) const;
};

/// Division 480, beats beats, each beat with its own tempo whose length is 0.443 ms past a whole
/// ms, so that rounding each tempo change's start would add up to 133 ms over 300 beats.
BeatTempoSong MakeBeatTempoSong(uint32_t beats);

}  // namespace zelbrin::test
