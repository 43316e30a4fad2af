// A batch of texts linked in one go gives the chain that inserting them one by one gives.
#include "song/TextBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ReaderFixture.h"

namespace zelbrin {
namespace {

using Text = std::pair<uint32_t, std::string>;

struct Chain {
  std::vector<Text> nodes;  // from the first node on
  std::string reference;    // text of the node the reference points at
  bool operator==(const Chain&) const = default;
};

void PrintTo(const Chain& chain, std::ostream* os) {
  *os << "ref " << chain.reference << ":";
  for (const auto& [ticks, text] : chain.nodes) *os << " " << ticks << "/" << text;
}

Chain Describe(R_TEXT_NODE* reference) {
  Chain chain;
  if (reference == nullptr) return chain;
  chain.reference = reference->Text;
  R_TEXT_NODE* node = reference;
  TTextList::FindFirst(node);
  for (R_TEXT_NODE* prev = nullptr; node != nullptr; prev = node, node = node->Next) {
    EXPECT_EQ(node->Prev, prev);
    chain.nodes.emplace_back(node->AbsTicks, node->Text);
  }
  return chain;
}

// The chain InsertNode builds for the texts, in order, starting from `start`.
Chain Inserted(const std::vector<Text>& start, const std::vector<Text>& texts, int* refused = nullptr) {
  R_TEXT_NODE* chain = nullptr;
  for (const auto& [ticks, text] : start) TTextList::InsertNode(chain, text, ticks);
  int lost = 0;
  for (const auto& [ticks, text] : texts) lost += TTextList::InsertNode(chain, text, ticks) != 0;
  if (refused != nullptr) *refused = lost;
  Chain result = Describe(chain);
  TTextList::DestroyChain(chain);
  return result;
}

Chain Linked(TTextBatch& batch, const std::vector<Text>& start, const std::vector<Text>& texts,
             int* refused = nullptr) {
  R_TEXT_NODE* chain = nullptr;
  for (const auto& [ticks, text] : start) TTextList::InsertNode(chain, text, ticks);
  for (const auto& [ticks, text] : texts) EXPECT_TRUE(batch.Add(ticks, std::string(text)));
  const int lost = batch.LinkInto(chain);
  if (refused != nullptr) *refused = lost;
  EXPECT_TRUE(batch.Empty());
  Chain result = Describe(chain);
  TTextList::DestroyChain(chain);
  return result;
}

// Texts of `tracks` tracks read one after the other, each in tick order, as a file gives them.
std::vector<Text> Tracks(std::mt19937& random, int tracks, int perTrack, uint32_t tickRange) {
  std::vector<Text> texts;
  std::uniform_int_distribution<uint32_t> step(0, tickRange);
  for (int t = 0; t < tracks; ++t) {
    uint32_t ticks = step(random) / 2;
    for (int i = 0; i < perTrack; ++i) {
      ticks += step(random) % 3 == 0 ? 0 : step(random);
      texts.emplace_back(ticks, std::to_string(t) + "." + std::to_string(i));
    }
  }
  return texts;
}

TEST(TextBatch, BuildsTheChainThatInsertingOneByOneBuilds) {
  const std::vector<std::vector<Text>> cases = {
      {{5, "only"}},
      // Three tracks at the same ticks: a track's first text walks back, the later ones forward.
      {{0, "a0"},
       {10, "a1"},
       {20, "a2"},
       {0, "b0"},
       {10, "b1"},
       {20, "b2"},
       {0, "c0"},
       {10, "c1"},
       {20, "c2"}},
      // In front of the first node, behind the last, and equal ticks from behind.
      {{30, "x"}, {10, "y"}, {5, "z"}, {40, "w"}, {30, "v"}, {30, "u"}},
      // An empty text is taken only as the first node.
      {{7, ""}, {8, "a"}, {9, ""}, {6, "b"}},
  };
  for (const auto& texts : cases) {
    TTextBatch batch;
    int linkedLost = -1;
    int insertedLost = -1;
    EXPECT_EQ(Linked(batch, {}, texts, &linkedLost), Inserted({}, texts, &insertedLost)) << texts[0].second;
    EXPECT_EQ(linkedLost, insertedLost);
  }

  // Many tracks of many equal and close ticks, and texts in no order at all.
  std::mt19937 random(21);
  TTextBatch batch;  // reused: what one file leaves must not show in the next
  for (int round = 0; round < 40; ++round) {
    std::vector<Text> texts = Tracks(random, 1 + round % 12, 1 + round * 3, round % 2 ? 4 : 200);
    if (round % 5 == 0) std::shuffle(texts.begin(), texts.end(), random);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(Linked(batch, {}, texts), Inserted({}, texts));
  }
}

TEST(TextBatch, LinksIntoAChainThatAlreadyHoldsNodes) {
  const std::vector<Text> start = {{0, "s0"}, {10, "s1"}, {20, "s2"}};
  const std::vector<Text> texts = {{10, "t0"}, {0, "t1"}, {30, "t2"}, {10, ""}};
  TTextBatch batch;
  int linkedLost = -1;
  int insertedLost = -1;
  EXPECT_EQ(Linked(batch, start, texts, &linkedLost), Inserted(start, texts, &insertedLost));
  EXPECT_EQ(linkedLost, 1);
  EXPECT_EQ(insertedLost, 1);
  R_TEXT_NODE* chain = nullptr;
  EXPECT_EQ(batch.LinkInto(chain), 0);  // an empty batch leaves an empty chain empty
  EXPECT_EQ(chain, nullptr);
}

using TextBatchReading = test::ReaderTest;

TEST_F(TextBatchReading, TextsOfEveryTrackAndEveryKindReachTheirChains) {
  // Equal ticks in three tracks; each kind of text has a chain of its own.
  std::vector<test::TrackBuilder> tracks(3);
  const std::vector<std::string> names = {"a", "b", "c"};
  std::vector<Text> markers;
  for (size_t t = 0; t < tracks.size(); ++t) {
    for (uint32_t i = 0; i < 4; ++i) {
      const std::string id = names[t] + std::to_string(i);
      tracks[t].Meta(i == 0 ? 0 : 96, 0x06, id).Meta(0, 0x07, id);
      markers.emplace_back(96 * i, id);
    }
    tracks[t].EndOfTrack();
  }
  test::SmfBuilder smf(1, 96);
  for (const auto& track : tracks) smf.AddTrack(track);
  ASSERT_EQ(Read(smf.Build()), kSmfOk);
  // The time pass leaves the reference on the first node.
  const std::vector<Text> expected = Inserted({}, markers).nodes;
  EXPECT_EQ(Describe(song->MyTextList.MarkerChain).nodes, expected);
  EXPECT_EQ(Describe(song->MyTextList.CueChain).nodes, expected);
  EXPECT_EQ(song->MyTextList.TextChain, nullptr);

  // A file cut short inside a track keeps the texts read before the cut.
  test::Bytes cut = smf.Build();
  cut.resize(cut.size() - 20);
  ASSERT_NE(Read(cut), kSmfOk);
  const Chain kept = Describe(song->MyTextList.MarkerChain);
  ASSERT_FALSE(kept.nodes.empty());
  EXPECT_LT(kept.nodes.size(), markers.size());
}

}  // namespace
}  // namespace zelbrin
