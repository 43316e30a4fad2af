/*
 * Checks how SysEx messages are cut out of a file image, linked into a chain and printed as hex.
 * The add tests hand AddSysEx a cursor, a tick, a length and the last readable byte, then compare
 * its result, the new cursor and the chain. After an add the list's reference stands on the newest
 * node, so tests walk back with FindFirst to see the file order. Each test builds its own lists
 * and shares no state with the others.
 */
#include "song/SysExlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zelbrin {
namespace {

using Bytes = std::vector<uint8_t>;

// The image lives in a heap block of exactly its size, so a read past `last` is caught by ASan.
struct Image {
  explicit Image(const Bytes& bytes) : size(bytes.size()), data(new uint8_t[bytes.size()]) {
    std::copy(bytes.begin(), bytes.end(), data.get());
  }
  const uint8_t* At(size_t i) const { return data.get() + i; }
  // The address of the last byte itself, not one past it, which is how AddSysEx takes its bound.
  // The image must not be empty, or this would point in front of the block.
  const uint8_t* Last() const { return data.get() + size - 1; }
  size_t size;
  std::unique_ptr<uint8_t[]> data;
};

// Size counts the leading F0 and the closing F7 as well, so five file bytes ending in F7 give six
// here.
Bytes Data(const R_SYSEX_NODE* node) {
  return Bytes(node->Data, node->Data + node->Size);
}

TEST(SysExlistAdd, StoresTheMessageUpToTheFirstF7InsideItsLength) {
  struct Case {
    const char* name;
    Bytes image;  // starts right after the length byte
    uint32_t len;
    bool stored;
    Bytes data;
    size_t cursorAfter;
  };
  // The cursor moves by the full length even when the message is dropped or its F7 comes early:
  // length 3 with F7 at index 1 stores F0 41 F7 but still moves by 3. A length of 200 over a
  // two-byte image stops at 2, just behind the last byte.
  const std::vector<Case> cases = {
      {"gm system on",
       {0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00},
       5,
       true,
       {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
       5},
      {"length below 2 is skipped", {0xF7, 0x00, 0x90}, 1, false, {}, 1},
      {"length 0", {0x00, 0xF7}, 0, false, {}, 0},
      // Nothing between F0 and F7: dropped, as the writer could not write it back.
      {"only F7", {0xF7, 0x00, 0x00}, 2, false, {}, 2},
      {"F7 behind the length is not taken", {0x41, 0x10, 0xF7, 0x90}, 2, false, {}, 2},
      {"bytes behind the F7 inside the length", {0x41, 0xF7, 0x10}, 3, true, {0xF0, 0x41, 0xF7}, 3},
      {"no F7 before the end", {0x41, 0x10, 0x42, 0x12}, 4, false, {}, 4},
      {"length beyond the image", {0x41, 0xF7}, 200, true, {0xF0, 0x41, 0xF7}, 2},
      {"length beyond the image, no F7", {0x41, 0x42}, 200, false, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(c.image);
    TSysExList list;
    const uint8_t* cursor = image.At(0);
    EXPECT_EQ(list.AddSysEx(cursor, 96, c.len, image.Last()), c.stored);
    EXPECT_EQ(cursor - image.At(0), static_cast<ptrdiff_t>(c.cursorAfter));
    EXPECT_EQ(list.NumSysExMessages(), c.stored ? 1u : 0u);
    if (c.stored) {
      ASSERT_NE(list.SysExChain, nullptr);
      EXPECT_EQ(list.SysExChain->AbsTicks, 96u);
      EXPECT_EQ(Data(list.SysExChain), c.data);
    } else {
      EXPECT_EQ(list.SysExChain, nullptr);
    }
  }
}

TEST(SysExlistAdd, AnF7BehindTheLastByteIsNotSeen) {
  Image image({0x7E, 0x7F, 0xF7});
  TSysExList list;
  const uint8_t* cursor = image.At(0);
  // The bound leaves two of the three bytes readable, so the F7 at index 2 is missed and the
  // cursor stops on it.
  EXPECT_FALSE(list.AddSysEx(cursor, 0, 3, image.At(1)));
  EXPECT_EQ(cursor, image.At(2));
  EXPECT_EQ(list.SysExChain, nullptr);

  const uint8_t* atEnd = image.Last() + 1;  // a decoder may stand just past the image
  EXPECT_FALSE(list.AddSysEx(atEnd, 0, 3, image.Last()));
  EXPECT_EQ(atEnd, image.Last() + 1);
}

TEST(SysExlistAdd, LaterMessagesAppendBehindTheReferenceInFileOrder) {
  Image image({0x01, 0xF7, 0x02, 0x03, 0xF7, 0x04, 0xF7});
  TSysExList list;
  const uint8_t* cursor = image.At(0);
  ASSERT_TRUE(list.AddSysEx(cursor, 0, 2, image.Last()));
  EXPECT_EQ(cursor, image.At(2));
  ASSERT_TRUE(list.AddSysEx(cursor, 10, 3, image.Last()));
  EXPECT_EQ(cursor, image.At(5));
  ASSERT_TRUE(list.AddSysEx(cursor, 5, 2, image.Last()));  // file order, not tick order
  EXPECT_EQ(cursor, image.At(7));
  EXPECT_EQ(list.NumSysExMessages(), 3u);

  // A copy of the reference: FindFirst and FindLast move the pointer they are given, and the
  // list's own must stay on the newest node for the comparison below.
  R_SYSEX_NODE* node = list.SysExChain;
  EXPECT_EQ(Data(node), (Bytes{0xF0, 0x04, 0xF7}));
  ASSERT_TRUE(TSysExList::FindFirst(node));
  EXPECT_EQ(node->Prev, nullptr);
  EXPECT_EQ(Data(node), (Bytes{0xF0, 0x01, 0xF7}));
  ASSERT_EQ(node->Next->Prev, node);
  EXPECT_EQ(Data(node->Next), (Bytes{0xF0, 0x02, 0x03, 0xF7}));
  EXPECT_EQ(node->Next->Next->AbsTicks, 5u);
  ASSERT_TRUE(TSysExList::FindLast(node));
  EXPECT_EQ(node, list.SysExChain);

  EXPECT_EQ(list.DestroyChain(), 0);
  EXPECT_EQ(list.SysExChain, nullptr);
  EXPECT_EQ(list.NumSysExMessages(), 0u);
  EXPECT_FALSE(TSysExList::FindFirst(list.SysExChain));
  EXPECT_FALSE(TSysExList::FindLast(list.SysExChain));
}

TEST(SysExlistAdd, LongChainIsDestroyedFromAnyReference) {
  // A recursive destroy would run out of stack on a chain of this length.
  Image image({0x43, 0xF7});
  TSysExList list;
  for (uint32_t i = 0; i < 100000; ++i) {
    // The cursor is set back each round, because every add leaves it behind the two bytes.
    const uint8_t* cursor = image.At(0);
    ASSERT_TRUE(list.AddSysEx(cursor, i, 2, image.Last()));
  }
  EXPECT_EQ(list.NumSysExMessages(), 100000u);
  // The reference now has nodes on both sides, so destroying only forwards or only backwards from
  // it would miss some.
  list.SysExChain = list.SysExChain->Prev;  // not the first node
  EXPECT_EQ(list.DestroyChain(), 0);
  EXPECT_EQ(list.NumSysExMessages(), 0u);
}

TEST(SysExlistHex, DollarThenEachByteAsTwoDigitsAndABlank) {
  const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  EXPECT_EQ(SysExToHex(gmOn, 6), "$F0 7E 7F 09 01 F7 ");
  const uint8_t low[] = {0x00, 0x0a, 0xab};
  EXPECT_EQ(SysExToHex(low, 3), "$00 0A AB ");
  // With size 0 no byte is printed, and the dollar stands without a blank.
  EXPECT_EQ(SysExToHex(gmOn, 0), "$");
}

}  // namespace
}  // namespace zelbrin
