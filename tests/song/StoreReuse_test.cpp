// One song object reads song after song: its stores reuse their blocks, give back what a smaller
// song leaves far too large, and hold exactly what a new song object would hold.
#include <algorithm>

#include "ReaderFixture.h"

namespace zelbrin::test {
namespace {

using StoreReuse = ReaderTest;

// tracks tracks of `events` notes each, on channels 0, 1, ...; format 0 puts them all into one.
Bytes Song(uint16_t format, int tracks, int events) {
  SmfBuilder smf(format, 96);
  if (format == 0) {
    TrackBuilder all;
    for (int i = 0; i < events * tracks; ++i)
      all.NoteOn(1, static_cast<uint8_t>(i % tracks), static_cast<uint8_t>(i % 128), i % 2 ? 90 : 0);
    smf.AddTrack(all.EndOfTrack());
    return smf.Build();
  }
  for (int t = 0; t < tracks; ++t) {
    TrackBuilder track;
    track.TrackName(0, "Spur " + std::to_string(t + 1));
    for (int i = 0; i < events; ++i)
      track.NoteOn(1, static_cast<uint8_t>(t), static_cast<uint8_t>((i + t) % 128), i % 2 ? 90 : 0);
    smf.AddTrack(track.EndOfTrack());
  }
  return smf.Build();
}

// A store's entries up to its size, byte for byte.
std::vector<uint8_t> StoreBytes(const R_ONE_TRACK& store) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(store.FirstEvent);
  return bytes ? std::vector<uint8_t>(bytes, bytes + store.MemSize) : std::vector<uint8_t>{};
}

TEST_F(StoreReuse, BigThenSmallThenBigSongHoldWhatANewSongHolds) {
  for (const uint16_t format : {uint16_t{0}, uint16_t{1}}) {
    const Bytes big = Song(format, 3, 20000);
    const Bytes small = Song(format, 1, 10);
    const std::vector<const Bytes*> files = {&big, &small, &big, &big};
    std::vector<const void*> lastBlocks;
    for (size_t step = 0; step < files.size(); ++step) {
      const Bytes* file = files[step];
      ASSERT_EQ(Read(*file), kSmfOk);
      TSMF fresh;
      ASSERT_EQ(fresh.ReadImage(file->data(), static_cast<uint32_t>(file->size()), "fixture.mid"), kSmfOk);
      ASSERT_EQ(song->NumTracks, fresh.NumTracks);
      for (int n = 1; n <= song->NumTracks; ++n) {
        const R_ONE_TRACK& store = song->Tracks[n];
        SCOPED_TRACE("format " + std::to_string(format) + " track " + std::to_string(n));
        // Same events, same end marker, the same size and zero behind the marker up to it: the
        // reused block shows nothing of the song before.
        EXPECT_EQ(store.NumMIDImessages, fresh.Tracks[n].NumMIDImessages);
        EXPECT_EQ(StoreBytes(store), StoreBytes(fresh.Tracks[n]));
        EXPECT_EQ(store.MemSize, fresh.Tracks[n].MemSize);
        EXPECT_TRUE(HasEndMarker(n));
        const std::vector<uint8_t> bytes = StoreBytes(store);
        const size_t behind = (store.NumMIDImessages + 1) * sizeof(R_MIDI_EVENT);
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(behind), bytes.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_GE(store.BlockBytes, store.MemSize);
        // Nothing far larger than the song needs is kept.
        EXPECT_LE(store.BlockBytes, 4 * store.MemSize + kStoreGrowStep);
      }
      EXPECT_EQ(StoreBytes(song->TempoList), StoreBytes(fresh.TempoList));
      // Stores the song does not use keep at most a small block.
      for (int n = song->NumTracks + 1; n <= song->Tracks.Count(); ++n) {
        EXPECT_EQ(song->Tracks[n].FirstEvent, nullptr);
        EXPECT_LE(song->Tracks[n].BlockBytes, kStoreGrowStep) << n;
      }
      // A format-1 song has no use for the spare store of a format-0 song before it.
      if (format == 1 && song->NumTracks == 1) {
        EXPECT_LE(song->Format0Copy.BlockBytes, kStoreGrowStep);
      }
      // The same song once more reads into the blocks it left.
      std::vector<const void*> blocks;
      for (int n = 1; n <= song->NumTracks; ++n) blocks.push_back(song->Tracks[n].Block);
      blocks.push_back(song->Format0Copy.Block);
      if (step == 3) {
        EXPECT_EQ(blocks, lastBlocks);
      }
      lastBlocks = blocks;
    }
  }
}

TEST_F(StoreReuse, FilesReadFromDiskOneAfterAnotherEachGiveTheirOwnSong) {
  // The reader keeps its file buffer; a smaller file after a larger one must not see its tail.
  const std::string big = WriteTempFile(Song(1, 3, 20000), "big.mid");
  TrackBuilder lyrics;
  lyrics.Lyric(0, "la").Lyric(48, "le").NoteOn(0, 0, 60, 90).NoteOn(48, 0, 60, 0).EndOfTrack();
  const std::string small = WriteTempFile(SmfBuilder(1, 96).AddTrack(lyrics).Build(), "small.mid");
  for (const std::string& path : {big, small, big, small}) {
    SCOPED_TRACE(path);
    song->Clear();
    ASSERT_EQ(song->SMF_ReadFile(path), kSmfOk);
    TSMF fresh;
    ASSERT_EQ(fresh.SMF_ReadFile(path), kSmfOk);
    EXPECT_EQ(song->FileLength, fresh.FileLength);
    ASSERT_EQ(song->NumTracks, fresh.NumTracks);
    for (int n = 1; n <= song->NumTracks; ++n)
      EXPECT_EQ(StoreBytes(song->Tracks[n]), StoreBytes(fresh.Tracks[n]));
    EXPECT_EQ(Texts(song->MyTextList.LyricChain), Texts(fresh.MyTextList.LyricChain));
  }
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace zelbrin::test
