/*
 * Exercises a bounded notification queue from one thread, from several posting threads, and
 * through the library log. A post that finds the queue full is discarded and counted, so taken
 * plus dropped must always add up to posted. The log hook is shared by the whole process, so the
 * test that sets it also clears it.
 */
#include "platform/PostQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/LibraryLog.h"

namespace zelbrin {
namespace {

TEST(PostQueue, KeepsOrderAndDropsWhenFull) {
  PostQueue queue(4);
  Notification taken;
  EXPECT_FALSE(queue.TryTake(taken));
  // With four slots, posts 0 to 3 stay and 4 and 5 are lost: the newest go, not the oldest.
  for (int i = 0; i < 6; ++i) queue.Post(1000 + i, i, -i);
  EXPECT_EQ(queue.Dropped(), 2u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(queue.TryTake(taken));
    EXPECT_EQ(taken.message, 1000u + i);
    EXPECT_EQ(taken.wParam, static_cast<uintptr_t>(i));
    EXPECT_EQ(taken.lParam, -i);
  }
  EXPECT_FALSE(queue.TryTake(taken));
  queue.Post(7, 8, 9);  // room again after taking
  ASSERT_TRUE(queue.TryTake(taken));
  EXPECT_EQ(taken.message, 7u);
}

TEST(PostQueue, ManyProducersOneConsumerLoseNothingThatFits) {
  constexpr int kProducers = 4;
  constexpr int kEach = 20000;
  PostQueue queue(256);
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kEach; ++i) queue.Post(static_cast<uint32_t>(p), static_cast<uintptr_t>(i), 0);
    });
  }
  // Every notification is either taken or counted as dropped; each producer's are taken in order.
  std::vector<long> lastSeen(kProducers, -1);
  uint64_t taken = 0;
  bool ordered = true;
  auto drain = [&] {
    Notification n;
    while (queue.TryTake(n)) {
      ++taken;
      // Drops may leave gaps, so 5 then 9 passes; only a repeat or a step back fails. Starting at
      // -1 lets a producer's 0 through.
      if (static_cast<long>(n.wParam) <= lastSeen[n.message]) ordered = false;
      lastSeen[n.message] = static_cast<long>(n.wParam);
    }
  };
  while (taken + queue.Dropped() < uint64_t{kProducers} * kEach) drain();
  for (auto& t : producers) t.join();
  drain();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(taken + queue.Dropped(), uint64_t{kProducers} * kEach);
}

// The tick that posts may not log; the side that takes says how many were lost, once.
TEST(PostQueue, TheConsumerTellsTheLibraryLogWhatWasDropped) {
  std::vector<std::string> lines;
  SetLibraryLogHook([&](const std::string& line) { lines.push_back(line); });
  PostQueue queue(2);
  for (int i = 0; i < 5; ++i) queue.Post(1, 0, 0);
  EXPECT_TRUE(lines.empty());
  Notification taken;
  while (queue.TryTake(taken)) {
  }
  // One more take on the empty queue, to show the loss is not reported again.
  EXPECT_FALSE(queue.TryTake(taken));
  // Cleared before the assertions, since a failing ASSERT returns early and the hook refers to the
  // local lines.
  SetLibraryLogHook(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("3 notifications"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace zelbrin
