// The walk for timed ports: exact times from the tempo map, hand-over ahead of time, nothing
// lost or doubled when ticks come late, mutes within the look-ahead.
#include "engine/TimedHandOver.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

// Records what a timed port is handed, with the song time of the tick that handed it over.
class RecordingTimedPort : public MidiSystem {
 public:
  struct Handed {
    uint32_t message;
    int64_t at;
    int64_t tick;
  };
  std::vector<Handed> handed;
  int anchors = 0;
  int64_t tickNs = 0;

  uint32_t OutCount() override { return 1; }
  uint32_t OutCaps(uint32_t, MidiOutCaps&) override { return MMSYSERR_NOERROR; }
  uint32_t OutOpen(MidiHandle& h, uint32_t) override { return h = 1, MMSYSERR_NOERROR; }
  uint32_t OutShortMsg(MidiHandle, uint32_t) override { return MMSYSERR_NOERROR; }
  uint32_t OutLongMsg(MidiHandle, const uint8_t*, uint32_t) override { return MMSYSERR_NOERROR; }
  uint32_t OutReset(MidiHandle) override { return MMSYSERR_NOERROR; }
  uint32_t OutClose(MidiHandle) override { return MMSYSERR_NOERROR; }
  bool OutTimed(MidiHandle) override { return true; }
  uint32_t OutTimedAnchor(MidiHandle, int64_t, int64_t) override { return ++anchors, MMSYSERR_NOERROR; }
  uint32_t OutTimedShortMsg(MidiHandle, uint32_t packed, int64_t songNs) override {
    handed.push_back({packed, songNs, tickNs});
    return MMSYSERR_NOERROR;
  }
  uint32_t InCount() override { return 0; }
  uint32_t InOpen(MidiHandle&, uint32_t, MidiInCallback, uintptr_t) override { return MMSYSERR_BADDEVICEID; }
  uint32_t InStart(MidiHandle) override { return MMSYSERR_INVALHANDLE; }
  uint32_t InStop(MidiHandle) override { return MMSYSERR_INVALHANDLE; }
  uint32_t InClose(MidiHandle) override { return MMSYSERR_INVALHANDLE; }
};

// Division 480: 500000 us per quarter until tick 48 (50 ms), 240000 until tick 49 (50.5 ms, a
// tempo change between two milliseconds), then 480000 (1 ms per tick).
struct Expected {
  uint32_t ticks;
  int64_t ns;
};
const Expected kTimes[] = {
    {0, 0}, {24, 25'000'000}, {48, 50'000'000}, {49, 50'500'000}, {149, 150'500'000}, {1049, 1'050'500'000},
};

class TimedHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TrackBuilder conductor;
    conductor.Tempo(0, 500000).Tempo(48, 240000).Tempo(1, 480000).EndOfTrack(2000);
    // Track 2 holds the table's notes, track 3 a note every 10 ms for the mute test.
    TrackBuilder notes;
    uint32_t last = 0;
    for (const Expected& e : kTimes) {
      notes.NoteOn(e.ticks - last, 0, 60, 100);
      last = e.ticks;
    }
    TrackBuilder dense;
    for (int i = 0; i < 100; ++i) dense.NoteOn(i == 0 ? 0 : 10, 1, 62, 90);
    const Bytes image = SmfBuilder(1, 480)
                            .AddTrack(conductor)
                            .AddTrack(notes.EndOfTrack())
                            .AddTrack(dense.EndOfTrack())
                            .Build();
    ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "timed.mid"), 0);
    CurrentSong.store(&song);
    TSMF::Rewind();
    AnySolo.store(false);
  }
  void TearDown() override { CurrentSong.store(nullptr); }

  // Ticks at the given song times (ms); returns whether the song ended.
  bool RunTicks(const std::vector<double>& ticksMs) {
    bool ended = false;
    for (double ms : ticksMs) {
      port.tickNs = static_cast<int64_t>(ms * 1e6);
      ended = HandOverDue(song, port, 1, port.tickNs, state).ended || ended;
    }
    return ended;
  }

  std::map<std::pair<uint32_t, int64_t>, int> Counted() const {
    std::map<std::pair<uint32_t, int64_t>, int> count;
    for (const auto& h : port.handed) ++count[{h.message, h.at}];
    return count;
  }

  TSMF song;
  RecordingTimedPort port;
  HandOverState state;
};

TEST_F(TimedHandOverTest, ExactTimesFromTheTempoMapNotRoundedToMilliseconds) {
  SongClockNs clock;
  for (const Expected& e : kTimes) EXPECT_EQ(clock.At(song, e.ticks), e.ns) << "tick " << e.ticks;
  // Backwards, as after a seek, the clock finds its segment again.
  EXPECT_EQ(clock.At(song, 24), 25'000'000);
  // The stored ms time stays the rounded one every display uses: 50.5 rounds to 50, and the
  // whole later segment follows it.
  EXPECT_EQ(song.Tracks[2].FirstEvent[4].AbsTime, 150u);
}

TEST_F(TimedHandOverTest, EveryEventOnceWithItsExactTimeHowEverLateTheTicksCome) {
  const std::vector<std::vector<double>> patterns = {
      [] {
        std::vector<double> regular;
        for (double t = 0; t < 1100; t += 3) regular.push_back(t);
        return regular;
      }(),
      {0, 1.5, 40, 41, 140, 500, 1049, 1100},  // late and irregular ticks
      {1100},                                  // one tick after everything was due
  };
  for (size_t p = 0; p < patterns.size(); ++p) {
    SetUp();
    port.handed.clear();
    state = HandOverState{};
    EXPECT_TRUE(RunTicks(patterns[p])) << "pattern " << p;
    const auto count = Counted();
    for (const Expected& e : kTimes)
      EXPECT_EQ((count.at({0x643C90, e.ns})), 1) << "pattern " << p << " at " << e.ns;
    EXPECT_EQ(port.handed.size(), std::size(kTimes) + 100) << "pattern " << p;
  }
}

TEST_F(TimedHandOverTest, RegularTicksHandEventsOverAheadOfTheirTime) {
  std::vector<double> regular;
  for (double t = 0; t < 1100; t += 3) regular.push_back(t);
  RunTicks(regular);
  for (const auto& h : port.handed) {
    if (h.at < kLeastLookAheadNs) continue;  // due at the very start
    EXPECT_GE(h.at - h.tick, kLeastLookAheadNs - 3'000'000) << h.at;
    EXPECT_LE(h.at - h.tick, kLeastLookAheadNs) << h.at;
  }
}

TEST_F(TimedHandOverTest, MuteTakesEffectWithinTheLookAhead) {
  std::vector<double> first, second;
  for (double t = 0; t < 300; t += 3) first.push_back(t);
  for (double t = 300; t < 1100; t += 3) second.push_back(t);
  RunTicks(first);
  song.Tracks[3].Mute.store(true);
  RunTicks(second);
  for (const auto& h : port.handed) {
    if (h.message == 0x5A3E91) {
      EXPECT_LE(h.at, 300'000'000 + kLeastLookAheadNs) << "muted track handed at " << h.at;
    }
  }
  EXPECT_EQ(Counted().count({0x643C90, 1'050'500'000}), 1u) << "the other track plays on";
}

// A port that takes each SysEx only at its sixth offer, as an ALSA port whose pool is full does,
// and logs what it takes: 'n' a note, 'S' a SysEx, with its time in ms.
class RefusingLongPort : public RecordingTimedPort {
 public:
  std::vector<std::pair<char, int64_t>> taken;
  int refused = 0;
  uint32_t OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) override {
    taken.emplace_back('n', songNs / 1'000'000);
    return RecordingTimedPort::OutTimedShortMsg(handle, packed, songNs);
  }
  uint32_t OutTimedLongMsg(MidiHandle, const uint8_t*, uint32_t, int64_t songNs, uintptr_t) override {
    if (refused < 5) return ++refused, MIDIERR_NOTREADY;
    refused = 0;
    taken.emplace_back('S', songNs / 1'000'000);
    return MMSYSERR_NOERROR;
  }
};

TEST(TimedSysExHandOver, WhatFollowsASysExWaitsForItAndTheSongEndsOnlyOnceItIsTaken) {
  // 1 ms a tick: notes at 0, 5, 6 and 20 ms, SysEx messages at 5 ms and at the end, 30 ms.
  TrackBuilder track;
  track.Tempo(0, 500000)
      .NoteOn(0, 0, 60, 100)
      .NoteOn(5, 0, 61, 100)
      .SysEx(0, {0x7D, 0x01, 0xF7})
      .NoteOn(1, 0, 62, 100)
      .NoteOn(14, 0, 63, 100)
      .SysEx(10, {0x7D, 0x02, 0xF7})
      .EndOfTrack();
  const Bytes image = SmfBuilder(1, 500).AddTrack(track).Build();
  TSMF song;
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "sysex.mid"), 0);
  CurrentSong.store(&song);
  TSMF::Rewind();
  RefusingLongPort port;
  HandOverState state;
  int64_t endedAtMs = -1;
  for (int64_t ms = 0; ms <= 60 && endedAtMs < 0; ms += 3) {
    if (HandOverDue(song, port, 1, ms * 1'000'000, state).ended) endedAtMs = ms;
  }
  CurrentSong.store(nullptr);
  // The second SysEx is offered from 18 ms on and taken at 33 ms.
  const std::vector<std::pair<char, int64_t>> order = {{'n', 0}, {'n', 5},  {'S', 5},
                                                       {'n', 6}, {'n', 20}, {'S', 30}};
  EXPECT_EQ(port.taken, order);
  EXPECT_EQ(endedAtMs, 33);
}

TEST_F(TimedHandOverTest, TheEndComesOnlyOnceTheLastEventIsDue) {
  // Everything is handed over by 1040 ms, but the last note is due at 1050.5 ms.
  EXPECT_FALSE(RunTicks({0, 500, 1040}));
  EXPECT_FALSE(RunTicks({1050}));
  EXPECT_TRUE(RunTicks({1051}));
}

}  // namespace
}  // namespace zelbrin::test

namespace zelbrin::test {
namespace {

TEST_F(TimedHandOverTest, ASongWithoutTracksEndsAtOnce) {
  // A header without track chunks (result 1010): nothing to play, so the first tick ends it.
  const Bytes image = SmfBuilder(1, 96).Build();
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "empty.mid"), kSmfNoTracks);
  TSMF::Rewind();
  EXPECT_TRUE(RunTicks({0}));
}

}  // namespace
}  // namespace zelbrin::test
