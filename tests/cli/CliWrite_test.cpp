// write: a copy that the reader takes for the original, and a copy with the listener's choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/CliRun.h"
#include "song/FileNames.h"
#include "song/FindFiles.h"
#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

namespace fs = std::filesystem;

// What info --json says of a file, without what a copy may change: the file's name and size
// and the byte size of each track chunk.
nlohmann::json Contents(const std::string& path) {
  const CliRun run = Cli("info --json '" + path + "'", {}, "/dev/null");
  nlohmann::json info = nlohmann::json::parse(run.output, nullptr, false);
  if (info.is_discarded()) return info;
  info.erase("file");
  info.erase("fileLength");
  for (auto& track : info["tracks"]) track.erase("bytes");
  return info;
}

std::vector<std::string> ExampleAndCorpusFiles() {
  std::vector<std::string> files;
  FindFiles(files, std::string(ZELBRIN_SOURCE_DIR) + "/examples", MidiFileExtensionList());
  if (fs::is_directory(ZELBRIN_CORPUS_DIR)) {
    std::vector<std::string> corpus;
    FindFiles(corpus, ZELBRIN_CORPUS_DIR, MidiFileExtensionList());
    files.insert(files.end(), corpus.begin(), corpus.end());
  } else {
    std::printf("no corpus at %s: the examples alone are compared\n", ZELBRIN_CORPUS_DIR);
  }
  return files;
}

// The copy reads as the original does: tempo map, time signatures, every text chain, karaoke
// tags, tracks and their names; and writing the copy again changes no byte. The copy reads
// clean even where the original did not.
TEST(CliWrite, EveryExampleAndCorpusFileReadsTheSameFromItsCopy) {
  const std::string dir = MakeTempDir();
  int compared = 0;
  for (const std::string& path : ExampleAndCorpusFiles()) {
    SCOPED_TRACE(path);
    // The copy keeps the extension: a .kar name is one of the reader's karaoke hints.
    const std::string extension = fs::path(path).extension().string();
    const std::string copy = dir + "/copy" + extension;
    const std::string again = dir + "/again" + extension;
    const CliRun written = Cli("write '" + path + "' '" + copy + "'");
    if (written.status != 0) {
      // Only a file the reader refuses gives nothing to write.
      EXPECT_TRUE(Has(written.output, "nothing to write")) << written.output;
      continue;
    }
    nlohmann::json original = Contents(path);
    nlohmann::json copied = Contents(copy);
    ASSERT_FALSE(original.is_discarded());
    ASSERT_FALSE(copied.is_discarded());
    // What the reader skipped or repaired is not in the copy: it reads clean.
    EXPECT_EQ(copied["result"], 0);
    EXPECT_TRUE(copied["diagnostics"].empty()) << copied["diagnostics"].dump(1);
    for (auto* info : {&original, &copied}) {
      info->erase("result");
      info->erase("reason");
      info->erase("diagnostics");
    }
    // The sequences of a format-2 file, played one after another, are written as the tracks of
    // a format-1 file that starts each where the one before ended.
    if (original["format"] == 2 && copied["format"] == 1) copied["format"] = 2;
    EXPECT_TRUE(copied == original) << nlohmann::json::diff(original, copied).dump(1);
    ASSERT_EQ(Cli("write '" + copy + "' '" + again + "'").status, 0);
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(copy));
    ++compared;
  }
  EXPECT_GE(compared, 2);
}

TEST(CliWrite, ApplyPutsTranspositionTempoAndMutesIntoTheCopy) {
  TrackBuilder conductor;
  conductor.Tempo(0, 500000).Tempo(960, 400000).EndOfTrack();
  TrackBuilder melody;
  // 127 + 2 is beyond the highest key: that note is left out, with its note-off.
  melody.NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60).NoteOn(0, 0, 127, 90).NoteOff(96, 0, 127);
  melody.NoteOn(0, 9, 36, 90).NoteOff(96, 9, 36).EndOfTrack();  // drums keep their keys
  TrackBuilder bass;
  bass.Program(0, 1, 33).NoteOn(0, 1, 40, 90).NoteOff(96, 1, 40).EndOfTrack();
  const std::string in = WriteTempFile(
      SmfBuilder(1, 96).AddTrack(conductor).AddTrack(melody).AddTrack(bass).Build(), "apply.mid");
  const std::string out = MakeTempDir() + "/applied.mid";

  const CliRun run = Cli("write '" + in + "' '" + out + "' --apply --transpose 2 --tempo 200 --mute 3");
  ASSERT_EQ(run.status, 0) << run.output;
  TSMF song;
  ASSERT_EQ(song.LoadSong(out), kSmfOk);
  ASSERT_EQ(song.NumTracks, 3);
  std::vector<uint32_t> melodyMessages;
  for (uint32_t i = 0; i < song.Tracks[2].NumMIDImessages; ++i)
    melodyMessages.push_back(song.Tracks[2].FirstEvent[i].Message & 0xFFFF);
  EXPECT_EQ(melodyMessages, (std::vector<uint32_t>{0x3E90, 0x3E80, 0x2499, 0x2489}));
  EXPECT_EQ(song.Tracks[3].NumMIDImessages, 0u);
  const R_TEMPO* tempo = song.TempoList.TempoFirst();
  EXPECT_EQ(tempo[0].Tempo, 250000u);
  EXPECT_EQ(tempo[1].Tempo, 200000u);

  // Without --apply the choices would be taken and not used.
  const CliRun unapplied = Cli("write '" + in + "' '" + out + "' --transpose 2");
  EXPECT_EQ(unapplied.status, 2);
  EXPECT_TRUE(Has(unapplied.output, "--apply")) << unapplied.output;
}

}  // namespace
}  // namespace zelbrin::test
