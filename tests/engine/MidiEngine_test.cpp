// The device layer against virtual ports: opening, failures, thru, resets, capability lines.
#include <algorithm>

#include "EngineFixture.h"
#include "engine/Sendthre.h"
#include "song/Messages.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

// Each test builds an engine on virtual ports, drives it by direct calls or injected input, and
// compares what the ports recorded and what the engine posted with exact lists. Faults, echoes and
// device capabilities are set up before the engine starts, because start-up is what opens the
// ports. Output sent by thru can be read right after an injection, while notifications go through
// a queue and are read from notes after Drain().
class MidiEngineTest : public EngineFixture {};

TEST_F(MidiEngineTest, StartUpPostsTimerPeriodThenTimerRunsAndOpensEveryPort) {
  StartEngine(2, 2);
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(notes[0].message, WM_ENGINE_STATUS);
  EXPECT_EQ(notes[0].wParam, kStatusTimerPeriod);
  EXPECT_EQ(notes[0].lParam, 3);
  EXPECT_EQ(notes[1].wParam, kStatusTimerRuns);
  // An exact count, so a start in which everything opens posts no port error besides the two
  // status messages.
  EXPECT_EQ(notes.size(), 2u);
  EXPECT_TRUE(midi->OutIsOpen(0) && midi->OutIsOpen(1));
  EXPECT_TRUE(midi->InIsStarted(0) && midi->InIsStarted(1));
  EXPECT_EQ(TimerPeriod.load(), 3u);
}

TEST_F(MidiEngineTest, InputFailuresAreReportedAndTheOtherInputsStillOpen) {
  StartEngine(1, 3, [](VirtualMidiSystem& m) {
    // The failures hit the first and the last input at different stages, opening and starting.
    // Input 1 lies between them, so it runs only if the engine carries on after a failure.
    m.InjectFailure(VirtualOp::InOpen, 0, MMSYSERR_ALLOCATED);
    m.InjectFailure(VirtualOp::InStart, 2, MMSYSERR_ERROR);
  });
  EXPECT_EQ(CountNotes(WM_PORT_ERROR, kPortErrInOpen), 1);
  EXPECT_EQ(CountNotes(WM_PORT_ERROR, kPortErrInStart), 1);
  EXPECT_TRUE(midi->InIsStarted(1));
}

TEST_F(MidiEngineTest, ThruReplacesTheChannelDropsClockAndSignalsEachMessage) {
  StartEngine(2, 1);
  engine->CurrentOut.store(1);
  engine->ThruChannel.store(9);
  // The status is the low byte and its low four bits are the channel, so 0x643C90 leaves as
  // 0x643C99. The 0xF8 clock after it must appear in neither list below.
  ASSERT_TRUE(midi->Inject(0, 0x643C90, 5));
  ASSERT_TRUE(midi->Inject(0, 0xF8, 6));
  engine->ThruChannel.store(15);
  ASSERT_TRUE(midi->Inject(0, 0xFE, 7));
  engine->ThruChannel.store(0);
  ASSERT_TRUE(midi->Inject(0, 0xFE, 8));
  Drain();
  // System messages keep their status: 0xFE with channel 15 would become System Reset.
  EXPECT_EQ(midi->RecordedShort(1), (std::vector<uint32_t>{0x643C99, 0xFE, 0xFE}));
  EXPECT_TRUE(midi->RecordedShort(0).empty());
  std::vector<intptr_t> signalled;
  for (const Notification& n : notes) {
    if (n.message == WM_MIDI_IN_ACTIVITY) signalled.push_back(n.lParam);
  }
  // The activity notification carries the message as it was sent on, with the channel already
  // replaced, not as it arrived.
  EXPECT_EQ(signalled, (std::vector<intptr_t>{0x643C99, 0xFE, 0xFE}));
}

TEST_F(MidiEngineTest, ThruNeverFeedsTheSelectedOutputsEchoBackIntoIt) {
  // Output 1 passes everything back to input 1, as "Midi Through" does; input 0 is a keyboard.
  StartEngine(2, 2, [](VirtualMidiSystem& m) { m.SetEcho(1, 1); });
  engine->CurrentOut.store(1);
  ASSERT_TRUE(midi->Inject(0, 0x643C90, 1));
  // The sent note comes straight back on input 1. Were it passed on, it would go out and return
  // again, so a single entry shows that the circle is broken.
  EXPECT_EQ(midi->RecordedShort(1), (std::vector<uint32_t>{0x643C90}));
  Drain();
  // The echo is not signalled as activity either: two messages arrive, one is reported.
  EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                          [](const Notification& n) { return n.message == WM_MIDI_IN_ACTIVITY; }),
            1);

  // With another output selected, the echoing port is an ordinary input again.
  engine->CurrentOut.store(0);
  ASSERT_TRUE(midi->Inject(1, 0x403E90, 2));
  EXPECT_EQ(midi->RecordedShort(0), (std::vector<uint32_t>{0x403E90}));
}

TEST_F(MidiEngineTest, ThruActivityCarriesTheTimeSinceTheLastPlay) {
  StartEngine(1, 1);
  const uint32_t started = engine->MidiInStartTimes[0].load();
  // The input's timestamps count from its start time, so a stamp of 250 lies 250 ms after started
  // and 1250 ms after a play set 1000 ms before it.
  engine->LastPlayTime.store(started - 1000);
  ASSERT_TRUE(midi->Inject(0, 0x90, 250));
  Drain();
  ASSERT_EQ(CountNotes(WM_MIDI_IN_ACTIVITY, 1250), 1);
}

TEST_F(MidiEngineTest, FullResetSendsTheDefaultsAndGmSystemOn) {
  StartEngine(1, 0);
  engine->FullReset(0);
  const std::vector<RecordedMessage> sent = midi->Recorded(0);
  ASSERT_EQ(sent.size(), 1u + 16 * 7 + 1);
  EXPECT_EQ(sent[0].kind, RecordedKind::Reset);
  // Packed as status, first data byte, second data byte from the low end up. The two bank selects
  // (0x00 and 0x20) come before the program change because a synth applies a bank only with the
  // next program change.
  const uint32_t perChannel[] = {0x78B0, 0x79B0, 0x00B0, 0x20B0, 0x00C0, 0x7F07B0, 0x7F27B0};
  for (uint32_t c = 0; c < 16; ++c) {
    // Entry 0 is the reset, so channel 2's program change is at 1 + 2 * 7 + 4 = 19 and reads 0xC2.
    for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(sent[1 + c * 7 + k].packed, perChannel[k] + c);
  }
  EXPECT_EQ(sent.back().kind, RecordedKind::Long);
  EXPECT_EQ(sent.back().bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
}

TEST_F(MidiEngineTest, PortIndexOutsideTheOpenPortsSendsNothing) {
  StartEngine(1, 0);
  EXPECT_EQ(engine->SendShortMsg(-1, 0x90), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(engine->SendShortMsg(1, 0x90), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(engine->SendShortMsg(0, 0x90), MMSYSERR_NOERROR);
  // These two return nothing to check. Their proof is the list below, which holds only the one
  // valid send.
  engine->ResetPort(5);
  engine->FullReset(-1);
  EXPECT_EQ(midi->RecordedShort(0), (std::vector<uint32_t>{0x90}));
}

TEST_F(MidiEngineTest, NamesListsEveryOutputAndNoneGivesTheMessageAfterFourTries) {
  StartEngine(2, 0);
  // The entry already present shows that names are appended, and that a failed call leaves the
  // list alone.
  std::vector<std::string> names{"kept"};
  EXPECT_EQ(engine->MIDIoutGetNames(names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "Out 0", "Out 1"}));
  engine.reset();

  std::vector<std::string> shown;
  SetMessageHook([&](const std::string& text) { shown.push_back(text); });
  StartEngine(0, 0);
  std::vector<std::string> none{"kept"};
  EXPECT_EQ(engine->MIDIoutGetNames(none), -1);
  EXPECT_EQ(none, (std::vector<std::string>{"kept"}));
  SetMessageHook(nullptr);
  // One message for the whole call, not one for each try.
  EXPECT_EQ(shown, (std::vector<std::string>{"TMidiEngine.MIDIoutGetNames() - no MIDIoutDevs found !"}));
}

TEST_F(MidiEngineTest, CapabilityLines) {
  struct Case {
    MidiOutCaps caps;
    std::vector<std::string> lines;
  };
  MidiOutCaps a;
  a.wMid = 0;
  a.wPid = 3;
  // High byte major, low byte minor: 0x0105 is shown as "1.5".
  a.vDriverVersion = 0x0105;
  a.wTechnology = 7;
  a.wVoices = 256;
  a.wNotes = 64;
  a.wChannelMask = 0xFFFF;
  a.dwSupport = 4;
  MidiOutCaps b;
  // No name is known for this manufacturer or for technology 9, so both appear as plain numbers,
  // yet the product is still named. Support bits 3 have no text of their own and come out in
  // binary.
  b.wMid = 300;
  b.wPid = 24;
  b.wTechnology = 9;
  b.wChannelMask = 0x00F0;
  b.dwSupport = 3;
  MidiOutCaps c;
  // The reverse of the case before: a named manufacturer with an unnamed product. Fields left
  // unset show as zeros.
  c.wMid = 266;
  c.wPid = 106;
  c.wTechnology = 1;
  const Case cases[] = {
      {a,
       {"", "Sound Blaster MIDI output port", "1.5", "ignored", "Software synthesizer", "256", "64",
        "1111 1111", "Supports patch caching"}},
      {b,
       {"300", "MS Vanilla driver wavefrom output", "0.0", "ignored", "9", "0", "0", "1111 0000",
        "0000 0011"}},
      {c,
       {"Algo Vision Systems GmbH", "106", "0.0", "ignored", "MIDI hardware port", "0", "0", "0000 0000",
        "no optional functionality"}},
  };
  StartEngine(0, 0, [&](VirtualMidiSystem& m) {
    for (const Case& k : cases) m.AddOutput("ignored", k.caps);
  });
  for (uint32_t port = 0; port < 3; ++port) {
    std::vector<std::string> lines;
    EXPECT_EQ(engine->MIDIoutGetCaps(lines, port), MMSYSERR_NOERROR);
    EXPECT_EQ(lines, cases[port].lines) << "port " << port;
  }
  std::vector<std::string> failed;
  EXPECT_NE(engine->MIDIoutGetCaps(failed, 7), MMSYSERR_NOERROR);
  // A failed query still fills in all nine lines.
  EXPECT_EQ(failed.size(), 9u);
}

TEST_F(MidiEngineTest, LoadSongFileMakesTheSongCurrentUnlessTheResultIsNegative) {
  StartEngine(1, 0);
  TrackBuilder track;
  track.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack();
  const std::string good = WriteTempFile(SmfBuilder(1, 480).AddTrack(track).Build(), "engine-good.mid");
  EXPECT_EQ(engine->LoadSongFile(good), 0);
  EXPECT_EQ(CurrentSong.load(), &engine->Song);
  // Tracks count from 1, and a loaded song stands at its first event, ready to play.
  EXPECT_EQ(engine->Song.Tracks[1].PlayPos.load(), engine->Song.Tracks[1].FirstEvent);

  const std::string bad = WriteTempFile({'n', 'o', 'p', 'e', 0, 0, 0, 6}, "engine-bad.mid");
  EXPECT_LT(engine->LoadSongFile(bad), 0);
  // The good song was current until now, so a failed load leaves no song rather than the previous
  // one.
  EXPECT_EQ(CurrentSong.load(), nullptr);
}

// Virtual ports that note every close where the test can still read it once the engine (and
// the system it owns) is gone.
struct CloseLog {
  std::vector<MidiHandle> outputs, stoppedInputs, closedInputs;
};

class LoggingMidiSystem : public VirtualMidiSystem {
 public:
  explicit LoggingMidiSystem(CloseLog& log) : log(log) {}
  uint32_t OutClose(MidiHandle handle) override {
    // Logged before the call is forwarded, so the attempt is recorded whatever the base class
    // returns.
    log.outputs.push_back(handle);
    return VirtualMidiSystem::OutClose(handle);
  }
  uint32_t InStop(MidiHandle handle) override {
    log.stoppedInputs.push_back(handle);
    return VirtualMidiSystem::InStop(handle);
  }
  uint32_t InClose(MidiHandle handle) override {
    log.closedInputs.push_back(handle);
    return VirtualMidiSystem::InClose(handle);
  }

 private:
  CloseLog& log;
};

TEST_F(MidiEngineTest, DestroyingTheEngineClosesEveryPort) {
  CloseLog log;
  auto system = std::make_unique<LoggingMidiSystem>(log);
  system->AddOutput("Out 0");
  system->AddOutput("Out 1");
  system->AddInput("In 0");
  // A port that never opened has nothing to close.
  system->InjectFailure(VirtualOp::OutOpen, 1, MMSYSERR_ALLOCATED);
  engine = std::make_unique<TMidiEngine>(std::move(system), &posts);
  ASSERT_TRUE(engine->WaitPortsReady(5000));
  // Read now, because the handles go with the engine.
  const MidiHandle out = engine->MidiOutHandles.Get(0);
  const MidiHandle in = engine->MidiInHandles.Get(0);
  ASSERT_NE(out, 0u);
  ASSERT_NE(in, 0u);
  EXPECT_TRUE(log.outputs.empty());
  // Destroyed here rather than left to the fixture: the closes are written into log, a local that
  // ends with this test.
  engine.reset();
  EXPECT_EQ(log.outputs, std::vector<MidiHandle>{out});
  EXPECT_EQ(log.stoppedInputs, std::vector<MidiHandle>{in});
  EXPECT_EQ(log.closedInputs, std::vector<MidiHandle>{in});
}

}  // namespace
}  // namespace zelbrin::test

namespace zelbrin::test {
namespace {

TEST_F(MidiEngineTest, SaveSongFileReportsAFailedWrite) {
  StartEngine(1, 0);
  std::vector<std::string> shown;
  SetMessageHook([&](const std::string& text) { shown.push_back(text); });
  // No song is loaded, so the writer has nothing to write.
  EXPECT_EQ(engine->SaveSongFile("ERROR: not in use a.t.m. !!!"), -1);
  // The hook refers to the local list, so it is removed before the test returns.
  SetMessageHook(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"DEBUG:  Error while  Write File"}));
}

}  // namespace
}  // namespace zelbrin::test
