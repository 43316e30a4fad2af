#pragma once
// Periodic timer on one dedicated high-priority thread, with absolute deadlines.
#include <cstdint>

namespace zelbrin {

using TimerCallback = void (*)(uint32_t timerId, uint32_t msg, uintptr_t user, uintptr_t reserved1,
                               uintptr_t reserved2);

constexpr uint32_t TIMERR_NOERROR = 0;
constexpr uint32_t TIMERR_NOCANDO = 97;

/// Minimum and maximum timer periods in ms.
struct TimeCaps {
  uint32_t wPeriodMin = 0;
  uint32_t wPeriodMax = 0;
};

uint32_t timeGetDevCaps(TimeCaps& caps);
uint32_t timeBeginPeriod(uint32_t periodMs);
uint32_t timeEndPeriod(uint32_t periodMs);
/// Starts a periodic timer whose callback runs every delay ms on its own thread, one call at a
/// time; returns its non-zero id, or 0 when no timer could be created.
uint32_t timeSetEvent(uint32_t delayMs, uint32_t resolutionMs, TimerCallback callback, uintptr_t user,
                      uint32_t flags);
/// Stops the timer and waits until its callback has returned; 0 or TIMERR_NOCANDO.
uint32_t timeKillEvent(uint32_t timerId);

constexpr uint32_t TIME_PERIODIC = 1;

}  // namespace zelbrin
