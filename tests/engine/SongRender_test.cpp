// The karaoke example rendered through the offline synth into a WAV file and read back.
#include "engine/SongRender.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "song/PlaybackState.h"
#include "support/PinnedFont.h"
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

// The font the levels and onsets below were taken with; another font sounds otherwise.
using zelbrin::test::kPinnedFont;

class SongRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song = std::make_unique<TSMF>();
    ASSERT_GE(song->LoadSong(std::string(ZELBRIN_SOURCE_DIR) + "/examples/alle-meine-entchen.kar"), 0);
    ASSERT_EQ(song->NumTracks, 5);
    CurrentSong.store(song.get());
    if (access(kPinnedFont, R_OK) != 0)
      GTEST_SKIP() << "no " << kPinnedFont << " (Debian's timgm6mb-soundfont)";
    BuiltInSynthOptions options;
    options.audio = false;
    options.soundFonts = {kPinnedFont};
    synth = std::make_unique<BuiltInSynthSystem>(options);
    ASSERT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR) << synth->OutOpenError(0);
    dir = MakeTempDir();
    out = dir + "/render.wav";
  }
  void TearDown() override {
    CurrentSong.store(nullptr);
    AnySolo.store(false);
    TempoPercent.store(100);
    std::remove(out.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }

  // Each render on a fresh synth, so that no sound of the last one rings on.
  Wav Render() {
    EXPECT_EQ(synth->OutClose(port), MMSYSERR_NOERROR);
    EXPECT_EQ(synth->OutOpen(port, 0), MMSYSERR_NOERROR);
    const RenderResult result = RenderSong(*song, *synth, port, out, AudioFormat::kWav);
    EXPECT_TRUE(result.ok) << result.error;
    last = result;
    return ReadWav(out);
  }

  std::unique_ptr<TSMF> song;
  std::unique_ptr<BuiltInSynthSystem> synth;
  MidiHandle port = 0;
  std::string dir;
  std::string out;
  RenderResult last;
};

// One bar of hi-hat (track 5) plays alone before the melody: 4 beats at 100 per minute.
constexpr double kCountInEnd = 2.4;

TEST_F(SongRenderTest, TheSongSoundsForItsLengthAndTheCountInIsTheDrumsAlone) {
  const Wav wav = Render();
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.rate, 44100u);
  // The song ends with its last event (one timer period is the render's grain); the release
  // rings on until it is silent, and that is all the tail holds.
  EXPECT_NEAR(last.playMs / 1000.0, song->TotalTime / 1000.0, 0.0031);
  EXPECT_EQ(last.frames, wav.samples.size() / 2);
  EXPECT_GT(wav.Seconds(), last.playMs / 1000.0 + 0.05) << "the last notes' release is kept";
  EXPECT_LT(wav.Seconds(), last.playMs / 1000.0 + kRenderTailMaxMs / 1000.0);
  EXPECT_GT(wav.Peak(last.playMs / 1000.0, last.playMs / 1000.0 + 0.05), 1e-3) << "the tail sounds";
  EXPECT_LT(wav.Peak(wav.Seconds() - 0.02, wav.Seconds()), 1e-4) << "the file ends in silence";
  EXPECT_GT(wav.Peak(0.0, kCountInEnd - 0.1), 0.01) << "the count-in sounds";
  EXPECT_GT(wav.Peak(kCountInEnd + 0.1, kCountInEnd + 2.0), 0.01) << "the song sounds";
  EXPECT_GT(wav.Peak(wav.Seconds() / 2, wav.Seconds() / 2 + 2.0), 0.01) << "the middle sounds";

  // With the drums muted, the count-in is silent and the rest still sounds.
  song->Tracks[5].Mute.store(true);
  const int64_t playMs = last.playMs;
  const Wav muted = Render();
  EXPECT_EQ(last.playMs, playMs);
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
  EXPECT_NE(up.samples, solo.samples);
}

TEST_F(SongRenderTest, AnUnwritableTargetFailsAndLeavesNothing) {
  out = "/nonexistent-folder/x.wav";
  const RenderResult result = RenderSong(*song, *synth, port, out, AudioFormat::kWav);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot write"), std::string::npos) << result.error;
}

// A note the song never ends would ring forever: the tail stops after its longest time.
TEST_F(SongRenderTest, AHeldNoteRingsForTheLongestTailAndNoLonger) {
  TrackBuilder organ;
  organ.Program(0, 0, 19).NoteOn(0, 0, 60, 100).EndOfTrack(480);
  const Bytes image = SmfBuilder(1, 480).AddTrack(organ).Build();
  song = std::make_unique<TSMF>();
  ASSERT_EQ(song->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "held.mid"), 0);
  CurrentSong.store(song.get());
  const Wav wav = Render();
  EXPECT_NEAR(wav.Seconds(), last.playMs / 1000.0 + kRenderTailMaxMs / 1000.0, 0.03);
  EXPECT_GT(wav.Peak(wav.Seconds() - 0.1, wav.Seconds()), 0.01) << "still sounding at the cut";
}

// A cancelled render leaves neither the file nor its temporary beside it.
TEST_F(SongRenderTest, ACancelledRenderLeavesNoFile) {
  std::atomic<bool> cancel{false};
  const RenderResult result = RenderSong(
      *song, *synth, port, out, AudioFormat::kFlac,
      [&](int64_t ms) {
        if (ms > 1000) cancel = true;
      },
      &cancel);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "interrupted");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(SongRenderLimits, AWavFileRefusesASongTooLongBeforeTheStartAndSaysHowLong) {
  TSMF song;
  song.TotalTime = 7 * 3600 * 1000 + 2 * 60 * 1000;  // 7:02 hours
  const std::string message = RenderTooLong(song, AudioFormat::kWav, 44100, 100);
  EXPECT_NE(message.find("7 h 02 min"), std::string::npos) << message;
  EXPECT_NE(message.find("6 h 45 min"), std::string::npos) << message;
  // At twice the tempo it plays half as long, and fits.
  EXPECT_EQ(RenderTooLong(song, AudioFormat::kWav, 44100, 200), "");
  for (AudioFormat other : {AudioFormat::kFlac, AudioFormat::kOgg, AudioFormat::kOpus, AudioFormat::kMp3})
    EXPECT_EQ(RenderTooLong(song, other, 48000, 100), "");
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
  song = std::make_unique<TSMF>();
  ASSERT_EQ(song->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "hits.mid"), 0);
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
    EXPECT_NEAR(last.playMs / 1000.0, song->TotalTime / 1000.0 * 100 / percent,
                0.0031 + 0.0005 * 100 / percent);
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
