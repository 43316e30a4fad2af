#pragma once
// A tempo segment prepared for timing many positions in it.
#include <cstdint>

#include "song/SongTypes.h"
#include "song/TickTime.h"

namespace zelbrin {

/// Times positions of one tempo segment from its exact start; the reader's time pass keeps one
/// per segment so that each event costs one inline integer division.
class SegmentClock {
 public:
  /// A segment that starts at segmentTicks, exactly at start (see ScaledTime): each time is the
  /// exact one rounded once.
  SegmentClock(uint32_t segmentTicks, uint32_t tempo, uint16_t division, ScaledTime start)
      : segmentTicks_(segmentTicks), tempo_(tempo), denominator_(uint64_t{division} * 1000), start_(start) {}

  /// A segment that starts at a whole millisecond, as calculate_AbsTime takes it: each time is
  /// that millisecond plus the rounded distance, and with division 0 every position keeps it.
  static SegmentClock FromMs(uint32_t segmentTicks, uint32_t tempo, uint16_t division, uint32_t segmentTime) {
    SegmentClock clock(segmentTicks, tempo, division, 0);
    clock.segmentMs_ = segmentTime;
    return clock;
  }

  /// Exact time of a tick position (before the segment start too).
  ScaledTime ScaledAt(uint32_t ticks) const {
    const int64_t distance = int64_t{ticks} - int64_t{segmentTicks_};
    return ScaledTime{segmentMs_} * denominator_ + start_ + ScaledTime{distance} * tempo_;
  }

  /// Time in ms of a tick position, rounded half to even, kept in 32 bits.
  uint32_t TimeAt(uint32_t ticks) const {
    // No division means no measurable time.
    if (denominator_ == 0) return segmentMs_;
    const int64_t distance = int64_t{ticks} - int64_t{segmentTicks_};
    const ScaledTime rounded = RoundedQuotient(start_ + ScaledTime{distance} * tempo_, denominator_);
    return segmentMs_ + static_cast<uint32_t>(rounded);
  }

  /// value / denominator rounded half to even; half to even is symmetric, so a negative value
  /// rounds as its magnitude does.
  static ScaledTime RoundedQuotient(ScaledTime value, uint64_t denominator) {
    const bool negative = value < 0;
    const auto magnitude = static_cast<unsigned __int128>(negative ? -value : value);
    unsigned __int128 quotient;
    if (magnitude <= UINT64_MAX - denominator) {
      // Every real song lands here: one 64-bit division instead of a 128-bit library call.
      const uint64_t shifted = static_cast<uint64_t>(magnitude) + denominator / 2;
      uint64_t q = shifted / denominator;
      // A remainder of 0 here was an exact half before the shift (an even denominator).
      if (denominator % 2 == 0) q -= static_cast<uint64_t>(shifted - q * denominator == 0) & q & 1;
      quotient = q;
    } else {
      quotient = magnitude / denominator;
      const unsigned __int128 twice = 2 * (magnitude % denominator);
      if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) ++quotient;
    }
    const auto signedQuotient = static_cast<ScaledTime>(quotient);
    return negative ? -signedQuotient : signedQuotient;
  }

 private:
  uint32_t segmentTicks_;
  uint32_t tempo_;
  uint32_t segmentMs_ = 0;
  uint64_t denominator_;
  ScaledTime start_;
};

/// Exact start of the tempo map's first segment: entry 0 is timed from tick 0 at its own tempo.
inline ScaledTime FirstSegmentStart(const R_TEMPO& first) {
  return ScaledTime{first.AbsTicks} * first.Tempo;
}

/// Exact start of the segment after segment, which starts at start: summed, never rounded, so
/// no error builds up over many tempo changes.
inline ScaledTime NextSegmentStart(const R_TEMPO& segment, ScaledTime start, const R_TEMPO& next) {
  return SegmentClock(segment.AbsTicks, segment.Tempo, 0, start).ScaledAt(next.AbsTicks);
}

}  // namespace zelbrin
