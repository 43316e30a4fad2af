#pragma once
// Tick-to-millisecond conversion and the position/duration formatters.
#include <cstdint>
#include <string>

namespace zelbrin {

/// Exact song time in microseconds times the division: a sum of ticks times tempo, so a position
/// keeps no rounding however many tempo segments lie before it. 128 bits: 32-bit ticks times
/// 32-bit tempos, summed over segments.
using ScaledTime = __int128;

/// Time in ms of a tick inside a tempo segment, rounded half to even, kept in 32 bits.
/// A division of 0 gives the segment time (such a song has no measurable time).
uint32_t calculate_AbsTime(uint32_t ticks, uint32_t tempo, uint32_t segmentTicks, uint16_t division,
                           uint32_t segmentTime);
/// 60000000 div tempo, 0 below 916.
uint16_t TempoToBPM(uint32_t tempo);

/// Bar, beat and tick of a position in 4/4, padded into fixed columns.
std::string FormatBarBeatTick(uint32_t ticks, uint16_t division);
/// Milliseconds as "3s  4ms", with minutes from one minute on and hours and days from one hour on.
std::string FormatDuration(int64_t ms);
/// Seconds as minutes ":" two-digit seconds.
std::string FormatMinSec(int64_t seconds);

}  // namespace zelbrin
