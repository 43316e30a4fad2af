// The karaoke example rendered through the offline synth into a WAV file and read back.
#include "engine/SongRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  std::vector<int16_t> samples;  // interleaved

  double Seconds() const { return channels ? static_cast<double>(samples.size()) / channels / rate : 0; }
  // Loudest sample between two times, on the 0..1 scale.
  double Peak(double from, double to) const {
    double peak = 0;
    const size_t first = static_cast<size_t>(from * rate) * channels;
    const size_t last = std::min(samples.size(), static_cast<size_t>(to * rate) * channels);
    for (size_t i = first; i < last; ++i) peak = std::max(peak, std::fabs(samples[i] / 32767.0));
    return peak;
  }
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b[at + static_cast<size_t>(i)];
  return value;
}

Wav ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav wav;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
      std::string(b.begin() + 36, b.begin() + 40) != "data") {
    ADD_FAILURE() << "no WAV header in " << path;
    return wav;
  }
  EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(Le(b, 20, 2), 1u);  // PCM
  wav.channels = static_cast<uint16_t>(Le(b, 22, 2));
  wav.rate = Le(b, 24, 4);
  wav.bits = static_cast<uint16_t>(Le(b, 34, 2));
  const uint32_t dataBytes = Le(b, 40, 4);
  EXPECT_EQ(dataBytes, b.size() - 44);
  for (size_t i = 44; i + 1 < b.size(); i += 2) wav.samples.push_back(static_cast<int16_t>(Le(b, i, 2)));
  return wav;
}

class SongRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song = std::make_unique<TSMF>();
    ASSERT_GE(song->LoadSong(std::string(ZELBRIN_SOURCE_DIR) + "/examples/alle-meine-entchen.kar"), 0);
    ASSERT_EQ(song->NumTracks, 5);
    CurrentSong.store(song.get());
    synth = CreateOfflineSynthSystem();
    if (synth->OutOpen(port, 0) != MMSYSERR_NOERROR) GTEST_SKIP() << "no General MIDI sound font installed";
  }
  void TearDown() override {
    CurrentSong.store(nullptr);
    AnySolo.store(false);
    TempoPercent.store(100);
    std::remove(out.c_str());
  }

  // Each render on a fresh synth, so that no sound of the last one rings on.
  Wav Render() {
    EXPECT_EQ(synth->OutClose(port), MMSYSERR_NOERROR);
    EXPECT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR);
    const RenderResult result = RenderSong(*song, *synth, port, out);
    EXPECT_TRUE(result.ok) << result.error;
    return ReadWav(out);
  }

  std::unique_ptr<TSMF> song;
  std::unique_ptr<BuiltInSynthSystem> synth;
  MidiHandle port = 0;
  std::string out = ::testing::TempDir() + "zelbrin-render.wav";
};

// One bar of hi-hat (track 5) plays alone before the melody: 4 beats at 100 per minute.
constexpr double kCountInEnd = 2.4;

TEST_F(SongRenderTest, TheSongSoundsForItsLengthAndTheCountInIsTheDrumsAlone) {
  const Wav wav = Render();
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.rate, 44100u);
  // The song ends with its last event; one timer period is the render's grain.
  EXPECT_NEAR(wav.Seconds(), song->TotalTime / 1000.0, 0.0031);
  EXPECT_GT(wav.Peak(0.0, kCountInEnd - 0.1), 0.01) << "the count-in sounds";
  EXPECT_GT(wav.Peak(kCountInEnd + 0.1, kCountInEnd + 2.0), 0.01) << "the song sounds";
  EXPECT_GT(wav.Peak(wav.Seconds() / 2, wav.Seconds() / 2 + 2.0), 0.01) << "the middle sounds";

  // With the drums muted, the count-in is silent and the rest still sounds.
  song->Tracks[5].Mute.store(true);
  const Wav muted = Render();
  EXPECT_EQ(muted.samples.size(), wav.samples.size());
  EXPECT_LT(muted.Peak(0.0, kCountInEnd - 0.05), 1e-4);
  EXPECT_GT(muted.Peak(kCountInEnd + 0.1, kCountInEnd + 2.0), 0.01);
}

TEST_F(SongRenderTest, SoloAndTransposeFollowThePlaybackRules) {
  // Soloing the melody silences the count-in; transposing it an octave changes the sound.
  song->Tracks[3].Solo.store(true);
  AnySolo.store(true);
  const Wav solo = Render();
  EXPECT_LT(solo.Peak(0.0, kCountInEnd - 0.05), 1e-4);
  EXPECT_GT(solo.Peak(kCountInEnd + 0.1, kCountInEnd + 2.0), 0.01);
  song->Transpose.store(12);
  const Wav up = Render();
  ASSERT_EQ(up.samples.size(), solo.samples.size());
  EXPECT_NE(up.samples, solo.samples);
}

TEST_F(SongRenderTest, AnUnwritableTargetFailsAndLeavesNothing) {
  out = "/nonexistent-folder/x.wav";
  const RenderResult result = RenderSong(*song, *synth, port, out);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot write"), std::string::npos) << result.error;
}

// Side-stick hits after a tempo change between two milliseconds (50.5 ms), at 450.5, 850.5 and
// 1250.5 ms.
void LoadHitSong(std::unique_ptr<TSMF>& song) {
  TrackBuilder conductor;
  conductor.Tempo(0, 500000).Tempo(48, 240000).Tempo(1, 480000).EndOfTrack(1500);
  TrackBuilder drums;
  const uint32_t hits[] = {49, 449, 849, 1249};  // 50.5, 450.5, 850.5, 1250.5 ms
  uint32_t last = 0;
  for (uint32_t tick : hits) {
    drums.NoteOn(tick - last, 9, 37, 127).NoteOff(10, 9, 37);
    last = tick + 10;
  }
  const Bytes image = SmfBuilder(1, 480).AddTrack(conductor).AddTrack(drums.EndOfTrack()).Build();
  const std::string mid = ::testing::TempDir() + "zelbrin-hits.mid";
  {
    std::ofstream file(mid, std::ios::binary);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  song = std::make_unique<TSMF>();
  ASSERT_EQ(song->LoadSong(mid), 0);
  std::remove(mid.c_str());
  CurrentSong.store(song.get());
}

constexpr uint32_t kHitTicks[] = {49, 449, 849, 1249};

// Each hit must start at the synth block nearest its exact time (not at the rounded ms time the
// display uses), stretched by the tempo; the sound lasts the song's length at that tempo.
TEST_F(SongRenderTest, EachHitStartsAtTheBlockNearestItsExactTimeAtEveryTempo) {
  LoadHitSong(song);
  ASSERT_NE(song, nullptr);
  for (const uint32_t percent : {100u, 50u, 150u}) {
    SCOPED_TRACE(testing::Message() << percent << " %");
    TempoPercent.store(percent);
    const Wav wav = Render();
    TempoPercent.store(100);
    ASSERT_EQ(wav.rate, 44100u);
    // The render's grain is one timer period of play time, the song's length a rounded ms.
    EXPECT_NEAR(wav.Seconds(), song->TotalTime / 1000.0 * 100 / percent, 0.0031 + 0.0005 * 100 / percent);
    for (uint32_t tick : kHitTicks) {
      const double exactMs = (50.5 + (tick - 49)) * 100 / percent;
      const auto frame = static_cast<int64_t>(std::llround(exactMs * 44.1));
      // The 64-frame block edge nearest the frame.
      const int64_t block = (frame - 32 + 64) / 64 * 64;
      int64_t onset = -1;
      for (int64_t f = frame - 200; f < frame + 200 && onset < 0; ++f) {
        if (std::fabs(wav.samples[static_cast<size_t>(f) * 2] / 32767.0) > 1e-3) onset = f;
      }
      EXPECT_GE(onset, block) << exactMs << " ms";
      EXPECT_LT(onset, block + 64) << exactMs << " ms";
    }
  }
}

}  // namespace
}  // namespace zelbrin::test
