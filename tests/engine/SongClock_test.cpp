// The song clock as the engine keeps it, on a clock the test moves: across the wrap of the ms
// clock, at a low uptime, while paused or stopped, and what the display is shown; and what a
// tempo change or a quick resume leaves sounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "ManualClockEngine.h"
#include "engine/PlayFrom.h"
#include "engine/Transport.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"
#include "support/SimulatedCard.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

constexpr int64_t kMs = 1'000'000;

// Tempo 480000 at division 480: one tick is one ms. Track 2 plays a note of lengthMs every
// everyMs from firstMs on, each on a key of its own (wrapping after 100 keys, channel by channel).
Bytes NotesSong(int count, int64_t firstMs, int64_t everyMs, int64_t lengthMs) {
  TrackBuilder conductor;
  conductor.Tempo(0, 480000).EndOfTrack(0);
  TrackBuilder notes;
  int64_t last = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t on = firstMs + i * everyMs;
    const auto channel = static_cast<uint8_t>((i / 100) % 9);
    const auto key = static_cast<uint8_t>(20 + i % 100);
    notes.NoteOn(static_cast<uint32_t>(on - last), channel, key, 100)
        .NoteOn(static_cast<uint32_t>(lengthMs), channel, key, 0);
    last = on + lengthMs;
  }
  return SmfBuilder(1, 480).AddTrack(conductor).AddTrack(notes.EndOfTrack()).Build();
}

class SongClockTest : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override {
    run.reset();
    TransportState.store(2);
    TempoPercent.store(100);
    CurrentSong.store(nullptr);
  }

  // An engine on one virtual output, timed or not, with the clock at startNs.
  void Start(bool timed, int64_t startNs = ManualClockEngine::kStartNs) {
    auto system = std::make_unique<VirtualMidiSystem>();
    system->AddOutput("Out");
    if (timed) system->SetTimed(0);
    midi = system.get();
    run = std::make_unique<ManualClockEngine>();
    ASSERT_TRUE(run->Start(std::move(system), nullptr, midi, startNs));
  }

  void Load(const Bytes& image) {
    TSMF& song = run->engine->Song;
    ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "clock.mid"), 0);
    CurrentSong.store(&song);
    TSMF::Rewind();
  }

  // Note-ons played, by channel and key.
  std::map<int, int> Struck() const {
    std::map<int, int> struck;
    for (const auto& p : run->PlayedSoFar())
      if ((p.message & 0xF0) == 0x90 && ((p.message >> 16) & 0x7F) != 0)
        ++struck[static_cast<int>((p.message & 0x0F) * 128 + ((p.message >> 8) & 0x7F))];
    return struck;
  }

  std::unique_ptr<ManualClockEngine> run;
  VirtualMidiSystem* midi = nullptr;
};

// Three seconds before the ms clock wraps, a six-second song plays to its end, paused and
// resumed after the wrap, every note once, and its clock never runs backwards or below zero.
TEST_P(SongClockTest, PlayGoesOnAcrossTheWrapOfTheMsClock) {
  Start(GetParam());
  Load(NotesSong(60, 50, 100, 30));
  TransportState.store(0);
  run->engine->PlayStart();
  int64_t last = 0;
  for (int step = 0; step < 3000 && !run->TakeStatus(kStatusSongEnded); ++step) {
    run->Run(3 * kMs);
    if (step == 1300) {
      // After the wrap, a pause and a resume tie the port to the clock afresh.
      TransportState.store(1);
      run->engine->PlayPause();
      run->Run(100 * kMs);
      TransportState.store(0);
      run->engine->PlayResume();
    }
    const int64_t elapsed = Elapsed.load();
    ASSERT_GE(elapsed, last) << "at " << step * 3 << " ms";
    last = elapsed;
  }
  EXPECT_GE(last, 5950) << "the song ran to its end";
  const std::map<int, int> struck = Struck();
  EXPECT_EQ(struck.size(), 60u);
  for (const auto& [note, count] : struck) EXPECT_EQ(count, 1) << "note " << note;
}

// Ten seconds after boot, a seek to 5 s at a quarter of the tempo puts the start of play 20 s
// before the clock's zero: the song plays on from there all the same.
TEST_P(SongClockTest, ASeekBeforeTheClocksZeroPlaysFromThere) {
  Start(GetParam(), 10'000 * kMs);
  Load(NotesSong(60, 50, 100, 30));
  run->engine->SetTempo(25);
  TransportState.store(0);
  Transport(*run->engine).PlayFrom(5000);
  run->Run(420 * kMs);  // 105 song ms: the notes at 5050 and 5150 ms
  EXPECT_EQ(Struck().size(), 1u);
  EXPECT_GE(Elapsed.load(), 5090);
  EXPECT_LE(Elapsed.load(), 5106);
  run->Run(400 * kMs);
  EXPECT_EQ(Struck().size(), 2u);
}

// Paused, the clock stands where the pause left it; stopped, it shows 0.
TEST_P(SongClockTest, TheClockStandsWhilePausedAndIsZeroWhenStopped) {
  Start(GetParam());
  Load(NotesSong(60, 50, 100, 30));
  TransportState.store(0);
  run->engine->PlayStart();
  run->Run(1000 * kMs);
  TransportState.store(1);
  run->engine->PlayPause();
  run->Run(3 * kMs);
  const int64_t paused = Elapsed.load();
  EXPECT_NEAR(static_cast<double>(paused), 1000.0, 45.0);
  run->Run(500 * kMs);
  EXPECT_EQ(Elapsed.load(), paused);
  TransportState.store(0);
  run->engine->PlayResume();
  run->Run(200 * kMs);
  EXPECT_NEAR(static_cast<double>(Elapsed.load()), static_cast<double>(paused) + 200.0, 45.0);
  TransportState.store(2);
  run->engine->PlayStop();
  run->Run(300 * kMs);
  EXPECT_EQ(Elapsed.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(TimedAndAtOnce, SongClockTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Timed" : "AtOnce"; });

// The display's clock on the built-in synth across the start, a quick resume and an underrun:
// it never steps back, and never shows what the card has not played yet.
TEST(ShownClockTest, NeverStepsBackNorRunsAheadOfTheSound) {
  std::unique_ptr<BuiltInSynthSystem> synth = CreateOfflineSynthSystem();
  MidiHandle port = 0;
  if (synth->OutOpen(port, 0) != MMSYSERR_NOERROR) GTEST_SKIP() << "no General MIDI sound font installed";
  const Bytes image = NotesSong(40, 100, 100, 50);
  TSMF song;
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "shown.mid"), 0);
  CurrentSong.store(&song);
  TSMF::Rewind();
  AnySolo.store(false);
  SimulatedCard card(*synth, port, song, 0);
  card.UnderrunAt(2'000'000'000, 150'000'000);
  card.RunFor(1'000'000'000);
  card.Pause();
  const TimedDrop drop = card.TakeBack();
  card.Resume(drop.fromSongNs / 1'000'000);
  card.RunFor(3'000'000'000);

  ASSERT_GT(card.shown.size(), 1000u);
  for (size_t i = 1; i < card.shown.size(); ++i)
    ASSERT_GE(card.shown[i].elapsedMs, card.shown[i - 1].elapsedMs)
        << "at " << card.shown[i].atNs / kMs << " ms";
  // What is shown when a note is heard is at most its time (after the underrun, whose gap the
  // card's start time now includes).
  for (int i = 25; i < 40; ++i) {
    const std::vector<int64_t> frames = card.FramesOf(0x640090u | static_cast<uint32_t>((20 + i) << 8));
    if (frames.empty()) continue;
    const double heardAt = card.ShownMsAt(card.HeardAtNs(frames.front()));
    EXPECT_LE(heardAt, 100.0 + 100.0 * i + 3.0) << "note " << i;
  }
  CurrentSong.store(nullptr);
}

// A short note every 20 ms, on the built-in synth's simulated card or a timed virtual port, and
// what is left of it after changes while it plays: each note ends, nothing sounds at the end,
// none is lost or doubled.
class KeptPartTest : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override {
    run.reset();
    TransportState.store(2);
    TempoPercent.store(100);
    CurrentSong.store(nullptr);
  }

  // Starts playing the notes; false when the synth has no sound font.
  bool StartPlaying() {
    if (!StartOn(NotesSong(kNotes, 20, 20, 12))) return false;
    TransportState.store(0);
    run->engine->PlayStart();
    return true;
  }

  // Loads image on a new engine; false when the synth has no sound font.
  bool StartOn(const Bytes& image) {
    run = std::make_unique<ManualClockEngine>();
    BuiltInSynthSystem* synth = nullptr;
    VirtualMidiSystem* midi = nullptr;
    std::unique_ptr<MidiSystem> system;
    if (GetParam()) {
      BuiltInSynthOptions options;
      options.audio = false;
      options.sampleRate = 22050;
      auto owned = std::make_unique<BuiltInSynthSystem>(options);
      synth = owned.get();
      system = std::move(owned);
    } else {
      auto owned = std::make_unique<VirtualMidiSystem>();
      owned->AddOutput("Timed");
      owned->SetTimed(0);
      midi = owned.get();
      system = std::move(owned);
    }
    if (!run->Start(std::move(system), synth, midi)) return false;
    TSMF& song = run->engine->Song;
    EXPECT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "short.mid"), 0);
    CurrentSong.store(&song);
    TSMF::Rewind();
    return true;
  }

  void PlayToTheEndAndCheck() {
    for (int i = 0; i < 3000 && !run->TakeStatus(kStatusSongEnded); ++i) run->Run(3 * kMs);
    run->Run(100 * kMs);
    std::map<int, int> struck, sounding;
    for (const auto& [message, at] : run->PlayedSoFar()) {
      const int id = static_cast<int>((message & 0x0F) * 128 + ((message >> 8) & 0x7F));
      const bool on = (message & 0xF0) == 0x90 && ((message >> 16) & 0x7F) != 0;
      if (on) {
        ++struck[id];
        ++sounding[id];
      } else if ((message & 0xF0) == 0x90 || (message & 0xF0) == 0x80) {
        sounding[id] = 0;
      } else if ((message & 0xF0) == 0xB0 && ((message >> 8) & 0x7F) == 120) {
        for (auto& [key, count] : sounding)
          if (key / 128 == static_cast<int>(message & 0x0F)) count = 0;
      }
    }
    int left = 0;
    for (const auto& [id, count] : sounding) left += count > 0 ? 1 : 0;
    EXPECT_EQ(left, 0) << "notes left sounding";
    EXPECT_EQ(struck.size(), static_cast<size_t>(kNotes));
    for (const auto& [id, count] : struck) EXPECT_EQ(count, 1) << "note " << id;
  }

  static constexpr int kNotes = 300;
  std::unique_ptr<ManualClockEngine> run;
};

TEST_P(KeptPartTest, TempoChangesAndQuickResumesLeaveNoNoteSounding) {
  if (!StartPlaying()) GTEST_SKIP() << "no General MIDI sound font installed";
  const uint32_t tempos[] = {100, 85, 140, 60, 200, 115};
  for (int i = 0; i < 45; ++i) {
    run->Run((37 + 11 * (i % 5)) * kMs);
    // The last changes are of the tempo: nothing after them resets the port.
    if (i % 3 == 0) {
      TransportState.store(1);
      run->engine->PlayPause();
      run->Run((5 + 7 * (i % 4)) * kMs);  // resumed within what the port kept
      TransportState.store(0);
      run->engine->PlayResume();
    } else {
      run->engine->SetTempo(tempos[i % 6]);
    }
  }
  PlayToTheEndAndCheck();
}

// A change that comes before anything was handed over since the last one (no tick in between,
// or every track silent) and before what that one let the port keep has played: the song goes
// on where the kept part ends, as after the first change alone. Taken from the clock instead,
// it went on from before that end (the clock, just anchored there, reads earlier), and a later
// take-back brought back notes the kept part had played.
TEST_P(KeptPartTest, AChangeBeforeTheLastOnesKeptPartHasPlayedGoesOnWhereThatEnds) {
  if (!StartPlaying()) GTEST_SKIP() << "no General MIDI sound font installed";
  TMidiEngine& engine = *run->engine;
  const auto tempo = [&](uint32_t percent) { return [&engine, percent] { engine.SetTempo(percent); }; };
  const auto takeBack = [&engine] { engine.HandOverAgain(); };
  const auto pauseAndResume = [&engine] {
    TransportState.store(1);
    engine.PlayPause();
    TransportState.store(0);
    engine.PlayResume();
  };
  const std::vector<std::pair<std::function<void()>, std::function<void()>>> pairs{
      {tempo(150), tempo(30)}, {takeBack, tempo(200)},      {tempo(45), takeBack},
      {tempo(120), tempo(60)}, {tempo(80), pauseAndResume}, {takeBack, tempo(100)},
  };
  for (int i = 0; i < 36; ++i) {
    run->Run((31 + 13 * (i % 4)) * kMs);
    const auto& [first, second] = pairs[static_cast<size_t>(i) % pairs.size()];
    first();
    second();
  }
  PlayToTheEndAndCheck();
}

// A B set inside what the port has already taken, then two changes with nothing handed over
// between: the song clock stops at B, but the cursors go back no further than the first change
// dropped. Taken back to B, the notes the port had kept past it came again once B moved on.
TEST_P(KeptPartTest, TwoChangesAfterABInsideWhatThePortHeldStrikeNoNoteTwice) {
  if (!StartPlaying()) GTEST_SKIP() << "no General MIDI sound font installed";
  TMidiEngine& engine = *run->engine;
  for (int i = 0; i < 24; ++i) {
    run->Run((41 + 17 * (i % 3)) * kMs);
    engine.LoopEndMs.store(Elapsed.load() + 1 + 7 * (i % 5));
    engine.HandOverAgain();
    engine.HandOverAgain();
    engine.LoopEndMs.store(-1);
  }
  PlayToTheEndAndCheck();
}

INSTANTIATE_TEST_SUITE_P(SynthAndTimedPort, KeptPartTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BuiltInSynth" : "TimedPort"; });

class ShownAfterTempoTest : public KeptPartTest {};

// After a slower tempo in play the port first plays out what it kept at the old tempo: the
// shown clock follows that, not the new tempo's line, which is ahead of the sound until then
// (by up to 64 ms from 200 % to 25 % on the synth). A jump at a slower tempo shows the new
// place at once.
TEST_P(ShownAfterTempoTest, NeverRunsAheadOfTheSoundAfterASlowerTempo) {
  if (!StartOn(NotesSong(300, 20, 5, 3))) GTEST_SKIP() << "no General MIDI sound font installed";
  TMidiEngine& engine = *run->engine;
  Transport transport(engine);
  engine.SetTempo(200);
  ASSERT_TRUE(transport.Play());
  std::vector<std::pair<int64_t, int64_t>> shown;  // clock instant, Elapsed
  const auto runAndWatch = [&](int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) {
      run->Run(kMs);
      shown.push_back({run->NowNs(), Elapsed.load()});
    }
  };
  runAndWatch(300);
  transport.SetTempo(25);
  runAndWatch(300);
  size_t heard = 0;
  for (const auto& [message, atNs] : run->PlayedSoFar()) {
    if ((message & 0xF0) != 0x90 || ((message >> 16) & 0x7F) == 0) continue;
    const int64_t noteMs = 20 + 5 * (((message >> 8) & 0x7F) - 20 + 100 * (message & 0x0F));
    const int64_t at = atNs + (GetParam() ? ManualClockEngine::kStartNs : 0);
    const auto after = std::upper_bound(shown.begin(), shown.end(), std::pair{at, INT64_MAX});
    if (after == shown.begin()) continue;
    EXPECT_LE(std::prev(after)->second, noteMs) << "note at " << noteMs << " ms";
    ++heard;
  }
  EXPECT_GT(heard, 100u);
  ASSERT_GE(shown.back().second, 600) << "the clock goes on at the new tempo";

  transport.SetTempo(200);
  runAndWatch(50);
  transport.Pause();
  transport.SetTempo(25);
  transport.PlayFrom(1200);
  run->Run(20 * kMs);
  EXPECT_GE(Elapsed.load(), 1200);
}

INSTANTIATE_TEST_SUITE_P(SynthAndTimedPort, ShownAfterTempoTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BuiltInSynth" : "TimedPort"; });

}  // namespace
}  // namespace zelbrin::test
