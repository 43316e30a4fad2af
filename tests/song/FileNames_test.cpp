#include "song/FileNames.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelbrin {
namespace {

TEST(FileNames, LeftAndRightPartOnlyCutTextsLongerThanN) {
  EXPECT_EQ(RightPart("word.", 1), ".");
  EXPECT_EQ(RightPart(".", 1), "");  // not longer than n
  EXPECT_EQ(RightPart("", 0), "");
  EXPECT_EQ(LeftPart("abcdef", 2), "ab");
  EXPECT_EQ(LeftPart("ab", 2), "ab");
  EXPECT_EQ(LeftPart("", 3), "");
}

TEST(FileNames, FolderBaseAndExtension) {
  struct Case {
    std::string name, stripped, base;
  };
  // BaseName cuts at the first dot behind the folder, so mein.lied.kar gives mein and .hidden
  // gives nothing. ChangeExtension below goes by the last dot: song.mid.kar becomes song.mid.txt.
  const std::vector<Case> cases = {
      {"/home/lieder/mein.lied.kar", "mein.lied.kar", "mein"},
      {"/home/a.b/song", "song", "song"},
      {"relative/x.mid", "x.mid", "x"},
      {"noFolder.mid", "noFolder.mid", "noFolder"},
      {"/folder/", "", ""},
      {"/.hidden", ".hidden", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripFolder(c.name), c.stripped) << c.name;
    EXPECT_EQ(BaseName(c.name), c.base) << c.name;
  }

  EXPECT_EQ(ChangeExtension("mein_Lyrik.", "txt"), "mein_Lyrik.txt");
  EXPECT_EQ(ChangeExtension("/a/song.mid.kar", "txt"), "/a/song.mid.txt");
  EXPECT_EQ(ChangeExtension("song", "txt"), "song.txt");
  EXPECT_EQ(ChangeExtension("", "txt"), "");
}

// The one rule for what is taken as a MIDI file: the open dialogs, the playlist, drops, the
// command line, the hand-over from a second instance and the stress test all ask it.
TEST(FileNames, MidiFileNames) {
  for (const char* yes : {"SONG.MID", "song.Kar", "x.rmi", "/a.b/c.mid", "song.midi", "SONG.SMF", "a.MiDi"})
    EXPECT_TRUE(IsMidiFileName(yes)) << yes;
  for (const char* no : {"song.midi2", "song", "/x.mid/readme", "mid", "song.mi", "song.smf.txt", ""})
    EXPECT_FALSE(IsMidiFileName(no)) << no;
  EXPECT_EQ(MidiFileExtensionList(), ".mid.midi.kar.rmi.smf");
}

}  // namespace
}  // namespace zelbrin
