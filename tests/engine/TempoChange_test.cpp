// The built-in synth played by the timed hand-over on simulated ticks and card callbacks at
// another tempo: a change in the middle of a note, a seek, and where an A-B stretch ends.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/BuiltInSynth.h"
#include "song/PlaySpeed.h"
#include "support/SimulatedCard.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

constexpr uint32_t kHit = 0x642599;  // side stick on the drum channel, every 100 ms
constexpr uint32_t kLongOn = 0x643C91;
constexpr uint32_t kLongOff = 0x003C91;  // 500 ms later
constexpr uint32_t kLongAtMs = 950;
constexpr double kBlockMs = 64 * 1000.0 / 44100.0;

class TempoChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    synth = CreateOfflineSynthSystem();
    if (synth->OutOpen(port, 0) != MMSYSERR_NOERROR) GTEST_SKIP() << "no General MIDI sound font installed";
    // Tempo 480000 at division 480: one tick is one ms, so song times read as ticks.
    TrackBuilder conductor;
    conductor.Tempo(0, 480000).EndOfTrack(0);
    TrackBuilder hits;
    for (int ms = 100; ms < 3000; ms += 100)
      hits.NoteOn(ms == 100 ? 100 : 50, 9, 0x25, 0x64).NoteOn(50, 9, 0x25, 0);
    TrackBuilder lasting;
    lasting.NoteOn(kLongAtMs, 1, 0x3C, 0x64).NoteOn(500, 1, 0x3C, 0);
    const Bytes image = SmfBuilder(1, 480)
                            .AddTrack(conductor)
                            .AddTrack(hits.EndOfTrack())
                            .AddTrack(lasting.EndOfTrack())
                            .Build();
    ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "tempo.mid"), 0);
    CurrentSong.store(&song);
    TSMF::Rewind();
    AnySolo.store(false);
  }
  void TearDown() override {
    CurrentSong.store(nullptr);
    SysExCursor.store(nullptr);
  }

  double Ms(int64_t frames) const { return static_cast<double>(frames) * 1000.0 / synth->SampleRate(); }

  // What the engine does for a tempo change while playing: the tick stops, what the port holds
  // ahead comes back, and the start time is set so that the song goes on from what was heard.
  void ChangeTempo(SimulatedCard& card, uint32_t percent) {
    card.Pause();
    const TimedDrop drop = card.TakeBack();
    ASSERT_NE(drop.fromSongNs, INT64_MAX);
    const int64_t songNs = SongFromPlay(drop.fromSongNs, card.percent);
    card.percent = percent;
    card.Resume(PlayFromSong(songNs, percent) / 1'000'000);
  }

  std::unique_ptr<BuiltInSynthSystem> synth;
  MidiHandle port = 0;
  TSMF song;
};

TEST_F(TempoChangeTest, HalfTempoInTheMiddleOfANoteLosesNothingAndStretchesWhatFollows) {
  SimulatedCard card(*synth, port, song, 0);
  card.RunFor(1'000'000'000);  // the long note (950 ms) sounds
  ASSERT_EQ(card.FramesOf(kLongOn).size(), 1u);
  ChangeTempo(card, 50);
  card.RunFor(5'000'000'000);

  EXPECT_TRUE(card.Ended());
  const std::vector<int64_t> hits = card.FramesOf(kHit);
  ASSERT_EQ(hits.size(), 29u) << "every hit once";
  ASSERT_EQ(card.FramesOf(kLongOn).size(), 1u);
  const std::vector<int64_t> off = card.FramesOf(kLongOff);
  ASSERT_EQ(off.size(), 1u) << "the note that spans the change ends once";
  // Hit i lies at song time 100 (i + 1) ms: 100 ms apart before the change, 200 ms after it.
  for (size_t i = 0; i + 1 < hits.size(); ++i) {
    const int songMs = 100 * static_cast<int>(i + 1);
    if (songMs >= 900 && songMs <= 1100) continue;  // the interval the change falls into
    EXPECT_NEAR(Ms(hits[i + 1] - hits[i]), songMs < 1000 ? 100.0 : 200.0, kBlockMs) << "after hit " << i;
  }
  // The note ends 50 song ms before the hit at 1500 ms: 100 ms at half tempo.
  EXPECT_NEAR(Ms(hits[14] - off[0]), 100.0, kBlockMs);
}

TEST_F(TempoChangeTest, ASeekAt75PercentPlaysOnFromTheNewPlaceAtThatTempo) {
  SimulatedCard card(*synth, port, song, 0);
  card.percent = 75;
  card.RunFor(500'000'000);
  // A seek: the tick stops, what was handed over comes back, the cursors move to 2000 ms and
  // the start time puts 2000 ms at now.
  card.Pause();
  card.TakeBack();
  synth->OutDropPending(port, nullptr);  // nothing of the old place after a jump
  const size_t before = card.applied.size();
  song.SetPlayPosition(2000);
  card.Resume(PlayFromSong(2000, 75));
  card.RunFor(2'000'000'000);

  std::vector<int64_t> hits;
  for (size_t i = before; i < card.applied.size(); ++i)
    if (card.applied[i].message == kHit) hits.push_back(card.applied[i].frame);
  ASSERT_EQ(hits.size(), 10u) << "the hits from 2000 to 2900 ms, and none before";
  for (size_t i = 0; i + 1 < hits.size(); ++i) EXPECT_NEAR(Ms(hits[i + 1] - hits[i]), 100.0 / 0.75, kBlockMs);
  // The song clock shown follows the song, not the system clock.
  EXPECT_NEAR(card.ShownMsAt(card.HeardAtNs(hits[5])), 2500.0, 5.0);
}

TEST_F(TempoChangeTest, NothingAtOrAfterTheEndOfAnABStretchIsHandedOver) {
  SimulatedCard card(*synth, port, song, 0);
  card.percent = 50;
  card.stopSongNs = 1'200'000'000;
  card.RunFor(3'000'000'000);
  EXPECT_FALSE(card.Ended());
  EXPECT_EQ(card.FramesOf(kHit).size(), 11u) << "the hits up to 1100 ms, not the one at 1200 ms";
  EXPECT_EQ(card.FramesOf(kLongOn).size(), 1u);
  // Its end lies after the stop: the jump back silences it, the hand-over does not send it.
  EXPECT_TRUE(card.FramesOf(kLongOff).empty());
  // The stop is reported once the synth has rendered up to it, and not an audio buffer later,
  // so that the reset and the jump back come right where the stretch ends.
  const std::vector<int64_t> hits = card.FramesOf(kHit);
  const double stopFrame = static_cast<double>(hits.back()) + 0.2 * synth->SampleRate();  // 1100 + 100 ms
  ASSERT_GE(card.stopFrame, 0) << "the stop was reported";
  EXPECT_GE(static_cast<double>(card.stopFrame), stopFrame);
  EXPECT_LE(Ms(card.stopFrame - static_cast<int64_t>(stopFrame)), 20.0);
}

}  // namespace
}  // namespace zelbrin::test
