// Auto-play's walk through the playlist, without a window: in turn, at the list's end with and
// without repeat, Next and Previous, and entries taken out while the list plays.
#include "engine/PlaylistSequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelbrin {
namespace {

using Repeat = PlaylistSequence::Repeat;
using Kind = PlaylistSequence::Step::Kind;

constexpr int kFinished = -1;
constexpr int kNothing = -2;

// The entries that a start and then steps-1 ends of songs load, each load a clean one; kFinished
// or kNothing where no entry loads.
std::vector<int> Walk(PlaylistSequence& seq, size_t count, Repeat repeat, int steps) {
  std::vector<int> loaded;
  seq.Start();
  for (int i = 0; i < steps; ++i) {
    const PlaylistSequence::Step step = seq.Advance(count, repeat);
    if (step.kind == Kind::Load) {
      loaded.push_back(static_cast<int>(step.entry));
      seq.Loaded();
    } else {
      loaded.push_back(step.kind == Kind::Finished ? kFinished : kNothing);
    }
  }
  return loaded;
}

// A sequence playing entry `playing` (from 0) of its list.
PlaylistSequence Playing(size_t count, int playing) {
  PlaylistSequence seq;
  seq.Start();
  for (int i = 0; i <= playing; ++i) {
    seq.Advance(count, Repeat::Off);
    seq.Loaded();
  }
  return seq;
}

struct WalkCase {
  const char* what;
  size_t count;
  Repeat repeat;
  std::vector<int> loaded;
  bool runningAfter;
};

TEST(PlaylistSequence, PlaysTheListInTurnAndEndsOrGoesRound) {
  const WalkCase cases[] = {
      {"three, no repeat", 3, Repeat::Off, {0, 1, 2, kFinished}, false},
      {"three, repeat", 3, Repeat::All, {0, 1, 2, 0, 1}, true},
      {"one, repeat: it plays again", 1, Repeat::All, {0, 0, 0}, true},
      {"one, no repeat", 1, Repeat::Off, {0, kFinished}, false},
      {"empty: nothing changes", 0, Repeat::All, {kNothing, kNothing}, true},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlaylistSequence seq;
    EXPECT_EQ(Walk(seq, c.count, c.repeat, static_cast<int>(c.loaded.size())), c.loaded);
    EXPECT_EQ(seq.Running(), c.runningAfter);
  }
}

TEST(PlaylistSequence, TheEndOfTheListStartsOverFromTheFirstEntry) {
  PlaylistSequence seq;
  Walk(seq, 2, Repeat::Off, 3);
  EXPECT_FALSE(seq);
  EXPECT_EQ(seq.NextIndex(), 0);
  // A new start plays the list from its beginning again.
  EXPECT_EQ(Walk(seq, 2, Repeat::Off, 1), std::vector<int>{0});
  EXPECT_EQ(seq.NextIndex(), 1);
}

TEST(PlaylistSequence, AnEntryThatFailsToLoadIsNotPassed) {
  PlaylistSequence seq = Playing(3, 0);
  const PlaylistSequence::Step step = seq.Advance(3, Repeat::Off);
  ASSERT_EQ(step.kind, Kind::Load);
  EXPECT_EQ(step.entry, 1u);
  seq.Stop();  // the window stops auto-play instead of calling Loaded
  EXPECT_FALSE(seq.Running());
  EXPECT_EQ(seq.NextIndex(), 1);
  // Off, Next starts the list again; Previous has nothing playing to go back from.
  EXPECT_TRUE(seq.CanNext(3, Repeat::Off));
  EXPECT_FALSE(seq.CanPrevious(3, Repeat::All));
}

struct SkipCase {
  size_t count;
  int playing;  // -1: auto-play is off
  Repeat repeat;
  bool canNext, canPrevious;
  bool stopped = false;  // auto-play switched off while that entry played
};

TEST(PlaylistSequence, NextAndPreviousAreOfferedWhereTheyLead) {
  const SkipCase cases[] = {
      {0, -1, Repeat::All, false, false},      // an empty list offers nothing
      {2, -1, Repeat::Off, true, false},       // Next starts auto-play
      {3, 0, Repeat::Off, true, false},        // the first entry has none before it
      {3, 0, Repeat::All, true, true},         // ... unless the list goes round
      {3, 1, Repeat::Off, true, true},         // in the middle both lead somewhere
      {3, 2, Repeat::Off, false, true},        // the last entry, no repeat
      {3, 2, Repeat::All, true, true},         // ... round to the first
      {1, 0, Repeat::All, true, true},         // a list of one goes round to itself
      {3, 2, Repeat::Off, true, false, true},  // stopped at the last entry: Next starts again
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.playing << " of " << c.count
                                    << (c.repeat == Repeat::All ? ", repeat" : "")
                                    << (c.stopped ? ", stopped" : ""));
    PlaylistSequence seq = c.playing >= 0 ? Playing(c.count, c.playing) : PlaylistSequence();
    if (c.stopped) seq.Stop();
    EXPECT_EQ(seq.CanNext(c.count, c.repeat), c.canNext);
    EXPECT_EQ(seq.CanPrevious(c.count, c.repeat), c.canPrevious);
  }
}

TEST(PlaylistSequence, PreviousLoadsTheEntryBeforeTheOnePlaying) {
  struct Case {
    size_t count;
    int playing;
    size_t loaded;
  } const cases[] = {
      {3, 1, 0},
      {3, 2, 1},
      {3, 0, 2},  // from the first entry round to the last
      {1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.playing << " of " << c.count);
    PlaylistSequence seq = Playing(c.count, c.playing);
    seq.StepBack(c.count);
    const PlaylistSequence::Step step = seq.Advance(c.count, Repeat::All);
    ASSERT_EQ(step.kind, Kind::Load);
    EXPECT_EQ(step.entry, c.loaded);
  }
}

TEST(PlaylistSequence, PreviousStaysInsideTheListWhereverItStands) {
  // Before anything loaded the entry due next is the first: stepping back must still name an
  // entry of the list, not one before it.
  for (size_t count : {1u, 2u, 5u}) {
    SCOPED_TRACE(count);
    PlaylistSequence seq;
    seq.Start();
    seq.StepBack(count);
    EXPECT_GE(seq.NextIndex(), 0);
    EXPECT_LT(static_cast<size_t>(seq.NextIndex()), count);
  }
}

TEST(PlaylistSequence, RemovingAnEntryKeepsWhatComesNext) {
  struct Case {
    const char* what;
    size_t removed;
    size_t countAfter;
    int loadedNext;  // what the end of the song playing loads; kFinished without one
  } const cases[] = {
      // The list a b c d, with b (index 1) playing: c comes next.
      {"one before the playing entry", 0, 3, 1},  // b c d: c is index 1
      {"the playing entry", 1, 3, 1},             // a c d
      {"the entry due next", 2, 3, 2},            // a b d: d follows instead
      {"one after the next", 3, 3, 2},            // a b c
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaylistSequence seq = Playing(4, 1);
    seq.EntryRemoved(c.removed);
    const PlaylistSequence::Step step = seq.Advance(c.countAfter, Repeat::Off);
    ASSERT_EQ(step.kind, Kind::Load);
    EXPECT_EQ(static_cast<int>(step.entry), c.loadedNext);
  }
  // The last entry playing and taken out: the list is through.
  PlaylistSequence seq = Playing(2, 1);
  seq.EntryRemoved(1);
  EXPECT_EQ(seq.Advance(1, Repeat::Off).kind, Kind::Finished);
}

}  // namespace
}  // namespace zelbrin
