#include "platform/MmTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace zelbrin {
namespace {

using namespace std::chrono_literals;

struct Ticks {
  std::atomic<int> count{0};
  std::atomic<uint32_t> seenId{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> overlapped{false};
  std::chrono::milliseconds work{0};
};

void CountTick(uint32_t id, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* ticks = reinterpret_cast<Ticks*>(user);
  if (ticks->inside.exchange(true)) ticks->overlapped = true;
  ticks->seenId = id;
  if (ticks->work.count() > 0) std::this_thread::sleep_for(ticks->work);
  ticks->count.fetch_add(1);
  ticks->inside = false;
}

// Polls instead of sleeping a fixed time, so the test takes only as long as the timer needs.
bool WaitFor(const std::atomic<int>& count, int atLeast) {
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (count.load() < atLeast) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(MmTimer, CapsAndPeriodRange) {
  TimeCaps caps;
  ASSERT_EQ(timeGetDevCaps(caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_GE(caps.wPeriodMax, 1000u);
  EXPECT_EQ(timeBeginPeriod(3), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(3), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}

TEST(MmTimer, RunsPeriodicallyOneCallAtATimeWithItsIdAndUserValue) {
  Ticks ticks;
  ticks.work = 2ms;  // longer than the period: calls must still never overlap
  const uint32_t id = timeSetEvent(1, 0, CountTick, reinterpret_cast<uintptr_t>(&ticks), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(WaitFor(ticks.count, 5));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_EQ(ticks.seenId.load(), id);
  EXPECT_FALSE(ticks.overlapped.load());
}

TEST(MmTimer, KillWaitsForTheRunningCallbackAndNoCallFollows) {
  Ticks ticks;
  ticks.work = 30ms;
  const uint32_t id = timeSetEvent(1, 0, CountTick, reinterpret_cast<uintptr_t>(&ticks), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  while (!ticks.inside.load()) std::this_thread::sleep_for(100us);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_FALSE(ticks.inside.load());
  const int after = ticks.count.load();
  EXPECT_GE(after, 1);
  std::this_thread::sleep_for(10ms);  // ten periods in which a stray call would show
  EXPECT_EQ(ticks.count.load(), after);
}

TEST(MmTimer, TimersAreIndependentAndIdsUnique) {
  Ticks a, b;
  const uint32_t idA = timeSetEvent(1, 0, CountTick, reinterpret_cast<uintptr_t>(&a), TIME_PERIODIC);
  const uint32_t idB = timeSetEvent(2, 0, CountTick, reinterpret_cast<uintptr_t>(&b), TIME_PERIODIC);
  ASSERT_NE(idA, 0u);
  ASSERT_NE(idB, 0u);
  EXPECT_NE(idA, idB);
  EXPECT_EQ(timeKillEvent(idA), TIMERR_NOERROR);
  const int bBefore = b.count.load();
  EXPECT_TRUE(WaitFor(b.count, bBefore + 3));  // b goes on after a has been killed
  EXPECT_EQ(timeKillEvent(idB), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(idB), TIMERR_NOCANDO);
  EXPECT_EQ(timeKillEvent(0), TIMERR_NOCANDO);
}

TEST(MmTimer, RefusesWhatItCannotDo) {
  Ticks ticks;
  const auto user = reinterpret_cast<uintptr_t>(&ticks);
  EXPECT_EQ(timeSetEvent(0, 0, CountTick, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(3, 0, nullptr, user, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(3, 0, CountTick, user, 0), 0u);  // one-shot timers do not exist here
}

// Qt ends the process with exit() when the display goes away, with the song's timer running.
TEST(MmTimerDeathTest, ExitWithATimerRunningEndsCleanly) {
  EXPECT_EXIT(
      {
        timeSetEvent(
            3, 1, [](uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {}, 0, TIME_PERIODIC);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace zelbrin
