// The song's time pass over hand-built songs: tempo map, tracks, chains and the song length.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "song/LoadLog.h"
#include "song/ReadWriteSMF.h"
#include "support/TempoSongs.h"

namespace zelbrin {
namespace {

struct Tempo {
  uint32_t ticks, tempo;
};

// A song with two tracks at division 480 and the given tempo map (the default when empty).
class TimedSong : public ::testing::Test {
 protected:
  TSMF song;

  void SetUp() override {
    song.NumTracks = 2;
    song.Division = 480;
    ASSERT_EQ(song.iInitTracks(), 0);
  }

  // Hand-built chains belong to the test; detach them before the song clears its lists.
  void TearDown() override {
    song.MyTextList.LyricChain = nullptr;
    song.MyTextList.TextChain = nullptr;
    song.MySysExList.SysExChain = nullptr;
    StressTestRunning = false;
    LoadLog.clear();
  }

  void SetTempoMap(std::initializer_list<Tempo> entries) {
    R_TEMPO* map = song.TempoList.TempoFirst();
    uint32_t n = 0;
    for (const Tempo& e : entries) map[n++] = R_TEMPO{e.ticks, 0, e.tempo, 0};
    song.TempoList.NumMIDImessages = n;
    song.TempoList.SetTempoWritePos(map + n);
  }

  // Appends note-ons at the given ticks and closes the track with its end marker.
  void AddEvents(R_ONE_TRACK& store, std::initializer_list<uint32_t> ticks) {
    for (uint32_t t : ticks) {
      *store.WritePos++ = R_MIDI_EVENT{t, 0, {0x403C90}};
      ++store.NumMIDImessages;
    }
    *store.WritePos++ = R_MIDI_EVENT{kEndMarkerTicks, 0, {0}};
  }

  std::vector<uint32_t> EventTimes(const R_ONE_TRACK& store) const {
    std::vector<uint32_t> times;
    for (uint32_t n = 0; n < store.NumMIDImessages; ++n) times.push_back(store.FirstEvent[n].AbsTime);
    return times;
  }

  void TimeAll() {
    song.iCalcTempoTimes();
    for (int n = 1; n <= song.NumTracks; ++n) song.iCalcTrackTimes(song.Tracks[n]);
    song.iCalcTrackTimes(song.TimeSigList);
  }
};

// Links nodes into a chain in the order given, each with its ticks.
template <typename Node>
void Link(std::vector<Node>& nodes, std::initializer_list<uint32_t> ticks) {
  nodes.resize(ticks.size());
  size_t i = 0;
  for (uint32_t t : ticks) nodes[i++].AbsTicks = t;
  for (size_t k = 0; k < nodes.size(); ++k) {
    nodes[k].AbsTime = 0xDEAD;
    nodes[k].Prev = k > 0 ? &nodes[k - 1] : nullptr;
    nodes[k].Next = k + 1 < nodes.size() ? &nodes[k + 1] : nullptr;
  }
}

template <typename Node>
std::vector<uint32_t> Times(const std::vector<Node>& nodes) {
  std::vector<uint32_t> times;
  for (const Node& n : nodes) times.push_back(n.AbsTime);
  return times;
}

TEST_F(TimedSong, TempoMapGetsTimesAndBpmUpToItsFirstZeroTempo) {
  SetTempoMap({{0, 500000}, {960, 250000}, {1440, 600000}, {1920, 0}, {2400, 500000}});
  song.TempoList.TempoFirst()[4].AbsTime = 77;
  song.iCalcTempoTimes();
  const R_TEMPO* map = song.TempoList.TempoFirst();
  EXPECT_EQ(map[0].AbsTime, 0u);
  EXPECT_EQ(map[1].AbsTime, 1000u);
  EXPECT_EQ(map[2].AbsTime, 1250u);
  EXPECT_EQ(map[0].BPM, 120u);
  EXPECT_EQ(map[1].BPM, 240u);
  EXPECT_EQ(map[2].BPM, 100u);
  EXPECT_EQ(map[3].AbsTime, 0u);
  EXPECT_EQ(map[4].AbsTime, 77u) << "the map ends at the zero tempo";
  EXPECT_EQ(map[4].BPM, 0u);
}

TEST_F(TimedSong, EventsAreTimedFromTheSegmentThatHoldsThem) {
  SetTempoMap({{0, 500000}, {500, 1000000}, {960, 250000}, {1000, 600000}});
  // Track 1 jumps over three tempo changes between two events; an event on a change belongs to
  // the new tempo; events at one tick share their time.
  AddEvents(song.Tracks[1], {0, 480, 2000, 2000, 2480});
  AddEvents(song.Tracks[2], {500, 960, 999, 1000});
  AddEvents(song.TimeSigList, {0, 1440});
  TimeAll();
  // Exact segment starts: 500 -> 520.833 ms, 960 -> 1479.167 ms, 1000 -> 1500 ms; each time is rounded once.
  EXPECT_EQ(song.TempoList.TempoFirst()[3].AbsTime, 1500u);
  EXPECT_EQ(EventTimes(song.Tracks[1]), (std::vector<uint32_t>{0, 500, 2750, 2750, 3350}));
  EXPECT_EQ(EventTimes(song.Tracks[2]), (std::vector<uint32_t>{521, 1479, 1499, 1500}));
  EXPECT_EQ(EventTimes(song.TimeSigList), (std::vector<uint32_t>{0, 2050}));
  EXPECT_EQ(song.Tracks[1].FirstEvent[5].AbsTime, 0u) << "the end marker keeps time 0";
}

// With one or two tempo segments the song pass gives what a single conversion gives; with three,
// an event is timed from the last change before it, from that change's exact start.
TEST_F(TimedSong, SmallTempoMapsKeepTheSingleConversionsResults) {
  struct Case {
    uint16_t division;
    std::vector<Tempo> map;
    std::vector<uint32_t> ticks, times;
  };
  const Case cases[] = {
      {480, {{0, 500000}}, {1, 480, 1440}, {1, 500, 1500}},  // 1.0417 rounds down
      {96, {{0, 500000}}, {1}, {5}},                         // 5.208
      {384, {{0, 600000}}, {1, 4}, {2, 6}},                  // 1.5625 up, 6.25 down
      {1000, {{0, 500000}}, {1, 3, 5}, {0, 2, 2}},           // halves go to the even neighbour
      {480, {{0, 500000}, {960, 250000}}, {1440}, {1250}},
      // 520.833 + 1041.667 + 520.833 = 2083.333 (rounding each start first would give 2084).
      {480, {{0, 500000}, {500, 1000000}, {1000, 250000}}, {2000}, {2083}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "division " << c.division << ", " << c.map.size() << " segments");
    song.Clear();
    song.NumTracks = 1;
    song.Division = c.division;
    ASSERT_EQ(song.iInitTracks(), 0);
    R_TEMPO* map = song.TempoList.TempoFirst();
    for (size_t n = 0; n < c.map.size(); ++n) map[n] = R_TEMPO{c.map[n].ticks, 0, c.map[n].tempo, 0};
    song.TempoList.NumMIDImessages = static_cast<uint32_t>(c.map.size());
    R_ONE_TRACK& track = song.Tracks[1];
    for (uint32_t t : c.ticks) {
      *track.WritePos++ = R_MIDI_EVENT{t, 0, {0x403C90}};
      ++track.NumMIDImessages;
    }
    *track.WritePos++ = R_MIDI_EVENT{kEndMarkerTicks, 0, {0}};
    song.iCalcTempoTimes();
    song.iCalcTrackTimes(track);
    EXPECT_EQ(EventTimes(track), c.times);
  }
}

// A tempo change on every beat for 300 beats, each beat 0.443 ms past a whole ms: every stored
// time is the exact one rounded once, however many changes lie before it.
TEST(SongTimingManyTempoChanges, EveryStoredTimeIsWithinHalfAMillisecondOfTheExactOne) {
  const test::BeatTempoSong fixture = test::MakeBeatTempoSong(300);
  TSMF song;
  ASSERT_EQ(song.ReadImage(fixture.image.data(), static_cast<uint32_t>(fixture.image.size()), "beats.mid"),
            0);

  const R_TEMPO* map = song.TempoList.TempoFirst();
  ASSERT_EQ(song.TempoList.NumMIDImessages, fixture.changes.size());
  for (uint32_t n = 0; n < song.TempoList.NumMIDImessages; ++n) {
    ASSERT_EQ(map[n].AbsTicks, fixture.changes[n].ticks);
    EXPECT_TRUE(fixture.WithinHalfMs(map[n].AbsTicks, map[n].AbsTime)) << "tempo entry " << n;
  }
  int checked = 0;
  const auto check = [&](const char* what, uint32_t ticks, uint32_t ms) {
    ++checked;
    EXPECT_TRUE(fixture.WithinHalfMs(ticks, ms)) << what << " at tick " << ticks << ": " << ms << " ms";
  };
  for (int t = 1; t <= song.NumTracks; ++t) {
    const R_ONE_TRACK& track = song.Tracks[t];
    for (uint32_t n = 0; n < track.NumMIDImessages; ++n)
      check("event", track.FirstEvent[n].AbsTicks, track.FirstEvent[n].AbsTime);
  }
  ASSERT_GT(song.TimeSigList.NumMIDImessages, 1u);
  for (uint32_t n = 0; n < song.TimeSigList.NumMIDImessages; ++n)
    check("time signature", song.TimeSigList.FirstEvent[n].AbsTicks, song.TimeSigList.FirstEvent[n].AbsTime);
  int texts = 0;
  for (R_TEXT_NODE* chain : {song.MyTextList.LyricChain, song.MyTextList.TextChain}) {
    TTextList::FindFirst(chain);
    for (const R_TEXT_NODE* node = chain; node != nullptr; node = node->Next, ++texts)
      check("text", node->AbsTicks, node->AbsTime);
  }
  EXPECT_GE(texts, 300);
  int sysEx = 0;
  for (const R_SYSEX_NODE* node = song.MySysExList.SysExChain; node != nullptr; node = node->Next, ++sysEx)
    check("SysEx", node->AbsTicks, node->AbsTime);
  EXPECT_EQ(sysEx, 30);
  check("song length", song.TotalTicks, song.TotalTime);
  EXPECT_GT(checked, 1800);
}

TEST_F(TimedSong, DivisionZeroPutsEveryTimeAtItsSegmentStart) {
  song.Division = 0;
  SetTempoMap({{0, 500000}, {960, 250000}});
  AddEvents(song.Tracks[1], {0, 480, 960, 5000});
  std::vector<R_TEXT_NODE> lyrics;
  Link(lyrics, {0, 2000});
  song.MyTextList.LyricChain = &lyrics[0];
  TimeAll();
  TTextList::ChainSetTime(song.MyTextList.LyricChain, song.TempoList.TempoFirst(), song.Division);
  song.iCalcTotalTime();
  EXPECT_EQ(song.TempoList.TempoFirst()[1].AbsTime, 0u);
  EXPECT_EQ(EventTimes(song.Tracks[1]), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Times(lyrics), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(song.TotalTime, 0u);
}

TEST_F(TimedSong, WithoutTempoStorageTracksRunAtTheDefaultTempo) {
  iFreeTrack(song.TempoList);
  AddEvents(song.Tracks[1], {480, 1440});
  std::vector<R_SYSEX_NODE> sysEx;
  Link(sysEx, {960});
  song.MySysExList.SysExChain = &sysEx[0];
  song.iCalcTempoTimes();
  song.iCalcTrackTimes(song.Tracks[1]);
  song.MySysExList.iChainSetTime(song.TempoList.TempoFirst(), song.Division);
  EXPECT_EQ(EventTimes(song.Tracks[1]), (std::vector<uint32_t>{500, 1500}));
  EXPECT_EQ(sysEx[0].AbsTime, 1000u);
}

TEST_F(TimedSong, TextChainIsTimedFromItsFirstNodeWhereverTheReferenceStands) {
  SetTempoMap({{0, 500000}, {960, 250000}});
  song.iCalcTempoTimes();
  std::vector<R_TEXT_NODE> lyrics;
  // 960 lies on the boundary and is timed from the first segment, with the same result.
  Link(lyrics, {0, 480, 960, 1440, 0x7FFFFFFF, 0x80000000});
  song.MyTextList.LyricChain = &lyrics[3];
  TTextList::ChainSetTime(song.MyTextList.LyricChain, song.TempoList.TempoFirst(), song.Division);
  EXPECT_EQ(song.MyTextList.LyricChain, &lyrics[0]);
  EXPECT_EQ(Times(lyrics), (std::vector<uint32_t>{0, 500, 1000, 1250, 1118481566, 0xDEAD}))
      << "nodes behind the last segment's end keep their time";

  R_TEXT_NODE* empty = nullptr;
  TTextList::ChainSetTime(empty, song.TempoList.TempoFirst(), song.Division);
  EXPECT_EQ(empty, nullptr);
}

// The SysEx chain is in file order: a node met after a later tempo change is timed from that
// change, with a negative distance, and only a stress test hears about it.
TEST_F(TimedSong, NodesBeforeTheirSegmentAreTimedBackwardsAndLoggedInStressTests) {
  SetTempoMap({{0, 500000}, {960, 250000}});
  song.iCalcTempoTimes();
  for (bool stress : {false, true}) {
    SCOPED_TRACE(stress ? "stress test" : "normal load");
    StressTestRunning = stress;
    LoadLog.clear();
    std::vector<R_SYSEX_NODE> sysEx;
    Link(sysEx, {0, 1440, 480});
    song.MySysExList.SysExChain = &sysEx[2];
    song.MySysExList.iChainSetTime(song.TempoList.TempoFirst(), song.Division);
    EXPECT_EQ(song.MySysExList.SysExChain, &sysEx[0]);
    EXPECT_EQ(Times(sysEx), (std::vector<uint32_t>{0, 1250, 750}));

    std::vector<R_TEXT_NODE> texts;
    Link(texts, {1440, 480});
    song.MyTextList.TextChain = &texts[0];
    TTextList::ChainSetTime(song.MyTextList.TextChain, song.TempoList.TempoFirst(), song.Division);
    EXPECT_EQ(Times(texts), (std::vector<uint32_t>{1250, 750}));

    if (stress) {
      EXPECT_EQ(LoadLog, (std::vector<std::string>{
                             "SysExlist line 201 File Error - iSetTime :  ERROR in \"calculate_AbsTime\"\r"
                             "  AbsTicks:   480\r\n  TicksOffset: 960\r\n  TimeOffset: 1000",
                             "Textlist line 353 File Error - iListSetTime :  ERROR in \"calculate_AbsTime\"\r"
                             "AbsTicks:   480\rTicksOffset: 960\rTimeOffset: 1000\r",
                         }));
    } else {
      EXPECT_TRUE(LoadLog.empty());
    }
    song.MySysExList.SysExChain = nullptr;
    song.MyTextList.TextChain = nullptr;
  }
}

TEST_F(TimedSong, LengthIsTheLatestOfTrackEndsLyricsAndSysEx) {
  SetTempoMap({{0, 500000}});
  AddEvents(song.Tracks[1], {0, 960});
  AddEvents(song.Tracks[2], {1920, 480});  // the last entry counts, not the latest one
  TimeAll();
  song.iCalcTotalTime();
  song.iCalcTotalTicks();
  EXPECT_EQ(song.TotalTime, 1000u);
  EXPECT_EQ(song.TotalTicks, 960u);

  // Lyric and SysEx ends count, texts do not; the chains' references stay where they are.
  std::vector<R_TEXT_NODE> lyrics, texts;
  std::vector<R_SYSEX_NODE> sysEx;
  Link(lyrics, {0, 1440});
  Link(texts, {0, 9600});
  Link(sysEx, {2880, 0});
  for (auto* n : {&lyrics[1], &texts[1]}) n->AbsTime = n->AbsTicks * 500 / 480;
  sysEx[0].AbsTime = 3000;
  sysEx[1].AbsTime = 0;
  song.MyTextList.LyricChain = &lyrics[0];
  song.MyTextList.TextChain = &texts[1];
  song.iCalcTotalTime();
  song.iCalcTotalTicks();
  EXPECT_EQ(song.TotalTime, 1500u);
  EXPECT_EQ(song.TotalTicks, 1440u);
  EXPECT_EQ(song.MyTextList.LyricChain, &lyrics[0]);

  song.MySysExList.SysExChain = &sysEx[0];
  song.iCalcTotalTime();
  song.iCalcTotalTicks();
  EXPECT_EQ(song.TotalTime, 1500u) << "the last SysEx node counts, not the latest";
  EXPECT_EQ(song.TotalTicks, 1440u);
  sysEx[1].AbsTime = 4000;
  sysEx[1].AbsTicks = 3840;
  song.iCalcTotalTime();
  song.iCalcTotalTicks();
  EXPECT_EQ(song.TotalTime, 4000u);
  EXPECT_EQ(song.TotalTicks, 3840u);
  EXPECT_EQ(song.MySysExList.SysExChain, &sysEx[0]);
}

TEST_F(TimedSong, EmptySongHasLengthZero) {
  song.TotalTime = 5;
  song.TotalTicks = 5;
  AddEvents(song.Tracks[1], {});
  song.iCalcTotalTime();
  song.iCalcTotalTicks();
  EXPECT_EQ(song.TotalTime, 0u);
  EXPECT_EQ(song.TotalTicks, 0u);
}

}  // namespace
}  // namespace zelbrin
