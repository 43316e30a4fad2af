// A song played through the engine into the built-in synth, its sound rendered in memory.
#include <cmath>

#include "EngineFixture.h"
#include "platform/BuiltInSynth.h"

namespace zelbrin::test {
namespace {

class SynthPlaybackTest : public EngineFixture {};

double Loudness(BuiltInSynthSystem& synth, int frames) {
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  const int rendered = synth.Render(left.data(), right.data(), frames);
  double peak = 0;
  for (int i = 0; i < rendered; ++i)
    peak = std::max(peak, static_cast<double>(std::fabs(left[static_cast<size_t>(i)])));
  return peak;
}

TEST_F(SynthPlaybackTest, SilentBeforeTheFirstNoteSoundingWhileItPlaysSilentAfterFullReset) {
  std::unique_ptr<BuiltInSynthSystem> owned = CreateOfflineSynthSystem();
  BuiltInSynthSystem* synth = owned.get();
  engine = std::make_unique<TMidiEngine>(std::move(owned), &posts);
  ASSERT_TRUE(WaitUntil([&] { return engine->PortsReady(); }));
  if (engine->MidiOutHandles.Get(0) == 0) GTEST_SKIP() << "no General MIDI sound font installed";

  // Program 0, then a held middle C from 150 ms on.
  MakeSong({{{0, 0x00C0}, {150, 0x643C90}, {100000, 0x003C80}}});
  PlayFrom(0);
  const int block = static_cast<int>(synth->SampleRate() / 20);  // 50 ms
  EXPECT_LT(Loudness(*synth, block), 1e-4) << "nothing sounds before the first note";

  // The cursor moves on only after the note has gone out.
  R_ONE_TRACK& track = engine->Song.Tracks[1];
  ASSERT_TRUE(WaitUntil([&] { return track.PlayPos.load() - track.FirstEvent >= 2; }));
  // Handed over ahead of its time, it sounds once the synth's own clock reaches 156 ms.
  EXPECT_GT(Loudness(*synth, block * 5), 0.01) << "the note sounds";

  engine->PlayPause();
  engine->FullReset(0);
  Loudness(*synth, block * 20);  // reverb and chorus fade out
  EXPECT_LT(Loudness(*synth, block), 1e-4) << "a full reset silences the synth";
}

// Notes handed over ahead of their time are dropped by a pause; playing from a new position ties
// the song to the synth's clock afresh, so the next note sounds its distance from that position.
TEST_F(SynthPlaybackTest, NothingHandedOverSoundsAfterPauseAndASeekReanchors) {
  std::unique_ptr<BuiltInSynthSystem> owned = CreateOfflineSynthSystem();
  BuiltInSynthSystem* synth = owned.get();
  engine = std::make_unique<TMidiEngine>(std::move(owned), &posts);
  ASSERT_TRUE(WaitUntil([&] { return engine->PortsReady(); }));
  if (engine->MidiOutHandles.Get(0) == 0) GTEST_SKIP() << "no General MIDI sound font installed";
  const int block = static_cast<int>(synth->SampleRate() / 20);  // 50 ms

  // The fixture's ticks are its ms, but exact times follow the tempo: tick 1000 is 1041.7 ms.
  MakeSong({{{0, 0x00C0}, {1000, 0x643C90}, {100000, 0x003C80}}});
  R_ONE_TRACK& track = engine->Song.Tracks[1];
  PlayFrom(990);
  ASSERT_TRUE(WaitUntil([&] { return track.PlayPos.load() - track.FirstEvent >= 2; }));
  engine->PlayPause();
  EXPECT_LT(Loudness(*synth, block * 4), 1e-4) << "the note handed over before the pause stays silent";

  PlayFrom(990);
  ASSERT_TRUE(WaitUntil([&] { return track.PlayPos.load() - track.FirstEvent >= 2; }));
  // The note is 51.7 ms after the new position; the tick that anchored may have come late.
  EXPECT_LT(Loudness(*synth, block * 2 / 5), 1e-4) << "not before its time";
  EXPECT_GT(Loudness(*synth, block * 8 / 5), 0.01) << "at its time";
  engine->PlayPause();
}

}  // namespace
}  // namespace zelbrin::test
