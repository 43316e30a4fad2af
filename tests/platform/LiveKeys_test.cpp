// Keys played on a MIDI input into the built-in synth, on simulated card callbacks: on a card
// that calls back every period each one is heard the same time after it arrived, whenever
// between two callbacks it came; on one that takes sound in bursts none waits longer than the
// next callback; and nothing sent after a key overtakes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/BuiltInSynth.h"

namespace zelbrin::test {
namespace {

constexpr int kPeriod = 64;
constexpr int kBuffer = 256;

struct Applied {
  uint32_t message;
  int64_t frame;
};

enum class Card {
  kEveryPeriod,  // a card whose interrupt comes every period, a thread woken up to 0.4 ms late
  kKernelTicks,  // a loopback card that takes sound at the kernel's 4 ms timer ticks
};

struct Heard {
  std::vector<double> latencyMs;  // arrival to where the key's frame lies on the card's clock
  bool inOrder = true;            // every All Notes Off after the key before it
};

// Plays 200 keys, one every 7.3 ms plus a pseudo-random part, each followed by an All Notes Off
// on its channel sent at once; live: the keys go as played on an input, else as any message.
Heard PlayKeys(BuiltInSynthSystem& synth, MidiHandle port, Card card, bool live) {
  const double rate = synth.SampleRate();
  std::vector<Applied> applied;
  synth.SetApplyProbe([](void* list, uint32_t message,
                         int64_t frame) { static_cast<std::vector<Applied>*>(list)->push_back({message, frame}); },
                      &applied);
  const auto frameNs = [&](int64_t frame) { return static_cast<int64_t>(static_cast<double>(frame) * 1e9 / rate); };
  float left[kPeriod], right[kPeriod];
  int64_t rendered = 0;
  std::vector<int64_t> arrivals;
  std::vector<uint32_t> keys;
  int64_t nextKeyNs = 50'000'000;
  int64_t nextTickNs = 0;
  uint32_t seed = 1;
  const auto random = [&seed](uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  const int64_t endNs = 3'000'000'000;
  // The card plays on for 100 ms after the last key.
  int64_t stopNs = endNs;
  while (true) {
    // When the next callback comes, and whether a key comes first.
    int64_t callbackNs = 0;
    if (card == Card::kEveryPeriod) {
      callbackNs = frameNs(rendered) + static_cast<int64_t>(random(400)) * 1000;
    } else {
      // At each tick the card has played what is due by then; the synth fills its buffer again.
      while (static_cast<int64_t>(static_cast<double>(nextTickNs) * rate * 1e-9) + kBuffer < rendered + kPeriod)
        nextTickNs += 4'000'000;
      callbackNs = nextTickNs + 20'000;
    }
    if (nextKeyNs < callbackNs && arrivals.size() < 200) {
      const auto i = static_cast<uint32_t>(arrivals.size());
      const uint32_t channel = i % 16;
      const uint32_t key = 0x90 | channel | (20 + i / 16) << 8 | 100 << 16;
      if (live) {
        synth.OutLiveShortMsg(port, key, nextKeyNs);
      } else {
        synth.OutShortMsg(port, key);
      }
      synth.OutShortMsg(port, 0x7BB0 | channel);
      arrivals.push_back(nextKeyNs);
      keys.push_back(key);
      nextKeyNs += 7'300'000 + static_cast<int64_t>(random(5000)) * 1000;
      if (arrivals.size() == 200) stopNs = arrivals.back() + 100'000'000;
      continue;
    }
    if (callbackNs > std::min(stopNs, endNs)) break;
    synth.RenderAt(left, right, kPeriod, callbackNs);
    rendered += kPeriod;
  }
  synth.SetApplyProbe(nullptr, nullptr);

  Heard heard;
  size_t next = 0;
  for (size_t k = 0; k < applied.size(); ++k) {
    if (next < keys.size() && applied[k].message == keys[next]) {
      // The card plays frame f at f / rate: how long after its arrival the key sounds.
      heard.latencyMs.push_back(static_cast<double>(frameNs(applied[k].frame) - arrivals[next]) / 1e6);
      ++next;
    } else if ((applied[k].message & 0xFFF0) == 0x7BB0 && (applied[k].message & 0x0F) != (next + 15) % 16) {
      heard.inOrder = false;
    }
  }
  EXPECT_EQ(next, keys.size()) << "every key applied";
  return heard;
}

double Spread(const std::vector<double>& ms, size_t from) {
  const auto [low, high] = std::minmax_element(ms.begin() + static_cast<std::ptrdiff_t>(from), ms.end());
  return *high - *low;
}

TEST(LiveKeysTest, KeysAreHeardAtOneLatencyWhereCallbacksComeEveryPeriodAndNeverLater) {
  for (const Card card : {Card::kEveryPeriod, Card::kKernelTicks}) {
    SCOPED_TRACE(card == Card::kEveryPeriod ? "every period" : "kernel ticks");
    double block = 0;
    const auto play = [&](bool live) {
      BuiltInSynthOptions options;
      options.audio = false;
      options.bufferFrames = kBuffer;
      BuiltInSynthSystem synth(options);
      MidiHandle port = 0;
      if (synth.OutOpen(port, 0) != MMSYSERR_NOERROR) return Heard{};
      block = kPeriod * 1000.0 / synth.SampleRate();
      return PlayKeys(synth, port, card, live);
    };
    const Heard sent = play(false);
    if (sent.latencyMs.empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    const Heard played = play(true);
    ASSERT_EQ(played.latencyMs.size(), 200u);
    const double sentLongest = *std::max_element(sent.latencyMs.begin() + 20, sent.latencyMs.end());
    const double playedLongest = *std::max_element(played.latencyMs.begin() + 20, played.latencyMs.end());
    EXPECT_TRUE(played.inOrder) << "an All Notes Off sent after a key came before it";
    if (card == Card::kEveryPeriod) {
      // After the first keys, which find the callbacks' pace out: within one block (FluidSynth
      // applies a message at a block's edge) and the callbacks' own jitter, at the cost of at
      // most a block more than the longest wait for the next callback.
      EXPECT_GT(Spread(sent.latencyMs, 20), block) << "sent at once, keys wait for the next callback";
      EXPECT_LE(Spread(played.latencyMs, 20), block + 0.3);
      EXPECT_LE(playedLongest, sentLongest + block);
    } else {
      // A lead over the whole tick would add it to every key: they go at once, as sent.
      EXPECT_LE(playedLongest, sentLongest + 0.05);
      EXPECT_GT(Spread(sent.latencyMs, 20), 3.0) << "sent at once, keys wait a tick";
    }
  }
}

}  // namespace
}  // namespace zelbrin::test
