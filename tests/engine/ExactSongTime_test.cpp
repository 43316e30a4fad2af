// The timed ports' song clock: exact ns times from the tempo map, close to the stored ms times
// and the same whichever order the tracks ask in.
#include "engine/ExactSongTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/TempoSongs.h"

namespace zelbrin::test {
namespace {

class ExactSongTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(song.ReadImage(fixture.image.data(), static_cast<uint32_t>(fixture.image.size()), "beats.mid"),
              0);
    for (int t = 1; t <= song.NumTracks; ++t)
      for (uint32_t n = 0; n < song.Tracks[t].NumMIDImessages; ++n)
        events.push_back(song.Tracks[t].FirstEvent[n]);
  }

  const BeatTempoSong fixture = MakeBeatTempoSong(300);
  TSMF song;
  std::vector<R_MIDI_EVENT> events;
};

TEST_F(ExactSongTimeTest, ExactToTheNanosecondAndWithinHalfAMillisecondOfTheStoredTime) {
  SongClockNs clock;
  ASSERT_GT(events.size(), 1400u);
  for (const R_MIDI_EVENT& e : events) {
    const int64_t at = clock.At(song, e.AbsTicks);
    // at * division vs exact us * division * 1000: at most half a ns apart.
    const __int128 apart = static_cast<__int128>(at) * kBeatTempoDivision -
                           static_cast<__int128>(fixture.ExactScaled(e.AbsTicks)) * 1000;
    EXPECT_LE(2 * (apart < 0 ? -apart : apart), kBeatTempoDivision) << "tick " << e.AbsTicks;
    EXPECT_LE(std::abs(at - int64_t{e.AbsTime} * 1'000'000), 500'000) << "tick " << e.AbsTicks;
  }
}

// The tracks share one clock and ask in turn, so its positions jump back and forth.
TEST_F(ExactSongTimeTest, AnyOrderOfQuestionsGivesTheSameTimes) {
  SongClockNs fresh;
  std::vector<int64_t> expected;
  for (const R_MIDI_EVENT& e : events) {
    fresh.Reset();
    expected.push_back(fresh.At(song, e.AbsTicks));
  }
  std::vector<size_t> order(events.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<std::vector<size_t>> orders = {order, order, order};
  std::reverse(orders[1].begin(), orders[1].end());
  std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(3));
  for (size_t o = 0; o < orders.size(); ++o) {
    SongClockNs shared;
    for (size_t i : orders[o]) ASSERT_EQ(shared.At(song, events[i].AbsTicks), expected[i]) << "order " << o;
  }
}

}  // namespace
}  // namespace zelbrin::test
