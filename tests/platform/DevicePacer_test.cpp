// A card that keeps time must never be held back, however far off its crystal or however it
// refills after an underrun; a device that takes sound at once must be held to real time.
#include "platform/DevicePacer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zelbrin {
namespace {

constexpr double kRate = 44100.0;
constexpr int64_t kBlock = 64;
constexpr int64_t kBuffer = 64 * 32;

struct CardCase {
  const char* name;
  double ppm;
  int64_t jitterNs;    // callbacks come up to this late
  int64_t underrunNs;  // the card ran dry for this long in the middle
};

TEST(DevicePacer, ACardThatKeepsTimeIsNeverHeldBack) {
  const CardCase cases[] = {
      {"exact", 0, 0, 0},
      {"fast crystal, jittery thread", 2000, 900'000, 0},
      {"slow crystal, underrun", -2000, 300'000, 80'000'000},
      {"fast crystal, long underrun", 500, 300'000, 400'000'000},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePacer pacer;
    pacer.Start(kRate, kBuffer);
    const double nsPerFrame = 1e9 / (kRate * (1 + c.ppm * 1e-6));
    const int64_t start = 5'000'000'000;
    int64_t gap = 0;
    int held = 0;
    // Ten minutes of callbacks: the buffer is filled at once, then a block each time one is played.
    for (int64_t frame = 0; frame < static_cast<int64_t>(600 * kRate); frame += kBlock) {
      if (c.underrunNs != 0 && gap == 0 && frame >= static_cast<int64_t>(300 * kRate)) gap = c.underrunNs;
      const int64_t played = std::max<int64_t>(0, frame - kBuffer);
      // After the gap the card takes a whole buffer at once again.
      const int64_t refill = gap != 0 && frame < static_cast<int64_t>(300 * kRate) + kBuffer ? kBuffer : 0;
      const int64_t now = start + gap +
                          static_cast<int64_t>(static_cast<double>(played - refill) * nsPerFrame) +
                          (frame / kBlock * 7919) % (c.jitterNs + 1);
      if (pacer.RenderAt(frame, now) != now) ++held;
    }
    EXPECT_EQ(held, 0);
    EXPECT_FALSE(pacer.Unpaced());
  }
}

TEST(DevicePacer, ADeviceThatTakesEverythingAtOnceIsHeldToRealTime) {
  DevicePacer pacer;
  pacer.Start(kRate, kBuffer);
  const int64_t start = 5'000'000'000;
  int64_t now = start;
  int64_t frame = 0;
  int64_t noticedAtFrame = -1;
  int64_t longestWait = 0;
  // The device takes each block 20 us after the last; the thread waits when told to.
  while (now < start + 10'000'000'000) {
    const int64_t at = pacer.RenderAt(frame, now);
    ASSERT_GE(at, now);
    longestWait = std::max(longestWait, at - now);
    if (pacer.TakeNoticed()) noticedAtFrame = frame;
    ASSERT_EQ(pacer.RenderAt(frame, at), at) << "asked again at the time given";
    now = at + 20'000;
    frame += kBlock;
  }
  ASSERT_GE(noticedAtFrame, 0);
  EXPECT_LT(noticedAtFrame, static_cast<int64_t>(0.3 * kRate)) << "found within the first 0.3 s of sound";
  EXPECT_LE(longestWait, 1'500'000) << "no wait longer than a block";
  // Ten seconds of clock time give ten seconds of frames, give or take what raced at the start.
  EXPECT_NEAR(static_cast<double>(frame) / kRate, 10.0, 0.3);

  // A thread held up for longer than the buffer lasts, or a machine that slept for a minute,
  // goes on from where it woke, without a burst.
  for (const int64_t heldNs : {300'000'000LL, 60'000'000'000LL}) {
    SCOPED_TRACE(heldNs);
    now += heldNs;
    EXPECT_EQ(pacer.RenderAt(frame, now), now);
    frame += kBlock;
    EXPECT_GT(pacer.RenderAt(frame, now + 20'000), now + 20'000);
    now = pacer.RenderAt(frame, now + 20'000);
    frame += kBlock;
  }
}

// Where the device is known, how its callbacks come changes nothing: a sound server's plugin that
// takes a second of sound at once and then sits still is not held back, and the null device is
// held to real time from its first block instead of racing until it is found out.
TEST(DevicePacer, AKnownDeviceIsTakenForWhatItIs) {
  struct Case {
    DeviceTiming timing;
    bool held;
  } const cases[] = {{DeviceTiming::kKeepsTime, false}, {DeviceTiming::kTakesAtOnce, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.timing));
    DevicePacer pacer;
    pacer.SetTiming(c.timing);
    pacer.Start(kRate, kBuffer);
    const int64_t start = 5'000'000'000;
    int64_t now = start;
    int64_t frame = 0;
    bool anyHeld = false;
    // A second of sound taken 20 us a block, far ahead of any card, twice over.
    for (int i = 0; i < 2 * static_cast<int>(kRate / kBlock); ++i) {
      const int64_t at = pacer.RenderAt(frame, now);
      if (frame > 0 && at != now) anyHeld = true;
      now = at + 20'000;
      frame += kBlock;
    }
    EXPECT_EQ(anyHeld, c.held);
    EXPECT_EQ(pacer.Unpaced(), c.held);
    if (c.held) {
      EXPECT_NEAR(static_cast<double>(now - start) / 1e9, static_cast<double>(frame) / kRate, 0.01)
          << "held to real time from the first block";
    }
  }
}

}  // namespace
}  // namespace zelbrin
