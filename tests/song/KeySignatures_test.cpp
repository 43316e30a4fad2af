#include "song/KeySignatures.h"

#include <gtest/gtest.h>

#include "ReaderFixture.h"
#include "song/SmfWriter.h"

namespace zelbrin {
namespace {

using test::Bytes;

TEST(GermanKeyName, EveryKeyOfBothModes) {
  struct Case {
    int sharps;
    bool minor;
    const char* name;
  };
  const Case cases[] = {
      {0, false, "C-Dur"},   {-1, false, "F-Dur"},   {-2, false, "B-Dur"},   {-3, false, "Es-Dur"},
      {-4, false, "As-Dur"}, {-6, false, "Ges-Dur"}, {-7, false, "Ces-Dur"}, {5, false, "H-Dur"},
      {6, false, "Fis-Dur"}, {7, false, "Cis-Dur"},  {0, true, "a-Moll"},    {-1, true, "d-Moll"},
      {2, true, "h-Moll"},   {-5, true, "b-Moll"},   {-3, true, "c-Moll"},   {6, true, "dis-Moll"},
      {-7, true, "as-Moll"}, {7, true, "ais-Moll"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GermanKeyName({0, static_cast<int8_t>(c.sharps), c.minor}), c.name) << c.sharps << c.minor;
}

TEST(TransposedKey, FewestAccidentalsAndTheOriginalSideOnATie) {
  struct Case {
    int sharps;
    bool minor;
    int semitones;
    const char* text;
  };
  const Case cases[] = {
      {-1, false, 2, "F-Dur \u2192 G-Dur"},
      {0, false, 1, "C-Dur \u2192 Des-Dur"},   // not Cis-Dur with seven sharps
      {0, false, -1, "C-Dur \u2192 H-Dur"},    // not Ces-Dur
      {0, false, 6, "C-Dur \u2192 Fis-Dur"},   // six either way: sharps, as C has no flats
      {-1, false, 1, "F-Dur \u2192 Ges-Dur"},  // six either way: the flat side stays
      {2, false, 4, "D-Dur \u2192 Fis-Dur"},
      {-1, true, 5, "d-Moll \u2192 g-Moll"},
      {2, true, -2, "h-Moll \u2192 a-Moll"},
      {0, true, 1, "a-Moll \u2192 b-Moll"},
      {-3, false, -15, "Es-Dur \u2192 C-Dur"},  // more than an octave down
      {-1, false, 12, "F-Dur"},                 // an octave: the same key, named once
      {-1, false, 0, "F-Dur"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyChangeText({0, static_cast<int8_t>(c.sharps), c.minor}, c.semitones), c.text)
        << c.sharps << " " << c.semitones;
}

class KeySignatureReading : public test::ReaderTest {};

// Read from every track into one list in tick order, with values no key has and events too short
// to say anything passed over; the rest of the track reads as before.
TEST_F(KeySignatureReading, KeptInTickOrderFromEveryTrackAndCheckedOnEntry) {
  test::TrackBuilder conductor;
  conductor
      .Meta(0, 0x59, Bytes{0xFF, 0x00})          // F-Dur
      .Meta(960, 0x59, Bytes{0x08, 0x00})        // eight sharps: none
      .Meta(0, 0x59, Bytes{0x02, 0x03})          // mode 3: none
      .Meta(0, 0x59, Bytes{0x02})                // one byte: none
      .Meta(960, 0x59, Bytes{0xFF, 0x00})        // repeats F-Dur
      .Meta(960, 0x59, Bytes{0x02, 0x01, 0x7E})  // h-Moll, a byte too many
      .EndOfTrack();
  test::TrackBuilder voice;
  voice.NoteOn(0, 0, 60, 90).Meta(2000, 0x59, Bytes{0xFD, 0x00}).NoteOff(480, 0, 60).EndOfTrack();
  ASSERT_EQ(ReadTracks({conductor, voice}), 0);
  const std::vector<KeySignature> expected{{0, -1, false}, {2000, -3, false}, {2880, 2, true}};
  EXPECT_EQ(song->KeySignatures, expected);
  EXPECT_EQ((Events(2)), (std::vector<test::Event>{{0, 0x5A3C90}, {2480, 0x3C80}}));

  // The next song starts without them.
  test::TrackBuilder plain;
  plain.NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60).EndOfTrack();
  ASSERT_EQ(ReadTracks({plain}), 0);
  EXPECT_TRUE(song->KeySignatures.empty());
}

TEST_F(KeySignatureReading, TheCopyHasTheSameKeys) {
  test::TrackBuilder conductor;
  conductor.Meta(0, 0x59, Bytes{0x00, 0x01}).Meta(1920, 0x59, Bytes{0xFA, 0x00}).EndOfTrack();
  test::TrackBuilder voice;
  voice.Meta(960, 0x59, Bytes{0x07, 0x00}).NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60).EndOfTrack();
  ASSERT_EQ(ReadTracks({conductor, voice}), 0);
  ASSERT_EQ(song->KeySignatures.size(), 3u);
  const SmfBytes image = BuildSmfImage(*song);
  TSMF copy;
  ASSERT_EQ(copy.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "copy.mid"), 0);
  EXPECT_EQ(copy.KeySignatures, song->KeySignatures);
}

}  // namespace
}  // namespace zelbrin
