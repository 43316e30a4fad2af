// A finished song rings on for what is left of the longest tail after its last note.
#include "engine/RingOut.h"

#include <gtest/gtest.h>

#include "song/ReadWriteSMF.h"

namespace zelbrin {
namespace {

struct RingCase {
  uint32_t lastNoteMs, totalMs, percent, ringMs;
};

TEST(RingOut, WhatIsLeftOfTheTailAfterTheSongsOwnSilence) {
  const RingCase cases[] = {
      {300, 300, 100, 2000},    // the song ends with its note
      {1000, 1500, 100, 1500},  // half a second of silence of its own
      {1000, 4000, 100, 0},     // a silence longer than any tail
      {1000, 1500, 50, 1000},   // at half tempo that silence lasts a second
      {1000, 1500, 200, 1750},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lastNoteMs << " of " << c.totalMs << " at " << c.percent << " %");
    TSMF song;
    song.NumTracks = 2;
    song.Division = 480;
    ASSERT_EQ(song.iInitTracks(), 0);
    // The note on track 2, a later controller on track 1: only notes ring.
    const R_MIDI_EVENT first[] = {{0, 0, {0x64B0}}, {c.totalMs, c.totalMs, {0x0AB0}}};
    const R_MIDI_EVENT second[] = {{0, 0, {0x643C90}}, {c.lastNoteMs, c.lastNoteMs, {0x3C80}}};
    for (const auto& [track, events] : {std::pair{1, first}, std::pair{2, second}}) {
      R_ONE_TRACK& store = song.Tracks[track];
      for (int i = 0; i < 2; ++i) *store.WritePos++ = events[i];
      *store.WritePos++ = R_MIDI_EVENT{kEndMarkerTicks, 0, {0}};
    }
    song.TotalTime = c.totalMs;
    EXPECT_EQ(RingOutMs(song, c.percent), c.ringMs);
  }
}

}  // namespace
}  // namespace zelbrin
