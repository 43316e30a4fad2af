// What the channel mixer asks of the built-in synth: a master gain that holds through a font
// switch, and the presets its fonts offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/BuiltInSynth.h"

namespace zelbrin {
namespace {

float Peak(BuiltInSynthSystem& synth, double seconds) {
  const int frames = static_cast<int>(synth.SampleRate() * seconds);
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  EXPECT_EQ(synth.Render(left.data(), right.data(), frames), frames);
  float peak = 0;
  for (int i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  return peak;
}

// The peak of an organ chord struck after the gain is set to level (a negative level: never set).
float ChordPeak(BuiltInSynthSystem& synth, MidiHandle h, double level, bool switchFont = false) {
  if (level >= 0) {
    EXPECT_TRUE(synth.OutMasterGain(h, level));
  }
  if (switchFont) {
    EXPECT_EQ(synth.SwitchSoundFonts({synth.SoundFont()}), "");
    Peak(synth, 0.01);  // the new synth is taken at a render
  }
  synth.OutShortMsg(h, 0x0013C0);  // church organ: it holds its level
  for (uint32_t key : {60u, 64u, 67u}) synth.OutShortMsg(h, 0x640090 | key << 8);
  const float peak = Peak(synth, 0.3);
  synth.OutReset(h);
  Peak(synth, 1.5);  // release and reverb fade out
  return peak;
}

TEST(SynthMixer, TheMasterGainScalesTheSoundAndHoldsThroughAFontSwitch) {
  auto synth = CreateOfflineSynthSystem();
  MidiHandle h = 0;
  ASSERT_EQ(synth->OutOpen(h, 0), MMSYSERR_NOERROR) << "no General MIDI sound font installed";
  const float untouched = ChordPeak(*synth, h, -1);
  ASSERT_GT(untouched, 0.01f);
  EXPECT_NEAR(ChordPeak(*synth, h, 1.0) / untouched, 1.0, 0.02) << "full gain is FluidSynth's own";
  EXPECT_NEAR(ChordPeak(*synth, h, 0.25) / untouched, 0.25, 0.02);
  EXPECT_NEAR(ChordPeak(*synth, h, -1, true) / untouched, 0.25, 0.02) << "a new font's synth keeps it";
  EXPECT_LT(ChordPeak(*synth, h, 0.0), 1e-4f) << "silent, but for what still fades out";
  EXPECT_FALSE(synth->OutMasterGain(h + 1, 1.0)) << "another handle";
  EXPECT_EQ(synth->OutClose(h), MMSYSERR_NOERROR);
  EXPECT_FALSE(synth->OutMasterGain(h, 1.0)) << "closed";
}

TEST(SynthMixer, ListsEachPresetOfTheFontsOnceInBankAndProgramOrder) {
  auto synth = CreateOfflineSynthSystem();
  MidiHandle h = 0;
  EXPECT_TRUE(synth->OutPresets(h).empty()) << "not open";
  ASSERT_EQ(synth->OutOpen(h, 0), MMSYSERR_NOERROR) << "no General MIDI sound font installed";
  const std::vector<PortPreset> presets = synth->OutPresets(h);
  ASSERT_FALSE(presets.empty());
  EXPECT_TRUE(std::is_sorted(presets.begin(), presets.end(), [](const PortPreset& a, const PortPreset& b) {
    return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
  }));
  // A GM font has the piano and a drum kit, named.
  const auto has = [&](int bank, int program) {
    return std::any_of(presets.begin(), presets.end(), [&](const PortPreset& p) {
      return p.bank == bank && p.program == program && !p.name.empty();
    });
  };
  EXPECT_TRUE(has(0, 0));
  EXPECT_TRUE(has(128, 0));

  // The same font twice in a stack: the upper one hides the lower, nothing is listed twice.
  ASSERT_EQ(synth->SwitchSoundFonts({synth->SoundFont(), synth->SoundFont()}), "");
  Peak(*synth, 0.01);
  EXPECT_EQ(synth->OutPresets(h), presets);
  EXPECT_EQ(synth->OutClose(h), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace zelbrin
