// What the built-in synth sounds with: sound fonts stacked, in SF3, switched while it plays; reverb and
// polyphony.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/BuiltInSynth.h"
#include "platform/LibraryLog.h"
#include "support/PinnedFont.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

constexpr const char* kSf2 = zelbrin::test::kPinnedFont;
// Debian's musescore-general-soundfont-small.
constexpr char kSf3[] = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";

bool HaveFonts() {
  return access(kSf2, R_OK) == 0 && access(kSf3, R_OK) == 0;
}
// Expands to an if with a skip that returns, so it belongs at the top of a test, before anything
// that would need the fonts or leave a file behind.
#define REQUIRE_FONTS()                                                    \
  if (!HaveFonts())                                                        \
  GTEST_SKIP() << "needs " << kSf2 << " (timgm6mb-soundfont) and " << kSf3 \
               << " (musescore-general-soundfont-small)"

// Only builds the synth. The fonts are loaded by OutOpen, which is why the tests look for font
// errors there and not here.
std::unique_ptr<BuiltInSynthSystem> Offline(std::vector<std::string> stack) {
  BuiltInSynthOptions options;
  options.audio = false;
  options.fontStack = std::move(stack);
  return std::make_unique<BuiltInSynthSystem>(options);
}

// The loudest sample of a note played on channel 0 with program, rendered for half a second.
float NotePeak(BuiltInSynthSystem& synth, MidiHandle port, int program) {
  // The program is chosen before the note is struck, because a note sounds with the program its
  // channel has at that moment.
  synth.OutShortMsg(port, 0xC0 | static_cast<uint32_t>(program) << 8);
  synth.OutShortMsg(port, 0x7F3C90);
  std::vector<float> left(22050), right(22050);
  EXPECT_EQ(synth.Render(left.data(), right.data(), 22050), 22050);
  synth.OutShortMsg(port, 0x003C80);
  float peak = 0;
  // Both channels and both signs count: a sample of -0.5 on the left gives the same peak as 0.5 on
  // the right.
  for (size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  return peak;
}

std::string FontOf(BuiltInSynthSystem& synth, int channel) {
  BuiltInSynthSystem::ChannelPreset preset;
  return synth.PresetOf(channel, preset) ? preset.font : "";
}

TEST(SoundFontStack, TheTopFontPlaysAndAnSf3FontSounds) {
  REQUIRE_FONTS();
  MidiHandle port = 0;
  auto synth = Offline({kSf2, kSf3});
  ASSERT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR) << synth->OutOpenError(0);
  EXPECT_EQ(synth->SoundFont(), std::string(kSf3) + " over " + kSf2);
  EXPECT_GT(NotePeak(*synth, port, 0), 0.01f);
  EXPECT_EQ(FontOf(*synth, 0), kSf3);

  // Stacked the other way round, the other font's piano plays.
  synth = Offline({kSf3, kSf2});
  // The new synth has handles of its own, so port is filled again here; the value from the first
  // synth must not be used with this one.
  ASSERT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR) << synth->OutOpenError(0);
  EXPECT_GT(NotePeak(*synth, port, 0), 0.01f);
  EXPECT_EQ(FontOf(*synth, 0), kSf2);
}

// A remembered stack whose font is gone gives way to the usual search, and says why.
TEST(SoundFontStack, ARememberedStackThatFailsGivesWayToTheSearch) {
  REQUIRE_FONTS();
  const std::string missing = "/nonexistent/remembered.sf2";
  BuiltInSynthOptions options;
  options.audio = false;
  // The stack holds nothing but the missing font, so whatever sounds later can only come from the
  // search.
  options.fontStack = {missing};
  // Without this a failing stack fails the open, as the test with the broken font shows.
  options.searchAfterStack = true;
  BuiltInSynthSystem synth(options);
  std::vector<std::string> lines;
  // Set before the open, since the line about the failed stack is logged while the port opens.
  SetLibraryLogHook([&](const std::string& line) { lines.push_back(line); });
  MidiHandle port = 0;
  ASSERT_EQ(synth.OutOpen(port, 0), MMSYSERR_NOERROR) << synth.OutOpenError(0);
  SetLibraryLogHook(nullptr);
  ASSERT_EQ(synth.SoundFontFiles().size(), 1u);
  EXPECT_NE(synth.SoundFontFiles().front(), missing);
  EXPECT_GT(NotePeak(synth, port, 0), 0.01f);
  // One and the same line must name the missing font and say that a search took its place; two
  // separate lines would not do.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(missing) != std::string::npos && line.find("searched for instead") != std::string::npos;
  }));
  EXPECT_EQ(synth.OutClose(port), MMSYSERR_NOERROR);
}

TEST(SoundFontStack, AFontOfTheStackThatFailsFailsTheOpenAndSaysWhich) {
  REQUIRE_FONTS();
  const std::string broken = WriteTempFile(Bytes{'R', 'I', 'F', 'F', 0, 0}, "broken.sf2");
  MidiHandle port = 0;
  auto synth = Offline({kSf2, broken});
  // kSf2 loads and the open fails all the same: a stack is taken whole or not at all. The message
  // has to point at the broken file alone.
  EXPECT_EQ(synth->OutOpen(port, 0), MMSYSERR_ERROR);
  EXPECT_NE(synth->OutOpenError(0).find(broken), std::string::npos) << synth->OutOpenError(0);
  EXPECT_EQ(synth->OutOpenError(0).find(kSf2), std::string::npos) << "the font that loaded is not blamed";
  std::remove(broken.c_str());
}

TEST(SoundFontSwitch, ANewStackPlaysFromTheNextBlockAndOneThatFailsLeavesTheOldOne) {
  REQUIRE_FONTS();
  MidiHandle port = 0;
  auto synth = Offline({kSf2});
  ASSERT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR) << synth->OutOpenError(0);
  EXPECT_GT(NotePeak(*synth, port, 0), 0.01f);
  EXPECT_EQ(FontOf(*synth, 0), kSf2);

  EXPECT_EQ(synth->SwitchSoundFonts({kSf2, kSf3}), "");
  EXPECT_EQ(synth->SoundFont(), std::string(kSf3) + " over " + kSf2);
  EXPECT_GT(NotePeak(*synth, port, 0), 0.01f);
  EXPECT_EQ(FontOf(*synth, 0), kSf3);

  const std::string missing = "/nonexistent/drums.sf2";
  // The good font comes first and the missing one second, so the failure is met with part of the
  // new stack already acceptable. Nothing of it may show afterwards.
  const std::string error = synth->SwitchSoundFonts({kSf2, missing});
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_EQ(synth->SoundFont(), std::string(kSf3) + " over " + kSf2);
  EXPECT_GT(NotePeak(*synth, port, 40), 0.01f);
  EXPECT_EQ(FontOf(*synth, 0), kSf3);
  EXPECT_EQ(synth->OutClose(port), MMSYSERR_NOERROR);
  EXPECT_NE(synth->SwitchSoundFonts({kSf2}), "") << "a closed synth switches nothing";
}

TEST(SoundFontSwitch, TheAudioThreadTakesTheNewFontWhilePlaying) {
  REQUIRE_FONTS();
  BuiltInSynthOptions options;
  options.audioDriver = "alsa";
  options.alsaDevice = "null";
  options.fontStack = {kSf2};
  BuiltInSynthSystem synth(options);
  MidiHandle port = 0;
  if (synth.OutOpen(port, 0) != MMSYSERR_NOERROR)
    GTEST_SKIP() << "no ALSA null device: " << synth.OutOpenError(0);
  // No sleep and no Render here: the audio thread renders by itself, and SwitchSoundFonts must
  // return success with that thread running beside it.
  for (int i = 0; i < 3; ++i) {
    synth.OutShortMsg(port, 0x7F3C90);
    const std::vector<std::string> next =
        i % 2 == 0 ? std::vector<std::string>{kSf2, kSf3} : std::vector<std::string>{kSf3};
    EXPECT_EQ(synth.SwitchSoundFonts(next), "");
    EXPECT_EQ(synth.SoundFont(), i % 2 == 0 ? std::string(kSf3) + " over " + kSf2 : std::string(kSf3));
  }
  // Three switches must not make the port look as if its device had gone.
  EXPECT_FALSE(synth.OutLost(port, 0));
  EXPECT_EQ(synth.OutClose(port), MMSYSERR_NOERROR);
}

// The energy of what rings on after a short chord is let go: the reverb's tail.
double TailEnergy(const BuiltInSynthOptions& base) {
  // Takes only the effect settings from the caller. Audio and fonts are set the same for each
  // call, so a difference in energy comes from the reverb options.
  BuiltInSynthOptions options = base;
  options.audio = false;
  options.fontStack = {kSf2};
  BuiltInSynthSystem synth(options);
  MidiHandle port = 0;
  EXPECT_EQ(synth.OutOpen(port, 0), MMSYSERR_NOERROR) << synth.OutOpenError(0);
  std::vector<float> left(44100), right(44100);
  synth.OutShortMsg(port, 0x7F5BB0);  // controller 91, the reverb send, at its top
  // Key 60 gives 0x7F3C90, a note on at full velocity.
  for (uint32_t note : {60u, 64u, 67u}) synth.OutShortMsg(port, 0x7F0090 | note << 8);
  // The chord is held for 4410 frames, 0.1 s at 44100 frames a second. The next render writes over
  // these samples from index 0, so index 0 then marks the moment of release.
  synth.Render(left.data(), right.data(), 4410);
  for (uint32_t note : {60u, 64u, 67u}) synth.OutShortMsg(port, 0x000080 | note << 8);
  synth.Render(left.data(), right.data(), 44100);
  // A plain sum of squares over the last 26460 frames (0.6 s), not an average. Results can be
  // compared because each call sums the same number of frames.
  double energy = 0;
  // From 0.4 s after the release on: the notes' own release has faded by then.
  for (size_t i = 17640; i < left.size(); ++i) energy += left[i] * left[i] + right[i] * right[i];
  return energy;
}

TEST(SynthEffects, ReverbOnByDefaultOffWhenAskedAndItsLevelIsHeard) {
  // Asks for kSf2 alone, the one font TailEnergy loads, so the test still runs where the SF3 font
  // is absent.
  if (access(kSf2, R_OK) != 0) GTEST_SKIP() << "needs " << kSf2;
  BuiltInSynthOptions byDefault, off, low;
  off.reverb = false;
  low.reverbLevel = 0.2;
  const double withReverb = TailEnergy(byDefault);
  EXPECT_GT(withReverb, 0);
  // Compared with a tenth and not with zero, as a little of the notes' own release may remain.
  EXPECT_LT(TailEnergy(off), withReverb / 10);
  const double lowLevel = TailEnergy(low);
  // Energy goes with the square of the amplitude, so half the energy is already reached at about
  // 0.7 of the amplitude. The check below keeps a low level apart from no reverb.
  EXPECT_LT(lowLevel, withReverb * 0.5);
  EXPECT_GT(lowLevel, TailEnergy(off));
}

TEST(SynthEffects, PolyphonyIsTheVoicesThePortOffers) {
  BuiltInSynthOptions options;
  options.audio = false;
  MidiOutCaps caps;
  // The synth is a temporary that is never opened: the voice count must follow from the options
  // alone.
  ASSERT_EQ(BuiltInSynthSystem(options).OutCaps(0, caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.wVoices, 256) << "FluidSynth's own by default";
  options.polyphony = 64;
  ASSERT_EQ(BuiltInSynthSystem(options).OutCaps(0, caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.wVoices, 64);
}

}  // namespace
}  // namespace zelbrin::test
