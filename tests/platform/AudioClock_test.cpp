// The loop that follows a sound card must learn the rate the card really has, a cheap one's
// too, and tell a card that ran dry from one that is merely slow or a callback held up.
#include "platform/AudioClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace zelbrin {
namespace {

constexpr double kRate = 44100.0;
constexpr int64_t kBlock = 64;
constexpr int64_t kBuffer = 64 * 64;

struct Card {
  double ppm;
  int64_t stallAtS = -1;  // one callback held up this long, the card still playing
  int64_t stallNs = 0;
  int64_t gapAtS = -1;  // the card ran dry for this long
  int64_t gapNs = 0;
};

struct Followed {
  uint32_t underruns = 0;
  double worstAfter10sMs = 0;  // the loop's time of a frame against the card's own
};

// Two minutes of 64-frame callbacks, each late by up to 0.4 ms as a thread woken by a card is.
Followed Follow(const Card& card) {
  AudioClock clock;
  clock.Start(kRate, kBuffer);
  const double nsPerFrame = 1e9 / (kRate * (1 + card.ppm * 1e-6));
  const int64_t start = 1'000'000'000'000;
  Followed result;
  int64_t gap = 0;
  for (int64_t frame = 0, n = 0; frame < static_cast<int64_t>(120 * kRate); frame += kBlock, ++n) {
    const double seconds = static_cast<double>(frame) / kRate;
    if (card.gapAtS >= 0 && gap == 0 && seconds >= static_cast<double>(card.gapAtS)) gap = card.gapNs;
    const auto due = start + gap + static_cast<int64_t>(static_cast<double>(frame) * nsPerFrame);
    const bool stalled =
        card.stallAtS >= 0 && frame == static_cast<int64_t>(card.stallAtS * kRate) / kBlock * kBlock;
    const int64_t now = due + (n * 7919) % 400'000 + (stalled ? card.stallNs : 0);
    clock.Update(frame, now);
    if (seconds > 10 && !stalled)
      result.worstAfter10sMs =
          std::max(result.worstAfter10sMs,
                   std::fabs(clock.TimeOf(static_cast<double>(frame)) - static_cast<double>(due)) / 1e6);
  }
  result.underruns = clock.Underruns();
  return result;
}

TEST(AudioClock, FollowsTheRateACardReallyHasAndCountsOnlyRealUnderruns) {
  struct Case {
    const char* name;
    Card card;
    uint32_t underruns;
  } const cases[] = {
      {"exact", {0}, 0},
      {"a good crystal, fast", {500}, 0},
      {"2 % slow", {-20000}, 0},
      {"2 % fast", {20000}, 0},
      {"4 % slow", {-40000}, 0},
      {"2 % slow, a callback 60 ms late", {-20000, 40, 60'000'000}, 0},
      {"2 % slow, ran dry for 150 ms", {-20000, -1, 0, 60, 150'000'000}, 1},
      {"2 % fast, ran dry for 150 ms", {20000, -1, 0, 60, 150'000'000}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Followed followed = Follow(c.card);
    EXPECT_EQ(followed.underruns, c.underruns);
    // Beyond the callbacks' own lateness, and the callbacks right after an underrun.
    EXPECT_LE(followed.worstAfter10sMs, 2.0);
  }
}

}  // namespace
}  // namespace zelbrin
