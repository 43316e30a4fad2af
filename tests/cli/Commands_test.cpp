// The commands of zelbrin-cli, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

namespace zelbrin {
namespace {

struct CliRun {
  int status;
  std::string output;  // standard output and error
};

CliRun Cli(const std::string& arguments) {
  const std::string command = std::string(ZELBRIN_CLI) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  CliRun run{-1, {}};
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CliWrite, WritesACleanFileAndNeverOverwritesItsInput) {
  test::TrackBuilder track;
  // A damaged track: a data byte above 127 and no end of track.
  track.Raw({0x00, 0x90, 0x3C, 0xCC}).NoteOff(96, 0, 60);
  const std::string in = test::WriteTempFile(test::SmfBuilder(1, 96).AddTrack(track).Build(), "damaged.mid");
  const std::string before = ReadAll(in);
  const std::string out = in.substr(0, in.rfind('/')) + "/clean.mid";

  const CliRun written = Cli("write '" + in + "' '" + out + "'");
  EXPECT_EQ(written.status, 0) << written.output;
  TSMF song;
  EXPECT_EQ(song.LoadSong(out), kSmfOk);
  ASSERT_EQ(song.Tracks[1].NumMIDImessages, 2u);
  EXPECT_EQ(song.Tracks[1].FirstEvent[0].Message, 0x7F3C90u);

  const CliRun same = Cli("write '" + in + "' '" + in + "'");
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.output.find("is the file being read"), std::string::npos) << same.output;
  EXPECT_EQ(ReadAll(in), before);

  const CliRun missingFolder = Cli("write '" + in + "' /nonexistent-folder/x.mid");
  EXPECT_EQ(missingFolder.status, 2);
  EXPECT_NE(missingFolder.output.find("No such file or directory"), std::string::npos)
      << missingFolder.output;
}

TEST(CliInfo, NamesWhatIsWrongWithThePath) {
  const std::string dir = test::MakeTempDir();
  const CliRun folder = Cli("info '" + dir + "'");
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.output.find("is a folder"), std::string::npos) << folder.output;
  const CliRun missing = Cli("info '" + dir + "/gone.mid'");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("No such file or directory"), std::string::npos) << missing.output;
}

}  // namespace
}  // namespace zelbrin
