// Every file of the shared corpus of real MIDI files goes through the reader: each gives a result
// code and its diagnostics, never a crash, a read outside the file or a leak (the sanitizer build
// runs this too).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ReaderFixture.h"

namespace zelbrin::test {
namespace {

namespace fs = std::filesystem;

// Gives an empty list when root is missing or is no folder, which the tests turn into a skip. The
// error_code overloads keep the walk from throwing: an entry whose type can't be read is passed
// over, while a failed increment ends the walk with the files found so far.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code error;
  if (!fs::is_directory(root, error)) return files;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path().string());
  }
  return files;
}

const std::set<int> kResultCodes = {
    kSmfOk,           kSmfOpenFailed,       kSmfEmptyImage,     kSmfNoHeader,      kSmfWrongHeaderLength,
    kSmfNoTracks,     kSmfZeroDivision,     kSmfNoTrackChunk,   kSmfTrackException, kSmfUnexpectedEof,
    kSmfIllegalMeta,  kSmfForeignTempo,     kSmfSecondInstrument, kSmfFormatRefused, kSmfTooManyTracks};

using Corpus = ReaderTest;

// Tracks count from 1. The ASSERT leaves this function before a null FirstEvent could be indexed,
// and a track without events still needs its buffer. A stored Message of 0 would look like the end
// marker, which has that value.
void ExpectSoundSong(const TSMF& song, const std::string& file) {
  for (int t = 1; t <= song.NumTracks; ++t) {
    const R_ONE_TRACK& track = song.Tracks[t];
    ASSERT_NE(track.FirstEvent, nullptr) << file << " track " << t;
    for (uint32_t i = 0; i < track.NumMIDImessages; ++i) {
      EXPECT_NE(track.FirstEvent[i].Message, 0u) << file << " track " << t << " event " << i;
    }
  }
  // The song object is reused from file to file: after one with 5 tracks and then one with 2,
  // slots 3 and up must be null again.
  for (int t = song.NumTracks + 1; t <= song.Tracks.Count(); ++t)
    EXPECT_EQ(song.Tracks[t].FirstEvent, nullptr) << file;
}

// Reads the whole list twice, with StressTestRunning on and then off, so both settings must give a
// known code. TearDown resets the flag if an exception cuts the loop short.
void ReadEveryFile(TSMF& song, const std::vector<std::string>& files) {
  for (const bool stress : {true, false}) {
    for (const std::string& file : files) {
      StressTestRunning = stress;
      LoadLog.clear();
      // One song takes all files in turn, so each read has to start from a cleared one.
      song.Clear();
      const int result = song.SMF_ReadFile(file);
      EXPECT_TRUE(kResultCodes.count(result)) << file << ": " << result;
      ExpectSoundSong(song, file);
    }
  }
}

TEST_F(Corpus, EveryFileGivesAResultCode) {
  const std::vector<std::string> files = FilesBelow(ZELBRIN_CORPUS_DIR);
  if (files.empty()) GTEST_SKIP() << "no corpus at " << ZELBRIN_CORPUS_DIR;
  ReadEveryFile(*song, files);
}

// Inputs that once made the reader fail, kept from fuzzing.
TEST_F(Corpus, EveryRegressionFixtureGivesAResultCode) {
  const std::vector<std::string> files =
      FilesBelow(fs::path(ZELBRIN_SOURCE_DIR) / "tests" / "song" / "fixtures");
  if (files.empty()) GTEST_SKIP() << "no fixtures";
  ReadEveryFile(*song, files);
}

// Pins the exact code for a few files, where the tests above accept any code in the set.
// StressTestRunning stays true here, as SetUp left it.
TEST_F(Corpus, KnownFiles) {
  const fs::path dir = fs::path(ZELBRIN_CORPUS_DIR) / "jazz-soft+test-midi-files" / "midi";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  struct Case {
    const char* file;
    int result;
  };
  const std::vector<Case> cases = {
      {"test-empty-file.mid", kSmfEmptyImage},  {"test-not-a-midi-file.mid", kSmfNoHeader},
      {"test-c-major-scale.mid", kSmfOk},       {"test-2-tracks-type-2.mid", kSmfOk},
      {"test-illegal-message-all.mid", kSmfOk}, {"test-karaoke-kar.mid", kSmfOk},
  };
  for (const Case& c : cases) {
    song->Clear();
    EXPECT_EQ(song->SMF_ReadFile((dir / c.file).string()), c.result) << c.file;
  }
}

}  // namespace
}  // namespace zelbrin::test
