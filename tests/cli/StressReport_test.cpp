/*
 * Checks the report of a stress test over MIDI files, from its exact bytes up to a whole run on
 * real files in temporary folders. A report is opened by Begin, takes the result of one file after
 * another through AddFile or StressTestFile, and is closed by Finish, which returns the summary
 * that also ends the text. The loaders reach the report through shared global state: LoadLog
 * collects reasons, StressTestRunning marks a run, and the message hook catches message boxes.
 * Tests that change this state put it back, or it would leak into the next test.
 */
#include "song/StressReport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "song/FindFiles.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/StressRun.h"
#include "support/SmfBuilder.h"

namespace zelbrin {
namespace {

const std::string kDashes(58, '-');

TEST(StressReport, WholeReportBytes) {
  TStressReport report;
  // The 5 is printed as given: only four files follow, and the header still says 5.
  report.Begin(5, "/lieder", "16.04.2021 14:03:22");
  report.AddFile(0, "/lieder/clean.mid", {});  // no log lines: no block
  report.AddFile(0, "/lieder/a.mid", {"note"});
  // The empty log line is dropped. A line break inside an entry stays as it is, and only the start
  // of the entry is indented: the two blanks before "more" come from the input.
  report.AddFile(1001, "/lieder/b.kar", {"first", "", "second\r\n  more"});
  report.AddFile(-1111, "/lieder/c.mid", {"x"});
  report.AddFile(-1, "/lieder/d.mid", {"ERROR - File not found:  /lieder/d.mid"});
  // 65 seconds are 1 minute and 5 seconds, with the seconds padded to two digits: 1:05.
  const std::string summary = report.Finish(1, 65);

  EXPECT_EQ(summary,
            "Testing Files has finished now.\r\n1 Files caused an Exception in LoadFile()\r\n"
            "Time (min/sec) = 1:05");
  // The text starts with the UTF-8 byte order mark. The result code picks the headline: 0 is
  // successful, 1001 recoverable, -1111 an exception, and -1 a bad error. Each block ends with an
  // empty line; the second empty line before the closing dashes belongs to the dashes' own entry.
  const std::string expected = "\xEF\xBB\xBF" + kDashes + "\r\n" +
                               "\r\n"
                               "Testing 5 MIDI Files in Path = /lieder\r\n"
                               "\r\n"
                               "FileReport created 16.04.2021 14:03:22 in Release Mode.\r\n" +
                               kDashes + "\r\n" +
                               "\r\n"
                               "\r\n"
                               "LoadFile() successful:   /lieder/a.mid\r\n"
                               "  note\r\n"
                               "\r\n"
                               "Recoverable Error 1001 on LoadFile():  /lieder/b.kar\r\n"
                               "  first\r\n"
                               "  second\r\n  more\r\n"
                               "\r\n"
                               "Exception on LoadFile():  -1111:  /lieder/c.mid\r\n"
                               "  x\r\n"
                               "\r\n"
                               "Bad Error -1 on  LoadFile():  /lieder/d.mid\r\n"
                               "  ERROR - File not found:  /lieder/d.mid\r\n"
                               "\r\n"
                               "\r\n" +
                               kDashes + "\r\n" + summary + "\r\n";
  EXPECT_EQ(report.Text(), expected);
}

TEST(StressReport, EmptyRunHasHeaderDashesAndSummaryOnly) {
  TStressReport report;
  report.Begin(0, "leer", "1.1.2000 0:00:00");
  report.Finish(0, 0);
  const std::vector<std::string>& lines = report.Lines();
  // Eight header entries (0 to 7), the closing dashes and the summary. An entry can hold several
  // text lines, so this is not the number of lines in the text. The assertion stops the test
  // before a shorter vector is indexed.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[2], "Testing 0 MIDI Files in Path = leer");
  EXPECT_EQ(lines[8], "\r\n" + kDashes);
  EXPECT_EQ(lines[9],
            "Testing Files has finished now.\r\n0 Files caused an Exception in LoadFile()\r\nTime (min/sec) "
            "= 0:00");
}

TEST(StressReport, SaveWritesTheText) {
  TStressReport report;
  report.Begin(1, "/x", "now");
  const std::string path = test::MakeTempDir() + "/report.txt";
  // Finish was not called: a report can be saved while it is still open.
  ASSERT_TRUE(report.Save(path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The buffer limits what is read, so a report longer than 4096 bytes would fail the comparison
  // below.
  std::string read(4096, '\0');
  read.resize(std::fread(read.data(), 1, read.size(), file));
  std::fclose(file);
  EXPECT_EQ(read, report.Text());
  EXPECT_FALSE(report.Save("/nonexistent-folder/report.txt"));
}

TEST(StressReport, AcceptedMidiFileNames) {
  // The extension counts in either case, and only at the end of the file name, not in a folder's.
  // Something must stand before it: ".mid" is refused, "x.Rmi" is accepted.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/a/song.mid", true},     {"/a/SONG.KAR", true},     {"x.Rmi", true},         {"/a/b.mid", true},
      {"/a/.mid", false},        {"/a/a.mi", false},        {"/a/song.midi", true},  {"/a/song.txt", false},
      {"/a/b.SMF", true},        {"/a/b.midi2", false},
      {"/a.mid/song", false},    {"/a/\xC3\xA4.mid", true},  // five characters, six bytes
      {"/a/\xC3\xA4.mi", false},
  };
  for (const auto& [name, accepted] : cases) EXPECT_EQ(IsAcceptedMidiFileName(name), accepted) << name;
}

// Catches message boxes in messages and starts each test with an empty log and the run flag set.
class StressLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
    LoadLog.clear();
    StressTestRunning = true;
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    SetMessageHook(nullptr);
    LoadLog.clear();
    StressTestRunning = false;
  }
  std::unique_ptr<TSMF> song = std::make_unique<TSMF>();
  std::vector<std::string> messages;
};

TEST_F(StressLoad, MissingFileIsLoggedNotShown) {
  StressTestRunning = true;  // the song's constructor clears it
  // Starts as true so that the check below proves the call itself writes false.
  bool exception = true;
  const std::string path = test::MakeTempDir() + "/gone.mid";
  EXPECT_EQ(StressLoadFile(*song, path, exception), -1);
  EXPECT_FALSE(exception);
  EXPECT_EQ(LoadLog, std::vector<std::string>{"ERROR - File not found:  " + path});
  EXPECT_TRUE(messages.empty());
}

TEST_F(StressLoad, InvalidNamesAreShownEvenDuringTheRun) {
  StressTestRunning = true;
  bool exception = true;
  // Both names get the same bytes, so only the name can make the difference.
  const test::Bytes bytes{'M', 'T', 'h', 'd'};
  for (const char* name : {".mid", "song.txt"}) {
    // Both lists are emptied for each name, since the comparisons expect exactly one entry.
    messages.clear();
    const std::string path = test::WriteTempFile(bytes, name);
    EXPECT_EQ(StressLoadFile(*song, path, exception), -1) << name;
    EXPECT_EQ(messages,
              std::vector<std::string>{"DEBUG Msg:  Load Error - File name not valid\r\n\r\n" + path});
    EXPECT_EQ(LoadLog, std::vector<std::string>{"File Error:  not the name of a MIDI file"});
    LoadLog.clear();
  }
}

TEST_F(StressLoad, ReadableFileGivesTheReadersResult) {
  test::TrackBuilder track;
  track.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).EndOfTrack();
  const std::string good = test::WriteTempFile(test::SmfBuilder(1, 96).AddTrack(track).Build(), "good.mid");
  const std::string bad = test::WriteTempFile({'R', 'I', 'F', 'X', 0, 0, 0, 0}, "notmidi.mid");
  StressTestRunning = true;
  bool exception = true;
  EXPECT_EQ(StressLoadFile(*song, good, exception), 0);
  EXPECT_FALSE(exception);
  EXPECT_EQ(StressLoadFile(*song, bad, exception), kSmfNoHeader);
  EXPECT_FALSE(LoadLog.empty());  // the reader says why
}

// Every file that could not be read shows up with a reason, unreadable folders are named, and
// names that are not UTF-8 are converted: the report declares UTF-8.
TEST_F(StressLoad, EveryFailureAndSkippedFolderIsReported) {
  const std::string dir = test::MakeTempDir();
  const auto write = [&](const std::string& name, const test::Bytes& bytes) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    // A failed assertion leaves only this lambda; the test itself goes on.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  test::TrackBuilder track;
  track.NoteOn(0, 0, 60, 100).EndOfTrack();
  write("empty.mid", {});
  write("format3.mid", test::SmfBuilder(3, 96).AddTrack(track).Build());
  write("clean.mid", test::SmfBuilder(1, 96).AddTrack(track).Build());
  // A lone byte E9 is é in Windows-1252 but not valid UTF-8; the report must show it as C3 A9.
  write("caf\xE9.mid", {});
  write("locked.mid", test::SmfBuilder(1, 96).AddTrack(track).Build());
  chmod((dir + "/locked.mid").c_str(), 0);
  mkdir((dir + "/closed").c_str(), 0);
  const bool root = geteuid() == 0;  // root reads whatever the rights say

  std::vector<std::string> files;
  std::vector<std::string> skipped;
  FindFiles(files, dir, ".mid", &skipped);
  TStressReport report;
  // Started before Begin, so that the header reaches the temporary file too.
  ASSERT_TRUE(report.StartTempFile(dir + "/report.tmp"));
  report.Begin(files.size(), dir, "now", skipped);
  for (const std::string& path : files) {
    bool exception = false;
    StressTestFile(*song, path, report, exception);
  }
  const std::string text = report.Text();
  EXPECT_EQ(text.find("clean.mid"), std::string::npos);
  // Headline and reason are searched as one string, which proves that the reason stands directly
  // under its own file.
  EXPECT_NE(text.find("Bad Error -1020 on  LoadFile():  " + dir +
                      "/empty.mid\r\n"
                      "  File Error:  the file is empty (0 bytes)\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Bad Error -1023 on  LoadFile():  " + dir +
                      "/format3.mid\r\n"
                      "  File Error:  the MIDI file format is none of 0, 1 and 2\r\n"),
            std::string::npos);
  EXPECT_NE(text.find(dir + "/caf\xC3\xA9.mid"), std::string::npos);
  if (!root) {
    EXPECT_NE(text.find("Folder skipped (cannot be read):  " + dir + "/closed/"), std::string::npos);
    EXPECT_NE(text.find("Bad Error -2 on  LoadFile():  " + dir +
                        "/locked.mid\r\n"
                        "  File Error:  the file could not be opened:  Permission denied\r\n"),
              std::string::npos);
  }
  // The temporary report holds the same lines, appended as they came.
  std::ifstream in(dir + "/report.tmp", std::ios::binary);
  // Read without Finish or Save, so each line must have reached the disk by itself.
  const std::string temp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(temp, text);
  report.RemoveTempFile();
  EXPECT_NE(access((dir + "/report.tmp").c_str(), F_OK), 0);
  // Gives the folder its rights back, so that a later recursive delete can list it.
  chmod((dir + "/closed").c_str(), 0755);
}

// The run that the command-line tool and the window share: message boxes become lines of the
// file that caused them (and stand in for the reason line), exceptions are counted, and the end
// of the run gives the message hook, the flag and the log back.
TEST(StressRun, RecordsMessagesAndExceptionsAndEndsCleanly) {
  std::vector<std::string> shown;
  SetMessageHook([&](const std::string& text) { shown.push_back(text); });
  const std::string dir = test::MakeTempDir();
  const auto write = [&](const std::string& name, const test::Bytes& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // After the header length 6 come format 9, 0x012C = 300 tracks and a division of 96. The format
  // is what gets the file refused.
  write("format9.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 9, 0x01, 0x2C, 0, 96});
  write(".mid", {'M', 'T', 'h', 'd'});
  write("throws.mid", {'M', 'T', 'h', 'd'});
  auto song = std::make_unique<TSMF>();
  std::string summary;
  std::string text;
  {
    // The block limits the life of the run; summary and text are copied out, and the checks after
    // it see the state the run leaves behind.
    TStressRun run;
    EXPECT_TRUE(StressTestRunning);
    ASSERT_TRUE(run.StartTempFile(dir + "/report.tmp"));
    run.Begin(dir);
    ASSERT_EQ(run.Files().size(), 3u);
    const auto load = [&](const std::string& path) {
      // Stands in for a loader that fails by exception. TestFile must catch it, or the loop below
      // would end early.
      if (path.find("throws") != std::string::npos) throw std::runtime_error("bad");
      return song->LoadSong(path);
    };
    for (size_t i = 0; i < run.Files().size(); ++i) run.TestFile(i, load);
    summary = run.Finish();
    ASSERT_TRUE(run.Save(dir + "/report.txt"));
    text = run.Report().Text();
  }
  EXPECT_TRUE(shown.empty());
  EXPECT_NE(text.find("Bad Error " + std::to_string(kSmfFormatRefused) + " on  LoadFile():  " + dir +
                      "/format9.mid\r\n  MessageBox:  Program Error:  Can't process MIDI-FileFormat 9"
                      "\r\n\r\n"),
            std::string::npos);
  // The box text has two line breaks before the path; in the report they become two blanks, so the
  // message stays on one line.
  EXPECT_NE(
      text.find("Bad Error -1 on  LoadFile():  " + dir + "/.mid\r\n  MessageBox:  DEBUG Msg:  Load Error - " +
                "File name not valid  " + dir + "/.mid\r\n\r\n"),
      std::string::npos);
  EXPECT_NE(text.find("Exception on LoadFile():  -1111:  " + dir +
                      "/throws.mid\r\n  Exception while the file was loaded\r\n\r\n"),
            std::string::npos);
  // Only throws.mid counts; the two refused files do not. The time is left unchecked because it
  // varies.
  EXPECT_NE(summary.find("\r\n1 Files caused an Exception in LoadFile()\r\n"), std::string::npos);
  EXPECT_NE(access((dir + "/report.txt").c_str(), F_OK), -1);
  EXPECT_EQ(access((dir + "/report.tmp").c_str(), F_OK), -1);  // the final report replaced it

  EXPECT_FALSE(StressTestRunning);
  EXPECT_TRUE(LoadLog.empty());
  // Proves that the hook set before the run is active again, not merely that the run's own is
  // gone.
  ShowMessage("after the run");
  EXPECT_EQ(shown, std::vector<std::string>{"after the run"});
  // The hook refers to the local vector shown, which ends with this test.
  SetMessageHook(nullptr);
}

TEST(StressReport, SaveReplacesAFileOnlyWithAWholeReport) {
  const std::string dir = test::MakeTempDir();
  TStressReport report;
  report.Begin(0, "leer", "now");
  const std::string path = dir + "/report.txt";
  { std::ofstream(path) << "old"; }
  ASSERT_TRUE(report.Save(path));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            report.Text());
  // A target that cannot be written leaves nothing behind in its folder.
  EXPECT_FALSE(report.Save(dir + "/missing/report.txt"));
  // Here the target is an existing folder, which a report cannot replace.
  EXPECT_FALSE(report.Save(dir));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++entries;
  // Only report.txt remains: neither the successful save nor the failed ones left a helper file,
  // and the missing folder was not created.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace zelbrin
