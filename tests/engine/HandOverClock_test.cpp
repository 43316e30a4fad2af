// The built-in synth played by the timed hand-over on simulated ticks and card callbacks: what
// a mute, a pause, a full queue, a fast or slow card and an underrun do to what is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/BuiltInSynth.h"
#include "support/SimulatedCard.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

constexpr uint32_t kHit = 0x642599;      // side stick on the drum channel
constexpr uint32_t kLate = 0x643C92;     // a long note on channel 3, 8 ms after the pause point
constexpr uint32_t kProgram = 0x0030C2;  // channel 3's instrument, 5 ms after the pause point
constexpr uint32_t kDense = 0x503E91;
const Bytes kSysEx = {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x50, 0xF7};  // master volume, after F0

// Tempo 480000 at division 480: one tick is one ms, so song times read as ticks.
Bytes BuildSong(int seconds) {
  TrackBuilder conductor;
  conductor.Tempo(0, 480000).EndOfTrack(0);
  TrackBuilder hits;
  for (int ms = 100; ms < seconds * 1000; ms += 100)
    hits.NoteOn(ms == 100 ? 100 : 50, 9, 0x25, 0x64).NoteOn(50, 9, 0x25, 0);
  TrackBuilder dense;
  for (int ms = 0; ms < seconds * 1000; ms += 10)
    dense.NoteOn(ms == 0 ? 0 : 5, 1, 0x3E, 0x50).NoteOn(5, 1, 0x3E, 0);
  TrackBuilder late;
  late.Program(1005, 2, 0x30).SysEx(1, kSysEx).NoteOn(2, 2, 0x3C, 0x64).NoteOn(1000, 2, 0x3C, 0);
  return SmfBuilder(1, 480)
      .AddTrack(conductor)
      .AddTrack(hits.EndOfTrack())
      .AddTrack(dense.EndOfTrack())
      .AddTrack(late.EndOfTrack())
      .Build();
}

class HandOverClockTest : public ::testing::Test {
 protected:
  void Load(int seconds) {
    synth = CreateOfflineSynthSystem();
    if (synth->OutOpen(port, 0) != MMSYSERR_NOERROR) GTEST_SKIP() << "no General MIDI sound font installed";
    const Bytes image = BuildSong(seconds);
    ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "clock.mid"), 0);
    CurrentSong.store(&song);
    TSMF::Rewind();
    AnySolo.store(false);
  }
  void TearDown() override {
    CurrentSong.store(nullptr);
    SysExCursor.store(nullptr);
  }

  // How far each hit lies from a grid of 100 ms on the card's own clock, in ms. The grid is
  // placed midway between the earliest and the latest hit (the start latency drops out), so a
  // spread of one block shows as half a block either way.
  static std::vector<double> HitDeviationsMs(const SimulatedCard& card, double nominalRate) {
    const std::vector<int64_t> frames = card.FramesOf(kHit);
    std::vector<double> residuals;
    for (size_t i = 0; i < frames.size(); ++i)
      residuals.push_back(static_cast<double>(frames[i]) - static_cast<double>(i) * 0.1 * nominalRate);
    if (residuals.empty()) return {};
    const auto [low, high] = std::minmax_element(residuals.begin(), residuals.end());
    const double middle = (*low + *high) / 2;
    std::vector<double> deviations;
    for (double r : residuals) deviations.push_back((r - middle) * 1000.0 / nominalRate);
    return deviations;
  }

  std::unique_ptr<BuiltInSynthSystem> synth;
  MidiHandle port = 0;
  TSMF song;
};

// Half a FluidSynth block is the finest any message can be placed.
constexpr double kBlockMs = 64 * 1000.0 / 44100.0;

TEST_F(HandOverClockTest, MuteAndUnmuteWhilePlayingLoseNothingAndKeepExactTiming) {
  Load(3);
  SimulatedCard card(*synth, port, song, 0);
  card.RunFor(1'002'000'000);
  // A mute: the flag first, then the stop-and-rewind and the reset, as the track view does.
  song.Tracks[3].Mute.store(true);
  card.TakeBack();
  synth->OutReset(port);
  card.RunFor(1'000'000'000);
  song.Tracks[3].Mute.store(false);
  card.TakeBack();
  card.RunFor(1'200'000'000);

  const std::vector<double> deviations = HitDeviationsMs(card, synth->SampleRate());
  ASSERT_EQ(deviations.size(), 29u) << "every hit once";
  for (size_t i = 0; i < deviations.size(); ++i)
    EXPECT_LE(std::fabs(deviations[i]), kBlockMs / 2 + 0.1) << "hit " << i << " off the grid";
  EXPECT_EQ(card.FramesOf(kProgram).size(), 1u) << "the program change comes once";
  EXPECT_EQ(card.FramesOf(kLate).size(), 1u);
  // While muted (from 1.0 s plus what was played already, to 2.0 s) the dense track is silent;
  // after the unmute its notes come again at their times.
  const std::vector<int64_t> dense = card.FramesOf(kDense);
  const double rate = synth->SampleRate();
  const int64_t firstHit = card.FramesOf(kHit).front();  // song time 100 ms
  auto songMsOf = [&](int64_t frame) { return 100.0 + (frame - firstHit) * 1000.0 / rate; };
  int during = 0, after = 0;
  for (int64_t f : dense) {
    const double ms = songMsOf(f);
    if (ms > 1035 && ms < 1995) ++during;
    if (ms > 2035 && ms < 2995) ++after;
  }
  EXPECT_EQ(during, 0);
  EXPECT_EQ(after, 96);
}

TEST_F(HandOverClockTest, PauseAndResumePlayWhatWasHandedOverAheadOfThePause) {
  Load(3);
  SimulatedCard card(*synth, port, song, 0);
  card.RunFor(950'000'000);
  // The program change (1005 ms), the SysEx (1006 ms) and the long note (1008 ms) are handed
  // over by now but not played, and not due so soon that the pause keeps them.
  card.Pause();
  const TimedDrop drop = card.TakeBack();
  synth->OutReset(port);
  ASSERT_NE(drop.fromSongNs, INT64_MAX);
  EXPECT_LT(drop.fromSongNs, 1'005'000'000);
  EXPECT_NE(drop.firstLongTag, 0u) << "the SysEx message was handed over and is taken back";
  const int appliedAtPause = static_cast<int>(card.applied.size());
  card.RunFor(500'000'000);
  card.Resume(drop.fromSongNs / 1'000'000);
  card.RunFor(1'000'000'000);

  const std::vector<int64_t> program = card.FramesOf(kProgram), note = card.FramesOf(kLate);
  ASSERT_EQ(program.size(), 1u);
  ASSERT_EQ(note.size(), 1u);
  EXPECT_EQ(card.FramesOf(static_cast<uint32_t>(kSysEx.size() + 1)).size(), 1u) << "the SysEx once";
  for (int i = 0; i < appliedAtPause; ++i)
    EXPECT_NE(card.applied[static_cast<size_t>(i)].message, kLate) << "not before the pause";
  // After the resume the note keeps its distance to the next hit (1100 ms).
  const std::vector<int64_t> hits = card.FramesOf(kHit);
  const auto next = std::find_if(hits.begin(), hits.end(), [&](int64_t f) { return f > note[0]; });
  ASSERT_NE(next, hits.end());
  EXPECT_NEAR((*next - note[0]) * 1000.0 / synth->SampleRate(), 92.0, kBlockMs);
}

// The sender of a mute is a thread of normal priority and may come late to hand over again;
// what it took back must not come late with it.
TEST_F(HandOverClockTest, HitsRightAfterAMuteKeepTheirPlaceWhenTheHandOverComesLate) {
  for (const int64_t aheadMs : {2, 6, 15, 30}) {
    SCOPED_TRACE(aheadMs);
    Load(3);
    SimulatedCard card(*synth, port, song, 0);
    card.RunFor(1'000'000'000);
    // The hit at 1100 ms is aheadMs from what is being rendered when the mute comes.
    card.RunFor((1100 - aheadMs - card.RenderingSongMs()) * 1'000'000);
    song.Tracks[3].Mute.store(true);
    const int64_t atNs = card.NowNs();
    card.TakeBack();
    synth->OutReset(port);
    card.StallTicksAt(atNs, 35'000'000);
    card.RunFor(2'200'000'000);

    const std::vector<double> deviations = HitDeviationsMs(card, synth->SampleRate());
    ASSERT_EQ(deviations.size(), 29u) << "every hit once";
    for (size_t i = 0; i < deviations.size(); ++i)
      EXPECT_LE(std::fabs(deviations[i]), kBlockMs / 2 + 0.1) << "hit " << i << " off the grid";
    TearDown();
  }
}

TEST_F(HandOverClockTest, OrderIsKeptWhenTheQueueIsFull) {
  synth = CreateOfflineSynthSystem();
  if (synth->OutOpen(port, 0) != MMSYSERR_NOERROR) GTEST_SKIP() << "no General MIDI sound font installed";
  // 30000 messages at 10 ms: far more than the queue and the synth's list hold at once. Each
  // note-off follows its note-on; applied early, a note-off would come first and leave it hanging.
  TrackBuilder burst;
  for (int i = 0; i < 15000; ++i)
    burst.NoteOn(i == 0 ? 10 : 0, 0, static_cast<uint8_t>(i % 128), 0x40)
        .NoteOn(0, 0, static_cast<uint8_t>(i % 128), 0);
  TrackBuilder conductor;
  conductor.Tempo(0, 480000).EndOfTrack(0);
  const Bytes image = SmfBuilder(1, 480).AddTrack(conductor).AddTrack(burst.EndOfTrack(50)).Build();
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "burst.mid"), 0);
  CurrentSong.store(&song);
  TSMF::Rewind();
  SimulatedCard card(*synth, port, song, 0);
  card.RunFor(400'000'000);
  ASSERT_EQ(card.applied.size(), 30000u);
  for (size_t i = 0; i < card.applied.size(); ++i) {
    const uint32_t expected =
        0x90 | (static_cast<uint32_t>((i / 2) % 128) << 8) | (i % 2 == 0 ? 0x400000u : 0u);
    ASSERT_EQ(card.applied[i].message, expected) << "message " << i;
  }
}

// A card whose crystal is off, a little or as much as a cheap USB device: every hit still falls
// into its own block on the card's clock, the song clock shown follows what is heard, and only
// the real underrun counts as one.
TEST_F(HandOverClockTest, FollowsACardThatIsFastOrSlowAndJumpsWithAnUnderrun) {
  Load(60);
  for (const double ppm : {500.0, -500.0, 20000.0, -20000.0}) {
    SCOPED_TRACE(ppm);
    TSMF::Rewind();
    // A fresh port: its clock has followed the other card so far.
    synth = CreateOfflineSynthSystem();
    ASSERT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR);
    SimulatedCard card(*synth, port, song, ppm);
    card.UnderrunAt(30'000'000'000, 150'000'000);  // longer than the buffer lasts
    card.RunFor(62'500'000'000);                   // a slow card takes longer over the song
    const std::vector<double> deviations = HitDeviationsMs(card, synth->SampleRate());
    ASSERT_EQ(deviations.size(), 599u);
    double worst = 0;
    for (double d : deviations) worst = std::max(worst, std::fabs(d));
    EXPECT_LE(worst, kBlockMs / 2 + 0.1) << "a hit left its block";
    // The display against the sound, for hits after the first seconds (the loop settles) and
    // after the underrun (whose gap the card's start time now includes).
    const std::vector<int64_t> hits = card.FramesOf(kHit);
    double worstShown = 0;
    for (size_t i = 320; i < hits.size(); ++i) {
      const double songMs = 100.0 + 100.0 * static_cast<double>(i);
      worstShown = std::max(worstShown, std::fabs(card.ShownMsAt(card.HeardAtNs(hits[i])) - songMs));
    }
    EXPECT_LE(worstShown, 5.0) << "display against the sound";
    EXPECT_EQ(synth->Underruns(), 1u);
    EXPECT_EQ(card.HeldBack(), 0) << "a card that keeps time was held back";
  }
}

TEST_F(HandOverClockTest, HitsKeepTheirBlocksWhenTheTimerThreadIsHeldUp) {
  Load(3);
  SimulatedCard card(*synth, port, song, 0);
  // As a loaded machine holds up even a real-time thread now and then.
  card.StallTicksAt(1'075'000'000, 40'000'000);
  card.RunFor(3'200'000'000);
  const std::vector<double> deviations = HitDeviationsMs(card, synth->SampleRate());
  ASSERT_EQ(deviations.size(), 29u);
  for (double d : deviations) EXPECT_LE(std::fabs(d), kBlockMs / 2 + 0.1) << "a hit left its block";
}

TEST_F(HandOverClockTest, ADeviceWithoutAClockPlaysTheSongInRealTime) {
  Load(3);
  SimulatedCard card(*synth, port, song, 0);
  card.TakeEverythingAtOnce();
  card.RunFor(2'000'000'000);
  // What is shown lags by the buffer a card would hold, no more.
  const double latencyMs = synth->BufferFrames() * 1000.0 / synth->SampleRate();
  EXPECT_NEAR(card.ShownMsNow(), 2000.0 - latencyMs, 10.0);
  // The device raced until it was found out: by at most two buffers and a little more.
  const double raced = static_cast<double>(synth->FramesRendered()) / synth->SampleRate() - 2.0;
  EXPECT_GE(raced, -0.01);
  EXPECT_LE(raced, 2 * latencyMs / 1000 + 0.2);
  card.RunFor(1'500'000'000);
  EXPECT_TRUE(card.Ended());
  EXPECT_EQ(card.FramesOf(kHit).size(), 29u) << "every hit played once";
}

TEST(TimedSynthQueue, MessagesHandedOverAfterADropInTheSamePassPlayAndCopiesOutliveTheirSource) {
  auto synth = CreateOfflineSynthSystem();
  MidiHandle port = 0;
  if (synth->OutOpen(port, 0) != MMSYSERR_NOERROR) GTEST_SKIP() << "no General MIDI sound font installed";
  std::vector<uint32_t> applied;
  synth->SetApplyProbe([](void* list, uint32_t message,
                          int64_t) { static_cast<std::vector<uint32_t>*>(list)->push_back(message); },
                       &applied);
  float left[4410], right[4410];
  synth->OutTimedAnchor(port, 0, 0);
  synth->OutTimedShortMsg(port, 0x643C90, 5'000'000);
  synth->OutDropPending(port, nullptr);
  synth->OutTimedShortMsg(port, 0x643E90, 6'000'000);
  {
    // The song's bytes may be freed (a new song loaded) while the message waits for its time.
    auto source =
        std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    EXPECT_EQ(synth->OutTimedLongMsg(port, source->data(), 6, 7'000'000, 1), MMSYSERR_NOERROR);
  }
  synth->Render(left, right, 4410);
  EXPECT_EQ(applied, (std::vector<uint32_t>{0x643E90, 6}));
  synth->SetApplyProbe(nullptr, nullptr);
}

}  // namespace
}  // namespace zelbrin::test
