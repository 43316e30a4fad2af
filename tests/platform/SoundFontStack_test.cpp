// Sound fonts stacked, in SF3, and switched while the synth plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/BuiltInSynth.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

constexpr char kSf2[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// Debian's musescore-general-soundfont-small.
constexpr char kSf3[] = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";

// Both files must be readable: one missing font turns the whole check false, because the tests
// below stack the two or switch between them.
bool HaveFonts() {
  return access(kSf2, R_OK) == 0 && access(kSf3, R_OK) == 0;
}
// Has to stand directly in the test body. GTEST_SKIP returns from the function it is written in,
// so inside a helper it would leave only the helper and the test would run on.
#define REQUIRE_FONTS()                                                    \
  if (!HaveFonts())                                                        \
  GTEST_SKIP() << "needs " << kSf2 << " (timgm6mb-soundfont) and " << kSf3 \
               << " (musescore-general-soundfont-small)"

// With audio off no device pulls sound, so a test gets frames only by calling Render. The stack is
// listed from the bottom up: {kSf2, kSf3} puts kSf3 on top.
std::unique_ptr<BuiltInSynthSystem> Offline(std::vector<std::string> stack) {
  BuiltInSynthOptions options;
  options.audio = false;
  options.fontStack = std::move(stack);
  return std::make_unique<BuiltInSynthSystem>(options);
}

// The loudest sample of a note played on channel 0 with program, rendered for half a second.
float NotePeak(BuiltInSynthSystem& synth, MidiHandle port, int program) {
  // Messages are packed with the status in the low byte and the data bytes above it: program 40
  // gives 0x28C0.
  synth.OutShortMsg(port, 0xC0 | static_cast<uint32_t>(program) << 8);
  // Status 0x90, key 0x3C (60), velocity 0x7F (127).
  synth.OutShortMsg(port, 0x7F3C90);
  std::vector<float> left(22050), right(22050);
  EXPECT_EQ(synth.Render(left.data(), right.data(), 22050), 22050);
  // The key is let go only after the render, so the whole buffer is taken while it is held.
  synth.OutShortMsg(port, 0x003C80);
  float peak = 0;
  for (size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  return peak;
}

// An empty name stands for a channel without a preset, so a comparison with a font path fails
// instead of reading an unfilled struct.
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
  ASSERT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR) << synth->OutOpenError(0);
  EXPECT_GT(NotePeak(*synth, port, 0), 0.01f);
  EXPECT_EQ(FontOf(*synth, 0), kSf2);
}

TEST(SoundFontStack, AFontOfTheStackThatFailsFailsTheOpenAndSaysWhich) {
  REQUIRE_FONTS();
  // Six bytes: the RIFF tag and half of its four-byte size field, so the file exists but cannot be
  // parsed as a font.
  const std::string broken = WriteTempFile(Bytes{'R', 'I', 'F', 'F', 0, 0}, "broken.sf2");
  MidiHandle port = 0;
  auto synth = Offline({kSf2, broken});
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

  // SwitchSoundFonts reports success as an empty string and a failure as the error text.
  EXPECT_EQ(synth->SwitchSoundFonts({kSf2, kSf3}), "");
  EXPECT_EQ(synth->SoundFont(), std::string(kSf3) + " over " + kSf2);
  // The note is rendered before the preset's font is asked for, since the new stack plays from the
  // next block on.
  EXPECT_GT(NotePeak(*synth, port, 0), 0.01f);
  EXPECT_EQ(FontOf(*synth, 0), kSf3);

  const std::string missing = "/nonexistent/drums.sf2";
  // One font that cannot load refuses the whole list, even though kSf2 in it is good; the name,
  // the sound and the preset checked below must still be those of the earlier stack.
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
  // Each round strikes a note and switches at once, so the switch meets a sounding synth. Rounds 0
  // and 2 ask for both fonts, round 1 for kSf3 alone, which covers growing and shrinking the
  // stack.
  for (int i = 0; i < 3; ++i) {
    synth.OutShortMsg(port, 0x7F3C90);
    const std::vector<std::string> next =
        i % 2 == 0 ? std::vector<std::string>{kSf2, kSf3} : std::vector<std::string>{kSf3};
    EXPECT_EQ(synth.SwitchSoundFonts(next), "");
    EXPECT_EQ(synth.SoundFont(), i % 2 == 0 ? std::string(kSf3) + " over " + kSf2 : std::string(kSf3));
  }
  EXPECT_FALSE(synth.OutLost(port, 0));
  EXPECT_EQ(synth.OutClose(port), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace zelbrin::test
