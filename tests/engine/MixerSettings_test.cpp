// The mixer's messages: only what the user set, banks before their program, nothing out of range.
#include "engine/MixerSettings.h"

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/MixerParts.h"
#include "song/MidiNames.h"

namespace zelbrin::test {
namespace {

TEST(MixerSettingsTest, SendsOnlyWhatIsSetWithTheBankBeforeItsProgram) {
  struct Case {
    const char* what;
    int channel;
    ChannelMix mix;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"nothing set", 0, {}, {}},
      {"volume and pan on channel 3", 2, {.volume = 40, .pan = 0}, {0x2807B2, 0x000AB2}},
      {"sends", 9, {.reverb = 127, .chorus = 5}, {0x7F5BB9, 0x055DB9}},
      {"program with bank", 1, {.program = 24, .bankMsb = 8, .bankLsb = 1}, {0x0800B1, 0x0120B1, 0x0018C1}},
      {"a bank without a program is not sent", 0, {.bankMsb = 8}, {}},
      {"out of range", 0, {.volume = 128, .pan = -2, .program = 200}, {}},
  };
  for (const Case& c : cases) {
    MixerSettings mixer;
    mixer.channels[c.channel] = c.mix;
    EXPECT_EQ(MixerMessages(mixer), c.expected) << c.what;
    EXPECT_EQ(mixer.Empty(), c.mix == ChannelMix{}) << c.what;
  }
}

// The command line's --volume and --program as a mix: the last of a channel's holds.
TEST(MixerSettingsTest, TheCommandLinesMessagesBecomeAMix) {
  MixerSettings expected;
  expected.channels[0] = {.volume = 30, .program = 73};
  expected.channels[15] = {.volume = 0};
  EXPECT_EQ(MixerFromMessages({0x5007B0, 0x0049C0, 0x1E07B0, 0x0007BF, 0x4001B3}), expected);
  EXPECT_EQ(MixerMessages(MixerFromMessages({0x0049C0, 0x1E07B0})),
            (std::vector<uint32_t>{0x0049C0, 0x1E07B0}));
}

class MixerPartsTest : public EngineFixture {};

// A strip per channel that sounds, named by its first track, else (also for "-") by its first
// instrument.
TEST_F(MixerPartsTest, AStripPerChannelThatPlaysANote) {
  StartEngine();
  // Track 1 unnamed: a silent note-on on channel 1, a note on channel 2, only a controller on 4.
  // Track 2 "Strings": channels 1 and 3, and channel 2's program. Track 3 unnamed: drums.
  MakeSong({
      {{0, 0x0018C0}, {0, 0x0007B3}, {10, 0x003C90}, {20, 0x643C91}},
      {{0, 0x0030C1}, {5, 0x643C90}, {5, 0x0019C2}, {6, 0x643C92}},
      {{7, 0x0010C9}, {7, 0x642499}},
  });
  engine->Song.Tracks[2].TrackName = "Strings";
  // The track view writes "-" for a track without a name.
  engine->Song.Tracks[3].TrackName = "-";
  std::vector<std::pair<int, std::string>> parts;
  for (const MixerPart& part : MixerParts(engine->Song)) parts.emplace_back(part.channel, part.name);
  EXPECT_EQ(parts, (std::vector<std::pair<int, std::string>>{
                       {0, "Strings"}, {1, GMProgramName(48)}, {2, "Strings"}, {9, DrumKitName(16)}}));
}

}  // namespace
}  // namespace zelbrin::test
