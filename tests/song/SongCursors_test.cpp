// Cursors and flags of a loaded song: positioning, rewinding, and what clearing leaves alone.
#include <gtest/gtest.h>

#include "ReaderFixture.h"
#include "song/PlaybackState.h"

namespace zelbrin::test {
namespace {

using SongCursors = ReaderTest;

TEST_F(SongCursors, SetPlayPositionAtZeroEqualsRewindAndBeyondTheEndStopsOnTheEndEntry) {
  // Division 480, default tempo: ticks 0, 480, 960 are 0, 500, 1000 ms; track 2 has no events.
  ASSERT_EQ(
      ReadTracks({TrackBuilder().NoteOn(0, 0, 60, 1).NoteOn(480, 0, 62, 1).NoteOff(480, 0, 62).EndOfTrack(),
                  TrackBuilder().EndOfTrack()}),
      kSmfOk);
  // Rewind is static and gets no song, so the fixture's song is published here; it is withdrawn at
  // the end so that the global does not outlive it.
  CurrentSong.store(song.get());
  const auto cursor = [&](int n) { return song->Tracks[n].PlayPos.load() - song->Tracks[n].FirstEvent; };

  // The last event is due at 1000 ms. Entries 0 to 2 are events, so index 3 is the end entry;
  // track 2 has only that entry and stays at 0.
  song->SetPlayPosition(song->TotalTime + 1);
  EXPECT_EQ(cursor(1), 3);
  EXPECT_EQ(song->Tracks[1].PlayPos.load()->Message, 0u);
  EXPECT_EQ(cursor(2), 0);

  // An event due exactly at the position is still to be played: 500 ms gives entry 1, not 2.
  song->SetPlayPosition(500);
  EXPECT_EQ(cursor(1), 1);

  TSMF::Rewind();
  const auto rewound = song->Tracks[1].PlayPos.load();
  // Moves the cursor off the start, so that the next call really has to go back.
  song->SetPlayPosition(999);
  song->SetPlayPosition(0);
  EXPECT_EQ(song->Tracks[1].PlayPos.load(), rewound);
  EXPECT_EQ(cursor(1), 0);
  EXPECT_EQ(cursor(2), 0);
  CurrentSong.store(nullptr);
}

TEST_F(SongCursors, ClearAndLoadLeaveMuteAndSoloAlone) {
  ASSERT_EQ(ReadTracks({TrackBuilder().NoteOn(0, 0, 60, 1).EndOfTrack(), TrackBuilder().EndOfTrack()}),
            kSmfOk);
  song->Tracks[1].Mute = true;
  song->Tracks[2].Solo = true;
  song->Clear();
  EXPECT_TRUE(song->Tracks[1].Mute);
  EXPECT_TRUE(song->Tracks[2].Solo);
  // The next song has one track, so track 2's flag must survive although that song does not use
  // it.
  const std::string path =
      WriteTempFile(SmfBuilder(1, 96).AddTrack(TrackBuilder().EndOfTrack()).Build(), "next.mid");
  ASSERT_EQ(song->LoadSong(path), kSmfOk);
  EXPECT_TRUE(song->Tracks[1].Mute);
  EXPECT_TRUE(song->Tracks[2].Solo);
  CurrentSong.store(nullptr);
}

}  // namespace
}  // namespace zelbrin::test
