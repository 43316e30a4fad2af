/*
 * Checks a bounded queue that discards what arrives when it is full and counts the loss, first
 * from a single thread with known numbers, then with four producer threads and one consumer. Both
 * tests rest on the same balance: taken plus dropped equals posted.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/PostQueue.h"

namespace zelbrin {
namespace {

TEST(PostQueue, KeepsOrderAndDropsWhenFull) {
  PostQueue queue(4);
  Notification taken;
  EXPECT_FALSE(queue.TryTake(taken));
  // Six posts meet room for four: i = 0 to 3 are kept, 4 and 5 are dropped, so the newest are lost
  // and messages 1000 to 1003 remain.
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
      // The message field carries the producer's number and so picks the lastSeen slot. Drops may
      // leave gaps in wParam, but a repeated or smaller value means lost order.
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

}  // namespace
}  // namespace zelbrin
