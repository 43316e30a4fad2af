#pragma once
// A tempo segment prepared for timing many positions in it.
#include <cstdint>

namespace zelbrin {

/// Times positions of one tempo segment exactly as calculate_AbsTime does; the reader's time pass
/// keeps one per segment so that each event costs one inline integer division.
class SegmentClock {
 public:
  SegmentClock(uint32_t segmentTicks, uint32_t tempo, uint16_t division, uint32_t segmentTime)
      : segmentTicks_(segmentTicks),
        segmentTime_(segmentTime),
        tempo_(tempo),
        denominator_(uint64_t{division} * 1000) {}

  /// Time in ms of a tick position, rounded half to even, kept in 32 bits.
  uint32_t TimeAt(uint32_t ticks) const {
    // No division means no measurable time: everything happens at the segment start.
    if (denominator_ == 0) return segmentTime_;
    // |d| < 2^32 and tempo < 2^32: the magnitude of the product fits in 64 unsigned bits, and
    // adding half the (even) denominator cannot overflow it.
    const bool negative = ticks < segmentTicks_;
    const uint64_t distance = negative ? uint64_t{segmentTicks_} - ticks : uint64_t{ticks} - segmentTicks_;
    const uint64_t shifted = distance * tempo_ + denominator_ / 2;
    uint64_t quotient = shifted / denominator_;
    // A remainder of 0 here was an exact half before the shift: go back to the even neighbour.
    quotient -= static_cast<uint64_t>(shifted - quotient * denominator_ == 0) & quotient & 1;
    // Half to even is symmetric, so a negative distance rounds as its magnitude does.
    const auto offset = static_cast<uint32_t>(quotient);
    return negative ? segmentTime_ - offset : segmentTime_ + offset;
  }

 private:
  uint32_t segmentTicks_;
  uint32_t segmentTime_;
  uint32_t tempo_;
  uint64_t denominator_;
};

}  // namespace zelbrin
