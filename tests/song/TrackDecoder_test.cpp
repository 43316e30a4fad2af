// The track chunk decoder: what each kind of event leaves in the song, and that no input makes it
// read outside the file image.
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>
#include <vector>

#include "ReaderFixture.h"
#include "song/SmfBytes_p.h"

namespace zelbrin::test {
namespace {

// Header (14 bytes), "MTrk" and the chunk length: where the first track's events begin.
constexpr uint32_t kFirstBody = 22;

// Expected log lines need this where a number is worked out at run time, such as the length of a
// file the test has just built.
std::string Hex8(uint32_t v) {
  return "$" + HexText(v, 8);
}

// A data byte gives -1 here, so it can't be mistaken for a length. ShortMessageLength differs: it
// gives 0 for data bytes and also for SysEx and undefined bytes, which count as 1 here. The cases
// sit on the edges of the status ranges, such as 0xBF with 3 bytes and 0xC0 with 2.
TEST(TrackDecoderBytes, StatusLengthTable) {
  // SysEx is read by its length field, and an undefined byte is passed over alone.
  const std::vector<std::pair<uint8_t, int>> cases = {
      {0x00, -1}, {0x7F, -1}, {0x80, 3}, {0xBF, 3}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
      {0xF1, 2},  {0xF2, 3},  {0xF3, 2}, {0xF6, 1}, {0xF8, 1}, {0xFE, 1}, {0xFF, 1},
      {0xF0, 1},  {0xF7, 1},  {0xF4, 1}, {0xF5, 1}, {0xF9, 1}, {0xFD, 1},
  };
  // A uint8_t would be printed as a character, so the status is widened to int for the failure
  // text.
  for (const auto& [status, length] : cases) EXPECT_EQ(iStatusLength(status), length) << int{status};
}

// Both readers move the cursor p forward and take the address of the last readable byte, not the
// one behind it. They return false when the bytes run out before the number is complete.
TEST(TrackDecoderBytes, NumberReadersNeverPassTheLastByte) {
  // For a failing case the value is noted but not compared; only the result and the number of
  // bytes consumed count there.
  struct Case {
    Bytes bytes;
    bool ok;
    uint32_t value;
    size_t consumed;
  };
  // Each byte adds seven bits, so 81 00 is 1 * 128 + 0 = 128, and four bytes hold at most 28 bits,
  // 0x0FFFFFFF. In the five-byte case the fourth byte still asks for another one, but the reader
  // stops there and leaves the 7F unread.
  const std::vector<Case> varLength = {
      {{0x00}, true, 0, 1},
      {{0x81, 0x00, 0x55}, true, 128, 2},
      {{0xFF, 0xFF, 0xFF, 0x7F}, true, 0x0FFFFFFF, 4},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0x0FFFFFFF, 4},  // at most four bytes
      {{0x81}, false, 1, 1},
      {{0x81, 0x80}, false, 128, 2},
  };
  for (const Case& c : varLength) {
    const uint8_t* p = c.bytes.data();
    uint32_t value = 0;
    // The end argument is size - 1 because the limit is inclusive. With a one-byte input the
    // cursor starts on the limit and that byte may still be read.
    EXPECT_EQ(readVarLength(p, c.bytes.data() + c.bytes.size() - 1, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
    // Checked after a failure too: 81 80 runs out after both bytes, and the cursor must stand just
    // behind them, no further.
    EXPECT_EQ(static_cast<size_t>(p - c.bytes.data()), c.consumed);
  }

  // Here n is the byte count asked for, which the reader bends to between one and four, so
  // consumed can differ from it.
  struct BigCase {
    uint32_t n;
    Bytes bytes;
    bool ok;
    uint32_t value;
    size_t consumed;
  };
  // A count of 0 still takes one byte, and a count of 6 stops after four, as the result has only
  // 32 bits. Three bytes asked of two fail with both consumed. 07 A1 20 gives 0x07A120, and the 99
  // behind it stays unread.
  const std::vector<BigCase> bigEndian = {
      {0, {0x12, 0x34}, true, 0x12, 1},
      {3, {0x07, 0xA1, 0x20, 0x99}, true, 0x07A120, 3},
      {6, {1, 2, 3, 4, 5, 6}, true, 0x01020304, 4},
      {3, {0x07, 0xA1}, false, 0, 2},
  };
  for (const BigCase& c : bigEndian) {
    const uint8_t* p = c.bytes.data();
    uint32_t value = 0;
    EXPECT_EQ(readBigEndian(p, c.bytes.data() + c.bytes.size() - 1, c.n, value), c.ok) << c.n;
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(static_cast<size_t>(p - c.bytes.data()), c.consumed);
  }
}

using TrackDecoder = ReaderTest;

// Stored messages hold the status in the low byte and the data bytes above it, so 90 3C 40 becomes
// 0x403C90. The text between the first two notes must not clear the running status, or the 3E 40
// that follows would have no status to belong to.
TEST_F(TrackDecoder, ChannelEventsWithRunningStatusAcrossMetaEvents) {
  ASSERT_EQ(ReadTracks({TrackBuilder()
                            .NoteOn(0, 0, 0x3C, 0x40)
                            .Text(0, "x")
                            .Running(10, 0x3E, 0x40)
                            .NoteOn(10, 1, 0x3C, 0)  // velocity 0 stays a note-on
                            .Program(5, 2, 7)
                            .Running(5, 8)
                            .Event(1, 0xE3, 0x00, 0x40)
                            .EndOfTrack()}),
            0);
  // Delta times add up: 0, 10, 10, 5, 5 and 1 give ticks 0, 10, 20, 25, 30 and 31. The text leaves
  // no entry here. A program change has one data byte, so 07 C2 fills just two bytes, and the
  // running 08 repeats its status.
  const std::vector<Event> expected = {
      {0, 0x403C90}, {10, 0x403E90}, {20, 0x003C91}, {25, 0x07C2}, {30, 0x08C2}, {31, 0x4000E3},
  };
  EXPECT_EQ(Events(1), expected);
  EXPECT_TRUE(HasEndMarker(1));
  // The end marker takes the entry behind the six events, and WritePos stands one further on, at
  // index 7.
  EXPECT_EQ(song->Tracks[1].WritePos, song->Tracks[1].FirstEvent + expected.size() + 1);
}

// Sixteen deltas of 0x0FFFFFFF add up to 4294967280, just under the 32-bit limit, so the
// seventeenth would wrap to a small number. Ticks that fell back would break the rising order the
// test checks, so the sum stays at UINT32_MAX from there on.
TEST_F(TrackDecoder, TicksStopAtTheLastTickInsteadOfWrappingAround) {
  TrackBuilder track;
  // The note follows its lyric with delta 0, so each pair shares a tick and both the event store
  // and the text chain are tested at the limit.
  for (int i = 0; i < 40; ++i) track.Lyric(0x0FFFFFFF, "a").NoteOn(0, 0, 60, 1);
  ASSERT_EQ(ReadTracks({track.EndOfTrack()}), 0);
  const std::vector<Event> events = Events(1);
  ASSERT_EQ(events.size(), 40u);
  for (size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].ticks, events[i].ticks) << i;
  EXPECT_EQ(events.back().ticks, UINT32_MAX);
  // FindLast moves the pointer it is given, so it works on a local copy and the song's own
  // reference into the chain stays where it was.
  R_TEXT_NODE* lyric = song->MyTextList.LyricChain;
  TTextList::FindLast(lyric);
  EXPECT_EQ(lyric->AbsTicks, UINT32_MAX);
}

TEST_F(TrackDecoder, TrackChunkIsFoundBehindAtMostEightStrayBytes) {
  const TrackBuilder track = TrackBuilder().NoteOn(0, 0, 60, 100).EndOfTrack();
  EXPECT_EQ(Read(SmfBuilder(1, 96).Garbage(Bytes(8, 0x55)).AddTrack(track).Build()), 0);
  EXPECT_EQ(Events(1).size(), 1u);
  EXPECT_TRUE(LoadLog.empty());

  // One stray byte more puts the chunk out of reach. The first log line gives the cause, the
  // second the track it happened in, and no events are stored.
  EXPECT_EQ(Read(SmfBuilder(1, 96).Garbage(Bytes(9, 0x55)).AddTrack(track).Build()), kSmfNoTrackChunk);
  ASSERT_EQ(LoadLog.size(), 2u);
  EXPECT_EQ(
      LoadLog[0],
      "ReadWriteSMF line 2451\r\nFatal Error in TSMF.iReadTrack():  Couldn't find TRACKCHUNK \"MTrk\" !");
  EXPECT_EQ(LoadLog[1], "Error -1000 while reading Track 1 of 1 Tracks !");
  EXPECT_TRUE(Events(1).empty());
}

// At equal ticks the lower-numbered track wins, while changes at other ticks are merged in by
// position. The first argument of Tempo is a delta time, so the second change in a track stands at
// the sum of both.
TEST_F(TrackDecoder, TempoChangesOfEveryTrackFormTheTempoMapInTickOrder) {
  using Map = std::vector<std::pair<uint32_t, uint32_t>>;  // ticks, tempo
  struct Case {
    const char* what;
    std::vector<TrackBuilder> tracks;
    Map map;
  };
  // In the second case the default stands at tick 0 only until track 2 sets 100000 there. In the
  // third, tracks 2 and 3 both reach tick 960, one in a single step and the other by 480 + 480,
  // and the 600000 of track 2 is kept.
  const std::vector<Case> cases = {
      {"track 1 at tick 0 wins over track 2 at the same tick",
       {TrackBuilder().Tempo(0, 400000).Tempo(480, 300000).EndOfTrack(),
        TrackBuilder().Tempo(0, 100000).EndOfTrack()},
       {{0, 400000}, {480, 300000}}},
      {"a later first change keeps the default in front",
       {TrackBuilder().Tempo(240, 400000).Tempo(240, 300000).EndOfTrack(),
        TrackBuilder().Tempo(0, 100000).EndOfTrack()},
       {{0, 100000}, {240, 400000}, {480, 300000}}},
      {"tempo only in tracks 2 and 3, merged by tick",
       {TrackBuilder().TrackName(0, "Dirigent").EndOfTrack(),
        TrackBuilder().Tempo(0, 750000).Tempo(960, 600000).EndOfTrack(),
        TrackBuilder().Tempo(480, 700000).Tempo(480, 100000).EndOfTrack()},
       {{0, 750000}, {480, 700000}, {960, 600000}}},
      {"two changes of one track at one tick both stay",
       {TrackBuilder().Tempo(0, 400000).Tempo(0, 300000).EndOfTrack()},
       {{0, 400000}, {0, 300000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmfBuilder smf(1, 480);
    for (const TrackBuilder& t : c.tracks) smf.AddTrack(t);
    ASSERT_EQ(Read(smf.Build()), 0);
    const R_ONE_TRACK& map = song->TempoList;
    Map got;
    for (uint32_t i = 0; i < map.NumMIDImessages; ++i)
      got.emplace_back(map.TempoFirst()[i].AbsTicks, map.TempoFirst()[i].Tempo);
    EXPECT_EQ(got, c.map);
    // A zero tempo closes the map and is not counted. The write position stays on that entry, so a
    // further change would overwrite it.
    EXPECT_EQ(map.TempoFirst()[map.NumMIDImessages].Tempo, 0u);
    EXPECT_EQ(map.TempoWritePos(), map.TempoFirst() + map.NumMIDImessages);
  }
}

// The note is in track 1 and the tempo in track 3, so the times of track 1 can't be final until
// the later tracks have been read.
TEST_F(TrackDecoder, TempoOutsideTrackOneTimesEveryTrack) {
  // Two quarters at 250000 µs in track 3 make the event at tick 960 sound after 500 ms, not 1000.
  ASSERT_EQ(ReadTracks({TrackBuilder().NoteOn(960, 0, 60, 1).EndOfTrack(), TrackBuilder().EndOfTrack(),
                        TrackBuilder().Tempo(0, 250000).EndOfTrack()}),
            0);
  EXPECT_EQ(song->Tracks[1].FirstEvent[0].AbsTime, 500u);
}

TEST_F(TrackDecoder, TempoMapGrowsBeyondItsFirstBlock) {
  TrackBuilder track;
  // The tempo is tied to the tick, which makes entry i checkable on its own: tick 5000 must carry
  // 405000. Starting at tick 1 instead of 0 keeps the default as entry 0, which is why there are
  // 5001 entries.
  for (uint32_t i = 1; i <= 5000; ++i) track.Tempo(1, 400000 + i);
  ASSERT_EQ(ReadTracks({track.EndOfTrack()}), 0);
  const R_ONE_TRACK& map = song->TempoList;
  ASSERT_EQ(map.NumMIDImessages, 5001u);  // the default entry stays in front of tick 1
  // Without this check the test could pass with a first block that was simply big enough, and
  // growth would go untested.
  EXPECT_GT(map.MemSize, kTempoStoreBytes);
  EXPECT_EQ(map.TempoFirst()[5000].AbsTicks, 5000u);
  EXPECT_EQ(map.TempoFirst()[5000].Tempo, 405000u);
  EXPECT_EQ(map.TempoFirst()[5001].Tempo, 0u);
  EXPECT_EQ(map.TempoWritePos(), map.TempoFirst() + 5001);
}

// A signature is compared with the one before it, not with the whole list: in 4, 3, 4 the last 4
// is kept, while 6, 6, 6, 2 shrinks to 6, 2.
TEST_F(TrackDecoder, TimeSignaturesKeepOnlyChanges) {
  struct Case {
    std::vector<uint8_t> numerators;
    std::vector<uint8_t> kept;
  };
  const std::vector<Case> cases = {{{4, 4}, {4}}, {{4, 3, 4}, {4, 3, 4}}, {{6, 6, 6, 2}, {6, 2}}};
  for (const Case& c : cases) {
    TrackBuilder track;
    // With 96 ticks between them no two signatures share a tick, so a dropped one was dropped for
    // its value.
    for (uint8_t n : c.numerators) track.TimeSig(96, n, 2);
    ASSERT_EQ(ReadTracks({track.EndOfTrack()}), 0);
    const R_ONE_TRACK& list = song->TimeSigList;
    ASSERT_EQ(list.NumMIDImessages, c.kept.size());
    // The four data bytes are packed from the low byte up: numerator, 2, 24 (0x18) and 8. A
    // numerator of 3 gives 0x08180203.
    for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(list.FirstEvent[i].TimeSig, c.kept[i] | 0x08180200u);
  }

  // More changes than the first block holds.
  TrackBuilder many;
  // Numerators alternate between 2 and 3, so each entry is a change and none is dropped. Deltas of
  // 1 put entry 399 at tick 400.
  for (int i = 0; i < 400; ++i) many.TimeSig(1, static_cast<uint8_t>(2 + i % 2), 2);
  ASSERT_EQ(ReadTracks({many.EndOfTrack()}), 0);
  const R_ONE_TRACK& list = song->TimeSigList;
  ASSERT_EQ(list.NumMIDImessages, 400u);
  EXPECT_EQ(list.FirstEvent[399].AbsTicks, 400u);
  EXPECT_EQ(list.FirstEvent[400].TimeSig, 0u);
}

TEST_F(TrackDecoder, MetaEventsConsumeWhatTheirKindHoldsWhateverTheirLengthSays) {
  // A time signature has four bytes even when its length says two; a tempo reads no more than
  // four bytes even when its length says five; the bytes left over are read as events.
  ASSERT_EQ(ReadTracks({TrackBuilder()
                            .MetaWithLength(0, 0x58, 2, {3, 2, 24, 8})
                            .NoteOn(0, 0, 60, 1)
                            .MetaWithLength(0, 0x51, 5, {0x00, 0x07, 0xA1, 0x20})
                            .Raw({0x20, 0x3E, 0x02})  // the fifth byte is the next delta time
                            .EndOfTrack()}),
            0);
  // Had the length of 2 been followed, the 24 and 8 would have been taken for a delta time and a
  // data byte.
  EXPECT_EQ(song->TimeSigList.FirstEvent[0].TimeSig, 0x08180203u);
  EXPECT_EQ(song->TempoList.TempoFirst()[0].Tempo, 0x0007A120u);
  // The leftover 20 is the delta time of 32 ticks, and 3E 02 continues the note-on of the first
  // event, because neither meta event clears the running status.
  const std::vector<Event> expected = {{0, 0x013C90}, {0x20, 0x023E90}};
  EXPECT_EQ(Events(1), expected);
}

// Each kind of text has its own treatment. Lyrics lose the control bytes 01 and 7F, and a line
// feed becomes a carriage return. An empty text makes no node, and markers and cue points are
// trimmed.
TEST_F(TrackDecoder, MetaTexts) {
  ASSERT_EQ(ReadTracks({TrackBuilder()
                            .Lyric(0, "la\r")
                            .Lyric(0, std::string("l\x01u\x7F\n", 5))
                            .Text(0, "")
                            .Meta(0, 0x02, "(c) Someone")
                            .Meta(0, 0x02, "(c) Someone")
                            .Meta(0, 0x02, " 1999 ")
                            .Meta(0, 0x06, "  Verse\r ")
                            .Meta(0, 0x07, " Cue ")
                            .EndOfTrack(),
                        TrackBuilder()
                            .TrackName(0, "  Piano  ")
                            .TrackName(0, "Left")
                            .Meta(0, 0x04, " Grand ")
                            .Meta(0, 0x04, "Other")
                            .EndOfTrack()}),
            0);
  // The decoder keeps the breaks; the lyrics then give each its own node.
  EXPECT_EQ(Texts(song->MyTextList.LyricChain), (std::vector<std::string>{"la", "\r", "lu", "\r"}));
  EXPECT_TRUE(Texts(song->MyTextList.TextChain).empty());
  EXPECT_EQ(song->Copyright, "(c) Someone 1999");
  EXPECT_EQ(Texts(song->MyTextList.MarkerChain), (std::vector<std::string>{"Verse"}));
  EXPECT_EQ(Texts(song->MyTextList.CueChain), (std::vector<std::string>{"Cue"}));
  // Several track names are joined in the same way, but for the instrument name the first one
  // stands and the later one is ignored.
  EXPECT_EQ(song->Tracks[2].TrackName, "Piano Left");
  EXPECT_EQ(song->Tracks[2].InstrName, "Grand");
}

TEST_F(TrackDecoder, EndOfTrackWithALengthIsReportedAndPassedOver) {
  // The length of 1 makes this no valid end of track. Its one data byte must be skipped as well,
  // so that the next 00 is read as the note's delta time.
  ASSERT_EQ(ReadTracks({TrackBuilder().Raw({0x00, 0xFF, 0x2F, 0x01, 0x00}).NoteOn(0, 0, 60, 1).EndOfTrack()}),
            0);
  EXPECT_EQ(messages,
            (std::vector<std::string>{"ReadWriteSMF line 1964 - ERROR:  unexpected ENDOFTRACK_EVENT !"}));
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(Events(1), (std::vector<Event>{{0, 0x013C90}}));
}

TEST_F(TrackDecoder, UnknownMetaEventIsLoggedWithTheBytesThatExist) {
  const Bytes file =
      SmfBuilder(1, 96).AddTrack(TrackBuilder().Meta(0, 0x4B, Bytes{1, 2}).EndOfTrack()).Build();
  ASSERT_EQ(Read(file), 0);
  // The length field stands at kFirstBody + 3; only 7 of the 13 dumped bytes are left in the file.
  ASSERT_EQ(LoadLog.size(), 1u);
  EXPECT_EQ(
      LoadLog[0],
      "ReadWriteSMF line 2174 - File Read Error in iCheckMetaEvent:  Unknown Meta-Event $4B in Track 1 at "
      "$00000019 "
      "\r\n  aPByte^       =  $01\r\n  L\xC3\xA4nge          = $00000002\r\n  File Position =  $0000001A  "
      "(PointerDiff)\r\n  FileLength     =  " +
          Hex8(static_cast<uint32_t>(file.size())) + "\r\n  02 01 02 00 FF 2F 00 ");
  // The body is 00 FF 4B 02 01 02 and then 00 FF 2F 00, ten bytes from 22 to 31. The dump starts
  // at the length field at 25 ($19), which leaves seven bytes.
  EXPECT_EQ(file.size(), kFirstBody + 10);

  // The line is written only while StressTestRunning is set, so the second read adds nothing to
  // the one already logged.
  StressTestRunning = false;
  ASSERT_EQ(Read(file), 0);
  EXPECT_EQ(LoadLog.size(), 1u);
}

TEST_F(TrackDecoder, IllegalMetaTypesEndTheTrack) {
  const std::vector<std::pair<uint8_t, std::string>> cases = {
      {0xE0, "ReadWriteSMF line 2134 - illegal META_EVENT_E0 found in this file at $00000019 !"},
      {0xF8, "ReadWriteSMF line 2119 - illegal META_EVENT_F8 found in this file at $00000019 !"},
  };
  StressTestRunning = false;  // logged in any case
  for (const auto& [type, line] : cases) {
    // The log keeps growing from read to read, so it is emptied before each case is compared with
    // a single line.
    LoadLog.clear();
    EXPECT_EQ(ReadTracks({TrackBuilder().Raw({0x00, 0xFF, type, 0x00}).NoteOn(0, 0, 60, 1).EndOfTrack(),
                          TrackBuilder().EndOfTrack()}),
              kSmfIllegalMeta);
    EXPECT_EQ(LoadLog, (std::vector<std::string>{line}));
    // Reading stops at the failing track: the note behind the bad event is not stored and track 2
    // gets no store.
    EXPECT_EQ(song->NumTracks, 1);
    EXPECT_TRUE(Events(1).empty());
    EXPECT_EQ(song->Tracks[2].FirstEvent, nullptr);
  }
}

TEST_F(TrackDecoder, DataByteWithoutRunningStatusIsLoggedAndPassedOver) {
  ASSERT_EQ(ReadTracks({TrackBuilder().Raw({0x00, 0x41}).NoteOn(0, 0, 0x3C, 0x40).EndOfTrack()}), 0);
  EXPECT_EQ(Events(1), (std::vector<Event>{{0, 0x403C90}}));
  ASSERT_EQ(LoadLog.size(), 1u);
  // The stray 41 stands at 23, so the position shown is the one behind it, 24 ($18). The four
  // bytes from there, 00 90 3C 40, appear as $403C9000 because they are taken low byte first.
  EXPECT_EQ(LoadLog[0],
            "ReadWriteSMF line 2904 Fatal File Error - iReadTrack :  wrong Status_Count  in Track 1\r\n"
            "    Status_Count :        -2\r\n"
            "    Status_Byte :         $00\r\n"
            "    nextByte :              $41\r\n"
            "    FilePosition =    $00000018\r\n"
            "    @FilePosition = $403C9000\r\n"
            "    Ticks :                 $00000000\r\n"
            "    temp_Message :  $00000000");
}

TEST_F(TrackDecoder, TextEndingInAZeroByteInsteadOfItsLengthIsSkippedToThatByte) {
  // The length says 3 but the text runs on to a zero byte; "de" is read as a delta and a data byte.
  ASSERT_EQ(ReadTracks({TrackBuilder()
                            .Raw({0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c', 'd', 'e', 0x00})
                            .NoteOn(0, 0, 0x3C, 0x40)
                            .EndOfTrack()}),
            0);
  EXPECT_EQ(Texts(song->MyTextList.TextChain), (std::vector<std::string>{"abc"}));
  ASSERT_EQ(Events(1).size(), 1u);
  // Only the message is compared, not the tick, since the d (0x64) was read as a delta time of
  // 100.
  EXPECT_EQ(Events(1)[0].message, 0x403C90u);
  EXPECT_TRUE(LoadLog.empty());
}

TEST_F(TrackDecoder, TextRecoveryThatCannotMoveForwardFallsBackToTheDiagnostic) {
  const Bytes note{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  // The argument is taken by value, so the ending is appended to a copy and each case gets its own
  // complete track.
  const auto withNote = [&](Bytes raw) {
    raw.insert(raw.end(), note.begin(), note.end());
    return raw;
  };
  const std::vector<std::pair<Bytes, std::vector<Event>>> cases = {
      // The zero byte found lies before the stray byte: following it would come back here.
      {withNote({0x00, 0xFF, 0x01, 0x00, 0x00, 0x41}), {{0, 0x403C90}}},
      // Not a text event.
      {withNote({0x00, 0xFF, 0x7F, 0x00, 0x00, 0x41}), {{0, 0x403C90}}},
      // No zero byte up to the end of the chunk.
      {{0x00, 0xFF, 0x01, 0x01, 0x41, 0x01, 0x41, 0x01, 0x41}, {}},
  };
  for (const auto& [raw, events] : cases) {
    LoadLog.clear();
    EXPECT_EQ(ReadTracks({TrackBuilder().Raw(raw)}), 0);
    ASSERT_FALSE(LoadLog.empty());
    // Searching with rfind from position 0 tests only the start of the line, because the positions
    // and bytes printed further on differ between the cases.
    EXPECT_EQ(LoadLog[0].rfind("ReadWriteSMF line 2904 ", 0), 0u);
    EXPECT_EQ(Events(1), events);
  }
}

TEST_F(TrackDecoder, SystemStatusBytesArePassedOverWithTheirDataBytes) {
  for (int status = 0xF1; status <= 0xFE; ++status) {
    // F7 is left out because in a file it begins an escape event with a length field of its own.
    if (status == 0xF7) continue;
    Bytes raw{0x00, static_cast<uint8_t>(status)};
    // Adds the data bytes the table promises: two for F2, one for F1, none for F8. The value 11 is
    // below 0x80, so a byte left behind would be read as part of a running-status note and spoil
    // the expected events.
    for (int i = 1; i < iStatusLength(static_cast<uint8_t>(status)); ++i) raw.push_back(0x11);
    ASSERT_EQ(
        ReadTracks({TrackBuilder().NoteOn(0, 0, 0x3C, 0x40).Raw(raw).Running(1, 0x3E, 0x40).EndOfTrack()}), 0)
        << status;
    EXPECT_EQ(Events(1), (std::vector<Event>{{0, 0x403C90}, {1, 0x403E90}})) << status;
  }
}

TEST_F(TrackDecoder, SysExMessagesGoToTheSysExChain) {
  ASSERT_EQ(ReadTracks({TrackBuilder()
                            .SysEx(10, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
                            .SysExWithLength(0, 1, {0xF7})  // too short: skipped by its length
                            .NoteOn(0, 0, 0x3C, 0x40)
                            .EndOfTrack()}),
            0);
  const R_SYSEX_NODE* node = song->MySysExList.SysExChain;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(song->MySysExList.NumSysExMessages(), 1u);
  EXPECT_EQ(node->AbsTicks, 10u);
  // The node begins with the F0 status byte but leaves out the length field of the file, so five
  // data bytes make a message of six.
  EXPECT_EQ(Bytes(node->Data, node->Data + node->Size), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  // The note has delta 0 but stands at tick 10, so the delta time of a SysEx event counts for what
  // follows it.
  EXPECT_EQ(Events(1), (std::vector<Event>{{10, 0x403C90}}));
}

TEST_F(TrackDecoder, EscapeEventIsSkippedByItsLength) {
  ASSERT_EQ(ReadTracks({TrackBuilder()
                            .NoteOn(0, 0, 60, 1)
                            .Escape(0, {0x43, 0x12, 0x00, 0xF7})
                            .Running(10, 62, 1)  // the running status survives the escape
                            .EndOfTrack(),
                        TrackBuilder().NoteOn(5, 1, 64, 1).EndOfTrack()}),
            0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(beeps, 0);
  // The escaped data holds both a 00 and an F7, so only skipping by the length of 4 lands on the
  // delta time of the next note.
  EXPECT_EQ(Events(1), (std::vector<Event>{{0, 0x013C90}, {10, 0x013E90}}));
  EXPECT_TRUE(HasEndMarker(1));
  EXPECT_EQ(Events(2), (std::vector<Event>{{5, 0x014091}}));
  EXPECT_EQ(LoadLog, (std::vector<std::string>{
                         "ReadWriteSMF - escape event ($F7) of 4 bytes in Track 1 at $0000001D skipped"}));
  // An escape event longer than the file ends the track as any cut does.
  EXPECT_EQ(ReadTracks({TrackBuilder().NoteOn(0, 0, 60, 1).Raw({0x00, 0xF7, 0x10, 0x01})}),
            kSmfUnexpectedEof);
  // The length says 16 with one byte left; the note read before it stays in the store.
  EXPECT_EQ(Events(1).size(), 1u);
}

TEST_F(TrackDecoder, SysExEndsWhereItsLengthSays) {
  // The first message has no F7 inside its length: it is dropped, and the note behind it is read.
  ASSERT_EQ(ReadTracks({TrackBuilder()
                            .SysExWithLength(0, 2, {0x41, 0x10})
                            .NoteOn(0, 0, 60, 1)
                            .SysEx(0, {0x43, 0xF7})
                            .SysEx(0, {0xF7})  // F0 01 F7: nothing to send
                            .SysExWithLength(0, 7, {0xF7, 1, 2, 3, 4, 5, 6})
                            .EndOfTrack()}),
            0);
  // One note only: the first SysEx did not run on past its length in search of an F7, and the
  // bytes 1 to 6 behind the early F7 of the last one were not read as notes.
  EXPECT_EQ(Events(1), (std::vector<Event>{{0, 0x013C90}}));
  // Of the four messages only 43 F7 is kept. One lacks its F7, and the other two have nothing
  // between F0 and F7.
  ASSERT_EQ(song->MySysExList.NumSysExMessages(), 1u);
  R_SYSEX_NODE* node = song->MySysExList.SysExChain;
  EXPECT_EQ(Bytes(node->Data, node->Data + node->Size), (Bytes{0xF0, 0x43, 0xF7}));
  ASSERT_FALSE(LoadLog.empty());
  EXPECT_EQ(LoadLog[0], "ReadWriteSMF - SysEx event of 2 bytes without F7 in Track 1 at $00000019 dropped");
}

TEST_F(TrackDecoder, DataBytesAbove127AreStoredAs127AndLoggedOncePerTrack) {
  ASSERT_EQ(ReadTracks({TrackBuilder()
                            .Raw({0x00, 0x99, 0x90, 0x29})  // note-on whose key is a status byte
                            .Raw({0x00, 0x90, 0x3C, 0xCC})
                            .Raw({0x00, 0x3E, 0xFF})  // running status
                            .EndOfTrack(),
                        TrackBuilder().Raw({0x00, 0xB0, 0x07, 0xFF}).EndOfTrack()}),
            0);
  // A status byte where data is due does not start a new event: 99 90 29 stays one message with
  // its key set to 7F, so the events behind it keep their places.
  EXPECT_EQ(Events(1), (std::vector<Event>{{0, 0x297F99}, {0, 0x7F3C90}, {0, 0x7F3E90}}));
  EXPECT_EQ(Events(2), (std::vector<Event>{{0, 0x7F07B0}}));
  // Track 1 has three such bytes but logs only the first, at 24 ($18). Track 2 logs again, since
  // the limit counts per track: its events begin at 22 + 15 + 8 = 45, and the FF stands at 48
  // ($30).
  EXPECT_EQ(LoadLog, (std::vector<std::string>{
                         "ReadWriteSMF - data byte $90 above 127 in Track 1 at $00000018 stored as 127 "
                         "(logged once per track)",
                         "ReadWriteSMF - data byte $FF above 127 in Track 2 at $00000030 stored as 127 "
                         "(logged once per track)"}));
}

TEST_F(TrackDecoder, ExceptionWhileDecodingEndsTheTrack) {
  // The end of track with a length in track 2 reports a message, and that call throws from the
  // middle of decoding.
  SetMessageHook([](const std::string&) { throw std::bad_alloc(); });
  StressTestRunning = false;  // logged in any case
  EXPECT_EQ(ReadTracks({TrackBuilder().NoteOn(0, 0, 60, 1).EndOfTrack(),
                        TrackBuilder().NoteOn(0, 0, 60, 1).Raw({0x00, 0xFF, 0x2F, 0x01, 0x00}),
                        TrackBuilder().NoteOn(0, 0, 60, 1).EndOfTrack()}),
            kSmfTrackException);
  EXPECT_EQ(LoadLog, (std::vector<std::string>{"ReadWriteSMF line 2975\r\nEXCEPTION in iReadTrack(2)"}));
  // Track 3 is not begun after the exception, and track 2 keeps the note stored before it.
  EXPECT_EQ(song->NumTracks, 2);
  EXPECT_EQ(Events(2).size(), 1u);
}

// A file with every kind of event, cut after each of its bytes: every cut gives a result code,
// stores no event without its message, and closes a track cut by the end of the file.
TEST_F(TrackDecoder, EveryTruncationEndsInAResultCode) {
  const Bytes full = SmfBuilder(1, 96)
                         .AddTrack(TrackBuilder()
                                       .Meta(0, 0x03, "Name")
                                       .Tempo(0, 400000)
                                       .TimeSig(0, 3, 2)
                                       .Meta(0, 0x4B, Bytes{1, 2, 3})
                                       .Raw({0x00, 0xFF, 0x01, 0x02, 'a', 'b', 'c', 0x00})
                                       .SysEx(0, {0x41, 0x10, 0xF7})
                                       .NoteOn(0x81, 0, 60, 100)
                                       .Running(0x4000, 62, 100)
                                       .Raw({0x00, 0xF2, 0x01, 0x02})
                                       .Lyric(0, "la")
                                       .Program(0, 1, 3)
                                       .EndOfTrack())
                         .AddTrack(TrackBuilder().NoteOn(0, 9, 36, 100).EndOfTrack())
                         .Build();
  // Zero belongs here because the last round leaves the file whole.
  const std::set<int> codes = {
      0, kSmfEmptyImage, kSmfNoHeader, kSmfWrongHeaderLength, kSmfNoTrackChunk, kSmfUnexpectedEof};
  for (size_t n = 0; n <= full.size(); ++n) {
    const Bytes cut = Truncate(full, n);
    const int result = Read(cut);
    EXPECT_TRUE(codes.count(result)) << "cut at " << n << ": " << result;
    for (int t = 1; t <= song->NumTracks; ++t) {
      // A channel message has a status of at least 0x80 in its low byte, so a message of 0 would
      // mean an entry whose event was cut off before it was complete.
      for (const Event& e : Events(t)) EXPECT_NE(e.message, 0u) << n;
    }
    if (result == kSmfUnexpectedEof) {
      const R_ONE_TRACK& last = song->Tracks[song->NumTracks];
      // In a cut track WritePos stays on the end marker itself, while a track that reached its end
      // of track has it one entry further on.
      EXPECT_EQ(last.WritePos->AbsTicks, kEndMarkerTicks) << n;
    }
  }
  // The same song object has just been through all the cut files, and none of them may keep it
  // from reading the whole one.
  EXPECT_EQ(Read(full), 0);
}

TEST_F(TrackDecoder, DeclaredLengthsBeyondTheEndOfTheFileEndTheTrack) {
  // FF FF FF 7F is the largest four-byte length, 0x0FFFFFFF, and 85 00 is 5 * 128 = 640. Both
  // point far past the end, while the later tails simply stop in the middle of an event.
  const std::vector<Bytes> tails = {
      {0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},   // text
      {0x00, 0xFF, 0x4B, 0xFF, 0xFF, 0xFF, 0x7F, 0x01},  // unknown meta
      {0x00, 0xFF, 0x00, 0x85, 0x00},                    // skipped meta
      {0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0xF7},  // SysEx with its F7, longer than the file
      {0x00, 0xF0, 0x05, 0x01, 0x02},                    // SysEx without F7
      {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02},              // time signature
      {0x00, 0xFF, 0x51, 0x03, 0x07},                    // tempo
      {0x00, 0xFF},                                      // meta type missing
      {0x00, 0x90, 0x3C},                                // data byte missing
      {0x00, 0xF2, 0x01},                                // system data byte missing
      {0x81, 0x81},                                      // delta time
  };
  for (const Bytes& tail : tails) {
    EXPECT_EQ(ReadTracks({TrackBuilder().NoteOn(0, 0, 60, 1).Raw(tail)}), kSmfUnexpectedEof);
    // The note in front of the broken tail must survive, and the tail itself must not leave a
    // half-read event behind.
    EXPECT_EQ(Events(1).size(), 1u);
    EXPECT_EQ(song->Tracks[1].WritePos->AbsTicks, kEndMarkerTicks);
  }
}

}  // namespace
}  // namespace zelbrin::test
