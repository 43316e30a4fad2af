// render: every sound format as Debian's tools read it, the checks made before a render starts,
// and a folder of songs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/CliRun.h"
#include "support/PinnedFont.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

namespace fs = std::filesystem;

// The font the tests are made with; another sounds otherwise.
constexpr const char* kFont = zelbrin::test::kPinnedFont;

std::string Example() {
  return std::string(ZELBRIN_SOURCE_DIR) + "/examples/alle-meine-entchen.kar";
}

bool HasTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The number a tool prints, such as soxi -D's seconds; -1 when it fails.
double ToolNumber(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  return pclose(pipe) == 0 && read ? std::atof(line) : -1;
}

class CliRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kFont)) GTEST_SKIP() << "no " << kFont << " (Debian's timgm6mb-soundfont)";
    dir = MakeTempDir();
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  CliRun Render(const std::string& arguments) { return Cli("render " + arguments + " --soundfont " + kFont); }
  std::string dir;
};

// The example is 26.3 s long; its release and reverb ring for about two more.
constexpr double kSongSeconds = 26.3;

TEST_F(CliRenderTest, EachFormatGivesAFileItsToolsAcceptWithTheSongAndItsTail) {
  const bool soxi = HasTool("soxi");
  for (const char* extension : {"wav", "flac", "ogg", "opus", "mp3"}) {
    SCOPED_TRACE(extension);
    const std::string out = dir + "/song." + extension;
    const CliRun run = Render("'" + Example() + "' '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    double seconds = -1;
    if (std::string(extension) == "opus") {
      if (!HasTool("opusinfo")) {
        std::printf("no opusinfo (Debian's opus-tools): the Opus file is not checked\n");
        continue;
      }
      // "Playback length: 0m:28.350s"
      seconds = ToolNumber("opusinfo '" + out +
                           "' | sed -n 's/.*Playback length: *\\([0-9]*\\)m:\\([0-9.]*\\)s.*/\\1 \\2/p'"
                           " | awk '{print $1 * 60 + $2}'");
    } else if (soxi) {
      seconds = ToolNumber("soxi -D '" + out + "'");
      EXPECT_EQ(ToolNumber("soxi -c '" + out + "'"), 2);
      EXPECT_EQ(ToolNumber("soxi -r '" + out + "'"), 44100);
    } else {
      std::printf("no soxi (Debian's sox): the %s file is not checked\n", extension);
      continue;
    }
    EXPECT_GT(seconds, kSongSeconds + 0.5) << "the tail is kept";
    EXPECT_LT(seconds, kSongSeconds + 10.2) << "the tail is at most 10 s";
    if (std::string(extension) == "flac" && HasTool("flac")) {
      EXPECT_EQ(std::system(("flac -t -s '" + out + "'").c_str()), 0);
    }
  }
  // Nothing else is left in the folder, no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5);
}

TEST_F(CliRenderTest, WhatCanBeKnownBeforeTheStartIsRefusedWithStatusTwoAndLeavesNoFile) {
  // One note 1540 quarters long at 16.8 s a quarter: 7 hours and 10 minutes.
  TrackBuilder slow;
  slow.Tempo(0, 0xFFFFFF).NoteOn(0, 0, 60, 90).NoteOff(1540, 0, 60).EndOfTrack();
  const std::string longSong = WriteTempFile(SmfBuilder(1, 1).AddTrack(slow).Build(), "long.mid");
  fs::create_directory(dir + "/taken.wav");
  struct Case {
    std::string arguments;
    const char* says;
  };
  const Case cases[] = {
      {"'" + Example() + "' '" + dir + "/taken.wav'", "is a folder"},
      {"'" + Example() + "' '" + dir + "'", "is a folder"},
      {"'" + Example() + "' /nonexistent-folder/x.wav", "cannot write in /nonexistent-folder"},
      {"'" + Example() + "' '" + dir + "/song.aiff'", "names no sound format"},
      {"'" + Example() + "' '" + dir + "/song.opus' --rate 44100", "48000 Hz only"},
      {"'" + longSong + "' '" + dir + "/long.wav'", "7 h 10 min"},
      {"'" + dir + "' '" + dir + "/out'", "needs --format"},
  };
  for (const Case& c : cases) {
    const CliRun run = Render(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
    EXPECT_TRUE(Has(run.output, c.says)) << c.arguments << "\n" << run.output;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // taken.wav
  // The same song fits into a FLAC file; that is what the message says.
  EXPECT_TRUE(Has(Render("'" + longSong + "' '" + dir + "/long.wav'").output, "flac"));
}

// Ctrl-C during a render: status 130, and neither the sound file nor its temporary is left.
TEST_F(CliRenderTest, AnInterruptedRenderLeavesNoFile) {
  // An hour of notes takes seconds to render: long enough to be interrupted in the middle.
  TrackBuilder track;
  for (int i = 0; i < 7200; ++i) track.NoteOn(0, 0, 60 + i % 12, 90).NoteOff(480, 0, 60 + i % 12);
  const std::string song = WriteTempFile(SmfBuilder(1, 480).AddTrack(track.EndOfTrack()).Build(), "hour.mid");
  const std::string out = dir + "/hour.flac";
  const std::string command = std::string(ZELBRIN_CLI) + " render '" + song + "' '" + out + "' --soundfont " +
                              kFont + " 2>/dev/null & pid=$!; sleep 0.5; kill -INT $pid; wait $pid; echo $?";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  EXPECT_EQ(std::atoi(line), 130);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(CliRenderHelp, GivesEveryExitStatus) {
  const CliRun help = Cli("render --help");
  EXPECT_EQ(help.status, 0);
  for (const char* status : {"0 rendered", "1 a render failed", "2 nothing rendered", "128 + the signal"})
    EXPECT_TRUE(Has(help.output, status)) << status << "\n" << help.output;
}

TEST_F(CliRenderTest, AFolderOfSongsRendersIntoAFolderAndAFailedSongGivesStatusOne) {
  const std::string songs = dir + "/songs";
  fs::create_directories(songs + "/zwei");
  TrackBuilder track;
  track.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).EndOfTrack();
  const Bytes song = SmfBuilder(1, 96).AddTrack(track).Build();
  for (const char* name : {"/eins.mid", "/zwei/drei.kar"}) {
    std::ofstream(songs + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
  }
  const CliRun run = Render("'" + songs + "' '" + dir + "/out' --format flac");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(dir + "/out/eins.flac")) << run.output;
  EXPECT_TRUE(fs::is_regular_file(dir + "/out/zwei/drei.flac")) << run.output;
  EXPECT_TRUE(Has(run.output, "2 of 2 songs rendered")) << run.output;

  std::ofstream(songs + "/kaputt.mid") << "no MIDI file";
  const CliRun broken = Render("'" + songs + "' '" + dir + "/out2' --format ogg");
  EXPECT_EQ(broken.status, 1) << broken.output;
  EXPECT_TRUE(Has(broken.output, "2 of 3 songs rendered")) << broken.output;
  EXPECT_TRUE(fs::is_regular_file(dir + "/out2/zwei/drei.ogg"));
  EXPECT_FALSE(fs::exists(dir + "/out2/kaputt.ogg"));
}

}  // namespace
}  // namespace zelbrin::test
