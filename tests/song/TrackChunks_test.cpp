// How the reader finds its way from one track chunk to the next: chunk lengths, the track
// count, and the sequences of a format-2 file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReaderFixture.h"

namespace zelbrin::test {
namespace {

using TrackChunks = ReaderTest;

TrackBuilder NoteAt(uint8_t channel, uint8_t note) {
  return TrackBuilder().NoteOn(0, channel, note, 90).NoteOff(240, channel, note);
}

// A transcription writes no end-of-track event at all: the chunk length is all that ends a
// track, and reading on past it would take the next chunk's header for events.
TEST_F(TrackChunks, ChunkLengthEndsATrackWithoutEndOfTrack) {
  SmfBuilder smf(1, 480);
  for (uint8_t t = 0; t < 5; ++t) smf.AddTrack(NoteAt(t, static_cast<uint8_t>(60 + t)));
  ASSERT_EQ(Read(smf.Build()), kSmfOk);
  ASSERT_EQ(song->NumTracks, 5);
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    const uint32_t channel = static_cast<uint32_t>(n - 1);
    const uint32_t note = (59u + static_cast<uint32_t>(n)) << 8;
    EXPECT_EQ(Events(n),
              (std::vector<Event>{{0, (0x90 | channel) | note | 90u << 16}, {240, (0x80 | channel) | note}}));
    EXPECT_TRUE(HasEndMarker(n));
  }
  EXPECT_EQ(LoadLog.front(),
            "ReadWriteSMF - Track 1 without end of track: it ends with its chunk at $0000001F");
}

// Whatever stands behind the end of track inside the chunk is passed over, however long.
TEST_F(TrackChunks, BytesAfterEndOfTrackInsideTheChunkAreSkipped) {
  const Bytes tail{0x00, 0xFF, 0x01, 0x0E, 'w', 'r', 'i', 't', 't',
                   'e',  'n',  ' ',  'b',  'y', ' ', 'a', 'n', 'y'};
  ASSERT_EQ(Read(SmfBuilder(1, 480)
                     .AddTrack(NoteAt(0, 60).EndOfTrack().Raw(tail))
                     .AddTrack(NoteAt(1, 62).EndOfTrack())
                     .Build()),
            kSmfOk);
  ASSERT_EQ(song->NumTracks, 2);
  EXPECT_EQ(Events(2), (std::vector<Event>{{0, 0x5A3E91}, {240, 0x3E81}}));
  EXPECT_TRUE(Texts(song->MyTextList.TextChain).empty());
  EXPECT_EQ(
      LoadLog,
      (std::vector<std::string>{"ReadWriteSMF - 18 bytes after the end of Track 1 at $00000023 skipped"}));
}

// A length that leads nowhere is not trusted: the track ends at its end-of-track event and the
// next chunk is searched for behind it, as it always was.
TEST_F(TrackChunks, LengthThatLeadsNowhereFallsBackToTheEndOfTrack) {
  for (const uint32_t declared : {0u, 5u, 100000u}) {
    SCOPED_TRACE(declared);
    ASSERT_EQ(Read(SmfBuilder(1, 480)
                       .AddTrackWithLength(NoteAt(0, 60).EndOfTrack(), declared)
                       .AddTrack(NoteAt(1, 62).EndOfTrack())
                       .Build()),
              kSmfOk);
    ASSERT_EQ(song->NumTracks, 2);
    EXPECT_EQ(Events(1).size(), 2u);
    EXPECT_EQ(Events(2).size(), 2u);
  }
}

// An event cut by a chunk that another chunk follows ends that track only; cut by the end of
// the file it is the unexpected end it always was.
TEST_F(TrackChunks, EventCutByTheChunkEnd) {
  const TrackBuilder cut = NoteAt(0, 60).Raw({0x00, 0x90, 0x3C});
  ASSERT_EQ(Read(SmfBuilder(1, 480).AddTrack(cut).AddTrack(NoteAt(1, 62).EndOfTrack()).Build()), kSmfOk);
  EXPECT_EQ(song->NumTracks, 2);
  EXPECT_EQ(Events(1).size(), 2u);
  EXPECT_EQ(Events(2).size(), 2u);
  ASSERT_EQ(Read(SmfBuilder(1, 480).AddTrack(NoteAt(1, 62).EndOfTrack()).AddTrack(cut).Build()),
            kSmfUnexpectedEof);
  EXPECT_EQ(song->NumTracks, 2);
  EXPECT_EQ(Events(2).size(), 2u);
}

// Game music of hundreds of tracks: every track is its own store, timed, positioned and
// counted in the song's length.
TEST_F(TrackChunks, MoreThan255TracksAreRead) {
  constexpr int kTracks = 380;
  SmfBuilder smf(1, 480);
  for (int t = 0; t < kTracks; ++t)
    smf.AddTrack(TrackBuilder().NoteOn(static_cast<uint32_t>(t), t % 16, 60, 90).EndOfTrack());
  ASSERT_EQ(Read(smf.Build()), kSmfOk);
  ASSERT_EQ(song->NumTracks, kTracks);
  for (const int n : {1, 255, 256, 257, kTracks}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(Events(n).size(), 1u);
    EXPECT_EQ(Events(n)[0].ticks, static_cast<uint32_t>(n - 1));
    EXPECT_TRUE(HasEndMarker(n));
  }
  EXPECT_EQ(song->TotalTicks, static_cast<uint32_t>(kTracks - 1));
  song->SetPlayPosition(song->Tracks[300].FirstEvent[0].AbsTime);
  EXPECT_EQ(song->Tracks[300].PlayPos.load(), song->Tracks[300].FirstEvent);
  EXPECT_EQ(song->Tracks[1].PlayPos.load(), song->Tracks[1].FirstEvent + 1);

  // The next, smaller song leaves no store behind its tracks, and gives the large song's
  // blocks back.
  ASSERT_EQ(Read(SmfBuilder(1, 480).AddTrack(NoteAt(0, 60).EndOfTrack()).Build()), kSmfOk);
  for (int n = 2; n <= song->Tracks.Count(); ++n) {
    EXPECT_EQ(song->Tracks[n].FirstEvent, nullptr) << n;
    if (n > TTrackArray::kGroupSize) {
      EXPECT_EQ(song->Tracks[n].Block, nullptr) << n;
    }
  }
}

// A header may declare up to 65535 tracks; the ones the file lacks cost no store.
TEST_F(TrackChunks, DeclaredTracksTheFileLacks) {
  ASSERT_EQ(Read(SmfBuilder(1, 480).DeclaredTracks(65535).AddTrack(NoteAt(0, 60).EndOfTrack()).Build()),
            kSmfNoTrackChunk);
  EXPECT_EQ(song->NumTracks, 2);
  for (int n = 3; n <= song->Tracks.Count(); ++n) EXPECT_EQ(song->Tracks[n].FirstEvent, nullptr) << n;
}

// The sequences of a format-2 file play one after another, each at its own tempo.
TEST_F(TrackChunks, FormatTwoPlaysTheSequencesOneAfterAnother) {
  // Sequence 1 at 60 BPM, 960 ticks long (2 s); sequence 2 sets no tempo: 120 BPM again, and a
  // tempo change at its very end that must not reach into sequence 3, which sets 240 BPM.
  const TrackBuilder first = TrackBuilder()
                                 .Tempo(0, 1000000)
                                 .TrackName(0, "Intro")
                                 .NoteOn(0, 0, 60, 90)
                                 .NoteOff(480, 0, 60)
                                 .EndOfTrack(480);
  const TrackBuilder second = TrackBuilder()
                                  .TrackName(0, "Verse")
                                  .TimeSig(0, 3, 2)
                                  .NoteOn(0, 1, 62, 90)
                                  .NoteOff(480, 1, 62)
                                  .Tempo(0, 2000000)
                                  .EndOfTrack();
  const TrackBuilder third = TrackBuilder().Tempo(0, 250000).NoteOn(0, 2, 64, 90).NoteOff(480, 2, 64).EndOfTrack();
  ASSERT_EQ(ReadTracks({first, second, third}, 2), kSmfOk);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(song->NumTracks, 3);
  EXPECT_EQ(song->MIDIfileFormat, 2);
  EXPECT_EQ(song->Tracks[1].TrackName, "Intro");
  EXPECT_EQ(song->Tracks[2].TrackName, "Verse");
  EXPECT_EQ(Events(2), (std::vector<Event>{{960, 0x5A3E91}, {1440, 0x3E81}}));
  EXPECT_EQ(song->Tracks[1].FirstEvent[1].AbsTime, 1000u);
  EXPECT_EQ(song->Tracks[2].FirstEvent[0].AbsTime, 2000u);
  EXPECT_EQ(song->Tracks[2].FirstEvent[1].AbsTime, 2500u);
  EXPECT_EQ(Events(3), (std::vector<Event>{{1440, 0x5A4092}, {1920, 0x4082}}));
  EXPECT_EQ(song->Tracks[3].FirstEvent[0].AbsTime, 2500u);
  EXPECT_EQ(song->Tracks[3].FirstEvent[1].AbsTime, 2750u);
  EXPECT_EQ(song->TotalTime, 2750u);
  ASSERT_EQ(song->TimeSigList.NumMIDImessages, 1u);
  EXPECT_EQ(song->TimeSigList.FirstEvent[0].AbsTicks, 960u);

  // A file read after it starts at tick 0 again.
  ASSERT_EQ(ReadTracks({second}), kSmfOk);
  EXPECT_EQ(Events(1)[0].ticks, 0u);
}

// A header length field that is simply wrong, with the first track right behind the six known
// bytes: the track is found there, whether the length points into it or past the file.
TEST_F(TrackChunks, WrongHeaderLengthWithTheTrackBehindTheSixKnownBytes) {
  for (const uint32_t length : {7u, 0x106u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    LoadLog.clear();
    Bytes file = SmfBuilder(1, 480).AddTrack(NoteAt(0, 60).EndOfTrack()).Build();
    const Bytes field = BigEndian(length, 4);
    std::copy(field.begin(), field.end(), file.begin() + 4);
    ASSERT_EQ(Read(file), kSmfOk);
    EXPECT_EQ(Events(1).size(), 2u);
    EXPECT_EQ(LoadLog.front(), "ReadWriteSMF - header length " + std::to_string(length) +
                                   ": 0 header bytes after the division skipped");
  }
}

}  // namespace
}  // namespace zelbrin::test
