// render and play: the sound choices (fonts, reset, effects, channel volume and program), checked
// where they enter and heard in the rendered file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/CliRun.h"
#include "support/PinnedFont.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFont = zelbrin::test::kPinnedFont;
constexpr char kSf3[] = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";

// The 16-bit samples of a WAV file as the render writes it (a 44-byte header).
std::vector<int16_t> Samples(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    samples.push_back(
        static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  return samples;
}

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

class CliSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kFont)) GTEST_SKIP() << "no " << kFont << " (Debian's timgm6mb-soundfont)";
    dir = MakeTempDir();
    // One note on channel 1, with no program or volume of its own.
    const Bytes file = SmfBuilder(0, 96)
                           .AddTrack(TrackBuilder().NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).EndOfTrack())
                           .Build();
    song = WriteTempFile(file, "note.mid");
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
    if (!song.empty()) fs::remove(song);
  }
  // Renders the note with arguments; the samples, empty when the render failed.
  std::vector<int16_t> Render(const std::string& arguments, CliRun* run = nullptr) {
    const std::string out = dir + "/note.wav";
    fs::remove(out);
    const CliRun done = Cli("render '" + song + "' '" + out + "' " + arguments);
    if (run != nullptr) *run = done;
    EXPECT_EQ(done.status, 0) << done.output;
    return done.status == 0 ? Samples(out) : std::vector<int16_t>{};
  }
  std::string dir;
  std::string song;
};

TEST_F(CliSoundTest, WrongValuesAreRefusedNamingTheOption) {
  const struct {
    const char* arguments;
    const char* named;
  } cases[] = {
      {"--volume 17=100", "--volume"}, {"--volume 1=128", "--volume"},   {"--volume 1", "--volume"},
      {"--program 1=0", "--program"},  {"--program 1=129", "--program"}, {"--reverb 2", "--reverb"},
      {"--reverb loud", "--reverb"},   {"--chorus 11", "--chorus"},      {"--reset roland", "--reset"},
      {"--buffer 0", "--buffer"},      {"--buffer 200", "--buffer"},     {"--buffer fast", "--buffer"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"render", "play"}) {
      SCOPED_TRACE(std::string(command) + " " + c.arguments);
      const CliRun run = Cli(std::string(command) + " '" + song + "' " +
                             (std::string(command) == "render" ? "'" + dir + "/x.wav' " : "") + c.arguments);
      EXPECT_EQ(run.status, 2) << run.output;
      EXPECT_TRUE(Has(run.output, c.named)) << run.output;
      EXPECT_FALSE(fs::exists(dir + "/x.wav"));
    }
  }
}

TEST_F(CliSoundTest, VolumeAndProgramAreSentBeforeTheSongAndReverbOffShortensTheTail) {
  const std::string font = std::string(" --soundfont ") + kFont;
  const std::vector<int16_t> plain = Render(font);
  ASSERT_GT(Peak(plain), 300);
  EXPECT_LT(Peak(Render(font + " --volume 1=0")), 2) << "channel 1 silenced";
  EXPECT_LT(Peak(Render(font + " --volume 2=0")), Peak(plain) + 2) << "another channel changes nothing";
  EXPECT_GT(Peak(Render(font + " --volume 2=0")), Peak(plain) - 2);
  EXPECT_NE(Render(font + " --program 1=74"), plain) << "a flute, not the piano";
  EXPECT_EQ(Render(font + " --program 1=1"), plain) << "program 1 is the piano the song plays anyway";
  // The render ends when the tail is silent: without reverb it is silent sooner.
  EXPECT_LT(Render(font + " --reverb off").size(), plain.size());
  EXPECT_EQ(Render(font + " --reverb on --chorus on --reset file"), plain) << "the defaults as they are";
  // The song's own timing does not depend on the device's buffer.
  EXPECT_EQ(Render(font + " --buffer 93"), plain);
}

TEST_F(CliSoundTest, SoundfontMoreThanOnceIsAStack) {
  if (!fs::exists(kSf3)) GTEST_SKIP() << "no " << kSf3 << " (musescore-general-soundfont-small)";
  CliRun run;
  const std::vector<int16_t> stacked =
      Render(std::string("--soundfont ") + kFont + " --soundfont " + kSf3, &run);
  EXPECT_TRUE(Has(run.output, std::string("Sound font: ") + kSf3 + " over " + kFont)) << run.output;
  EXPECT_GT(Peak(stacked), 300);
  EXPECT_NE(stacked, Render(std::string("--soundfont ") + kFont));
  Cli("render '" + song + "' '" + dir + "/y.wav' --soundfont " + kFont + " --soundfont /nonexistent.sf2");
  EXPECT_FALSE(fs::exists(dir + "/y.wav"));
}

}  // namespace
}  // namespace zelbrin::test
