#include "platform/MmTimer.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MsClock.h"

namespace zelbrin {
namespace {

constexpr uint32_t kPeriodMin = 1;
constexpr uint32_t kPeriodMax = 1000000;
constexpr int64_t kNanosPerMs = 1000000;
constexpr int64_t kNanosPerSecond = 1000000000;

timespec FromNanos(int64_t nanos) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(nanos / kNanosPerSecond);
  ts.tv_nsec = static_cast<long>(nanos % kNanosPerSecond);
  return ts;
}

struct Timer {
  uint32_t id = 0;
  int64_t periodNanos = 0;
  TimerCallback callback = nullptr;
  uintptr_t user = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
};

void RaisePriority() {
  // Somewhere in the upper half, like audio threads, without competing with the kernel's own
  // top-priority threads. Refused without the privilege; then the thread stays at normal priority.
  sched_param param{};
  const int lo = sched_get_priority_min(SCHED_FIFO);
  const int hi = sched_get_priority_max(SCHED_FIFO);
  param.sched_priority = lo + (hi - lo) * 3 / 4;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void Run(Timer* timer) {
  RaisePriority();
  const int64_t period = timer->periodNanos;
  // Deadlines fall on whole milliseconds of the monotonic clock. The song clock counts those
  // milliseconds, so a tick right after a boundary sees the newest millisecond; a tick at an
  // arbitrary phase would see it up to a millisecond later and send everything that much later.
  int64_t deadline = (SystemMonotonicNanos() / kNanosPerMs + 1) * kNanosPerMs + period;
  while (true) {
    const timespec due = FromNanos(deadline);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
    if (timer->stop.load(std::memory_order_acquire)) return;
    timer->callback(timer->id, 0, timer->user, 0, 0);
    deadline += period;
    const int64_t now = SystemMonotonicNanos();
    if (now >= deadline) {
      // A tick overran: go on at the next deadline still ahead, so that late ticks do not
      // follow each other in a burst.
      deadline += ((now - deadline) / period + 1) * period;
    }
  }
}

class TimerRegistry {
 public:
  // A process that ends by exit() with timers running (Qt does so when the display goes away)
  // must not take a running thread down with the map.
  ~TimerRegistry() {
    std::lock_guard lock(mutex);
    for (auto& [id, timer] : timers) timer->stop.store(true, std::memory_order_release);
    for (auto& [id, timer] : timers) timer->thread.join();
  }

  uint32_t Start(uint32_t delayMs, TimerCallback callback, uintptr_t user) {
    auto timer = std::make_unique<Timer>();
    timer->periodNanos = static_cast<int64_t>(delayMs) * kNanosPerMs;
    timer->callback = callback;
    timer->user = user;
    Timer* raw = timer.get();
    std::lock_guard lock(mutex);
    do {
      raw->id = nextId++;
    } while (raw->id == 0 || timers.count(raw->id) != 0);
    try {
      raw->thread = std::thread(Run, raw);
    } catch (...) {
      return 0;
    }
    const uint32_t id = raw->id;
    timers.emplace(id, std::move(timer));
    return id;
  }

  uint32_t Kill(uint32_t id) {
    std::unique_ptr<Timer> timer;
    {
      std::lock_guard lock(mutex);
      auto it = timers.find(id);
      if (it == timers.end()) return TIMERR_NOCANDO;
      timer = std::move(it->second);
      timers.erase(it);
    }
    // The thread sees the flag at its next deadline at the latest, so this waits at most one
    // period plus a running callback.
    timer->stop.store(true, std::memory_order_release);
    timer->thread.join();
    return TIMERR_NOERROR;
  }

 private:
  std::mutex mutex;
  uint32_t nextId = 1;
  std::map<uint32_t, std::unique_ptr<Timer>> timers;
};

TimerRegistry& Registry() {
  static TimerRegistry registry;
  return registry;
}

bool ValidPeriod(uint32_t periodMs) {
  return periodMs >= kPeriodMin && periodMs <= kPeriodMax;
}

}  // namespace

uint32_t timeGetDevCaps(TimeCaps& caps) {
  caps.wPeriodMin = kPeriodMin;
  caps.wPeriodMax = kPeriodMax;
  return TIMERR_NOERROR;
}

// Every timer here sleeps to absolute deadlines on its own, so there is no system-wide
// resolution to raise; the calls only check their argument.
uint32_t timeBeginPeriod(uint32_t periodMs) {
  return ValidPeriod(periodMs) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

uint32_t timeEndPeriod(uint32_t periodMs) {
  return ValidPeriod(periodMs) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

uint32_t timeSetEvent(uint32_t delayMs, uint32_t /*resolutionMs*/, TimerCallback callback, uintptr_t user,
                      uint32_t flags) {
  // Only periodic timers exist here; a one-shot request is refused rather than run periodically.
  if (callback == nullptr || !ValidPeriod(delayMs) || (flags & TIME_PERIODIC) == 0) return 0;
  return Registry().Start(delayMs, callback, user);
}

uint32_t timeKillEvent(uint32_t timerId) {
  return Registry().Kill(timerId);
}

}  // namespace zelbrin
