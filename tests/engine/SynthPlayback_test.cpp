// A song played through the engine into the built-in synth, its sound rendered in memory.
#include <cmath>

#include "EngineFixture.h"
#include "ManualClockEngine.h"
#include "engine/PlayFrom.h"
#include "engine/Transport.h"
#include "platform/BuiltInSynth.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

class SynthPlaybackTest : public EngineFixture {};

constexpr int64_t kTickNs = 3'000'000;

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
// On a clock the test moves, with the card's callbacks at their pace: the same every run.
TEST_F(SynthPlaybackTest, NothingHandedOverSoundsAfterPauseAndASeekReanchors) {
  BuiltInSynthOptions options;
  options.audio = false;
  auto owned = std::make_unique<BuiltInSynthSystem>(options);
  BuiltInSynthSystem* synth = owned.get();
  ManualClockEngine run;
  if (!run.Start(std::move(owned), synth, nullptr)) GTEST_SKIP() << "no General MIDI sound font installed";
  // One tick is one ms: program 0, then middle C from 1000 ms on.
  TrackBuilder conductor;
  conductor.Tempo(0, 480000).EndOfTrack(0);
  TrackBuilder notes;
  notes.Program(0, 0, 0).NoteOn(1000, 0, 0x3C, 0x64).NoteOn(99000, 0, 0x3C, 0);
  const Bytes image = SmfBuilder(1, 480).AddTrack(conductor).AddTrack(notes.EndOfTrack()).Build();
  TSMF& song = run.engine->Song;
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "seek.mid"), 0);
  CurrentSong.store(&song);
  TSMF::Rewind();
  R_ONE_TRACK& track = song.Tracks[2];
  const auto noteOnAt = [&]() -> int64_t {
    for (const auto& [message, at] : run.PlayedSoFar())
      if (message == 0x643C90) return at;
    return -1;
  };

  TransportState.store(0);
  Transport(*run.engine).PlayFrom(948);
  // The note, 52 ms ahead, is handed over at once; the pause comes before it is due and after
  // what a pause lets the synth keep.
  for (int i = 0; i < 100 && track.PlayPos.load() - track.FirstEvent < 2; ++i) run.Run(kTickNs);
  ASSERT_GE(track.PlayPos.load() - track.FirstEvent, 2);
  ASSERT_EQ(noteOnAt(), -1);
  TransportState.store(1);
  run.engine->PlayPause();
  run.Run(300'000'000);
  EXPECT_EQ(noteOnAt(), -1) << "the note handed over before the pause stays silent";

  TransportState.store(0);
  const int64_t seekNs = run.NowNs() - ManualClockEngine::kStartNs;
  Transport(*run.engine).PlayFrom(948);
  run.Run(300'000'000);
  const int64_t at = noteOnAt();
  ASSERT_GE(at, 0) << "the note sounds after the seek";
  // 52 ms after the new position, plus the synth's lead of 5 ms and up to a tick and a block.
  EXPECT_GE(at - seekNs, 52'000'000 - 1'500'000);
  EXPECT_LE(at - seekNs, 57'000'000 + 3'000'000 + 1'500'000);
  TransportState.store(2);
  run.engine->PlayStop();
}

// A font switch while the song plays: the new synth starts at its defaults, and a jump to where
// the song is (what the window does after a switch) gives it the song's programs again while the
// song goes on from its place.
TEST_F(SynthPlaybackTest, AfterAFontSwitchAJumpToThePlaceGivesTheNewSynthTheSongsPrograms) {
  BuiltInSynthOptions options;
  options.audio = false;
  auto owned = std::make_unique<BuiltInSynthSystem>(options);
  BuiltInSynthSystem* synth = owned.get();
  ManualClockEngine run;
  if (!run.Start(std::move(owned), synth, nullptr)) GTEST_SKIP() << "no General MIDI sound font installed";
  // One tick is one ms: a violin (program 41) playing a note every 200 ms for 4 s.
  TrackBuilder conductor;
  conductor.Tempo(0, 480000).EndOfTrack(0);
  TrackBuilder notes;
  notes.Program(0, 0, 40);
  for (int i = 0; i < 20; ++i) notes.NoteOn(100, 0, 0x3C, 0x64).NoteOn(100, 0, 0x3C, 0);
  const Bytes image = SmfBuilder(1, 480).AddTrack(conductor).AddTrack(notes.EndOfTrack()).Build();
  TSMF& song = run.engine->Song;
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "switch.mid"), 0);
  CurrentSong.store(&song);
  TSMF::Rewind();
  Transport transport(*run.engine);
  ASSERT_TRUE(transport.Play());
  run.Run(1'000'000'000);
  BuiltInSynthSystem::ChannelPreset preset;
  ASSERT_TRUE(synth->PresetOf(0, preset));
  ASSERT_EQ(preset.program, 40);

  const std::string font = synth->SoundFontFiles().front();
  ASSERT_EQ(synth->SwitchSoundFonts({font}), "");
  run.Run(20'000'000);
  ASSERT_TRUE(synth->PresetOf(0, preset));
  EXPECT_EQ(preset.program, 0) << "the new synth starts at its defaults";

  const int64_t at = Elapsed.load();
  ASSERT_GT(at, 900);
  transport.PlayFrom(static_cast<uint32_t>(at));
  run.Run(100'000'000);
  ASSERT_TRUE(synth->PresetOf(0, preset));
  EXPECT_EQ(preset.program, 40);
  // 100 ms on, less the synth's lead and buffer before the jump is heard.
  EXPECT_GE(Elapsed.load(), at + 70) << "the song goes on from its place";
  EXPECT_LE(Elapsed.load(), at + 110);
  transport.Stop();
}

// A song for two ports (FF 21) plays on 32 channels of the built-in synth: the same channel of
// each port has its own program, also after a jump.
TEST_F(SynthPlaybackTest, EachPortOfASongHasSixteenChannelsOfItsOwn) {
  BuiltInSynthOptions options;
  options.audio = false;
  auto owned = std::make_unique<BuiltInSynthSystem>(options);
  BuiltInSynthSystem* synth = owned.get();
  ManualClockEngine run;
  if (!run.Start(std::move(owned), synth, nullptr)) GTEST_SKIP() << "no General MIDI sound font installed";
  TrackBuilder conductor;
  conductor.Tempo(0, 480000).EndOfTrack(0);
  TrackBuilder piano;
  piano.Program(0, 0, 0).NoteOn(100, 0, 60, 100).NoteOn(400, 0, 60, 0).EndOfTrack();
  TrackBuilder strings;
  strings.Meta(0, 0x21, Bytes{0x01})
      .Program(0, 0, 48)
      .NoteOn(100, 0, 67, 100)
      .NoteOn(400, 0, 67, 0)
      .EndOfTrack();
  const Bytes image = SmfBuilder(1, 480).AddTrack(conductor).AddTrack(piano).AddTrack(strings).Build();
  TSMF& song = run.engine->Song;
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "ports.mid"), 0);
  CurrentSong.store(&song);
  TSMF::Rewind();
  Transport transport(*run.engine);
  ASSERT_TRUE(transport.Play());
  run.Run(300'000'000);
  BuiltInSynthSystem::ChannelPreset preset;
  ASSERT_TRUE(synth->PresetOf(0, preset));
  EXPECT_EQ(preset.program, 0);
  ASSERT_TRUE(synth->PresetOf(16, preset));
  EXPECT_EQ(preset.program, 48) << "the second port's first channel";

  // The chase keeps the ports apart: into a fresh synth, after a jump, each gets its own again.
  ASSERT_EQ(synth->SwitchSoundFonts(synth->SoundFontFiles()), "");
  run.Run(20'000'000);
  transport.PlayFrom(static_cast<uint32_t>(Elapsed.load()));
  run.Run(50'000'000);
  ASSERT_TRUE(synth->PresetOf(0, preset));
  EXPECT_EQ(preset.program, 0);
  ASSERT_TRUE(synth->PresetOf(16, preset));
  EXPECT_EQ(preset.program, 48);
  transport.Stop();
}

}  // namespace
}  // namespace zelbrin::test
