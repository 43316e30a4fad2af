// The commands of zelbrin-cli, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/CliRun.h"
#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

namespace zelbrin {
namespace {

using test::Cli;
using test::CliRun;
using test::Has;

std::string ReadAll(const std::string& path) {
  return test::ReadFileBytes(path);
}

// One damaged input goes through three runs: a good copy, a copy onto itself and a copy into a
// missing folder. The refused runs must end with status 2.
TEST(CliWrite, WritesACleanFileAndNeverOverwritesItsInput) {
  test::TrackBuilder track;
  // A damaged track: a data byte above 127 and no end of track.
  track.Raw({0x00, 0x90, 0x3C, 0xCC}).NoteOff(96, 0, 60);
  const std::string in = test::WriteTempFile(test::SmfBuilder(1, 96).AddTrack(track).Build(), "damaged.mid");
  // The bytes are kept from before any run, so the comparison after the refused write can show
  // that the input was not touched.
  const std::string before = ReadAll(in);
  const std::string out = in.substr(0, in.rfind('/')) + "/clean.mid";

  const CliRun written = Cli("write '" + in + "' '" + out + "'");
  EXPECT_EQ(written.status, 0) << written.output;
  TSMF song;
  EXPECT_EQ(song.LoadSong(out), kSmfOk);
  // The track added first is read back at index 1, not 0. This is an ASSERT because the next line
  // indexes into the events, which must not happen on an empty track.
  ASSERT_EQ(song.Tracks[1].NumMIDImessages, 2u);
  // The message is packed with the status in the lowest byte: 0x90 note-on, 0x3C key 60, 0x7F
  // velocity. The velocity byte 0xCC (204) thus came back as the highest legal value, 127.
  EXPECT_EQ(song.Tracks[1].FirstEvent[0].Message, 0x7F3C90u);

  const CliRun same = Cli("write '" + in + "' '" + in + "'");
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.output.find("is the file being read"), std::string::npos) << same.output;
  EXPECT_EQ(ReadAll(in), before);

  // The text is the system's own for a path that does not exist, so the cause is reported and not
  // just that the write failed.
  const CliRun missingFolder = Cli("write '" + in + "' /nonexistent-folder/x.mid");
  EXPECT_EQ(missingFolder.status, 2);
  EXPECT_NE(missingFolder.output.find("No such file or directory"), std::string::npos)
      << missingFolder.output;
}

TEST(CliInfo, NamesWhatIsWrongWithThePath) {
  // A fresh folder serves both cases: it is itself the path that is no file, and gone.mid was
  // never created in it.
  const std::string dir = test::MakeTempDir();
  const CliRun folder = Cli("info '" + dir + "'");
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.output.find("is a folder"), std::string::npos) << folder.output;
  const CliRun missing = Cli("info '" + dir + "/gone.mid'");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("No such file or directory"), std::string::npos) << missing.output;
}

TEST(CliUsage, EveryUsageErrorEndsWithStatusTwoAndTheCommandsUsage) {
  struct Case {
    const char* arguments;
    const char* says;   // names the problem
    const char* usage;  // the usage shown
  };
  // The arguments reach the shell exactly as written here, and the first row runs the program with
  // none. The row with -weird.kar expects a corrected command line in the usage column. Limits are
  // tried just past the edge: --transpose 13, --tempo 201, --mute 65536, and --from equal to --to,
  // which is an empty range.
  const Case cases[] = {
      {"", "A subcommand is required", "Usage: zelbrin-cli [OPTIONS] SUBCOMMAND"},
      {"frob", "unknown command \"frob\"", "Usage: zelbrin-cli [OPTIONS] SUBCOMMAND"},
      {"--frob", "--frob", "Usage: zelbrin-cli [OPTIONS] SUBCOMMAND"},
      {"info", "FILE is required", "Usage: zelbrin-cli info [OPTIONS] FILE"},
      {"info --bogus x.mid", "--bogus", "Usage: zelbrin-cli info"},
      {"info -weird.kar", "\"-weird.kar\" looks like an option", "zelbrin-cli info -- -weird.kar"},
      {"play x.mid --tempo=20", "--tempo", "Usage: zelbrin-cli play"},
      {"info a.mid b.mid", "b.mid", "Usage: zelbrin-cli info"},
      {"write a.mid", "OUT is required", "Usage: zelbrin-cli write"},
      {"ports extra", "extra", "Usage: zelbrin-cli ports"},
      {"stress", "DIR is required", "Usage: zelbrin-cli stress"},
      {"stress /tmp --report", "--report", "Usage: zelbrin-cli stress"},
      {"play x.mid --transpose 13", "--transpose", "Usage: zelbrin-cli play"},
      {"play x.mid --transpose two", "--transpose", "Usage: zelbrin-cli play"},
      {"play x.mid --tempo 20", "--tempo", "Usage: zelbrin-cli play"},
      {"render a.mid b.wav --tempo 201", "--tempo", "Usage: zelbrin-cli render"},
      {"play x.mid --from 2000 --to 2000", "--to", "Usage: zelbrin-cli play"},
      {"play x.mid --from -1", "--from", "Usage: zelbrin-cli play"},
      {"play x.mid --mute 0", "not 0", "Usage: zelbrin-cli play"},
      {"play x.mid --solo 2,,3", "not 2,,3", "Usage: zelbrin-cli play"},
      {"play --loop", "FILE is required", "Usage: zelbrin-cli play"},
      {"render a.mid", "OUT is required", "Usage: zelbrin-cli render"},
      {"render a.mid b.wav --rate 22050", "22050", "Usage: zelbrin-cli render"},
      {"render a.mid b.wav --mute 65536", "not 65536", "Usage: zelbrin-cli render"},
  };
  for (const Case& c : cases) {
    // Standard error is merged into the output by default, so a row passes whichever stream
    // carries the message. The checks are EXPECTs with the arguments in their text, so one bad row
    // does not hide the rest.
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
    EXPECT_TRUE(Has(run.output, c.says)) << c.arguments << "\n" << run.output;
    EXPECT_TRUE(Has(run.output, c.usage)) << c.arguments << "\n" << run.output;
  }
}

TEST(CliUsage, HelpForEachCommandAndTheVersion) {
  for (const char* command : {"info", "stress", "write", "ports", "play", "render"}) {
    const CliRun help = Cli(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_TRUE(Has(help.output, "Usage: zelbrin-cli " + std::string(command))) << help.output;
  }
  // The short form -h has to list the options too, not just --help.
  const CliRun play = Cli("play -h");
  for (const char* option :
       {"--port", "--transpose", "--tempo", "--mute", "--solo", "--from", "--to", "--loop"})
    EXPECT_TRUE(Has(play.output, option)) << option;
  // Just the major version is pinned; a new minor version does not break the test.
  const CliRun version = Cli("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(Has(version.output, "zelbrin-cli 1.")) << version.output;
}

TEST(CliUsage, DoubleDashEndsTheOptions) {
  const std::string dir = test::MakeTempDir();
  test::TrackBuilder track;
  track.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).EndOfTrack();
  const test::Bytes bytes = test::SmfBuilder(0, 96).AddTrack(track).Build();
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete before the command reads it.
  std::ofstream(dir + "/-song.mid", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The command runs inside the folder so that the bare name starts with a dash. With the folder
  // in front, the argument would start with a slash and not look like an option.
  EXPECT_EQ(Cli("info -- -song.mid", dir).status, 0);
  EXPECT_EQ(Cli("info -song.mid", dir).status, 2);
}

// A format-2 file says so and lists every sequence, the second after the first.
TEST(CliInfo, FormatTwoShowsEverySequence) {
  // No tempo is set in either sequence, so the standard's default of 500000 microseconds per
  // quarter note applies.
  test::TrackBuilder first;
  first.TrackName(0, "Eins").NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60).EndOfTrack();
  test::TrackBuilder second;
  second.TrackName(0, "Zwei").NoteOn(0, 1, 62, 90).NoteOff(480, 1, 62).EndOfTrack();
  const std::string path =
      test::WriteTempFile(test::SmfBuilder(2, 480).AddTrack(first).AddTrack(second).Build(), "zwei.mid");
  const CliRun text = Cli("info '" + path + "'", {}, "/dev/null");
  ASSERT_EQ(text.status, 0) << text.output;
  EXPECT_TRUE(Has(text.output, "Format:       2\n")) << text.output;
  // Standard error is dropped here: a single message mixed into the output would make the parse
  // throw.
  const CliRun run = Cli("info --json '" + path + "'", {}, "/dev/null");
  const nlohmann::json info = nlohmann::json::parse(run.output);
  EXPECT_EQ(info["format"], 2);
  ASSERT_EQ(info["tracks"].size(), 2u);
  EXPECT_EQ(info["tracks"][1]["name"], "Zwei");
  // Each sequence lasts 480 ticks, one quarter note at 480 ticks per quarter, or 500 ms. Played
  // one after the other they give 960 ticks and 1000 ms; played together they would give half of
  // that.
  EXPECT_EQ(info["totalTimeMs"], 1000) << info.dump();
  EXPECT_EQ(info["totalTicks"], 960) << info.dump();
}

// Names and lyrics come out in the song's own code page, and the JSON says which one it is.
TEST(CliInfo, JsonReadsTextsInTheSongsCodePage) {
  test::TrackBuilder words;
  words.TrackName(0, "\xCF\xE5\xF1\xED\xFF");  // "Песня" in Windows-1251
  // The trailing spaces belong to the syllables, so joining the texts gives the line with its word
  // gaps.
  for (const char* word :
       {"\xCF\xF3\xF1\xF2\xFC ", "\xE1\xE5\xE3\xF3\xF2 ", "\xED\xE5\xF3\xEA\xEB\xFE\xE6\xE5 ",
        "\xEF\xE5\xF8\xE5\xF5\xEE\xE4\xFB ", "\xEF\xEE ", "\xEB\xF3\xE6\xE0\xEC"})
    words.Lyric(96, word);
  words.EndOfTrack();
  const std::string path = test::WriteTempFile(test::SmfBuilder(1, 96).AddTrack(words).Build(), "lied.mid");
  const CliRun run = Cli("info --json '" + path + "'", {}, "/dev/null");
  ASSERT_EQ(run.status, 0) << run.output;
  const nlohmann::json info = nlohmann::json::parse(run.output);
  EXPECT_EQ(info["encoding"], "Windows-1251");
  EXPECT_EQ(info["tracks"][0]["name"], "Песня");
  // The expected phrase spans three lyric events, so the texts are joined before the search.
  std::string sung;
  for (const auto& syllable : info["lyrics"]) sung += syllable["text"].get<std::string>();
  EXPECT_TRUE(Has(sung, "Пусть бегут неуклюже")) << sung;
}

TEST(CliInfo, JsonHasWhatTheReaderFound) {
  test::TrackBuilder conductor;
  // The time signature's denominator is given as a power of two: 3, 2 means 3/4, which the JSON
  // reports as 3 and 4.
  conductor.TrackName(0, "Lied").Tempo(0, 500000).TimeSig(0, 3, 2).Tempo(960, 600000).EndOfTrack();
  test::TrackBuilder words;
  words.Text(0, "@KMIDI KARAOKE FILE").Text(0, "@TAlle \"Entchen\"").Text(0, "@IVolkslied");
  words.Text(480, "\\Al").Text(240, "le").Text(240, std::string("m\xE4") + "ine");  // one Latin-1 byte
  words.EndOfTrack();
  const std::string path =
      test::WriteTempFile(test::SmfBuilder(1, 480).AddTrack(conductor).AddTrack(words).Build(), "lied.kar");
  const CliRun run = Cli("info --json '" + path + "'", {}, "/dev/null");
  ASSERT_EQ(run.status, 0) << run.output;
  // The parser also rejects strings that are not valid UTF-8, so the lone Latin-1 byte in the
  // lyrics must have been converted on the way out.
  const nlohmann::json info = nlohmann::json::parse(run.output);  // throws on anything but JSON
  EXPECT_EQ(info["result"], 0);
  EXPECT_TRUE(info["diagnostics"].empty());
  EXPECT_EQ(info["tracks"].size(), 2u);
  EXPECT_EQ(info["tracks"][0]["name"], "Lied");
  ASSERT_EQ(info["tempoMap"].size(), 2u);
  EXPECT_EQ(info["tempoMap"][1]["tick"], 960);
  // 960 ticks at 480 per quarter are two quarters of 500 ms each, so the second tempo starts at
  // 1000 ms. Its 600000 microseconds per quarter make 60000000 / 600000 = 100 bpm.
  EXPECT_EQ(info["tempoMap"][1]["ms"], 1000);
  EXPECT_EQ(info["tempoMap"][1]["bpm"], 100);
  ASSERT_EQ(info["timeSignatures"].size(), 1u);
  EXPECT_EQ(info["timeSignatures"][0]["numerator"], 3);
  EXPECT_EQ(info["timeSignatures"][0]["denominator"], 4);
  EXPECT_EQ(info["karaokeTags"]["T"], "@TAlle \"Entchen\"");
  EXPECT_EQ(info["karaokeTags"]["I"][0], "@IVolkslied");
  // The lyrics open with the title; the syllables keep their times.
  const nlohmann::json& lyrics = info["lyrics"];
  // Without this flag the test would pass when no syllable matches, since the checks in the loop
  // would not run.
  bool found = false;
  for (const auto& syllable : lyrics) {
    if (syllable["text"] == "le") {
      found = true;
      // The deltas add up: 480 + 240 = 720 ticks, or 1.5 quarters of 500 ms, which is 750 ms. The
      // tempo change at 960 comes later and does not affect it.
      EXPECT_EQ(syllable["tick"], 720);
      EXPECT_EQ(syllable["ms"], 750);
    }
  }
  EXPECT_TRUE(found) << lyrics.dump();
  EXPECT_TRUE(Has(lyrics.dump(), "ine")) << lyrics.dump();

  // The header chunk announces six bytes of data, but the file ends right after the length.
  const std::string cutPath = test::WriteTempFile({'M', 'T', 'h', 'd', 0, 0, 0, 6}, "cut.mid");
  // A file that cannot be read still yields valid JSON on standard output, with a negative result
  // and the reason, beside the exit status 2.
  const CliRun damaged = Cli("info --json '" + cutPath + "'", {}, "/dev/null");
  EXPECT_EQ(damaged.status, 2);
  const nlohmann::json cut = nlohmann::json::parse(damaged.output);
  EXPECT_LT(cut["result"].get<int>(), 0);
  EXPECT_EQ(cut["reason"], "the file's MIDI header is too short");
  EXPECT_TRUE(Has(Cli("info '" + cutPath + "'").output, "-1022 (the file's MIDI header is too short)"));
}

TEST(CliStress, ProgressOnlyOnATerminal) {
  const std::string dir = test::MakeTempDir();
  test::TrackBuilder track;
  track.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).EndOfTrack();
  for (const char* name : {"a.mid", "b.mid", "c.kar"}) {
    const test::Bytes bytes = test::SmfBuilder(0, 96).AddTrack(track).Build();
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Cli reads through a pipe, so the program sees no terminal and must leave out the progress
  // line.
  const CliRun piped = Cli("stress '" + dir + "' --report '" + dir + "/report.txt'");
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_FALSE(Has(piped.output, "files/s")) << piped.output;
  // script(1) gives the program a terminal of its own.
  if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  // With -e script returns the exit status of the command, which the pclose check below relies on;
  // -q drops its own messages, and /dev/null takes the typescript. The double quotes hold the
  // whole command for -c, the single quotes inside it the paths.
  const std::string command = "script -qec \"" + std::string(ZELBRIN_CLI) + " stress '" + dir +
                              "' --report '" + dir + "/report3.txt'\" /dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  // The pipe is read to its end before pclose, which waits for the program: one still blocked on a
  // full pipe would not finish.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_TRUE(Has(output, "files/s")) << output;
  EXPECT_TRUE(Has(output, dir)) << output;  // the folder being read
}

}  // namespace
}  // namespace zelbrin
