// The timer tick against virtual ports: order, transposition, mute/solo, SysEx, end, pause, seek.
#include "EngineFixture.h"
#include "song/PlaySpeed.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

class SchedulerTest : public EngineFixture {
 protected:
  // Timed, as every real port is.
  void SetUp() override { StartEngine(1, 0, nullptr, true); }
  std::vector<uint32_t> Sent() { return midi->RecordedShort(0); }
};

TEST_F(SchedulerTest, SendsDueEventsTrackByTrackInStoredOrderThenEndsOnce) {
  MakeSong({{{0, 0x403C90}, {0, 0x403E90}}, {{0, 0x403091}}, {{0, 0x7F07B2}}});
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) == 1; }));
  LetTicksPass();
  EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x403C90, 0x403E90, 0x403091, 0x7F07B2}));
  EXPECT_EQ(CountNotes(WM_ENGINE_STATUS, kStatusSongEnded), 1);
  EXPECT_FALSE(Playing.load());
}

TEST_F(SchedulerTest, ASongWithoutTracksEndsAtOnce) {
  // Read from a header without track chunks (result 1010), as a user would open it.
  const Bytes image = SmfBuilder(1, 96).Build();
  TSMF& song = engine->Song;
  song.Clear();
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "empty.mid"), kSmfNoTracks);
  CurrentSong.store(&song);
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) == 1; }));
  EXPECT_FALSE(Playing.load());
}

TEST_F(SchedulerTest, TransposesNotesButNotPercussionOrOtherMessages) {
  MakeSong({{{0, 0x403C90}, {0, 0x403C99}, {0, 0x003C80}, {0, 0x403CB0}, {0, 0x4078A0}, {0, 0x647890}}});
  engine->Song.Transpose.store(12);
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) == 1; }));
  // Note 120 + 12 wraps to 132 in the data byte: the sum is taken modulo 256, not clamped.
  EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x404890, 0x403C99, 0x004880, 0x403CB0, 0x4078A0, 0x648490}));
}

TEST_F(SchedulerTest, NegativeTransposeWrapsBelowZero) {
  MakeSong({{{0, 0x400590}}});
  engine->Song.Transpose.store(-12);
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) == 1; }));
  EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x40F990}));
}

TEST_F(SchedulerTest, MuteAndSoloDecideWhatIsSent) {
  struct Case {
    bool mute[3];
    bool solo[3];
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {{false, false, false}, {false, false, false}, {0x90, 0x91, 0x92}},
      {{false, true, false}, {false, false, false}, {0x90, 0x92}},
      // A soloed track is heard even when it is muted; every other track is silent.
      {{false, false, true}, {false, false, true}, {0x92}},
      {{true, false, false}, {true, true, false}, {0x90, 0x91}},
  };
  for (const Case& c : cases) {
    midi->ClearRecorded(0);
    notes.clear();
    MakeSong({{{0, 0x90}}, {{0, 0x91}}, {{0, 0x92}}});
    bool anySolo = false;
    for (int t = 0; t < 3; ++t) {
      engine->Song.Tracks[t + 1].Mute.store(c.mute[t]);
      engine->Song.Tracks[t + 1].Solo.store(c.solo[t]);
      anySolo = anySolo || c.solo[t];
    }
    AnySolo.store(anySolo);
    PlayFrom(0);
    ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) == 1; }));
    EXPECT_EQ(Sent(), c.expected);
    // Dropped events are consumed all the same: every cursor stands on its end.
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(engine->Song.Tracks[t].PlayPos.load()->Message, 0u);
  }
  AnySolo.store(false);
}

TEST_F(SchedulerTest, SendsOneSysExPerTickAfterTheShortMessages) {
  // The note at 200 ms keeps the song going until every SysEx message has had its tick.
  MakeSong({{{0, 0x403C90}, {200, 0x003C80}}});
  AddSysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
  AddSysEx(0, {0x41, 0x10, 0x42, 0xF7});
  AddSysEx(0, {0x43, 0x10, 0xF7});
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSysExSent) == 3; }));
  const std::vector<RecordedMessage> sent = midi->Recorded(0);
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[0].packed, 0x403C90u);
  EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0xF7}));
  EXPECT_EQ(sent[3].bytes, (std::vector<uint8_t>{0xF0, 0x43, 0x10, 0xF7}));
  // Three due messages take three ticks, never two in one: the first and the third lie at least
  // two periods of 3 ms apart, less whatever the first tick was late.
  EXPECT_GT(sent[3].micros, sent[1].micros + 1000);
}

TEST_F(SchedulerTest, PauseAndResumeKeepSongTimeAndSysExPosition) {
  MakeSong({{{0, 0x90}, {100000, 0x91}}});
  AddSysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
  AddSysEx(100000, {0x43, 0x10, 0xF7});
  PlayFrom(5000);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSysExSent) == 1; }));
  R_SYSEX_NODE* second = engine->Song.MySysExList.SysExChain;
  ASSERT_TRUE(TSysExList::FindLast(second));

  engine->PlayPause();
  EXPECT_EQ(SavedSysExCursor.load(), second);
  EXPECT_EQ(SysExCursor.load(), nullptr);
  const int64_t pausedAt = SongMsAt(StopTime.load(), StartTime.load(), 100);
  // Pausing silences the port: reset, then All Sound Off on every channel, once what the port
  // kept has played.
  ASSERT_TRUE(WaitUntil([&] { return midi->Recorded(0).size() >= 17u; }));
  const std::vector<RecordedMessage> afterPause = midi->Recorded(0);
  EXPECT_EQ(afterPause[afterPause.size() - 17].kind, RecordedKind::Reset);
  EXPECT_EQ(afterPause.back().packed, 0x78BFu);

  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  TransportState.store(0);
  engine->PlayResume();
  LetTicksPass();
  const int64_t resumedAt = Elapsed.load();
  EXPECT_GE(resumedAt, pausedAt);
  EXPECT_LT(resumedAt, pausedAt + 1000) << "the song clock continued where it stopped";
  EXPECT_EQ(SysExCursor.load(), second);
}

TEST_F(SchedulerTest, SeekingSendsOnlyEventsFromTheNewPosition) {
  MakeSong({{{0, 0x90}, {1000, 0x91}, {2000, 0x92}, {100000, 0x93}}, {{500, 0xA0}, {2500, 0xA1}}});
  TSMF::Rewind();
  engine->Song.SetPlayPosition(1500);
  StartTime.store(timeGetTime() - 2600);
  engine->PlayStart();
  ASSERT_TRUE(WaitUntil([&] { return midi->RecordedShort(0).size() >= 2; }));
  LetTicksPass();
  EXPECT_EQ(Sent(), (std::vector<uint32_t>{0x92, 0xA1}));
}

TEST_F(SchedulerTest, NothingIsDueWhileTheClockStandsBeforeTheStart) {
  MakeSong({{{0, 0x90}}});
  TSMF::Rewind();
  // A start time ahead of the clock (as after a clock wrap) gives a negative song time.
  StartTime.store(timeGetTime() + 100000);
  engine->PlayStart();
  LetTicksPass();
  EXPECT_LT(Elapsed.load(), 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SchedulerTest, NoSelectedPortSendsNothing) {
  MakeSong({{{0, 0x90}}});
  engine->CurrentOut.store(-1);
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) == 1; }));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SchedulerTest, StopClearsTheClockAndTheSavedSysExCursor) {
  MakeSong({{{0, 0x90}, {100000, 0x91}}});
  AddSysEx(100000, {0x43, 0x10, 0xF7});
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return !Sent().empty(); }));
  engine->PlayStop();
  EXPECT_FALSE(Playing.load());
  EXPECT_EQ(SavedSysExCursor.load(), nullptr);
  EXPECT_EQ(StartTime.load(), 0u);
  EXPECT_EQ(StopTime.load(), 0u);
}

TEST_F(SchedulerTest, ATempoChangeKeepsTheSongPositionPlayingOrPaused) {
  MakeSong({{{0, 0x90}, {100000, 0x91}}});
  PlayFrom(5000);
  LetTicksPass();
  // Playing: the song time stays where it was and runs at half speed from now on; the 40 ms
  // the port keeps play at the old tempo, and the new timeline takes over where they end.
  const uint32_t before = timeGetTime();
  const int64_t at = SongMsAt(before, StartTime.load(), 100);
  engine->SetTempo(50);
  EXPECT_TRUE(Playing.load());
  EXPECT_EQ(TempoPercent.load(), 50u);
  const uint32_t now = timeGetTime();
  const int64_t after = SongMsAt(now, StartTime.load(), 50);
  EXPECT_GE(after, at - 1);
  EXPECT_LE(after, at + (now - before) + 40 / 2 + 1);

  // Paused: the place of the pause stays, resuming goes on from it at the new tempo.
  engine->PlayPause();
  TransportState.store(1);
  const int64_t pausedAt = SongMsAt(StopTime.load(), StartTime.load(), 50);
  engine->SetTempo(150);
  EXPECT_FALSE(Playing.load());
  EXPECT_NEAR(static_cast<double>(SongMsAt(StopTime.load(), StartTime.load(), 150)), pausedAt, 1.0);
  // Out of range asks for the nearest tempo offered.
  engine->SetTempo(400);
  EXPECT_EQ(TempoPercent.load(), 200u);
  engine->SetTempo(0);
  EXPECT_EQ(TempoPercent.load(), 25u);
  TempoPercent.store(100);
  TransportState.store(2);
}

}  // namespace
}  // namespace zelbrin::test
