// The channel mixer on the way out: what the song's messages become, what goes out after a seek
// with a locked instrument and a master volume, and a channel muted or soloed while it plays.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineFixture.h"
#include "engine/OutgoingMix.h"
#include "engine/Transport.h"

namespace zelbrin::test {
namespace {

TEST(OutgoingMixTest, RewritesOnlyWhatTheMixerClaims) {
  MixerSettings mixer;
  mixer.channels[0] = {.program = 40, .locked = true};
  mixer.channels[1] = {.pan = 5, .muted = true};
  mixer.channels[2] = {.volume = 90, .program = 3};  // chosen, not locked
  mixer.master = 64;
  OutgoingMix mix;
  mix.Set(mixer, false);
  struct Case {
    const char* what;
    uint32_t in;
    bool passes;
    uint32_t out;
  };
  const Case cases[] = {
      {"a locked channel's program change", 0x0005C0, false, 0},
      {"its bank selects", 0x0100B0, false, 0},
      {"its bank select LSB", 0x0220B0, false, 0},
      {"its other controllers", 0x4001B0, true, 0x4001B0},
      {"its notes", 0x643C90, true, 0x643C90},
      {"an unlocked choice yields to the song", 0x0005C2, true, 0x0005C2},
      {"the song's volume, scaled", 0x6407B0, true, 0x3207B0},
      {"a held volume replaces the song's, scaled", 0x1407B2, true, 0x2D07B2},
      {"a held pan replaces the song's", 0x7F0AB1, true, 0x050AB1},
      {"a muted channel's note-on", 0x643C91, false, 0},
      {"its note-off", 0x003C81, true, 0x003C81},
      {"its note-on with velocity 0, a note-off", 0x003C91, true, 0x003C91},
      {"its controllers, so that an unmute finds it set", 0x4040B1, true, 0x4040B1},
      {"a system message", 0x0000FE, true, 0x0000FE},
  };
  for (const Case& c : cases) {
    uint32_t message = c.in;
    EXPECT_EQ(mix.Pass(message), c.passes) << c.what;
    if (c.passes) {
      EXPECT_EQ(message, c.out) << c.what;
    }
  }
  // A master volume a port plays as its own gain leaves controller 7 alone.
  mix.Set(mixer, true);
  uint32_t volume = 0x6407B0;
  EXPECT_TRUE(mix.Pass(volume));
  EXPECT_EQ(volume, 0x6407B0u);
}

TEST(OutgoingMixTest, SoloWinsOverMuteAndTheMetersFollowTheHeardNotes) {
  MixerSettings mixer;
  mixer.channels[3].soloed = true;
  mixer.channels[3].muted = true;  // a solo is heard even where muted
  mixer.channels[4].soloed = true;
  OutgoingMix mix;
  mix.Set(mixer, false);
  EXPECT_EQ(mix.Heard(), 0x0018);
  for (uint32_t c = 0; c < 16; ++c) {
    uint32_t note = 0x643C90 | c;
    EXPECT_EQ(mix.Pass(note, 1000), c == 3 || c == 4) << c;
  }
  EXPECT_EQ(mix.Level(3, 1000), 100);
  EXPECT_EQ(mix.Level(3, 1000 + OutgoingMix::kMeterFallMs / 2), 50);
  EXPECT_EQ(mix.Level(3, 1000 + OutgoingMix::kMeterFallMs), 0);
  EXPECT_EQ(mix.Level(3, 900), 100) << "handed over ahead of its time";
  EXPECT_EQ(mix.Level(0, 1000), 0) << "not heard, not lit";
  mix.ClearMeters();
  EXPECT_EQ(mix.Level(3, 1000), 0);
}

bool IsNoteOn(uint32_t m, uint32_t channel) {
  return (m & 0xFF) == (0x90 | channel) && (m >> 16 & 0x7F) != 0;
}

class ChannelMixerTest : public EngineFixture {
 protected:
  void SetUp() override {
    StartEngine(1, 0, nullptr, true);
    transport = std::make_unique<Transport>(*engine);
  }
  void TearDown() override {
    transport.reset();
    EngineFixture::TearDown();
  }
  // A note every 20 ms on channels 1 and 2 for 3 s, a track each; the song sets both channels'
  // program and volume at its top and changes both programs and channel 1's volume at 1.5 s.
  void MakeTwoPartSong() {
    std::vector<std::vector<TimedEvent>> tracks{{{0, 0x0005C0}, {0, 0x6407B0}},
                                                {{0, 0x0006C1}, {0, 0x6407B1}}};
    for (uint32_t c = 0; c < 2; ++c) {
      for (uint32_t ms = 0; ms < 3000; ms += 20) {
        if (ms == 1500) {
          tracks[c].push_back({ms, c == 0 ? 0x0007C0u : 0x0008C1u});
          if (c == 0) tracks[c].push_back({ms, 0x5007B0});
        }
        tracks[c].push_back({ms, 0x643C90 | c});
        tracks[c].push_back({ms + 10, 0x003C80 | c});
      }
    }
    MakeSong(tracks);
  }
  // The channel's program changes and volumes in sent, in order.
  static std::vector<uint32_t> ProgramsAndVolumes(const std::vector<uint32_t>& sent, uint32_t channel) {
    std::vector<uint32_t> out;
    for (const uint32_t m : sent)
      if ((m & 0xFF) == (0xC0 | channel) || (m & 0xFFFF) == (0x07B0 | channel)) out.push_back(m);
    return out;
  }
  std::unique_ptr<Transport> transport;
};

TEST_F(ChannelMixerTest, AfterASeekTheLockedInstrumentAndTheMasterVolumeHoldThroughTheSong) {
  MakeTwoPartSong();
  MixerSettings mixer;
  mixer.channels[0] = {.program = 40, .locked = true};
  mixer.master = 64;
  transport->SetMixer(mixer);
  transport->Seek(1000);
  midi->ClearRecorded(0);
  transport->Play();
  ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 1700; }));
  const std::vector<uint32_t> sent = midi->RecordedShort(0);
  const auto firstNote = std::find_if(sent.begin(), sent.end(), [](uint32_t m) { return IsNoteOn(m, 0); });
  ASSERT_NE(firstNote, sent.end());
  const std::vector<uint32_t> before(sent.begin(), firstNote);
  // Channel 1: the chase's program is not sent, the locked one is; the song's volumes go out
  // scaled to 64/127, the one at 1.5 s too, and its program change there stays out.
  const std::vector<uint32_t> channel1 = ProgramsAndVolumes(sent, 0);
  EXPECT_EQ(ProgramsAndVolumes(before, 0), (std::vector<uint32_t>{0x3207B0, 0x0028C0, 0x3207B0}));
  ASSERT_GE(channel1.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(channel1.begin() + 3, channel1.end()), std::vector<uint32_t>{0x2807B0});
  // Channel 2 is not locked: its programs are the song's, its volumes scaled all the same.
  EXPECT_EQ(ProgramsAndVolumes(sent, 1), (std::vector<uint32_t>{0x0006C1, 0x3207B1, 0x3207B1, 0x0008C1}));
  // A channel the song never sets plays at the GM default, scaled.
  EXPECT_NE(std::find(before.begin(), before.end(), 0x3207B5u), before.end());

  // The master volume back at full: every channel's volume goes out again, as it stands.
  midi->ClearRecorded(0);
  mixer.master = -1;
  transport->SetMixer(mixer);
  const std::vector<uint32_t> restored = midi->RecordedShort(0);
  EXPECT_NE(std::find(restored.begin(), restored.end(), 0x5007B0u), restored.end()) << "the song's last";
  EXPECT_NE(std::find(restored.begin(), restored.end(), 0x6407B1u), restored.end());
  EXPECT_NE(std::find(restored.begin(), restored.end(), 0x6407B5u), restored.end()) << "the GM default";
}

TEST_F(ChannelMixerTest, AMutedChannelEndsAtOnceAndComesBackWhereTheSongIs) {
  MakeTwoPartSong();
  transport->Play();
  ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 300; }));
  MixerSettings mixer;
  mixer.channels[1].muted = true;
  midi->ClearRecorded(0);
  transport->SetMixer(mixer);
  const int64_t mutedAt = Elapsed.load();
  ASSERT_TRUE(WaitUntil([&] { return Elapsed.load() > mutedAt + 300; }));
  std::vector<uint32_t> sent = midi->RecordedShort(0);
  // What sounds on channel 2 ends, and nothing new starts there; channel 1 plays on unreset.
  EXPECT_NE(std::find(sent.begin(), sent.end(), 0x0078B1u), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), 0x007BB1u), sent.end());
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x0078B0u), 0);
  const auto silenced = std::find(sent.begin(), sent.end(), 0x0078B1u);
  EXPECT_TRUE(std::none_of(silenced, sent.end(), [](uint32_t m) { return IsNoteOn(m, 1); }));
  EXPECT_GT(std::count_if(silenced, sent.end(), [](uint32_t m) { return IsNoteOn(m, 0); }), 5);
  for (const RecordedMessage& m : midi->Recorded(0)) EXPECT_NE(m.kind, RecordedKind::Reset);

  // Solo channel 2: heard though muted, channel 1 silent now.
  mixer.channels[1].soloed = true;
  midi->ClearRecorded(0);
  transport->SetMixer(mixer);
  const int64_t soloAt = Elapsed.load();
  ASSERT_TRUE(WaitUntil([&] { return Elapsed.load() > soloAt + 200; }));
  sent = midi->RecordedShort(0);
  const auto cut = std::find(sent.begin(), sent.end(), 0x0078B0u);
  ASSERT_NE(cut, sent.end());
  EXPECT_TRUE(std::none_of(cut, sent.end(), [](uint32_t m) { return IsNoteOn(m, 0); }));
  EXPECT_TRUE(std::any_of(cut, sent.end(), [](uint32_t m) { return IsNoteOn(m, 1); }));

  // Everything back, and a seek plays both where the song is, with the song's program at 1.5 s.
  transport->SetMixer(MixerSettings{});
  transport->Seek(2000);
  midi->ClearRecorded(0);
  transport->Play();
  const auto bothPlay = [&] {
    sent = midi->RecordedShort(0);
    return std::any_of(sent.begin(), sent.end(), [](uint32_t m) { return IsNoteOn(m, 0); }) &&
           std::any_of(sent.begin(), sent.end(), [](uint32_t m) { return IsNoteOn(m, 1); });
  };
  EXPECT_TRUE(WaitUntil(bothPlay));
  EXPECT_NE(std::find(sent.begin(), sent.end(), 0x0008C1u), sent.end());
}

}  // namespace
}  // namespace zelbrin::test
