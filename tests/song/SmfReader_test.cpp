// The file reader: result codes, the file access, RIFF unwrapping, the format-0 split, the
// instrument names, the time pass and where the lyrics end up.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ReaderFixture.h"
#include "song/MidiNames.h"
#include "song/SmfBytes_p.h"

namespace zelbrin::test {
namespace {

using SmfReader = ReaderTest;

// One note of key 60 on channel 0, from tick 0 to tick 480. The tests compare messages as one word
// with the status in the lowest byte and the data bytes above it, so the note-on reads 0x643C90
// (velocity 100, key 60, status 0x90) and the note-off 0x3C80.
TrackBuilder Notes() {
  return TrackBuilder().NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack();
}

TEST_F(SmfReader, ResultCodes) {
  const std::string eox = "TSMF.iReadTrack() Fatal Error:  Couldn't process EOX !";
  struct Case {
    const char* what;
    Bytes bytes;
    int result;
    // The track at which reading failed is counted too: with three tracks declared and one
    // present, the fault comes at track 2 and the count is 2.
    int numTracks;
    std::vector<std::string> messages;
    // Empty means that the log is not looked at, not that it has to be empty.
    std::string firstLogLine;
  };
  // Both tracks come from Notes(), which is why the loop below can compare the last track kept
  // with the first.
  const Bytes valid = SmfBuilder(1, 96).AddTrack(Notes()).AddTrack(Notes()).Build();
  const std::vector<Case> cases = {
      {"complete", valid, kSmfOk, 2, {}, ""},
      {"empty image", {}, kSmfEmptyImage, 0, {}, ""},
      {"not a MIDI file",
       {'H', 'e', 'l', 'l', 'o', ' '},
       kSmfNoHeader,
       0,
       {},
       "ReadWriteSMF line 1648 - File Error - wrong HEADERCHUNK:  \"Hell\"\r  This is NOT a MIDI-File .."},
      {"two bytes",
       {'M', 'T'},
       kSmfNoHeader,
       0,
       {},
       "ReadWriteSMF line 1648 - File Error - wrong HEADERCHUNK:  \"MT\"\r  This is NOT a MIDI-File .."},
      // A longer header is passed over; a shorter one cannot hold the fields.
      {"header length 10",
       SmfBuilder(1, 96).HeaderLength(10).AddTrack(Notes()).Build(),
       kSmfOk,
       1,
       {},
       "ReadWriteSMF - header length 10: 4 header bytes after the division skipped"},
      {"header length 5",
       SmfBuilder(1, 96).HeaderLength(5).AddTrack(Notes()).Build(),
       kSmfWrongHeaderLength,
       0,
       {},
       "ReadWriteSMF line 1661\r\nFile Error:  wrong HeaderLength:\r\n\r\n5"},
      {"header cut short",
       Truncate(valid, 10),
       kSmfWrongHeaderLength,
       0,
       {},
       "ReadWriteSMF line 1661\r\nFile Error:  wrong HeaderLength:\r\n\r\n2"},
      {"no tracks", SmfBuilder(1, 96).Build(), kSmfNoTracks, 0, {}, ""},
      {"format 2", SmfBuilder(2, 96).AddTrack(Notes()).AddTrack(Notes()).Build(), kSmfOk, 2, {}, ""},
      {"format 3",
       SmfBuilder(3, 96).AddTrack(Notes()).Build(),
       kSmfFormatRefused,
       0,
       {"Program Error:  Can't process MIDI-FileFormat 3"},
       ""},
      {"division 0",
       SmfBuilder(1, 0).AddTrack(Notes()).AddTrack(Notes()).Build(),
       kSmfZeroDivision,
       2,
       {},
       "ReadWriteSMF - File Error:  DIVISION 0 in the header: every event lies at 0 ms"},
      // A track's fault tells more than the header's.
      {"division 0 and a missing track",
       SmfBuilder(1, 0).DeclaredTracks(2).AddTrack(Notes()).Build(),
       kSmfNoTrackChunk,
       2,
       {},
       "ReadWriteSMF - File Error:  DIVISION 0 in the header: every event lies at 0 ms"},
      {"missing track",
       SmfBuilder(1, 96).DeclaredTracks(3).AddTrack(Notes()).Build(),
       kSmfNoTrackChunk,
       2,
       {},
       "ReadWriteSMF line 2451\r\nFatal Error in TSMF.iReadTrack():  Couldn't find TRACKCHUNK \"MTrk\" !"},
      {"truncated", Truncate(valid, valid.size() - 2), kSmfUnexpectedEof, 2, {}, ""},
      {"illegal meta",
       SmfBuilder(1, 96).AddTrack(TrackBuilder().Raw({0x00, 0xFF, 0xE0, 0x00})).AddTrack(Notes()).Build(),
       kSmfIllegalMeta,
       1,
       {},
       ""},
      // Unknown chunks are passed over: before the first track and between tracks.
      {"unknown chunks",
       SmfBuilder(1, 96)
           .Garbage({'J', 'u', 'n', 'k', 0, 0, 0, 3, 1, 2, 3})
           .AddTrack(Notes())
           .Garbage({'X', 'F', 'I', 'H', 0, 0, 0, 0})
           .AddTrack(Notes())
           .Build(),
       kSmfOk,
       2,
       {},
       "ReadWriteSMF - unknown chunk \"Junk\" of 3 bytes skipped in front of Track 1 at $0000000E"},
      {"unknown chunk longer than the file",
       SmfBuilder(1, 96).Garbage({'J', 'u', 'n', 'k', 0, 0, 1, 0, 1}).AddTrack(Notes()).Build(),
       kSmfNoTrackChunk,
       1,
       {},
       "ReadWriteSMF line 2451\r\nFatal Error in TSMF.iReadTrack():  Couldn't find TRACKCHUNK \"MTrk\" !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The hook's messages and the log outlive a read, so without clearing them a case would be
    // compared with the lines of the one before.
    messages.clear();
    LoadLog.clear();
    EXPECT_EQ(Read(c.bytes), c.result);
    EXPECT_EQ(song->NumTracks, c.numTracks);
    EXPECT_EQ(messages, c.messages);
    // After these two results the last track was read to its end and must hold as many events as
    // track 1. After the others the last track may be partly filled or empty, so its size tells
    // nothing.
    if (c.result == kSmfOk || c.result == kSmfZeroDivision) {
      EXPECT_EQ(Events(c.numTracks).size(), Events(1).size());
    }
    if (!c.firstLogLine.empty()) {
      // Stops the test before LoadLog[0] would index an empty log.
      ASSERT_FALSE(LoadLog.empty());
      EXPECT_EQ(LoadLog[0], c.firstLogLine);
    }
    // No store beyond the tracks kept, and no tempo map for a song that has no tracks.
    for (int n = c.numTracks + 1; n <= song->Tracks.Count(); ++n)
      EXPECT_EQ(song->Tracks[n].FirstEvent, nullptr) << n;
    if (c.numTracks == 0) {
      EXPECT_EQ(song->TempoList.FirstEvent, nullptr);
    }
    // Holds for good and failed reads alike: the song must not go on pointing at the caller's
    // bytes, which it does not own.
    EXPECT_EQ(song->FileImage, nullptr);
  }
}

// Track 2 stores a note and then meets the undefined meta type F8. The note stays, the track
// counts, the third track is not read, and the time pass still runs over what is there.
TEST_F(SmfReader, TrackErrorKeepsTheTracksBeforeAndStillTimesThem) {
  ASSERT_EQ(Read(SmfBuilder(1, 480)
                     .AddTrack(Notes())
                     .AddTrack(TrackBuilder().NoteOn(480, 1, 60, 1).Raw({0x00, 0xFF, 0xF8, 0x00}))
                     .AddTrack(Notes())
                     .Build()),
            kSmfIllegalMeta);
  EXPECT_EQ(song->NumTracks, 2);
  EXPECT_EQ(LoadLog.back(), "Error 1030 while reading Track 2 of 3 Tracks !");
  // 0x013C91 is velocity 1, key 60 and a note-on for channel 1. The event was stored before the
  // fault and is not rolled back.
  EXPECT_EQ(Events(2), (std::vector<Event>{{480, 0x013C91}}));
  // At division 480 and the starting tempo of 500 ms per beat, tick 480 lies at 480 / 480 * 500 =
  // 500 ms. A time of 0 here would mean that the error return skipped the time pass.
  EXPECT_EQ(song->Tracks[1].FirstEvent[1].AbsTime, 500u);
  EXPECT_EQ(song->Tracks[2].FirstEvent[0].AbsTime, 500u);
  EXPECT_EQ(song->TotalTime, 500u);
}

TEST_F(SmfReader, TruncatedFileKeepsWhatWasRead) {
  const Bytes full =
      SmfBuilder(1, 480)
          .AddTrack(Notes())
          .AddTrack(TrackBuilder().NoteOn(0, 1, 60, 1).NoteOn(10, 1, 62, 1).NoteOn(10, 1, 64, 1).EndOfTrack())
          .Build();
  // Cut inside the third note of track 2.
  const Bytes cut = Truncate(full, full.size() - 5);
  // The five bytes cut off are the four of the end-of-track event and the velocity of the third
  // note. That note would lie at tick 20, but it is incomplete and must not be stored.
  ASSERT_EQ(Read(cut), kSmfUnexpectedEof);
  EXPECT_EQ(song->NumTracks, 2);
  EXPECT_EQ(Events(1).size(), 2u);
  EXPECT_EQ(Events(2), (std::vector<Event>{{0, 0x013C91}, {10, 0x013E91}}));
  // WritePos stands on the end marker, not behind it, even though the track ended in an error.
  // Code that walks the store up to the marker relies on its being there.
  EXPECT_EQ(song->Tracks[2].WritePos->AbsTicks, kEndMarkerTicks);
  // The position reported is the last byte of the file.
  EXPECT_EQ(LoadLog,
            (std::vector<std::string>{"ReadWriteSMF line 2526 File Error:  unexpected End of File at $" +
                                          HexText(cut.size() - 1, 8) + "\r\n  Can only read 2 of 2 Tracks !",
                                      "Error 1001 while reading Track 2 of 2 Tracks !"}));
}

TEST_F(SmfReader, RiffWrappedFilesAndRmiNames) {
  const SmfBuilder plain = SmfBuilder(1, 96).AddTrack(Notes());
  // Puts n blanks in front of a plain file. The cases below show the limit: with an .rmi name the
  // header is still found behind 40 bytes, but not behind 41, and with a .mid name not even behind
  // one.
  const auto withPrefix = [&](size_t n) {
    Bytes bytes(n, 0x20);
    const Bytes smf = plain.Build();
    bytes.insert(bytes.end(), smf.begin(), smf.end());
    return bytes;
  };
  // A LIST chunk of 60 bytes (odd sizes are padded) in front of the data chunk.
  const auto withList = [&] {
    // RIFF sizes are little-endian, so 59 stands in the first size byte. With its 8-byte header
    // and the pad byte the chunk takes 68 bytes, which puts the MIDI data beyond the 40 bytes that
    // a search for the header covers. The reader has to step from chunk to chunk to find it.
    Bytes list{'L', 'I', 'S', 'T', 59, 0, 0, 0};
    list.resize(list.size() + 60, 'i');
    Bytes bytes = plain.BuildRiff();
    // Offset 12 is the first chunk position in a RIFF file, behind "RIFF", the size and the form
    // type.
    bytes.insert(bytes.begin() + 12, list.begin(), list.end());
    return bytes;
  };
  struct Case {
    Bytes bytes;
    const char* name;
    int result;
  };
  // A RIFF file is recognised by its content whatever its name, while leading junk is forgiven
  // only for an .rmi name in upper or lower case. The extension is that of the last path part: the
  // dot in "dir.x" does no harm, and "song.rmi/" has no extension.
  const std::vector<Case> cases = {
      {plain.BuildRiff(), "song.mid", kSmfOk},   {withPrefix(40), "song.RMI", kSmfOk},
      {withList(), "song.rmi", kSmfOk},          {withList(), "song.mid", kSmfOk},
      {withPrefix(1), "dir.x/song.rmi", kSmfOk}, {withPrefix(41), "song.rmi", kSmfNoHeader},
      {withPrefix(1), "song.mid", kSmfNoHeader}, {withPrefix(1), "song.rmi/", kSmfNoHeader},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty song, so that events left by the case before cannot satisfy
    // the comparison below.
    song->Clear();
    EXPECT_EQ(song->ReadImage(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.name), c.result)
        << c.name;
    if (c.result == kSmfOk) {
      EXPECT_EQ(Events(1), (std::vector<Event>{{0, 0x643C90}, {480, 0x3C80}}));
    }
  }
}

// The high byte 0xE7 is -25 as a signed number, and a negative high byte marks SMPTE time: 25
// frames per second with 0x28 = 40 ticks each. The reader shows a message but still returns kSmfOk
// and leaves the division as it was read.
TEST_F(SmfReader, SmpteDivisionIsReportedAndKept) {
  ASSERT_EQ(Read(SmfBuilder(1, 0xE728).AddTrack(Notes()).Build()), kSmfOk);
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "ReadWriteSMF line 1709\r\nProgram Error:  Can't read DIVISION (DeltaTime) recorded in "
                "SMPTE format!"}));
  EXPECT_EQ(song->Division, 0xE728);
}

TEST_F(SmfReader, FormatZeroIsSplitIntoSixteenChannelTracks) {
  struct Case {
    uint8_t drumProgram;
    std::string drumKit;
  };
  // Programs without a drum kit get a name made from their number, not an empty one and not the
  // melodic program's name.
  const std::vector<Case> cases = {{0, "Standard Drums"},
                                   {64, "Sound FX Set"},
                                   {72, "72 = undefined Drumset"},
                                   {127, "127 = undefined Drumset"}};
  for (const Case& c : cases) {
    ASSERT_EQ(ReadTracks({TrackBuilder()
                              .TrackName(0, "Melody")
                              .TrackName(0, "Second")
                              .Program(0, 0, 5)
                              .Program(0, 9, c.drumProgram)
                              .NoteOn(10, 9, 36, 100)
                              .NoteOn(5, 0, 60, 100)
                              .Running(5, 62, 100)
                              .EndOfTrack()},
                         0),
              kSmfOk);
    ASSERT_EQ(song->NumTracks, 16);
    // Track names are handed out in file order, so "Melody" belongs to track 1, but there the
    // format text takes its place. "Second" goes to track 2 although channel 1 has no events.
    EXPECT_EQ(song->Tracks[1].TrackName, "MIDI File Format 0");
    EXPECT_EQ(song->Tracks[2].TrackName, "Second");
    EXPECT_EQ(song->Tracks[1].InstrName, GMProgramName(5));
    // Deltas count across channels: the drum note at tick 10 moves the next note of channel 0 to
    // 10 + 5 = 15, and the running-status note to 20. A split that added up deltas per channel
    // would give 5 and 10.
    EXPECT_EQ(Events(1), (std::vector<Event>{{0, 0x05C0}, {15, 0x643C90}, {20, 0x643E90}}));
    EXPECT_EQ(Events(10), (std::vector<Event>{{0, uint32_t{c.drumProgram} << 8 | 0xC9u}, {10, 0x642499}}));
    // The fallback for channel 9, used because the file has only two names. With ten names in the
    // file the tenth would stand here.
    EXPECT_EQ(song->Tracks[10].TrackName, "Drums");
    EXPECT_EQ(song->Tracks[10].InstrName, c.drumKit);
    for (int t = 1; t <= 16; ++t) {
      // Channels without events get a store with an end marker as well, so that code can walk any
      // of the 16 tracks without asking first whether it is empty.
      EXPECT_TRUE(HasEndMarker(t)) << t;
      if (t == 1 || t == 10) continue;
      EXPECT_TRUE(Events(t).empty()) << t;
      EXPECT_EQ(song->Tracks[t].InstrName, "Acoustic Grand Piano") << t;
      EXPECT_EQ(song->Tracks[t].NumBytes, 0u) << t;
    }
    // Tick 10 at division 480 and 500 ms per beat is 10.4 ms, kept as 10.
    EXPECT_EQ(song->Tracks[10].FirstEvent[1].AbsTime, 10u);  // times are computed on the split tracks
  }
}

TEST_F(SmfReader, FormatZeroTrackNamesGoInFileOrder) {
  TrackBuilder track;
  for (int i = 1; i <= 10; ++i) track.TrackName(0, "Name " + std::to_string(i));
  ASSERT_EQ(ReadTracks({track.NoteOn(0, 9, 36, 1).EndOfTrack()}, 0), kSmfOk);
  // The tenth name wins over the "Drums" fallback, although the tracks between have no events of
  // their own.
  EXPECT_EQ(song->Tracks[10].TrackName, "Name 10");
  EXPECT_EQ(song->Tracks[3].TrackName, "Name 3");
}

// The split leaves 16 tracks, one per channel. The stores 17 to 20 were filled while reading and
// have to be released, or a track number beyond NumTracks would still lead to events.
TEST_F(SmfReader, FormatZeroWithMoreThanSixteenTracksKeepsNoStoresBehindThem) {
  SmfBuilder smf(0, 96);
  for (int i = 0; i < 20; ++i) smf.AddTrack(Notes());
  ASSERT_EQ(Read(smf.Build()), kSmfOk);
  EXPECT_EQ(song->NumTracks, 16);
  for (int n = 17; n <= 20; ++n) EXPECT_EQ(song->Tracks[n].FirstEvent, nullptr);
}

// Stores grow while they are filled, by the decoder and by the split; no event may be lost or
// moved. 242 events are the first that make a 4096-byte store grow.
TEST_F(SmfReader, LargeTracksKeepEveryEventAcrossGrowth) {
  for (const int events : {241, 242, 30000}) {
    // Format 1 tests the growth in the decoder alone; format 0 sends the same events through the
    // split as well, which fills further stores.
    for (const uint16_t format : {0, 1}) {
      TrackBuilder track;
      track.NoteOn(0, 0, 60, 1);
      // Event i lies at tick i, even ones on channel 0 and odd ones on channel 9. After a split,
      // track 1 therefore holds ticks 0, 2, 4 and so on, and track 10 the rest: 242 events give
      // 121 each, 241 give 121 and 120. The remainder by 100 keeps the key a valid data byte.
      for (int i = 1; i < events; ++i) track.NoteOn(1, static_cast<uint8_t>(i % 2 == 0 ? 0 : 9), i % 100, 1);
      ASSERT_EQ(ReadTracks({track.EndOfTrack()}, format), kSmfOk);
      const std::vector<Event> first = Events(1);
      // In format 1 there is only one track, so track 10 must not be asked for.
      const std::vector<Event> split = format == 0 ? Events(10) : std::vector<Event>{};
      ASSERT_EQ(first.size() + split.size(), static_cast<size_t>(events)) << events << " format " << format;
      for (size_t i = 0; i < first.size(); ++i) {
        const uint32_t tick = format == 0 ? static_cast<uint32_t>(2 * i) : static_cast<uint32_t>(i);
        EXPECT_EQ(first[i].ticks, tick) << i;
        // One lost event shifts those behind it; stopping at the first difference avoids thousands
        // of failures with the same cause.
        if (first[i].ticks != tick) break;
      }
      EXPECT_TRUE(HasEndMarker(1));
      const R_ONE_TRACK& store = song->Tracks[1];
      // The room is tested before an event is stored, when the count is still one lower. After the
      // last event the headroom is therefore certain only for one event less, hence the
      // subtraction.
      EXPECT_GT(store.MemSize,
                store.NumMIDImessages * sizeof(R_MIDI_EVENT) + kTrackHeadroom - sizeof(R_MIDI_EVENT));
      // Everything behind the end marker is zero, also where the store was reserved ahead.
      const auto* bytes = reinterpret_cast<const uint8_t*>(store.FirstEvent);
      // The + 1 steps over the end marker, which NumMIDImessages does not count.
      const size_t behind = (store.NumMIDImessages + 1) * sizeof(R_MIDI_EVENT);
      EXPECT_EQ(std::count(bytes + behind, bytes + store.MemSize, 0),
                static_cast<long>(store.MemSize - behind));
    }
  }
}

// A store is sized from the chunk length before the track is read: larger than the track needs
// when the length is right, too small when it is short (the decoder reads on past a length that
// leads nowhere). Either way every event is kept and the store is zero behind the end marker.
TEST_F(SmfReader, TrackStoreSizedFromChunkLengthKeepsEveryEvent) {
  constexpr int kEvents = 5000;
  TrackBuilder track;
  for (int i = 0; i < kEvents; ++i) track.NoteOn(1, 0, 60, i % 2 == 0 ? 0 : 90);
  // Fresh memory is zero anyway; filling every new block shows a part that was never zeroed.
  mallopt(M_PERTURB, 0x5A);
  // The setting holds for the whole process. A destructor resets it even when an ASSERT leaves the
  // test early, so later tests do not run with filled memory.
  struct Restore {
    ~Restore() { mallopt(M_PERTURB, 0); }
  } restore;
  for (const bool shortLength : {false, true}) {
    for (const bool ended : {true, false}) {
      // The end-of-track event is added to a copy; added to the shared builder it would still be
      // there in the next round, which needs a track without one.
      Bytes file = SmfBuilder(1, 96).AddTrack(ended ? TrackBuilder(track).EndOfTrack() : track).Build();
      if (shortLength) {
        // The shortest event takes two bytes, a delta and one data byte under running status, so
        // 600 bytes can hold at most 300 events. A store sized from that has to grow on the way to
        // 5000.
        const Bytes declared = BigEndian(600, 4);  // 300 events' worth
        // Offset 18 is the length field of the first track: 14 bytes of header chunk and the four
        // letters "MTrk".
        std::copy(declared.begin(), declared.end(), file.begin() + 18);
      }
      // A right length ends a track without an end-of-track event where the file ends.
      ASSERT_EQ(Read(file), ended || !shortLength ? kSmfOk : kSmfUnexpectedEof);
      const R_ONE_TRACK& store = song->Tracks[1];
      // Also true when the read ends in kSmfUnexpectedEof: with a false length and no end-of-track
      // event the decoder runs into the end of the file, but only after the last note is stored.
      ASSERT_EQ(store.NumMIDImessages, static_cast<uint32_t>(kEvents)) << shortLength << ended;
      EXPECT_EQ(store.FirstEvent[kEvents - 1].AbsTicks, static_cast<uint32_t>(kEvents));
      EXPECT_TRUE(HasEndMarker(1)) << shortLength << ended;
      const auto* bytes = reinterpret_cast<const uint8_t*>(store.FirstEvent);
      const size_t behind = (kEvents + 1) * sizeof(R_MIDI_EVENT);
      EXPECT_EQ(std::count(bytes + behind, bytes + store.MemSize, 0),
                static_cast<long>(store.MemSize - behind))
          << shortLength << ended;
    }
  }
}

TEST_F(SmfReader, InstrumentNamesOfFormatOneTracks) {
  struct Case {
    std::string trackName;
    int program;  // -1: none
    std::string instrument;
    std::string expected;
  };
  // The program is sent on channel 3, so it is the track name and not the channel that leads to a
  // drum kit. An instrument name in the file goes before any derived one, and a track without a
  // program is named like program 0.
  const std::vector<Case> cases = {
      {"My drums", 25, "", "Electronic Drums"}, {"DRUMKIT", 48, "", DrumKitName(48)},
      {"drum", 49, "", GMProgramName(49)},      {"Bass", 33, "", GMProgramName(33)},
      {"Drums", 0, "Kit A", "Kit A"},           {"Piano", -1, "", "Acoustic Grand Piano"},
  };
  for (const Case& c : cases) {
    TrackBuilder track;
    track.TrackName(0, c.trackName);
    if (!c.instrument.empty()) track.Meta(0, 0x04, c.instrument);
    if (c.program >= 0) track.Program(0, 3, static_cast<uint8_t>(c.program));
    // Track 1 carries program 40 so that the checks below can show it being ignored there.
    ASSERT_EQ(ReadTracks({TrackBuilder().Program(0, 0, 40).EndOfTrack(), track.EndOfTrack()}), kSmfOk);
    EXPECT_EQ(song->Tracks[2].InstrName, c.expected) << c.trackName;
    EXPECT_EQ(song->Tracks[2].ProgChangeValue, c.program < 0 ? 0 : c.program);
    // Track 1 gets neither a program value nor a derived name, only the format as its name.
    EXPECT_EQ(song->Tracks[1].ProgChangeValue, 0);
    EXPECT_EQ(song->Tracks[1].InstrName, "");
    EXPECT_EQ(song->Tracks[1].TrackName, "MIDI File Format 1");
  }

  // Only the first 20 entries are looked at.
  TrackBuilder late;
  // The 20 notes make the program change entry 21, one beyond those searched, so the value stays 0
  // and does not become 9.
  for (int i = 0; i < 20; ++i) late.NoteOn(1, 0, 60, 1);
  ASSERT_EQ(ReadTracks({Notes(), late.Program(0, 0, 9).EndOfTrack()}), kSmfOk);
  EXPECT_EQ(song->Tracks[2].ProgChangeValue, 0);
}

TEST_F(SmfReader, KaraokeFilesShowTheirTextsAsLyrics) {
  struct Case {
    uint16_t format;
    std::vector<std::string> texts;
    bool karaoke;
  };
  // The mark line may follow other @ lines or a bare line break, may have a blank after @K and may
  // end in "tm". Ordinary text in front of it or a single trailing blank makes the file a normal
  // one.
  const std::vector<Case> cases = {
      {1, {"@KMIDI KARAOKE FILE", "@V0100", "@TTitle", "\\Hello", "world"}, true},
      {1, {"@V0100", "@KMIDI KARAOKE FILE", "Hello"}, true},
      {1, {"\r", "@K MIDI KARAOKE FILE", "Hello"}, true},
      {1, {"@KMIDI KARAOKE FILE tm", "Hello"}, true},
      {1, {"Hello", "@KMIDI KARAOKE FILE"}, false},
      {1, {"@KMIDI KARAOKE FILE ", "Hello"}, false},
      {0, {"@KMIDI KARAOKE FILE", "Hello"}, true},  // format 0 as well
  };
  for (const Case& c : cases) {
    TrackBuilder track;
    // A real lyric shows which way the chains went: in a karaoke file it ends up among the texts,
    // otherwise it stays a lyric.
    track.Lyric(0, "old");
    for (const std::string& t : c.texts) track.Text(10, t);
    ASSERT_EQ(ReadTracks({track.NoteOn(0, 0, 60, 1).EndOfTrack()}, c.format), kSmfOk);
    const std::vector<std::string> lyrics = Texts(song->MyTextList.LyricChain);
    const std::vector<std::string> texts = Texts(song->MyTextList.TextChain);
    EXPECT_TRUE(song->HasLyrics());
    if (c.karaoke) {
      // The chains change places: the texts become the lyrics and the former lyric is kept as a
      // text.
      EXPECT_EQ(texts, (std::vector<std::string>{"old"})) << c.texts[0];
      EXPECT_EQ(std::count(lyrics.begin(), lyrics.end(), "Hello"), 1);
      // The mark line is taken out of the lyrics but not lost; it is kept in KTag.
      EXPECT_EQ(std::count(lyrics.begin(), lyrics.end(), "@KMIDI KARAOKE FILE"), 0);
      EXPECT_FALSE(song->MyTextList.KaraokeTags.KTag.empty());
    } else {
      EXPECT_EQ(lyrics, (std::vector<std::string>{"old", "\r"})) << c.texts[0];
      EXPECT_EQ(texts, c.texts);
    }
  }
  ASSERT_EQ(
      ReadTracks(
          {TrackBuilder().Text(0, "@KMIDI KARAOKE FILE").Text(0, "@TTitle").Text(0, "la").EndOfTrack()}),
      kSmfOk);
  EXPECT_EQ(song->MyTextList.KaraokeTags.KTag, "@KMIDI KARAOKE FILE");
  EXPECT_EQ(song->MyTextList.KaraokeTags.TTag, "@TTitle");
}

TEST_F(SmfReader, LyricHeuristics) {
  struct Case {
    int lyrics;
    int texts;
    bool lineBreaksAdded;
    bool textsBecomeLyrics;
  };
  // The text limit is pinned exactly: 41 texts without any lyrics become the lyrics, 40 do not.
  // For lyrics the cases only show that 60 are enough and 50 are not.
  const std::vector<Case> cases = {
      {60, 3, true, false},    // many lyrics without line breaks
      {50, 3, false, false},   // not many enough
      {60, 60, false, false},  // not more lyrics than texts
      {0, 41, false, true},   {0, 40, false, false},
  };
  for (const Case& c : cases) {
    TrackBuilder track;
    // Half of the lyrics end in a comma, so the punctuation rule has something to work on and
    // leaves a trace that can be checked.
    for (int i = 0; i < c.lyrics; ++i) track.Lyric(10, i % 2 == 0 ? "word" : "word,");
    for (int i = 0; i < c.texts; ++i) track.Text(0, "text");
    ASSERT_EQ(ReadTracks({track.EndOfTrack()}), kSmfOk);
    std::vector<std::string> lyrics = Texts(song->MyTextList.LyricChain);
    // Every lyric chain ends with a line break; the ones before it come from the punctuation.
    if (!lyrics.empty()) {
      EXPECT_EQ(lyrics.back(), "\r");
      // The closing break is there in any case and would otherwise count as one made by the rules.
      lyrics.pop_back();
    }
    // The punctuation rule turns "word," into "word " (lines too wide are broken in any case).
    const auto breaks = std::count(lyrics.begin(), lyrics.end(), "\r");
    // No "word," left means that the punctuation rule ran. The second condition keeps the cases
    // without lyrics, where the count is 0 as well, from passing as rewritten.
    EXPECT_EQ(std::count(lyrics.begin(), lyrics.end(), "word,") == 0 && c.lyrics > 0, c.lineBreaksAdded)
        << c.lyrics << " " << c.texts;
    // Breaks are nodes of their own, so without them the chain must be as long as the events it
    // came from: nothing lost, nothing doubled.
    EXPECT_EQ(lyrics.size(), static_cast<size_t>((c.textsBecomeLyrics ? c.texts : c.lyrics) + breaks));
    EXPECT_EQ(song->MyTextList.TextChain == nullptr, c.textsBecomeLyrics || c.texts == 0);
    EXPECT_EQ(song->HasLyrics(), c.lyrics > 0 || c.textsBecomeLyrics);
  }
}

TEST_F(SmfReader, EveryPositionGetsItsTime) {
  ASSERT_EQ(ReadTracks({TrackBuilder().TimeSig(0, 3, 2).Tempo(960, 250000).TimeSig(480, 4, 2).EndOfTrack(),
                        TrackBuilder()
                            .SysEx(480, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
                            .Lyric(960, "la")
                            .NoteOn(0, 0, 60, 1)
                            .EndOfTrack()}),
            kSmfOk);
  const R_TEMPO* tempo = song->TempoList.TempoFirst();
  // Entry 0 is the starting tempo, entry 1 the change at tick 960: two beats of 500 ms. Its 250000
  // microseconds per beat give 60000000 / 250000 = 240 BPM.
  EXPECT_EQ(tempo[1].AbsTime, 1000u);
  EXPECT_EQ(tempo[1].BPM, 240u);
  // Tick 960 + 480 = 1440 lies one beat of 250 ms after the change, at 1250 ms. The lyric and the
  // note of track 2 have the same tick and must get the same time.
  EXPECT_EQ(song->TimeSigList.FirstEvent[1].AbsTime, 1250u);
  EXPECT_EQ(song->MySysExList.SysExChain->AbsTime, 500u);
  EXPECT_EQ(song->MyTextList.LyricChain->AbsTime, 1250u);
  EXPECT_EQ(song->Tracks[2].FirstEvent[0].AbsTime, 1250u);
  EXPECT_EQ(song->TotalTime, 1250u);
  EXPECT_EQ(song->TotalTicks, 1440u);
}

TEST_F(SmfReader, TracksAreTimedWithTheTempoChangesOfEveryTrack) {
  // A note at tick 960 in tracks 1 and 2; tempo changes in the first track, in a later one, or
  // both (division 480, 500 ms per beat until the first change).
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> track1, track3;  // (tick, tempo)
    uint32_t ms;
  };
  // The fourth case adds up three stretches: 480 ticks at 500 ms per beat give 500, 240 ticks at
  // 250 ms give 125, and 240 ticks at 1000 ms give 500, together 1125 ms. The third case has its
  // change in the last track, so track 1 can be timed only after every track has been read.
  const std::vector<Case> cases = {
      {{}, {}, 1000},
      {{{480, 250000}}, {}, 750},
      {{}, {{480, 250000}}, 750},
      {{{480, 250000}}, {{720, 1000000}}, 1125},
      {{{0, 1000000}}, {{0, 250000}}, 2000},  // at one tick the first track decides
  };
  // Turns absolute ticks into the deltas that the builder takes. The list has to be in ascending
  // order and stay within tick 960, because the unsigned differences would wrap otherwise.
  const auto track = [](const std::vector<std::pair<uint32_t, uint32_t>>& tempos, bool note) {
    TrackBuilder builder;
    uint32_t at = 0;
    for (const auto& [ticks, tempo] : tempos) {
      builder.Tempo(ticks - at, tempo);
      at = ticks;
    }
    if (note) builder.NoteOn(960 - at, 0, 60, 90);
    return builder.EndOfTrack();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    ASSERT_EQ(ReadTracks({track(c.track1, true), track({}, true), track(c.track3, false)}), kSmfOk);
    for (int n = 1; n <= 2; ++n) {
      const std::vector<Event> events = Events(n);
      const auto note =
          std::find_if(events.begin(), events.end(), [](const Event& e) { return e.ticks == 960; });
      ASSERT_NE(note, events.end());
      // Events(n) lists the store in its own order, so the distance from its start is also the
      // index into FirstEvent.
      EXPECT_EQ(song->Tracks[n].FirstEvent[note - events.begin()].AbsTime, c.ms) << "track " << n;
    }
    EXPECT_EQ(song->TotalTime, c.ms);
  }
}

// The lyrics of the song read before must not show through after a file that has no valid header.
TEST_F(SmfReader, FailedReadClaimsNoLyrics) {
  ASSERT_EQ(ReadTracks({TrackBuilder().Lyric(0, "la").EndOfTrack()}), kSmfOk);
  EXPECT_TRUE(song->HasLyrics());
  EXPECT_EQ(Read({'X', 'Y', 'Z', 'W'}), kSmfNoHeader);
  EXPECT_FALSE(song->HasLyrics());
}

TEST_F(SmfReader, ReadFileFromDisk) {
  const Bytes bytes = SmfBuilder(1, 96).AddTrack(Notes()).Build();
  const std::string path = WriteTempFile(bytes, "plain.mid");
  song->Clear();
  ASSERT_EQ(song->SMF_ReadFile(path), kSmfOk);
  EXPECT_EQ(song->FileName, path);
  EXPECT_EQ(song->FileLength, bytes.size());
  EXPECT_EQ(Events(1).size(), 2u);
  EXPECT_EQ(song->FileImage, nullptr);

  song->Clear();
  EXPECT_EQ(song->SMF_ReadFile(WriteTempFile({}, "empty.mid")), kSmfEmptyImage);
  song->Clear();
  // A missing file and an empty path give the same result and show no message; telling the user is
  // left to the caller.
  EXPECT_EQ(song->SMF_ReadFile(path + ".missing"), kSmfFileMissing);
  EXPECT_EQ(song->SMF_ReadFile(""), kSmfFileMissing);
  EXPECT_TRUE(messages.empty());

  const std::string dir = MakeTempDir();
  // A path that exists but cannot be read as a file does show a message. $15 is the system error
  // number in hexadecimal: 21, EISDIR on Linux.
  EXPECT_EQ(song->SMF_ReadFile(dir), kSmfOpenFailed);
  EXPECT_EQ(messages, (std::vector<std::string>{"Error while FileOpen !  $15  (Is a directory)"}));

  messages.clear();
  // Binding a Unix socket creates an entry in the folder that exists but cannot be opened as a
  // file, which leads to a different error than the folder did.
  const std::string socketPath = dir + "/socket.mid";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit into sun_path with its final zero; a longer one would be cut, and the reader
  // would then look for a name that does not exist.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(song->SMF_ReadFile(socketPath), kSmfOpenFailed);
  EXPECT_EQ(messages, (std::vector<std::string>{"The system cannot find the specified device"}));
  close(fd);
  // Closing the socket does not remove its entry from the folder.
  unlink(socketPath.c_str());
}

// Lyric lines that end in CR or LF (the usual way) keep those breaks, each as a node of its own,
// and get no blanks from the punctuation rule.
TEST_F(SmfReader, TrailingLineBreaksOfLyricsAreKept) {
  for (const char* end : {"\r", "\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    TrackBuilder track;
    // Every fourth lyric ends a line, 15 of the 60, and the last one is among them.
    for (int i = 0; i < 60; ++i) track.Lyric(10, i % 4 == 3 ? "word" + std::string(end) : std::string("la"));
    ASSERT_EQ(ReadTracks({track.EndOfTrack()}), kSmfOk);
    const std::vector<std::string> lyrics = Texts(song->MyTextList.LyricChain);
    // 60 syllables and 15 breaks. "\r\n" must give one break and not two, and no closing break is
    // added because the last lyric already ends with one.
    ASSERT_EQ(lyrics.size(), 75u);
    EXPECT_EQ(std::vector<std::string>(lyrics.begin(), lyrics.begin() + 5),
              (std::vector<std::string>{"la", "la", "la", "word", "\r"}));
  }
}

TEST_F(SmfReader, KaraokeFilesWithoutTheMarkLine) {
  const auto texts = [](std::initializer_list<const char*> lines) {
    TrackBuilder track;
    for (const char* line : lines) track.Text(10, line);
    return SmfBuilder(1, 96).AddTrack(track.NoteOn(0, 0, 60, 1).EndOfTrack()).Build();
  };
  struct Case {
    const char* what;
    Bytes bytes;
    const char* name;
    std::vector<std::string> lyrics;
  };
  // A tag line together with a line mark is enough, and so is a .kar name in any case; a tag line
  // alone in a .mid file is not. In the first case the title moves to the front without its "@T",
  // and "Info" does not reach the lyrics. The strings are split behind "\xdf" because the letter e
  // would otherwise be read as part of the hex number.
  const std::vector<Case> cases = {
      {"tags and line marks",
       texts({"Info", "@TLied", "/Eins", "zwei"}),
       "lied.mid",
       {"Lied", "\r", "\r", "Eins", "zwei", "\r"}},
      // The first syllable is no tag line and stays.
      {"a .kar name",
       texts({"\\Gr\xfc",
              "\xdf"
              "e "}),
       "lied.KAR",
       {"\r", "\r", "Gr\xfc",
        "\xdf"
        "e ",
        "\r"}},
      {"neither: texts stay texts", texts({"@TLied", "Eins"}), "lied.mid", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Read(c.bytes, c.name), kSmfOk);
    EXPECT_EQ(Texts(song->MyTextList.LyricChain), c.lyrics);
  }
}

// The karaoke path end to end, on a real file: its syllables are text events, it has 28 of them
// and no "@KMIDI KARAOKE FILE" line.
TEST_F(SmfReader, RealKaraokeFileShowsTitleThenSyllablesWithLineBreaks) {
  const std::string path =
      std::string(ZELBRIN_CORPUS_DIR) + "/jazz-soft+test-midi-files/midi/test-karaoke-kar.mid";
  // The corpus need not be present, so the test is skipped without it and does not fail.
  if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no corpus file " << path;
  ASSERT_EQ(song->LoadSong(path), kSmfOk);
  ASSERT_TRUE(song->HasLyrics());
  const std::vector<std::string> lyrics = Texts(song->MyTextList.LyricChain);
  // The comparison below takes the first six entries and must not run past the end of a shorter
  // list.
  ASSERT_GE(lyrics.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lyrics.begin(), lyrics.begin() + 6),
            (std::vector<std::string>{"Mary Was A Little Lame", "\r", "\r", "Ma", "ry ", "was "}));
  // The tag keeps its "@T" mark, while the title line in the lyrics is shown without it.
  EXPECT_EQ(song->MyTextList.KaraokeTags.TTag, "@TMary Was A Little Lame");
  EXPECT_GE(std::count(lyrics.begin(), lyrics.end(), "\r"), 6);
  // The last syllable is followed by a break, so that it is sung in its line.
  EXPECT_EQ(std::vector<std::string>(lyrics.end() - 2, lyrics.end()),
            (std::vector<std::string>{"she!", "\r"}));
}

}  // namespace
}  // namespace zelbrin::test
