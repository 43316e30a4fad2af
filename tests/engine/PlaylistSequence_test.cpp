// Auto-play's walk through the playlist, without a window: in turn, at the list's end with and
// without repeat, Next and Previous, and entries taken out while the list plays.
#include "engine/PlaylistSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <string>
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

// The entries loaded by a run of steps, each a clean load; 'n' a song that ended, 's' a skip.
std::vector<int> Steps(PlaylistSequence& seq, size_t count, Repeat repeat, const char* steps) {
  std::vector<int> loaded;
  for (const char* c = steps; *c; ++c) {
    const PlaylistSequence::Step step = seq.Advance(
        count, repeat, *c == 's' ? PlaylistSequence::Cause::Skip : PlaylistSequence::Cause::SongEnded);
    if (step.kind == Kind::Load) {
      loaded.push_back(static_cast<int>(step.entry));
      seq.Loaded();
    } else {
      loaded.push_back(step.kind == Kind::Finished ? kFinished : kNothing);
    }
  }
  return loaded;
}

TEST(PlaylistSequence, RepeatOneHoldsTheSongThatEndedButNotASkip) {
  struct Case {
    const char* what;
    const char* steps;
    std::vector<int> loaded;
  } const cases[] = {
      {"songs end: the first plays on", "nnnn", {0, 0, 0, 0}},
      {"a skip moves on, then that one holds", "nnsn", {0, 0, 1, 1}},
      {"skipping past the end goes round", "ssss", {0, 1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaylistSequence seq;
    seq.Start();
    EXPECT_EQ(Steps(seq, 3, Repeat::One, c.steps), c.loaded);
    EXPECT_TRUE(seq.Running());
  }
  // Previous under repeat one goes back, not round to the song playing.
  PlaylistSequence seq;
  seq.Start();
  Steps(seq, 3, Repeat::One, "ss");
  seq.StepBack(3);
  EXPECT_EQ(Steps(seq, 3, Repeat::One, "n"), std::vector<int>{0});
}

TEST(PlaylistSequence, QueuedEntriesPlayBeforeTheRestWhichGoesOnWhereItWas) {
  PlaylistSequence seq;
  seq.Start();
  EXPECT_EQ(Steps(seq, 5, Repeat::Off, "n"), std::vector<int>{0});
  seq.PlayNext(4);
  seq.PlayNext(2);
  EXPECT_FALSE(seq.CanPrevious(5, Repeat::Off));
  EXPECT_EQ(Steps(seq, 5, Repeat::Off, "nnnnnnn"), (std::vector<int>{4, 2, 1, 2, 3, 4, kFinished}));

  // At the list's last entry a queue still leads on, and Previous from a queued entry goes back
  // to the list entry heard before it.
  seq.Start();
  Steps(seq, 3, Repeat::Off, "nnn");
  EXPECT_FALSE(seq.CanNext(3, Repeat::Off));
  seq.PlayNext(0);
  EXPECT_TRUE(seq.CanNext(3, Repeat::Off));
  EXPECT_EQ(Steps(seq, 3, Repeat::Off, "n"), std::vector<int>{0});
  ASSERT_TRUE(seq.CanPrevious(3, Repeat::Off));
  seq.StepBack(3);
  EXPECT_EQ(Steps(seq, 3, Repeat::Off, "sn"), (std::vector<int>{2, kFinished}));
}

TEST(PlaylistSequence, QueuedEntriesFollowTheListWhenEntriesLeaveIt) {
  PlaylistSequence seq;
  seq.Start();
  Steps(seq, 5, Repeat::Off, "n");  // a b c d e, a playing
  seq.PlayNext(3);                  // d
  seq.PlayNext(1);                  // b
  seq.PlayNext(4);                  // e
  seq.EntryRemoved(1);              // b goes: a c d e
  EXPECT_EQ(seq.Queue(), (std::deque<size_t>{2, 3}));
  EXPECT_EQ(Steps(seq, 4, Repeat::Off, "nnn"), (std::vector<int>{2, 3, 1}));
}

TEST(PlaylistSequence, AReorderedListGoesOnAfterTheSongPlayingAndKeepsItsQueue) {
  // a b c d e: new places of a..e for each case.
  struct Case {
    const char* what;
    std::vector<size_t> newIndex;
    std::vector<int> queued;  // asked for before the reorder, by old index
    std::vector<int> loaded;  // after the reorder, by new index
  } const cases[] = {
      {"e to the front: c and d follow b", {1, 2, 3, 4, 0}, {}, {3, 4, kFinished}},
      {"b to the end: the list is through after it", {0, 4, 1, 2, 3}, {}, {kFinished}},
      {"the queued d keeps its song at its new place", {0, 4, 1, 2, 3}, {3}, {2, kFinished}},
      {"reversed", {4, 3, 2, 1, 0}, {0}, {4, 4, kFinished}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaylistSequence seq;
    seq.Start();
    Steps(seq, 5, Repeat::Off, "nn");  // b playing
    for (int e : c.queued) seq.PlayNext(static_cast<size_t>(e));
    seq.Reordered(c.newIndex);
    EXPECT_EQ(Steps(seq, 5, Repeat::Off, std::string(c.loaded.size(), 'n').c_str()), c.loaded);
  }
  {
    // Queued before the list plays: the queue opens the list with the songs it named.
    PlaylistSequence seq;
    seq.PlayNext(1);
    seq.Reordered({2, 0, 1});
    seq.Start();
    EXPECT_EQ(Steps(seq, 3, Repeat::Off, "nn"), (std::vector<int>{0, 0}));
  }
  {
    // Another list: the old queue would name songs of the other one.
    PlaylistSequence seq;
    seq.Start();
    Steps(seq, 4, Repeat::Off, "nn");
    seq.PlayNext(3);
    seq.ListReplaced();
    EXPECT_TRUE(seq.Queue().empty());
    EXPECT_FALSE(seq.Unqueue(3));
    seq.Start();
    EXPECT_EQ(Steps(seq, 2, Repeat::Off, "nnn"), (std::vector<int>{0, 1, kFinished}));
  }
  {
    PlaylistSequence seq;
    seq.PlayNext(2);
    seq.PlayNext(1);
    EXPECT_TRUE(seq.Unqueue(2));
    EXPECT_EQ(seq.Queue(), std::deque<size_t>{1});
  }
}

// Loads count entries under shuffle and reports them; every load is clean.
std::vector<int> ShuffledRound(PlaylistSequence& seq, size_t count, Repeat repeat) {
  std::vector<int> loaded;
  for (size_t i = 0; i < count; ++i) {
    const PlaylistSequence::Step step = seq.Advance(count, repeat);
    if (step.kind != Kind::Load) return loaded;
    loaded.push_back(static_cast<int>(step.entry));
    seq.Loaded();
  }
  return loaded;
}

bool IsEachOnce(std::vector<int> entries, size_t count) {
  std::sort(entries.begin(), entries.end());
  std::vector<int> all(count);
  std::iota(all.begin(), all.end(), 0);
  return entries == all;
}

TEST(PlaylistSequence, ShufflePlaysEveryEntryOnceBeforeAnyAgain) {
  for (uint32_t seed : {1u, 2u, 3u, 77u}) {
    SCOPED_TRACE(seed);
    PlaylistSequence seq(seed);
    seq.SetShuffle(true, 0);
    seq.Start();
    const std::vector<int> first = ShuffledRound(seq, 9, Repeat::All);
    EXPECT_TRUE(IsEachOnce(first, 9));
    const std::vector<int> second = ShuffledRound(seq, 9, Repeat::All);
    EXPECT_TRUE(IsEachOnce(second, 9));
    // The new round does not open with the song that closed the last one.
    EXPECT_NE(second.front(), first.back());
    // Without repeat the round ends the list.
    seq.Start();
    EXPECT_TRUE(IsEachOnce(ShuffledRound(seq, 9, Repeat::Off), 9));
    EXPECT_EQ(seq.Advance(9, Repeat::Off).kind, Kind::Finished);
  }
  // Different seeds give different orders: the list is not played in turn under another name.
  PlaylistSequence a(1), b(2);
  a.SetShuffle(true, 0);
  b.SetShuffle(true, 0);
  a.Start();
  b.Start();
  EXPECT_NE(ShuffledRound(a, 20, Repeat::Off), ShuffledRound(b, 20, Repeat::Off));
}

TEST(PlaylistSequence, ShuffleKeepsItsRoundWhenTheListChanges) {
  {
    // Switched on after two in turn: those two do not come again in this round.
    PlaylistSequence seq(5);
    seq.Start();
    EXPECT_EQ(Steps(seq, 6, Repeat::Off, "nn"), (std::vector<int>{0, 1}));
    seq.SetShuffle(true, 6);
    std::vector<int> rest = Steps(seq, 6, Repeat::Off, "nnnn");
    for (int& e : rest) e -= 2;
    EXPECT_TRUE(IsEachOnce(rest, 4)) << testing::PrintToString(rest);
    EXPECT_EQ(seq.Advance(6, Repeat::Off).kind, Kind::Finished);
  }
  {
    // One entry heard leaves the list and one is added while the round runs: the rest still
    // plays once each.
    PlaylistSequence seq(9);
    seq.SetShuffle(true, 0);
    seq.Start();
    std::vector<int> heard = Steps(seq, 5, Repeat::Off, "nn");
    seq.EntryRemoved(static_cast<size_t>(heard[0]));
    const int second = heard[1] - (heard[1] > heard[0] ? 1 : 0);
    std::vector<int> round = {second};
    const std::vector<int> after = Steps(seq, 5, Repeat::Off, "nnnn");  // 4 left, 1 added
    round.insert(round.end(), after.begin(), after.end());
    EXPECT_TRUE(IsEachOnce(round, 5)) << testing::PrintToString(round);
    EXPECT_EQ(seq.Advance(5, Repeat::Off).kind, Kind::Finished);
  }
  {
    // Off again, the list goes on in turn after the entry playing.
    PlaylistSequence seq(3);
    seq.SetShuffle(true, 0);
    seq.Start();
    const int heard = Steps(seq, 3, Repeat::Off, "n")[0];
    seq.SetShuffle(false, 3);
    const PlaylistSequence::Step step = seq.Advance(3, Repeat::All);
    ASSERT_EQ(step.kind, Kind::Load);
    EXPECT_EQ(static_cast<int>(step.entry), (heard + 1) % 3);
  }
}

}  // namespace
}  // namespace zelbrin
