#include "song/SmfWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "song/FileNames.h"
#include "song/FindFiles.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

namespace zelbrin {
namespace {

using test::Bytes;

// Runs the test body inside a fresh temporary folder, because the writer always writes
// "Test.mid" into the current directory.
class InTempDir {
 public:
  // The old directory is read before chdir replaces it, since the destructor needs it to go back.
  // A failure throws, so a test cannot go on and write into the directory it was started from.
  InTempDir() : dir_(test::MakeTempDir()) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(dir_.c_str()) != 0) throw std::runtime_error("chdir");
    previous_ = cwd;
  }
  // Later tests in the same process depend on this return. A destructor has no way to report a
  // failed chdir, so the result is dropped. The folder itself is not removed here.
  ~InTempDir() { [[maybe_unused]] int rc = chdir(previous_.c_str()); }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  std::string previous_;
};

// Collects every message shown, instead of printing it.
class MessageRecorder {
 public:
  // The hook holds this object's address, so a recorder must stay where it was built and must not
  // be copied while in use.
  MessageRecorder() {
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  }
  // Clears the hook instead of restoring an earlier one, so use one recorder at a time: after an
  // inner one ends, an outer one would record nothing more.
  ~MessageRecorder() { SetMessageHook(nullptr); }
  std::vector<std::string> messages;
};

// A file that cannot be opened gives an empty result, not an error, so a missing file shows up as
// a failed comparison in the caller.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The tempo event of the map a song starts with: 120 BPM at tick 0.
const Bytes kDefaultTempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};

// Appends one event at an absolute tick. The message holds the status in its lowest byte and the
// data bytes above it: 0x00643C90 is 90 3C 64. Room is checked before the write, and WritePos is
// read only after iGrowTrack has returned. Call it in tick order and before CloseTrack.
void AddEvent(R_ONE_TRACK& track, uint32_t ticks, uint32_t message) {
  if (track.NumMIDImessages * 12 + kTrackHeadroom >= track.MemSize) iGrowTrack(track);
  *track.WritePos++ = R_MIDI_EVENT{ticks, 0, {message}};
  ++track.NumMIDImessages;
}

// The end marker is written but not counted in NumMIDImessages, so Collect does not list it as an
// event. Nothing may be added afterwards, because a further event would land behind the marker.
void CloseTrack(R_ONE_TRACK& track) {
  *track.WritePos++ = R_MIDI_EVENT{kEndMarkerTicks, 0, {0}};
}

// A song set up by hand, as the reader would leave it, with one or more empty tracks.
void PrepareSong(TSMF& song, uint16_t tracks) {
  // Tracks are numbered from 1 to NumTracks in these tests. The ASSERT below needs a void
  // function, and when it fails it leaves only this helper, not the calling test.
  song.NumTracks = tracks;
  song.MIDIfileFormat = 1;
  song.Division = 480;
  song.FileLength = 100;
  ASSERT_EQ(song.iInitTracks(), 0);
}

// The body of track n of a written file (after "MTrk" and the length), checked against the
// chunk lengths on the way.
Bytes TrackBody(const Bytes& file, int n) {
  // The first track chunk starts behind the header chunk: 4 bytes of "MThd", 4 of length and 6 of
  // data make 14.
  size_t pos = 14;
  for (int i = 1;; ++i) {
    // An empty result means that the file ends before track n or that a chunk claims more bytes
    // than the file has. Comparing it with the expected body then fails without reading past the
    // end.
    if (pos + 8 > file.size()) return {};
    // Each byte is widened before its shift, because a plain uint8_t would be promoted to a signed
    // int and a high byte shifted by 24 could overflow it.
    const uint32_t length = uint32_t(file[pos + 4]) << 24 | uint32_t(file[pos + 5]) << 16 |
                            uint32_t(file[pos + 6]) << 8 | file[pos + 7];
    if (pos + 8 + length > file.size()) return {};
    if (i == n) return Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + length);
    pos += 8 + length;
  }
}

TEST(SmfWriterBlocks, VarLengthTable) {
  MessageRecorder recorder;
  // The values sit on the edges where one more 7-bit group is needed. 0x2000, for example, is 0x40
  // in the upper group and 0 in the lower; the upper byte gets the continuation bit 0x80, giving
  // C0 00.
  const std::vector<std::pair<uint32_t, Bytes>> cases = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& [value, expected] : cases) {
    // The byte already in the buffer shows that writeVarLength appends. If it cleared the buffer
    // first, the comparison from the second byte on would fail.
    SmfBytes out{0xAA};
    EXPECT_EQ(writeVarLength(out, value), static_cast<int>(expected.size())) << value;
    EXPECT_EQ(Bytes(out.begin() + 1, out.end()), expected) << value;
  }
  EXPECT_TRUE(recorder.messages.empty());
}

TEST(SmfWriterBlocks, VarLengthAboveFourBytesIsReportedAndClamped) {
  MessageRecorder recorder;
  SmfBytes out;
  // Four bytes carry 4 x 7 = 28 bits and this value needs 29. The result is the same as for
  // 0x0FFFFFFF, the largest value that fits.
  EXPECT_EQ(writeVarLength(out, 0x10000000), 4);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"ERROR in writeVarLength:\rVAR too big !"});
}

TEST(SmfWriterBlocks, EventsMetaTextsAndBigEndian) {
  MessageRecorder recorder;
  SmfBytes out;
  uint8_t running = 0;
  // The return value counts the delta bytes too: 1 + 3 here. The next call also gives 4, from two
  // delta bytes (200 = 1 x 128 + 72, so 81 48) and two data bytes. The running variable carries
  // the last status from call to call.
  EXPECT_EQ(writeMIDIevent(out, 0x00643C90, running, 0), 4);    // note-on, status written
  EXPECT_EQ(writeMIDIevent(out, 0x00003C90, running, 200), 4);  // same status: left out, 2-byte delta
  EXPECT_EQ(writeMIDIevent(out, 0x000005C1, running, 0), 3);    // program change: one data byte
  EXPECT_EQ(running, 0xC1);
  EXPECT_EQ(out, (Bytes{0x00, 0x90, 0x3C, 0x64, 0x81, 0x48, 0x3C, 0x00, 0x00, 0xC1, 0x05}));

  out.clear();
  // The low byte 0x34 is below 0x80 and so is no status. Not even the delta time may be written,
  // and the running status must stay as it was.
  EXPECT_EQ(writeMIDIevent(out, 0x00001234, running, 0), 0);  // data byte in the status position
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(running, 0xC1);
  EXPECT_EQ(recorder.messages,
            std::vector<std::string>{"ERROR in \"writeMIDIevent\":  invalid Status Byte!\r00001234"});

  // An empty text and a single "-" both mean "no text", so no bytes appear, not even for the delta
  // of 5.
  EXPECT_EQ(writeMetaText(out, "", 5, 0x01), 0);
  EXPECT_EQ(writeMetaText(out, "-", 5, 0x03), 0);
  EXPECT_TRUE(out.empty());
  // Only the exact text "-" is left out; "--" is ordinary text. The 7 bytes are two for the delta
  // 0x80, three for FF, type and length, and two characters.
  EXPECT_EQ(writeMetaText(out, "--", 0x80, 0x05), 7);
  EXPECT_EQ(out, (Bytes{0x81, 0x00, 0xFF, 0x05, 0x02, '-', '-'}));

  out.clear();
  // With fewer than four bytes the low-order end of the value is kept: two bytes of 0x11223344 are
  // 33 44.
  EXPECT_EQ(writeBigEndian(out, 0x11223344, 4), 4);
  EXPECT_EQ(writeBigEndian(out, 0x11223344, 2), 2);
  EXPECT_EQ(writeBigEndian(out, 0x11223344, 1), 1);
  EXPECT_EQ(out, (Bytes{0x11, 0x22, 0x33, 0x44, 0x33, 0x44, 0x44}));
}

TEST(SmfWriter, HeaderAndTrackChunkStart) {
  InTempDir dir;
  MessageRecorder recorder;
  TSMF song;
  PrepareSong(song, 1);
  song.Tracks[1].TrackName = "Piano";
  song.Copyright = "abc";
  CloseTrack(song.Tracks[1]);

  ASSERT_EQ(song.WriteFile("ignored.mid"), 0);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"File was saved as \"Test.mid\" in the actual DIR."});
  const Bytes file = ReadAll("Test.mid");
  const Bytes body = Concat({{0x00, 0xFF, 0x03, 0x05},
                             Text("Piano"),
                             {0x00, 0xFF, 0x02, 0x03},
                             Text("abc"),
                             kDefaultTempo,
                             {0x64, 0xFF, 0x2F, 0x00}});
  const Bytes expected = Concat({Text("MThd"),
                                 {0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0},
                                 Text("MTrk"),
                                 test::BigEndian(static_cast<uint32_t>(body.size()), 4),
                                 body});
  EXPECT_EQ(file, expected);
  EXPECT_EQ(access("ignored.mid", F_OK), -1);
}

TEST(SmfWriter, DashNamesAreLeftOutAndCopyrightGoesIntoEveryTrack) {
  InTempDir dir;
  MessageRecorder recorder;
  TSMF song;
  PrepareSong(song, 2);
  song.Tracks[1].TrackName = "-";
  song.Tracks[1].InstrName = "Organ";
  song.Tracks[2].TrackName = "Bass";
  song.Tracks[2].InstrName = "-";
  song.Copyright = "(c)";
  CloseTrack(song.Tracks[1]);
  CloseTrack(song.Tracks[2]);

  ASSERT_EQ(song.WriteFile(""), 0);
  const Bytes file = ReadAll("Test.mid");
  EXPECT_EQ(TrackBody(file, 1), Concat({{0x00, 0xFF, 0x04, 0x05},
                                        Text("Organ"),
                                        {0x00, 0xFF, 0x02, 0x03},
                                        Text("(c)"),
                                        kDefaultTempo,
                                        {0x64, 0xFF, 0x2F, 0x00}}));
  EXPECT_EQ(TrackBody(file, 2), Concat({{0x00, 0xFF, 0x03, 0x04},
                                        Text("Bass"),
                                        {0x00, 0xFF, 0x02, 0x03},
                                        Text("(c)"),
                                        {0x64, 0xFF, 0x2F, 0x00}}));
}

TEST(SmfWriter, RunningStatusAroundLyricsAndEndOfTrack) {
  InTempDir dir;
  MessageRecorder recorder;
  TSMF song;
  PrepareSong(song, 2);
  R_ONE_TRACK& one = song.Tracks[1];
  AddEvent(one, 0, 0x00643C90);
  AddEvent(one, 10, 0x00643E90);  // running status
  AddEvent(one, 20, 0x00644090);  // repeated: the lyric at 15 came between
  AddEvent(one, 30, 0x00004090);  // a "-" syllable at 25 is written and needs the status again
  CloseTrack(one);
  song.MyTextList.AddLyric("La", 15);
  song.MyTextList.AddText("-", 25);
  R_ONE_TRACK& two = song.Tracks[2];
  AddEvent(two, 100, 0x00007FB0);
  AddEvent(two, 100, 0x00000AB0);
  CloseTrack(two);

  ASSERT_EQ(song.WriteFile(""), 0);
  const Bytes file = ReadAll("Test.mid");
  EXPECT_EQ(TrackBody(file, 1),
            Concat({kDefaultTempo, {0x00, 0x90, 0x3C, 0x64, 0x0A, 0x3E, 0x64, 0x05, 0xFF, 0x05,
                                    0x02, 'L',  'a',  0x05, 0x90, 0x40, 0x64, 0x05, 0xFF, 0x01,
                                    0x01, '-',  0x05, 0x90, 0x40, 0x00, 0x64, 0xFF, 0x2F, 0x00}}));
  // Track 2 names: none; the end of track lies 100 ticks after the last event, not after tick 0.
  EXPECT_EQ(TrackBody(file, 2), (Bytes{0x64, 0xB0, 0x7F, 0x00, 0x00, 0x0A, 0x00, 0x64, 0xFF, 0x2F, 0x00}));
}

TEST(SmfWriter, RefusesWithoutSongOrWhenTheFileCannotBeCreated) {
  InTempDir dir;
  MessageRecorder recorder;
  TSMF song;
  // A song without tracks is refused silently: no message, and no file left behind.
  EXPECT_EQ(song.WriteFile("x.mid"), -1);
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_EQ(access("Test.mid", F_OK), -1);

  PrepareSong(song, 1);
  CloseTrack(song.Tracks[1]);
  // A directory of the same name makes the creation fail even for root, whom a write-protected
  // folder would not stop.
  ASSERT_EQ(mkdir("Test.mid", 0700), 0);  // a folder in the way
  EXPECT_EQ(song.WriteFile("x.mid"), -1);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"Error while FileCreate !"});
}

// ---- round trips through the reader ----

struct ReadBack {
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> events;  // per track: ticks, message
  std::vector<std::string> names;
  std::vector<std::string> instruments;
  std::vector<std::pair<uint32_t, std::string>> lyrics;
  std::vector<std::pair<uint32_t, std::string>> texts;
  std::vector<std::pair<uint32_t, Bytes>> sysEx;  // sorted by tick, stable
};

std::vector<std::pair<uint32_t, std::string>> ChainItems(R_TEXT_NODE* node) {
  std::vector<std::pair<uint32_t, std::string>> items;
  // The node parameter is a copy, so the search for the first node and the loop below leave the
  // song's own chain pointer alone.
  TTextList::FindFirst(node);
  for (; node != nullptr; node = node->Next) items.emplace_back(node->AbsTicks, node->Text);
  return items;
}

// Copies everything out of the song, including the SysEx bytes, so the result stays valid after
// the song is destroyed. RoundTrip relies on this. Index 0 of the per-track lists belongs to
// Tracks[1].
ReadBack Collect(const TSMF& song) {
  ReadBack r;
  for (int n = 1; n <= song.NumTracks; ++n) {
    const R_ONE_TRACK& track = song.Tracks[n];
    r.names.push_back(track.TrackName);
    r.instruments.push_back(track.InstrName);
    std::vector<std::pair<uint32_t, uint32_t>> events;
    for (uint32_t i = 0; i < track.NumMIDImessages; ++i)
      events.emplace_back(track.FirstEvent[i].AbsTicks, track.FirstEvent[i].Message);
    r.events.push_back(events);
  }
  r.lyrics = ChainItems(song.MyTextList.LyricChain);
  r.texts = ChainItems(song.MyTextList.TextChain);
  R_SYSEX_NODE* node = song.MySysExList.SysExChain;
  TSysExList::FindFirst(node);
  for (; node != nullptr; node = node->Next)
    r.sysEx.emplace_back(node->AbsTicks, Bytes(node->Data, node->Data + node->Size));
  // The chain can be out of tick order when several tracks hold SysEx messages, and a written file
  // may bring them back in another order. Sorting makes both sides comparable, and a stable sort
  // still shows a swap between messages on the same tick.
  std::stable_sort(r.sysEx.begin(), r.sysEx.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return r;
}

// Reads bytes, writes them back with the writer, reads "Test.mid" and returns both songs' contents.
std::pair<ReadBack, ReadBack> RoundTrip(const Bytes& image, int expectedResult = 0) {
  // The caller must have an InTempDir, since "Test.mid" is written and read in the current
  // directory. EXPECT is used throughout because ASSERT cannot be used in a function that returns
  // a value.
  TSMF original;
  EXPECT_EQ(original.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "original.mid"),
            expectedResult);
  EXPECT_EQ(original.WriteFile("original.mid"), 0);
  TSMF copy;
  EXPECT_EQ(copy.LoadSong("Test.mid"), 0);
  EXPECT_EQ(copy.NumTracks, original.NumTracks);
  EXPECT_EQ(copy.Division, original.Division);
  return {Collect(original), Collect(copy)};
}

TEST(SmfWriterRoundTrip, FormatOneKeepsEventsTextsAndSysEx) {
  InTempDir dir;
  MessageRecorder recorder;
  test::TrackBuilder conductor;
  conductor.TrackName(0, "Lied")
      .Tempo(0, 600000)
      .SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .Text(0, "Hallo")
      .Lyric(0, "Ein")
      .NoteOn(0, 0, 60, 90)
      .Lyric(240, "Lied")
      .Running(0, 62, 90)
      .NoteOff(240, 0, 60)
      .Text(0, "\xE4")  // Windows-1252 bytes pass through untouched
      .SysEx(480, {0x41, 0x10, 0x42, 0x12, 0xF7})
      .EndOfTrack(10);
  test::TrackBuilder bass;
  // Builder times are deltas. This track's SysEx falls on tick 480 + 5 = 485, while track 1's last
  // one falls on 240 + 240 + 480 = 960 and was read earlier.
  bass.TrackName(0, "Bass")
      .Program(0, 1, 33)
      .NoteOn(0, 1, 36, 100)
      .Running(480, 36, 0)
      .SysEx(5, {0x43, 0x10, 0xF7})  // earlier than track 1's last SysEx: the chain is out of tick order
      .NoteOn(0, 1, 38, 100)
      .Event(475, 0xE1, 0x00, 0x40)
      .Event(0, 0xD1, 0x20)
      .NoteOn(1000, 1, 38, 0)
      .EndOfTrack();
  // A track with nothing but its end must survive as a track, or the numbers of tracks would
  // differ after the round trip.
  test::TrackBuilder empty;
  empty.EndOfTrack();
  const Bytes image = test::SmfBuilder(1, 480).AddTrack(conductor).AddTrack(bass).AddTrack(empty).Build();

  const auto [original, copy] = RoundTrip(image);
  ASSERT_EQ(original.events.size(), 3u);
  // The seven are the channel messages alone; the track name and the SysEx are kept elsewhere.
  EXPECT_EQ(original.events[1].size(), 7u);
  EXPECT_EQ(copy.events, original.events);
  EXPECT_EQ(copy.names, original.names);
  EXPECT_EQ(copy.instruments, original.instruments);
  EXPECT_EQ(copy.lyrics, original.lyrics);
  EXPECT_EQ(copy.texts, original.texts);
  ASSERT_EQ(original.sysEx.size(), 3u);
  EXPECT_EQ(copy.sysEx, original.sysEx);
}

TEST(SmfWriterRoundTrip, SplitFormatZeroSongIsWrittenAsFormatZeroAgain) {
  InTempDir dir;
  MessageRecorder recorder;
  test::TrackBuilder track;
  track.TrackName(0, "Alles")
      .Program(0, 0, 5)
      .NoteOn(0, 0, 60, 90)
      .NoteOn(0, 9, 36, 90)
      .NoteOn(240, 1, 48, 90)
      .NoteOff(240, 0, 60)
      .NoteOff(0, 9, 36)
      .NoteOff(0, 1, 48)
      .EndOfTrack();
  const Bytes image = test::SmfBuilder(0, 96).AddTrack(track).Build();

  const auto [original, copy] = RoundTrip(image);
  ASSERT_EQ(original.events.size(), 16u);
  EXPECT_EQ(copy.events, original.events);
  EXPECT_EQ(copy.names, original.names);
  const Bytes file = ReadAll("Test.mid");
  EXPECT_EQ(file[9], 0);   // format
  EXPECT_EQ(file[11], 1);  // one track chunk, which the reader splits again
}

// Karaoke lyrics come back from the copy as the reader made them: the tags, the title line in
// front, the breaks of '/' and '\\' marks, the breaks it put into an over-long line, and a "-".
TEST(SmfWriterRoundTrip, KaraokeLyricsTagsAndMarkersReadTheSameFromTheCopy) {
  InTempDir dir;
  MessageRecorder recorder;
  test::TrackBuilder words;
  words.Text(0, "@TEin Lied").Text(0, "@TZweiter Titel").Text(0, "@IVolkslied");
  words.Text(480, "\\Al").Text(120, "le ").Text(120, "mei").Text(120, "-").Text(120, "ne ");
  words.Text(120, "/Ent").Text(120, "chen ");
  for (int i = 0; i < 20; ++i) words.Text(60, "lang ");  // 100 columns: no break of its own
  words.Meta(0, 0x06, "Refrain").Meta(30, 0x07, "Einsatz").EndOfTrack();
  test::TrackBuilder conductor;
  conductor.Tempo(0, 600000).TimeSig(0, 3, 2).Tempo(960, 500000).TimeSig(0, 6, 3).EndOfTrack();
  const Bytes image = test::SmfBuilder(1, 480).AddTrack(conductor).AddTrack(words).Build();

  TSMF original;
  ASSERT_EQ(original.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "lied.mid"), 0);
  ASSERT_EQ(original.MyTextList.KaraokeTags.TTag, "@TEin Lied - @TZweiter Titel");
  const SmfBytes copyImage = BuildSmfImage(original);
  TSMF copy;
  ASSERT_EQ(copy.ReadImage(copyImage.data(), static_cast<uint32_t>(copyImage.size()), "kopie.mid"), 0);
  const TKaraokeFileTags& tags = copy.MyTextList.KaraokeTags;
  EXPECT_EQ(tags.TTag, original.MyTextList.KaraokeTags.TTag);
  EXPECT_EQ(tags.ITags, original.MyTextList.KaraokeTags.ITags);
  EXPECT_TRUE(tags.KTag.empty());
  const auto lyrics = ChainItems(original.MyTextList.LyricChain);
  EXPECT_EQ(ChainItems(copy.MyTextList.LyricChain), lyrics);
  EXPECT_GT(std::count(lyrics.begin(), lyrics.end(), std::pair<uint32_t, std::string>{840, "-"}), 0);
  EXPECT_EQ(ChainItems(copy.MyTextList.MarkerChain), ChainItems(original.MyTextList.MarkerChain));
  EXPECT_EQ(ChainItems(copy.MyTextList.CueChain), ChainItems(original.MyTextList.CueChain));
  EXPECT_EQ(copy.TimeSigList.NumMIDImessages, 2u);
  EXPECT_EQ(copy.TimeSigList.FirstEvent[1].TimeSig & 0xFFFF, 0x0306u);
  EXPECT_EQ(copy.TempoList.TempoFirst()[1].AbsTicks, 960u);
  EXPECT_EQ(copy.TempoList.TempoFirst()[1].Tempo, 500000u);
  EXPECT_EQ(copy.TotalTime, original.TotalTime);
  // The copy of the copy is the copy.
  EXPECT_EQ(BuildSmfImage(copy), copyImage);
}

// What the reader keeps in an order or a form no standard file has comes back the same: time
// signatures listed track by track (a later track's earlier one behind them), and a tempo that
// took four bytes.
TEST(SmfWriterRoundTrip, TimeSignaturesOfSeveralTracksAndAFourByteTempoReadTheSame) {
  MessageRecorder recorder;
  test::TrackBuilder one;
  one.TimeSig(960, 3, 2).Meta(0, 0x51, std::string("\x01\x00\x00\x00", 4)).NoteOn(0, 0, 60, 90).EndOfTrack();
  test::TrackBuilder two;
  two.TimeSig(0, 6, 3).TimeSig(480, 2, 2).NoteOff(1000, 0, 60).EndOfTrack();
  const Bytes image = test::SmfBuilder(1, 480).AddTrack(one).AddTrack(two).Build();
  TSMF original;
  ASSERT_EQ(original.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "sigs.mid"), 0);
  ASSERT_EQ(original.TimeSigList.NumMIDImessages, 3u);
  ASSERT_EQ(original.TempoList.TempoFirst()[1].Tempo, 0x01000000u);
  const SmfBytes copyImage = BuildSmfImage(original);
  TSMF copy;
  ASSERT_EQ(copy.ReadImage(copyImage.data(), static_cast<uint32_t>(copyImage.size()), "copy.mid"), 0);
  ASSERT_EQ(copy.TimeSigList.NumMIDImessages, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.TimeSigList.FirstEvent[i].AbsTicks, original.TimeSigList.FirstEvent[i].AbsTicks) << i;
    EXPECT_EQ(copy.TimeSigList.FirstEvent[i].TimeSig, original.TimeSigList.FirstEvent[i].TimeSig) << i;
  }
  EXPECT_EQ(copy.TempoList.TempoFirst()[1].Tempo, 0x01000000u);
  EXPECT_EQ(copy.TotalTime, original.TotalTime);
}

// The output block starts at twice the loaded file's size; a song holding far more than that
// (here: a FileLength of 1) must come out whole.
TEST(SmfWriterRoundTrip, OutputLargerThanTheInitialBlock) {
  InTempDir dir;
  MessageRecorder recorder;
  TSMF song;
  PrepareSong(song, 1);
  song.FileLength = 1;
  // Note numbers run from 0 to 99 at velocity 0x40. With running status most events take three
  // bytes, so about 15,000 bytes have to come out of a block that starts at two.
  for (uint32_t i = 0; i < 5000; ++i) AddEvent(song.Tracks[1], i * 10, 0x00400090 | ((i % 100) << 8));
  CloseTrack(song.Tracks[1]);
  // The extra 5 puts each text between two notes, which lie on multiples of 10, so texts are
  // merged in all along the growing output.
  for (uint32_t i = 0; i < 30; ++i) song.MyTextList.AddText("Zeile " + std::to_string(i), i * 1000 + 5);
  ASSERT_EQ(song.WriteFile(""), 0);

  const ReadBack original = Collect(song);
  TSMF copy;
  ASSERT_EQ(copy.LoadSong("Test.mid"), 0);
  const ReadBack written = Collect(copy);
  EXPECT_EQ(written.events, original.events);
  EXPECT_EQ(written.texts, original.texts);
}

// Every file of the corpus and every regression fixture keeps, through the writer, the channel
// events and SysEx messages that the reader found, and the written file reads without a fault
// (a division of 0 is written as it was read, and read again with its warning).
TEST(SmfWriterRoundTrip, CorpusAndFixturesKeepTheirEvents) {
  std::vector<std::string> files;
  std::vector<std::string> fixtures;
  FindFiles(files, ZELBRIN_CORPUS_DIR, MidiFileExtensionList());
  FindFiles(fixtures, std::string(ZELBRIN_SOURCE_DIR) + "/tests/song/fixtures", MidiFileExtensionList());
  ASSERT_FALSE(fixtures.empty());
  files.insert(files.end(), fixtures.begin(), fixtures.end());
  MessageRecorder recorder;
  int compared = 0;
  for (const std::string& path : files) {
    TSMF original;
    original.LoadSong(path);
    if (original.NumTracks == 0) continue;
    const SmfBytes image = BuildSmfImage(original);
    TSMF copy;
    ASSERT_EQ(copy.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "copy.mid"),
              original.Division == 0 ? kSmfZeroDivision : kSmfOk)
        << path;
    const ReadBack before = Collect(original);
    const ReadBack after = Collect(copy);
    EXPECT_EQ(after.events, before.events) << path;
    EXPECT_EQ(after.sysEx, before.sysEx) << path;
    ++compared;
  }
  EXPECT_GE(compared, static_cast<int>(fixtures.size()));
}

TEST(SmfWriterRoundTrip, GapsBeyondOneDeltaAreBridgedWithoutMovingEvents) {
  MessageRecorder recorder;
  TSMF song;
  PrepareSong(song, 2);
  song.FileLength = 1;
  // One delta reaches 0x0FFFFFFF at most. The text at 0x20000000 lies two full deltas and 2 ticks
  // from the start, and this event is 0x10000000 after it, just one tick too far for a single
  // delta.
  AddEvent(song.Tracks[1], 0x30000000, 0x403C90);
  CloseTrack(song.Tracks[1]);
  AddEvent(song.Tracks[2], 5, 0x403C91);
  // The gap of 0xFFFFFFEB ticks needs 15 full deltas and a remainder, and the tick itself lies
  // only 15 below the 32-bit limit.
  AddEvent(song.Tracks[2], 0xFFFFFFF0, 0x003C91);
  CloseTrack(song.Tracks[2]);
  song.MyTextList.AddText("fern", 0x20000000);
  const SmfBytes image = BuildSmfImage(song);
  TSMF copy;
  ASSERT_EQ(copy.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "copy.mid"), 0);
  // Equal lists also show that whatever bridges a gap is not read back as an additional event or
  // text.
  EXPECT_EQ(Collect(copy).events, Collect(song).events);
  EXPECT_EQ(Collect(copy).texts, Collect(song).texts);
  EXPECT_TRUE(recorder.messages.empty());  // no "VAR too big"
}

}  // namespace
}  // namespace zelbrin

namespace zelbrin {
namespace {

// Each channel event keeps the port its track last named (FF 21) in the top byte of its message,
// from the start of every track on port 0; the copy names the ports again where they change.
TEST(SmfWriterRoundTrip, EachEventKeepsItsPort) {
  InTempDir dir;
  MessageRecorder recorder;
  test::TrackBuilder first;
  first.Meta(0, 0x21, Bytes{0x01})
      .Program(0, 0, 40)
      .NoteOn(10, 0, 60, 90)
      .Meta(10, 0x21, Bytes{0x00})
      .NoteOn(0, 0, 60, 0)
      .EndOfTrack();
  test::TrackBuilder second;  // no port event: the first port, whatever the track before named
  second.NoteOn(5, 0, 64, 90).NoteOn(20, 0, 64, 0).EndOfTrack();
  test::TrackBuilder third;
  third.Meta(0, 0x21, Bytes{0x03})
      .NoteOn(0, 9, 36, 100)
      .Meta(10, 0x21, Bytes{})
      .NoteOn(0, 9, 36, 0)
      .EndOfTrack();
  const Bytes image = test::SmfBuilder(1, 480).AddTrack(first).AddTrack(second).AddTrack(third).Build();

  TSMF song;
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "ports.mid"), 0);
  EXPECT_EQ(song.PortCount, 4);
  using Events = std::vector<std::pair<uint32_t, uint32_t>>;
  const std::vector<Events> expected = {
      {{0, 0x010028C0}, {10, 0x015A3C90}, {20, 0x00003C90}},
      {{5, 0x5A4090}, {25, 0x004090}},
      {{0, 0x03642499}, {10, 0x03002499}},  // an empty port event changes nothing
  };
  const auto [original, copy] = RoundTrip(image);
  EXPECT_EQ(original.events, expected);
  EXPECT_EQ(copy.events, expected);
}

}  // namespace
}  // namespace zelbrin
