#include "song/MelodyPart.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ReaderFixture.h"

namespace zelbrin {
namespace {

namespace fs = std::filesystem;

class MelodyPartTest : public test::ReaderTest {
 protected:
  // Eight syllables, one a quarter note apart from tick 480 on, with a line break among them.
  static test::TrackBuilder Words() {
    test::TrackBuilder words;
    words.TrackName(0, "Words").Lyric(480, "Al");
    for (const char* syllable : {"le ", "mei", "ne\r", "Ent", "chen ", "schwim", "men "})
      words.Lyric(480, syllable);
    return words.EndOfTrack();
  }
  // One note per syllable, each starting `offset` ticks after it (a quarter note is 480).
  static test::TrackBuilder Melody(uint8_t channel, uint32_t offset = 0) {
    test::TrackBuilder melody;
    melody.NoteOn(480 + offset, channel, 60, 90);
    for (int i = 1; i < 8; ++i) melody.NoteOff(240, channel, 60).NoteOn(240, channel, 62, 90);
    return melody.NoteOff(240, channel, 62).EndOfTrack();
  }
  // Notes on every eighth note: they meet every syllable as well, with twice the notes.
  static test::TrackBuilder Accompaniment(uint8_t channel) {
    test::TrackBuilder chords;
    chords.NoteOn(480, channel, 48, 70);
    for (int i = 1; i < 16; ++i) chords.NoteOff(120, channel, 48).NoteOn(120, channel, 48, 70);
    return chords.NoteOff(120, channel, 48).EndOfTrack();
  }
};

TEST_F(MelodyPartTest, TheExamplesAndTheCorpusKaraokeFile) {
  struct Case {
    fs::path file;
    int track;
  };
  const fs::path corpusKar =
      fs::path(ZELBRIN_CORPUS_DIR) / "jazz-soft+test-midi-files" / "midi" / "test-karaoke-kar.mid";
  std::vector<Case> cases{{fs::path(ZELBRIN_SOURCE_DIR) / "examples" / "alle-meine-entchen.kar", 3},
                          {fs::path(ZELBRIN_SOURCE_DIR) / "examples" / "entchen-format0.mid", 1}};
  if (fs::exists(corpusKar)) cases.push_back({corpusKar, 3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    song->Clear();
    ASSERT_EQ(song->LoadSong(c.file.string()), 0);
    const std::optional<MelodyPart> part = FindMelodyPart(*song);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->Track, c.track);
    EXPECT_GE(2 * part->Hits, part->Syllables);
  }
}

// The melody on channel 5 of its own track, behind a drum track and an accompaniment that meet
// every syllable too: the drums never count, and of two parts that meet them all the one with
// fewer notes sings.
TEST_F(MelodyPartTest, TheMelodyOnAnotherChannelBesideDrumsAndChords) {
  test::TrackBuilder drums = Melody(9);
  ASSERT_EQ(ReadTracks({Words(), drums, Accompaniment(0), Melody(4)}), 0);
  const std::optional<MelodyPart> part = FindMelodyPart(*song);
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->Track, 4);
  EXPECT_EQ(part->Hits, 8);
  EXPECT_EQ(part->Syllables, 8);
}

// A format-0 song has its channels as tracks: the melody on channel 3 is track 3.
TEST_F(MelodyPartTest, TheMelodyOnlyAsAChannelOfAFormatZeroSong) {
  // One track holding lyrics and the melody on channel 3 (index 2), notes on the syllables.
  test::TrackBuilder single;
  single.Lyric(480, "Al").NoteOn(0, 2, 60, 90);
  for (const char* syllable : {"le ", "mei", "ne ", "Ent"})
    single.NoteOff(240, 2, 60).Event(0, 0x90, 36, 60).Lyric(240, syllable).NoteOn(0, 2, 60, 90);
  single.NoteOff(240, 2, 60).EndOfTrack();
  ASSERT_EQ(ReadTracks({single}, 0), 0);
  const std::optional<MelodyPart> part = FindMelodyPart(*song);
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->Track, 3);
  EXPECT_EQ(part->Hits, 5);
}

// Notes that never start near a syllable, too few syllables, or no lyrics: no melody part.
TEST_F(MelodyPartTest, NoneWhereNoPartSingsTheLyrics) {
  ASSERT_EQ(ReadTracks({Words(), Melody(0, 240)}), 0);  // an eighth note late each time
  EXPECT_FALSE(FindMelodyPart(*song).has_value());

  test::TrackBuilder title;
  title.Lyric(480, "Nur ").Lyric(480, "ein ").Lyric(480, "Ti-").Lyric(0, "\r").EndOfTrack();
  ASSERT_EQ(ReadTracks({title, Melody(0)}), 0);
  EXPECT_FALSE(FindMelodyPart(*song).has_value());

  test::TrackBuilder silent;
  silent.TrackName(0, "none").EndOfTrack();
  ASSERT_EQ(ReadTracks({silent, Melody(0)}), 0);
  EXPECT_FALSE(FindMelodyPart(*song).has_value());
}

}  // namespace
}  // namespace zelbrin
