// GS and XG files rendered offline: which channels play drums and which preset each one plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/SongRender.h"
#include "song/PlaybackState.h"
#include "support/PinnedFont.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

using zelbrin::test::kPinnedFont;
// A channel counts as playing drums when the preset it ends up with lies in this bank, so the
// tests need no listening or audio comparison.
constexpr int kDrumBank = 128;  // FluidSynth's bank of the percussion kits

// The SysEx bodies here leave out the leading F0 and end with F7. In the GS ones the byte before
// F7 is Roland's checksum over address and data: 40+00+7F+00 is 191, 63 modulo 128, and 128-63
// gives 0x41. Change a data byte and the checksum has to change with it.
const Bytes kGsReset = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const Bytes kXgOn = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
const Bytes kGmOn = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
// GS "use for rhythm part" on the part of channel 11 (block 1A): 1 is drum map 1, 0 a normal part.
const Bytes kGsRhythm11 = {0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x01, 0x10, 0xF7};
// One less in the data byte than in the message above, so the checksum is one more: 0x11 instead
// of 0x10.
const Bytes kGsNormal11 = {0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x00, 0x11, 0xF7};

class GsXgRenderTest : public ::testing::Test {
 protected:
  // Opening the port here makes a font that fails to load show up with the synth's own error text
  // before any song is rendered.
  void SetUp() override {
    if (access(kPinnedFont, R_OK) != 0)
      GTEST_SKIP() << "no " << kPinnedFont << " (Debian's timgm6mb-soundfont)";
    BuiltInSynthOptions options;
    options.audio = false;
    options.soundFonts = {kPinnedFont};
    synth = std::make_unique<BuiltInSynthSystem>(options);
    ASSERT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR) << synth->OutOpenError(0);
    dir = MakeTempDir();
  }
  // Runs after a skipped SetUp too, when synth is still null and dir empty. CurrentSong is cleared
  // first because it points into song, which the fixture destroys afterwards.
  void TearDown() override {
    CurrentSong.store(nullptr);
    if (synth) synth->OutClose(port);
    for (const char* name : {"/song.mid", "/song.wav"}) std::remove((dir + name).c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }

  // Renders the track (a note is added so that the song has length) on a fresh synth.
  void Render(TrackBuilder track) {
    // The note lasts 96 ticks, one quarter at division 96. It sits on channel 0 and sets no
    // program, so the preset of the channel under test stays as the track left it.
    track.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).EndOfTrack();
    const Bytes file = SmfBuilder(0, 96).AddTrack(track).Build();
    const std::string midi = dir + "/song.mid";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadSong opens it.
    std::ofstream(midi, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    song = std::make_unique<TSMF>();
    ASSERT_GE(song->LoadSong(midi), 0);
    CurrentSong.store(song.get());
    // Cases in one test share this synth; reopening the port keeps the drum parts and banks of one
    // case out of the next.
    ASSERT_EQ(synth->OutClose(port), MMSYSERR_NOERROR);
    ASSERT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR);
    const RenderResult result = RenderSong(*song, *synth, port, dir + "/song.wav", AudioFormat::kWav);
    ASSERT_TRUE(result.ok) << result.error;
  }

  // Asks for the preset the channel was left with when the render ended. EXPECT is used because
  // ASSERT cannot return from a function that has a result.
  BuiltInSynthSystem::ChannelPreset PresetOf(int channel) {
    BuiltInSynthSystem::ChannelPreset preset;
    EXPECT_TRUE(synth->PresetOf(channel, preset));
    return preset;
  }

  std::unique_ptr<BuiltInSynthSystem> synth;
  std::unique_ptr<TSMF> song;
  MidiHandle port = 0;
  std::string dir;
};

TEST_F(GsXgRenderTest, ChannelsPlayDrumsAsTheResetAndTheirPartsSay) {
  struct Case {
    const char* what;
    TrackBuilder track;
    int channel;  // 0-based
    bool drums;
  };
  // A file's setup comes a moment after its reset, as modules want; at the same tick the
  // scheduler sends channel messages before SysEx.
  auto bankProgram = [](uint8_t channel, uint8_t msb, uint8_t program) {
    // Bank select MSB comes 24 ticks in and the program change follows at the same tick, since the
    // bank only takes effect with the next program change. For channel 15 the status byte is 0xBF.
    return TrackBuilder()
        .Event(24, static_cast<uint8_t>(0xB0 | channel), 0, msb)
        .Program(0, channel, program);
  };
  // The order of the SysEx messages within tick 0 matters: a rhythm part set after the reset
  // holds, one set before it is undone.
  std::vector<Case> cases = {
      {"GS rhythm part on channel 11",
       TrackBuilder().SysEx(0, kGsReset).SysEx(0, kGsRhythm11).Program(24, 10, 0), 10, true},
      {"GS rhythm part given back",
       TrackBuilder().SysEx(0, kGsReset).SysEx(0, kGsRhythm11).SysEx(0, kGsNormal11).Program(24, 10, 0), 10,
       false},
      {"a GS reset makes channel 11 a normal part again",
       TrackBuilder().SysEx(0, kGsRhythm11).SysEx(0, kGsReset).Program(24, 10, 0), 10, false},
      {"GS: channel 10 stays drums", TrackBuilder().SysEx(0, kGsReset).Program(24, 9, 0), 9, true},
      {"XG drum kit (MSB 127) on channel 16",
       TrackBuilder().SysEx(0, kXgOn).Raw(bankProgram(15, 127, 0).Body()), 15, true},
      {"XG SFX kit (MSB 126) on channel 16",
       TrackBuilder().SysEx(0, kXgOn).Raw(bankProgram(15, 126, 0).Body()), 15, true},
      {"XG normal voice (MSB 0) on channel 10",
       TrackBuilder().SysEx(0, kXgOn).Raw(bankProgram(9, 0, 0).Body()), 9, false},
      {"MSB 127 outside XG is no drum kit",
       TrackBuilder().SysEx(0, kGmOn).Raw(bankProgram(15, 127, 0).Body()), 15, false},
      {"a GM reset after XG ends XG's drum banks",
       TrackBuilder().SysEx(0, kXgOn).SysEx(0, kGmOn).Raw(bankProgram(15, 127, 0).Body()), 15, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Render(c.track);
    // A failed ASSERT inside Render only leaves Render, so the loop has to stop here itself.
    if (HasFatalFailure()) return;
    const BuiltInSynthSystem::ChannelPreset preset = PresetOf(c.channel);
    // Comparing the two truth values checks both directions: a melodic case fails if it lands in
    // bank 128, a drum case if it does not.
    EXPECT_EQ(preset.bank == kDrumBank, c.drums) << "bank " << preset.bank << " " << preset.name;
  }
}

TEST_F(GsXgRenderTest, ABankTheFontLacksPlaysTheGmSoundOfTheProgram) {
  // TimGM6mb has bank 0 only: a GS variation (bank 8) of program 4 and of program 40.
  Render(TrackBuilder()
             .SysEx(0, kGsReset)
             .Program(24, 0, 4)
             .Event(0, 0xB1, 0, 8)
             .Program(0, 1, 4)
             .Program(0, 2, 40)
             .Event(0, 0xB3, 0, 8)
             .Program(0, 3, 40));
  // The channel asked for bank 8, so bank 0 here shows that the fallback took place.
  EXPECT_EQ(PresetOf(1).bank, 0);
  EXPECT_EQ(PresetOf(1).name, PresetOf(0).name);
  EXPECT_EQ(PresetOf(3).name, PresetOf(2).name);
  // Guards the two comparisons above, which would also hold if every channel played one and the
  // same preset.
  EXPECT_NE(PresetOf(0).name, PresetOf(2).name);
}

}  // namespace
}  // namespace zelbrin::test
