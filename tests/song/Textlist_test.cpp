/*
 * Checks a text chain, a doubly linked list of tick-stamped nodes, through inserting, deleting,
 * repairing, breaking into lines and saving. A list holds one pointer into each chain, and that
 * pointer may stand on a node in the middle, so inserts start their search from there and the
 * static helpers take it by reference and move it. Most tests fill the lyric chain with Build, run
 * one step and compare the whole chain as read by Walk. The karaoke tests run the repair before
 * the tags are read, and the save tests work in a temporary folder because files go to the current
 * one.
 */
#include "song/Textlist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "song/LoadLog.h"
#include "song/Messages.h"
#include "support/SmfBuilder.h"

namespace zelbrin {
namespace {

using Node = std::pair<uint32_t, std::string>;

// The chain from its first node as (ticks, text) pairs; also checks that Prev and Next agree.
std::vector<Node> Walk(R_TEXT_NODE* chain) {
  std::vector<Node> nodes;
  // The pointer is this function's own copy, so rewinding it leaves the list's reference where it
  // was. On an empty chain it stays null and the result is an empty vector.
  TTextList::FindFirst(chain);
  for (R_TEXT_NODE* prev = nullptr; chain != nullptr; prev = chain, chain = chain->Next) {
    EXPECT_EQ(chain->Prev, prev);
    nodes.emplace_back(chain->AbsTicks, chain->Text);
  }
  return nodes;
}

// Adds to whatever the lyric chain already holds, so a second call extends the chain instead of
// replacing it. The returned reference stands on the node inserted last, not on the first one.
R_TEXT_NODE* Build(TTextList& list, const std::vector<Node>& nodes) {
  for (const auto& [ticks, text] : nodes) EXPECT_EQ(list.AddLyric(text, ticks), 0);
  return list.LyricChain;
}

// The search has to run both ways: 20 is inserted with the reference on 30 and goes back, while 40
// is inserted with the reference on 5 and goes forward to the end.
TEST(TextlistInsert, KeepsTickOrderFromWhereverTheReferenceStands) {
  TTextList list;
  Build(list, {{10, "a"}, {30, "c"}, {20, "b"}, {5, "first"}, {40, "last"}});
  EXPECT_EQ(list.LyricChain->Text, "last");  // the reference follows the node inserted last
  EXPECT_EQ(Walk(list.LyricChain),
            (std::vector<Node>{{5, "first"}, {10, "a"}, {20, "b"}, {30, "c"}, {40, "last"}}));
}

// Song events of one tick must keep their file order, which holds as long as the reference stays
// on the last insert. Started from an earlier node, the forward search stops at the first node
// that is not earlier, so the new text lands before its equals.
TEST(TextlistInsert, EqualTicksGoBehindFromTheLastInsertedAndInFrontFromAnEarlierNode) {
  TTextList list;
  Build(list, {{0, "x"}, {10, "a"}, {10, "b"}, {10, "c"}});
  EXPECT_EQ(Walk(list.LyricChain), (std::vector<Node>{{0, "x"}, {10, "a"}, {10, "b"}, {10, "c"}}));

  TTextList::FindFirst(list.LyricChain);  // reference on x, in front of the equal nodes
  ASSERT_EQ(list.AddLyric("front", 10), 0);
  EXPECT_EQ(Walk(list.LyricChain),
            (std::vector<Node>{{0, "x"}, {10, "front"}, {10, "a"}, {10, "b"}, {10, "c"}}));
}

// An empty text is accepted as the first node, with return value 0. Once the chain has a node,
// another one is refused with -1 and the chain stays as it was.
TEST(TextlistInsert, EmptyTextOnlyStartsAnEmptyChain) {
  TTextList list;
  EXPECT_EQ(list.AddMarker("", 7), 0);
  EXPECT_EQ(list.AddMarker("", 8), -1);
  EXPECT_EQ(Walk(list.MarkerChain), (std::vector<Node>{{7, ""}}));
}

TEST(TextlistInsert, HundredThousandInOrderNodesAreCountedAndDestroyed) {
  // A quadratic insert or a recursive destroy would not survive a chain of this length.
  TTextList list;
  // Halving i gives pairs of equal ticks, so the equal-tick path is used as well. Every third node
  // from 0 to 99999 is a break, which makes 33333 + 1 = 33334.
  for (uint32_t i = 0; i < 100000; ++i) ASSERT_EQ(list.AddText(i % 3 == 0 ? "\r" : "w", i / 2), 0);
  EXPECT_EQ(TTextList::CountNodes(list.TextChain), 100000);
  EXPECT_EQ(TTextList::CountReturns(list.TextChain), 33334);
  TTextList::DestroyChain(list.TextChain);
  EXPECT_EQ(list.TextChain, nullptr);
  EXPECT_EQ(TTextList::CountNodes(list.TextChain), 0);
}

TEST(TextlistNodes, DeleteMovesTheReferenceToANeighbour) {
  struct Case {
    int index;  // node to delete, from the first
    std::string referenceAfter;
    std::vector<std::string> textsAfter;
  };
  const std::vector<Case> cases = {
      {1, "a", {"a", "c"}},  // middle: to the previous node
      {2, "b", {"a", "b"}},  // last: to the previous node
      {0, "b", {"b", "c"}},  // first: to the next node
  };
  for (const Case& c : cases) {
    TTextList list;
    Build(list, {{1, "a"}, {2, "b"}, {3, "c"}});
    // A copy of the list's pointer, so DeleteNode moves this copy and not the list's own
    // reference.
    R_TEXT_NODE* reference = list.LyricChain;
    TTextList::FindFirst(reference);
    for (int i = 0; i < c.index; ++i) reference = reference->Next;
    TTextList::DeleteNode(reference);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->Text, c.referenceAfter) << "index " << c.index;
    // Deleting the last node frees the one the list still points to, as "c" was inserted last. The
    // list must take over the moved reference before the chain is walked again.
    list.LyricChain = reference;
    std::vector<std::string> texts;
    for (const auto& node : Walk(list.LyricChain)) texts.push_back(node.second);
    EXPECT_EQ(texts, c.textsAfter) << "index " << c.index;
  }

  TTextList single;
  single.AddCuePoint("only", 0);
  // With no neighbour on either side the reference becomes null, which is an empty chain again.
  TTextList::DeleteNode(single.CueChain);
  EXPECT_EQ(single.CueChain, nullptr);
}

TEST(TextlistNodes, FindAndCountOnEmptyAndFilledChains) {
  R_TEXT_NODE* empty = nullptr;
  EXPECT_FALSE(TTextList::FindFirst(empty));
  EXPECT_FALSE(TTextList::FindLast(empty));
  EXPECT_EQ(TTextList::CountReturns(empty), 0);

  TTextList list;
  Build(list, {{0, "\r"}, {1, "a"}, {2, "\rb"}, {3, "\r"}});
  // The reference stands on the last insert at tick 3, so this is the node at tick 2. Both counts
  // have to cover the whole chain from there, not just the rest of it.
  R_TEXT_NODE* middle = list.LyricChain->Prev;
  EXPECT_EQ(TTextList::CountNodes(middle), 4);
  // The nodes at ticks 0, 2 and 3 count: "\rb" is a return too, although text follows the break.
  EXPECT_EQ(TTextList::CountReturns(middle), 3);  // the last node counts too
  R_TEXT_NODE* reference = middle;
  ASSERT_TRUE(TTextList::FindFirst(reference));
  EXPECT_EQ(reference->AbsTicks, 0u);
  ASSERT_TRUE(TTextList::FindLast(reference));
  EXPECT_EQ(reference->AbsTicks, 3u);
}

// A slash or backslash puts a break in front of its word, stamped with the tick of the node
// before: "/next" at 480 follows 400, so its break gets 400. An @-line keeps its mark and has its
// break behind it, at its own tick. A node that is just "\n" or "\x11" turns into a break in
// place, while "\nx" stays as it is.
TEST(TextlistRepair, SlashBackslashAtAndLineFeedBecomeLineBreaks) {
  TTextList list;
  Build(list, {{0, "/first"},
               {400, "word"},
               {480, "/next"},
               {480, "\\same"},
               {500, "@Tag"},
               {600, "\n"},
               {700, "\x11"},
               {800, "\nx"}});
  TTextList::RepairLyricChain(list.LyricChain);
  // The marks go without a trace: a blank in their place would indent the line.
  EXPECT_EQ(Walk(list.LyricChain), (std::vector<Node>{{0, "first"},  // the first node gets no break
                                                      {400, "word"},
                                                      {400, "\r"},  // before the later word
                                                      {480, "next"},
                                                      {480, "\r"},  // same tick: still in front of the word
                                                      {480, "same"},
                                                      {500, "@Tag"},
                                                      {500, "\r"},
                                                      {600, "\r"},
                                                      {700, "\r"},
                                                      {800, "\nx"}}));
}

// Each syllable ends in one blank afterwards, and a closing comma or full stop gives way to it.
// The comma of "zwei," leaves a break at its tick 20, whereas the single full stop of "St." goes
// without one.
TEST(TextlistLineBreaks, CommasAndFullStopsEndLinesExceptAtTheEnds) {
  TTextList list;
  Build(list, {{0, "Wort,"}, {10, "eins"}, {20, "zwei,"}, {30, "St."}, {40, "drei"}, {50, "vier."}});
  TTextList::AddLineBreaks(list.LyricChain);
  EXPECT_EQ(Walk(list.LyricChain), (std::vector<Node>{{0, "Wort "},  // the first node gets no break
                                                      {10, "eins "},
                                                      {20, "zwei "},
                                                      {20, "\r"},
                                                      {30, "St "},
                                                      {40, "drei "},
                                                      {50, "vier "}}));  // nor the last
}

// "Ende.." loses its last full stop to the blank, and the one that remains now stands before a
// blank, just as in "Satz. ". Both get a break at their own tick, here even behind the first node.
TEST(TextlistLineBreaks, FullStopBeforeATrailingBlankEndsALine) {
  TTextList list;
  Build(list, {{0, "Ende.."}, {10, "Satz. "}, {20, "x"}});
  TTextList::AddLineBreaks(list.LyricChain);
  EXPECT_EQ(Walk(list.LyricChain),
            (std::vector<Node>{{0, "Ende. "}, {0, "\r"}, {10, "Satz. "}, {10, "\r"}, {20, "x "}}));
}

// The break carries tick 10 like "b " but is placed behind all nodes of that tick, so "c" still
// ends up on the earlier line.
TEST(TextlistLineBreaks, BreakGoesBehindANextNodeOnTheSameTick) {
  TTextList list;
  Build(list, {{0, "a"}, {10, "b,"}, {10, "c"}, {20, "d"}});
  TTextList::AddLineBreaks(list.LyricChain);
  // The walk resumes behind the inserted break, so "c" keeps its text as it was.
  EXPECT_EQ(Walk(list.LyricChain),
            (std::vector<Node>{{0, "a "}, {10, "b "}, {10, "c"}, {10, "\r"}, {20, "d "}}));
}

// LoadLog is shared by the whole program. It is emptied before and after each test, so that one
// test's messages can't turn up in another's comparison.
class TextlistKaraoke : public ::testing::Test {
 protected:
  void SetUp() override { LoadLog.clear(); }
  void TearDown() override { LoadLog.clear(); }
};

TEST_F(TextlistKaraoke, TagLinesMoveIntoTheTagsAndTheTitleOpensTheLyrics) {
  TTextList list;
  // As the reader hands it over: @-lines each followed by a break node, then the lyrics.
  Build(list, {{0, "@KMIDI KARAOKE FILE"},
               {0, "@V0100"},
               {0, "@TSong"},
               {0, "@TArtist"},
               {0, "@LENGL"},
               {0, "@IInfo 1"},
               {0, "@IInfo 2"},
               {0, "@WWarn"},
               {0, "@XOdd"},
               {0, "@"},
               {0, "\r"},
               {480, "Hel"},
               {500, "lo"}});
  // The repair comes first: it puts a break behind each @-line, and the tag reader then has to
  // take out the line together with that break.
  TTextList::RepairLyricChain(list.LyricChain);
  list.ReadKaraokeTags();

  // A reference into the list, so the checks after ClearKaraokeTags see the emptied tags and not
  // an old copy.
  const TKaraokeFileTags& tags = list.KaraokeTags;
  EXPECT_EQ(tags.KTag, "@KMIDI KARAOKE FILE");
  EXPECT_EQ(tags.VTag, "@V0100");
  EXPECT_EQ(tags.LTag, "@LENGL");
  // Further title lines are joined with " - ". The stored tag keeps each "@T", while the title
  // node in the chain is written without them.
  EXPECT_EQ(tags.TTag, "@TSong - @TArtist");
  EXPECT_EQ(tags.ITags, (std::vector<std::string>{"@IInfo 1", "@IInfo 2"}));
  EXPECT_EQ(tags.WTags, (std::vector<std::string>{"@WWarn"}));
  EXPECT_EQ(LoadLog, (std::vector<std::string>{"Unknown Karaoke Tag:  @XOdd", "Unknown Karaoke Tag:  @"}));
  // Unknown tags leave the chain as well, after being logged. Just the title and two breaks remain
  // in front of the first syllable, all at tick 0.
  EXPECT_EQ(Walk(list.LyricChain),
            (std::vector<Node>{{0, "Song - Artist"}, {0, "\r"}, {0, "\r"}, {480, "Hel"}, {500, "lo"}}));

  list.ClearKaraokeTags();
  EXPECT_TRUE(tags.KTag.empty() && tags.VTag.empty() && tags.LTag.empty() && tags.TTag.empty());
  EXPECT_TRUE(tags.ITags.empty() && tags.WTags.empty());
}

// Each case goes through the repair and the tag reader. Two breaks open the result even with no
// title or with an empty chain. Text in front of the tag block is dropped, but without such a
// block the first syllable must survive.
TEST_F(TextlistKaraoke, OnlyTagsAndBreaksLeaveTheLyrics) {
  struct Case {
    const char* what;
    std::vector<Node> before;
    std::vector<Node> after;
  };
  const std::vector<Case> cases = {
      {"a line in front of the tag block describes the file",
       {{0, "Song text"}, {0, "@KMIDI KARAOKE FILE"}, {0, "@TT"}, {480, "Hel"}},
       {{0, "T"}, {0, "\r"}, {0, "\r"}, {480, "Hel"}}},
      {"no tag block: the first syllable stays",
       {{0, "\\Gr\xfc"},
        {10,
         "\xdf"
         "e "},
        {20, "/dir"}},
       {{0, "\r"},
        {0, "\r"},
        {0, "Gr\xfc"},
        {10,
         "\xdf"
         "e "},
        {10, "\r"},
        {20, "dir"}}},
      {"a title among the syllables leaves with its break",
       {{0, "Hal"}, {10, "lo "}, {15, "@TLied"}, {20, "du"}},
       {{0, "Lied"}, {0, "\r"}, {0, "\r"}, {0, "Hal"}, {10, "lo "}, {20, "du"}}},
      {"only tags: the last one leaves as well",
       {{0, "@KMIDI KARAOKE FILE"}, {0, "@TTitle"}},
       {{0, "Title"}, {0, "\r"}, {0, "\r"}}},
      {"no title: no empty title node either", {}, {{0, "\r"}, {0, "\r"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTextList list;
    Build(list, c.before);
    TTextList::RepairLyricChain(list.LyricChain);
    list.ReadKaraokeTags();
    EXPECT_EQ(Walk(list.LyricChain), c.after);
  }
}

TEST(TextlistLineBreaks, LinesWiderThanThePanelAreBrokenAtWordEndsOrSyllables) {
  // Line widths in columns after the breaking, for a chain of n syllables each.
  auto widths = [](const std::string& syllable, int n, TextCodec codec, int columnsEach) {
    TTextList list;
    for (int i = 0; i < n; ++i) list.AddLyric(syllable, static_cast<uint32_t>(i * 10));
    TTextList::BreakLongLines(list.LyricChain, codec, 60);
    // One line is open from the start, so a chain without breaks gives one entry. A break at the
    // very end would show up as a trailing 0.
    std::vector<int> lines{0};
    for (const auto& [ticks, text] : Walk(list.LyricChain)) {
      if (text == "\r")
        lines.push_back(0);
      else
        lines.back() += columnsEach;
    }
    return lines;
  };
  // 20 syllables of 3 columns fill the 60 exactly, and a full line still fits.
  EXPECT_EQ(widths("la ", 20, TextCodec::UTF8, 3), (std::vector<int>{60}));          // fits: kept
  // 90 columns are too many. Each syllable ends a word here, and the lines come out as ten
  // syllables each, not as 60 and 30.
  EXPECT_EQ(widths("la ", 30, TextCodec::UTF8, 3), (std::vector<int>{30, 30, 30}));  // at word ends
  // Without a blank to break at, the line is filled to the limit: 15 syllables of 4 columns make
  // 60, and the other 5 make 20.
  EXPECT_EQ(widths("Wort", 20, TextCodec::UTF8, 4), (std::vector<int>{60, 20}));     // no word end
  // Ideographs take two columns each; Shift-JIS bytes are read as such.
  EXPECT_EQ(widths("\x8B\xF3", 40, TextCodec::ShiftJIS, 2), (std::vector<int>{60, 20}));

  TTextList list;
  Build(list, {{0, "lalala "}, {10, "\r"}, {20, "la"}, {30, "la"}});
  TTextList::BreakLongLines(list.LyricChain, TextCodec::UTF8, 6);
  // The break sits between the syllables with the earlier one's tick.
  EXPECT_EQ(Walk(list.LyricChain), (std::vector<Node>{{0, "lalala "}, {10, "\r"}, {20, "la"}, {30, "la"}}));
  // Extends the same chain: "la", "la" and "lala" now make 8 columns against a limit of 6, so a
  // break with tick 30 goes before "lala". The break already at tick 10 must not be doubled.
  Build(list, {{40, "lala"}});
  TTextList::BreakLongLines(list.LyricChain, TextCodec::UTF8, 6);
  EXPECT_EQ(
      Walk(list.LyricChain),
      (std::vector<Node>{{0, "lalala "}, {10, "\r"}, {20, "la"}, {30, "la"}, {30, "\r"}, {40, "lala"}}));
}

TEST(TextlistEnd, EveryChainEndsWithALineBreakAtItsLastTick) {
  const std::vector<std::pair<std::vector<Node>, std::vector<Node>>> cases = {
      {{{0, "Ho"}, {90, "he."}}, {{0, "Ho"}, {90, "he."}, {90, "\r"}}},
      {{{0, "Ho"}, {90, "\r"}}, {{0, "Ho"}, {90, "\r"}}},  // already closed
      {{}, {}},
  };
  for (const auto& [before, after] : cases) {
    TTextList list;
    Build(list, before);
    // The added break takes the tick of the last node, 90 in the first case. An empty chain stays
    // empty and does not gain a lone break.
    TTextList::EndWithLineBreak(list.LyricChain);
    EXPECT_EQ(Walk(list.LyricChain), after);
  }
}

// The save functions get a bare base name and write to the current folder, so each test runs
// inside its own temporary folder.
class TextlistSave : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = test::MakeTempDir();
    std::filesystem::current_path(dir_);
    // The hook refers to this fixture, so it has to be removed in TearDown before the object is
    // gone.
    SetMessageHook([this](const std::string& text) { messages_.push_back(text); });
  }
  void TearDown() override {
    SetMessageHook(nullptr);
    // The process has to leave the temporary folder before the folder is deleted.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static std::string Read(const std::string& name) {
    // Binary mode keeps "\r\n" as written, since the tests compare line ends byte for byte.
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path previous_;
  std::string dir_;
  std::vector<std::string> messages_;
};

TEST_F(TextlistSave, WritesHeaderThenTextsWithBreaksAfterFullStopsAndBreakNodes) {
  TTextList list;
  Build(list, {{0, "Title"},
               {0, "\r"},
               {0, "\r"},
               {10, "Hel"},
               {20, "lo "},
               {30, "w\xF6rld."},  // Windows-1252, as files hold it
               {40, "."},
               {50, "end"}});
  list.AddText("Text.", 0);

  // A base name without a folder, as BaseName gives for "mein.mid".
  EXPECT_EQ(list.SaveLyricList("mein"), "mein");
  EXPECT_EQ(list.SaveTextList("mein"), "mein");
  EXPECT_TRUE(messages_.empty());

  const std::string lyrics = Read("mein_Lyrik.txt");
  // The header ends at the first empty line. The lyrics contain the same four bytes behind
  // "Title", so the search must take the first match.
  const size_t header = lyrics.find("\r\n\r\n");
  ASSERT_NE(header, std::string::npos);
  // "mein_Lyrik.txt" has 14 characters and three blanks follow, which makes 17. The date and time
  // behind them change with each run, so just their length is checked.
  EXPECT_EQ(lyrics.substr(0, 17), "mein_Lyrik.txt   ");
  EXPECT_GE(header, 17u + 10u);  // some date and time follows
  // A break node and a syllable ending in a full stop both write "\r\n", but the lone "." does
  // not.
  EXPECT_EQ(lyrics.substr(header + 4), "Title\r\n\r\nHello w\xC3\xB6rld.\r\n.end");
  EXPECT_EQ(Read("mein_Text.txt").substr(Read("mein_Text.txt").find("\r\n\r\n") + 4), "Text.\r\n");
}

TEST_F(TextlistSave, WritesTheSongsCodePageAsUTF8) {
  TTextList list;
  list.Encoding = TextCodec::Windows1251;
  Build(list, {{0, "\xCA\xE0\xEB\xE8"}, {10, "\xED\xEA\xE0"}});  // Кали нка
  EXPECT_EQ(list.SaveLyricList("kalinka"), "kalinka");
  const std::string russian = Read("kalinka_Lyrik.txt");
  EXPECT_EQ(russian.substr(russian.find("\r\n\r\n") + 4), "Калинка");

  // A Shift-JIS character split over two syllables is written whole.
  list.Encoding = TextCodec::ShiftJIS;
  // Empties the chain first. Otherwise the Russian syllables at ticks 0 and 10 would be mixed in
  // with the new ones.
  TTextList::DestroyChain(list.LyricChain);
  // The second character has its lead byte 0x82 in the first node and 0xAD in the next, so the
  // bytes must be joined before they are converted. Node by node, the character would be lost.
  Build(list, {{0, "\x82\xB3\x82"}, {10, "\xAD\x82\xE7"}});  // さく ら
  EXPECT_EQ(list.SaveLyricList("sakura"), "sakura");
  const std::string japanese = Read("sakura_Lyrik.txt");
  EXPECT_EQ(japanese.substr(japanese.find("\r\n\r\n") + 4), "さくら");
}

TEST_F(TextlistSave, ReplacesAnOldFileAndReportsOneThatCannotBeCreated) {
  TTextList list;
  list.AddLyric("neu", 0);
  { std::ofstream("alt_Lyrik.txt") << std::string(1000, 'q'); }
  ASSERT_EQ(list.SaveLyricList("alt"), "alt");
  // The old content is longer than the new, so a file that was overwritten but not shortened would
  // still hold some of it.
  EXPECT_EQ(Read("alt_Lyrik.txt").find('q'), std::string::npos);

  // A folder of the same name makes creating the file fail. The save then returns an empty name in
  // place of the base name and reports one message.
  std::filesystem::create_directory("busy_Text.txt");
  list.AddText("t", 0);
  EXPECT_EQ(list.SaveTextList("busy"), "");
  EXPECT_EQ(messages_, (std::vector<std::string>{"Error while FileCreate !"}));
}

}  // namespace
}  // namespace zelbrin
