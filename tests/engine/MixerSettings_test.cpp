// The mixer's messages: only what the user set, banks before their program, nothing out of range.
#include "engine/MixerSettings.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zelbrin::test
