#pragma once
// The program's millisecond clock, shared by the song's Rewind and the scheduler.
#include <cstdint>
#include <ctime>

namespace zelbrin {

/// Milliseconds of CLOCK_MONOTONIC as a wrapping unsigned 32-bit value.
inline uint32_t timeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

/// Microseconds of CLOCK_MONOTONIC, for timestamps finer than the song clock.
inline uint64_t MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

/// Nanoseconds of CLOCK_MONOTONIC, the clock the timed ports tie song time to.
inline int64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace zelbrin
