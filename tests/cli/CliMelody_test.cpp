// info names the melody part and --no-melody mutes it; a song without one is left whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cli/CliRun.h"
#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

// Runs the command-line tool and checks how it treats a song's melody part, in what info prints
// and in the copy that write makes. One test takes an example song that has such a part, the other
// a generated song that has none; both load the copy with TSMF and count the messages in its
// tracks.
std::string Example() {
  return std::string(ZELBRIN_SOURCE_DIR) + "/examples/alle-meine-entchen.kar";
}

TEST(CliMelody, InfoNamesTheMelodyAndWriteLeavesItOut) {
  const CliRun json = Cli("info --json '" + Example() + "'", {}, "/dev/null");
  // With exceptions turned off, bad JSON gives a discarded value, and the test can print what came
  // instead.
  const nlohmann::json info = nlohmann::json::parse(json.output, nullptr, false);
  ASSERT_FALSE(info.is_discarded()) << json.output;
  EXPECT_EQ(info["melody"]["track"], 3);
  EXPECT_FALSE(info["melody"].contains("channel"));
  EXPECT_TRUE(Has(Cli("info '" + Example() + "'").output, "Melody:       track 3 ")) << json.output;

  const std::string out = MakeTempDir() + "/ohne-melodie.mid";
  const CliRun run = Cli("write '" + Example() + "' '" + out + "' --apply --no-melody");
  ASSERT_EQ(run.status, 0) << run.output;
  TSMF original, copy;
  ASSERT_EQ(original.LoadSong(Example()), kSmfOk);
  ASSERT_EQ(copy.LoadSong(out), kSmfOk);
  ASSERT_EQ(copy.NumTracks, original.NumTracks);
  for (int n = 1; n <= copy.NumTracks; ++n) {
    // The muted track stays in the copy with no messages, so the later tracks keep their numbers.
    EXPECT_EQ(copy.Tracks[n].NumMIDImessages, n == 3 ? 0u : original.Tracks[n].NumMIDImessages) << n;
  }
}

TEST(CliMelody, ASongWithoutLyricsHasNoneAndPlaysWhole) {
  TrackBuilder notes;
  notes.NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60).EndOfTrack();
  const std::string in = WriteTempFile(SmfBuilder(1, 480).AddTrack(notes).Build(), "ohne-text.mid");
  const nlohmann::json info = nlohmann::json::parse(Cli("info --json '" + in + "'", {}, "/dev/null").output);
  EXPECT_TRUE(info["melody"].is_null());

  const std::string out = MakeTempDir() + "/kopie.mid";
  const CliRun run = Cli("write '" + in + "' '" + out + "' --apply --no-melody");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "no melody part found")) << run.output;
  TSMF copy;
  ASSERT_EQ(copy.LoadSong(out), kSmfOk);
  // The note-on and the note-off; the end of track is not counted.
  EXPECT_EQ(copy.Tracks[1].NumMIDImessages, 2u);
}

}  // namespace
}  // namespace zelbrin::test
