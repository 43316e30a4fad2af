#pragma once
// The program's clocks, shared by the song's Rewind, the scheduler and the timed ports.
#include <atomic>
#include <cstdint>
#include <ctime>

namespace zelbrin {

/// Nanoseconds of the system's CLOCK_MONOTONIC itself, never shifted or held by tests: the
/// clock of deadlines handed to the kernel (clock_nanosleep), which knows no other.
inline int64_t SystemMonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

namespace clock_detail {
// Tests run the program at another uptime (near the ms clock's wrap) or on a clock that moves
// only when they move it; a manual reading below 0 means the system clock.
inline std::atomic<int64_t> shiftNs{0};
inline std::atomic<int64_t> manualNs{-1};

inline int64_t ReadNs() {
  const int64_t manual = manualNs.load(std::memory_order_acquire);
  if (manual >= 0) return manual;
  return SystemMonotonicNanos() + shiftNs.load(std::memory_order_relaxed);
}
}  // namespace clock_detail

/// Adds shiftNs to every later reading of the clocks below (tests only).
inline void ShiftClocksForTests(int64_t shiftNs) {
  clock_detail::shiftNs.store(shiftNs, std::memory_order_relaxed);
}

/// Makes every later reading return ns until called with -1 (tests only).
inline void SetManualClockForTests(int64_t ns) {
  clock_detail::manualNs.store(ns, std::memory_order_release);
}

/// Milliseconds of CLOCK_MONOTONIC as a wrapping unsigned 32-bit value: take differences of two
/// readings in unsigned arithmetic (see SongMsAt), never as signed 64-bit numbers.
inline uint32_t timeGetTime() {
  return static_cast<uint32_t>(static_cast<uint64_t>(clock_detail::ReadNs()) / 1'000'000u);
}

/// Microseconds of CLOCK_MONOTONIC, for timestamps finer than the song clock.
inline uint64_t MonotonicMicros() {
  return static_cast<uint64_t>(clock_detail::ReadNs()) / 1000u;
}

/// Nanoseconds of CLOCK_MONOTONIC, the clock the timed ports tie song time to.
inline int64_t MonotonicNanos() {
  return clock_detail::ReadNs();
}

}  // namespace zelbrin
