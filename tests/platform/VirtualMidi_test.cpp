/*
 * Checks an in-memory MIDI system whose outputs record what they are sent and whose inputs pass
 * injected messages to a callback. A port is added first and then opened, which yields the handle
 * that sending, starting and closing need; recordings, injected messages and injected failures go
 * by the port's index instead. The tests cover limits, concurrent senders, dead handles and forced
 * errors. The last ones move a manual clock by hand and read back which timed messages fell due,
 * and when.
 */
#include "platform/VirtualMidi.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/MsClock.h"

namespace zelbrin {
namespace {

// What an input's callback saw. kinds gets an entry for each call, messages and stamps only for
// MIM_DATA, so those two match each other by index but not kinds.
struct InLog {
  std::vector<uint32_t> kinds;
  std::vector<uint32_t> messages;
  std::vector<uint32_t> stamps;
  MidiHandle lastHandle = 0;
};

// instance carries the address of an InLog, given to InOpen as a number. The log must therefore
// stay alive while the port can still call back, the close included.
void LogInput(MidiHandle handle, uint32_t kind, uintptr_t instance, uint32_t param1, uint32_t param2) {
  auto* log = reinterpret_cast<InLog*>(instance);
  log->lastHandle = handle;
  log->kinds.push_back(kind);
  if (kind == MIM_DATA) {
    log->messages.push_back(param1);
    log->stamps.push_back(param2);
  }
}

TEST(VirtualMidi, ListsOutputsWithTheirCaps) {
  VirtualMidiSystem midi(16, 64);
  MidiOutCaps caps;
  caps.wTechnology = MOD_SWSYNTH;
  caps.wVoices = 32;
  EXPECT_EQ(midi.AddOutput("First", caps), 0u);
  EXPECT_EQ(midi.AddOutput("Second"), 1u);
  EXPECT_EQ(midi.OutCount(), 2u);
  MidiOutCaps read;
  ASSERT_EQ(midi.OutCaps(0, read), MMSYSERR_NOERROR);
  EXPECT_EQ(read.szPname, "First");
  EXPECT_EQ(read.wTechnology, MOD_SWSYNTH);
  EXPECT_EQ(read.wVoices, 32);
  // Two outputs have the indices 0 and 1, so 2 is the first one out of range.
  EXPECT_EQ(midi.OutCaps(2, read), MMSYSERR_BADDEVICEID);
}

TEST(VirtualMidi, RecordsShortLongAndResetInOrderWithTimes) {
  VirtualMidiSystem midi(16, 64);
  midi.AddOutput("A");
  midi.AddOutput("B");
  MidiHandle a = 0, b = 0;
  ASSERT_EQ(midi.OutOpen(a, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(midi.OutOpen(b, 1), MMSYSERR_NOERROR);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  EXPECT_EQ(midi.OutShortMsg(a, 0x643C90), MMSYSERR_NOERROR);
  EXPECT_EQ(midi.OutLongMsg(a, gmOn, sizeof gmOn), MMSYSERR_NOERROR);
  EXPECT_EQ(midi.OutReset(a), MMSYSERR_NOERROR);
  // Goes to the other output, so it must be missing from the list of output 0 read next.
  EXPECT_EQ(midi.OutShortMsg(b, 0x0000C0), MMSYSERR_NOERROR);

  const auto recorded = midi.Recorded(0);
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].kind, RecordedKind::Short);
  EXPECT_EQ(recorded[0].packed, 0x643C90u);
  EXPECT_EQ(recorded[1].kind, RecordedKind::Long);
  EXPECT_EQ(recorded[1].bytes, std::vector<uint8_t>(gmOn, gmOn + sizeof gmOn));
  EXPECT_EQ(recorded[2].kind, RecordedKind::Reset);
  EXPECT_GT(recorded[0].micros, 0u);
  // Less or equal, not less: two calls can fall within the same microsecond.
  EXPECT_LE(recorded[0].micros, recorded[2].micros);
  EXPECT_EQ(midi.RecordedShort(1), std::vector<uint32_t>{0xC0});

  midi.ClearRecorded(0);
  EXPECT_TRUE(midi.Recorded(0).empty());
  // Clearing empties the recording without closing the port; the handle goes on recording.
  midi.OutShortMsg(a, 0x003C80);
  EXPECT_EQ(midi.RecordedShort(0), std::vector<uint32_t>{0x3C80});
  EXPECT_EQ(midi.RecordedShort(1).size(), 1u);  // clearing one output leaves the other
}

TEST(VirtualMidi, CountsWhatDoesNotFitInsteadOfGrowing) {
  // Room for 3 messages and 8 SysEx bytes. The first SysEx takes one message and 6 bytes; the
  // second needs 6 with 2 left and is dropped. Of the three short messages two fill the remaining
  // places and the third is dropped: 3 recorded, 2 dropped.
  VirtualMidiSystem midi(3, 8);
  midi.AddOutput("Small");
  MidiHandle h = 0;
  ASSERT_EQ(midi.OutOpen(h, 0), MMSYSERR_NOERROR);
  const uint8_t sysex[6] = {0xF0, 1, 2, 3, 4, 0xF7};
  midi.OutLongMsg(h, sysex, 6);
  midi.OutLongMsg(h, sysex, 6);  // bytes exhausted
  for (uint32_t i = 0; i < 3; ++i) midi.OutShortMsg(h, 0x90 + i);
  EXPECT_EQ(midi.Recorded(0).size(), 3u);
  EXPECT_EQ(midi.Dropped(0), 2u);
}

TEST(VirtualMidi, ConcurrentSendersLoseNothing) {
  // Exactly the 4 times 10000 messages sent below, so a single place lost or taken twice would
  // show.
  VirtualMidiSystem midi(40000, 16);
  midi.AddOutput("Shared");
  MidiHandle h = 0;
  ASSERT_EQ(midi.OutOpen(h, 0), MMSYSERR_NOERROR);
  std::vector<std::thread> senders;
  for (uint32_t t = 0; t < 4; ++t) {
    senders.emplace_back([&midi, h, t] {
      // The sender's number sits in the top byte and its counter below. The counter stays under
      // 10000 and cannot reach that byte: sender 2's message 5 is 0x02000005.
      for (uint32_t i = 0; i < 10000; ++i) midi.OutShortMsg(h, t << 24 | i);
    });
  }
  for (auto& s : senders) s.join();
  // The counter value each sender must show next. A gap, a repeat or a swap breaks the match in
  // the loop, and the final comparison catches messages missing at the end.
  std::vector<uint32_t> next(4, 0);
  for (uint32_t packed : midi.RecordedShort(0)) {
    const uint32_t t = packed >> 24;
    ASSERT_EQ(packed & 0xFFFFFF, next[t]);  // each sender's messages in its own order
    ++next[t];
  }
  EXPECT_EQ(next, std::vector<uint32_t>(4, 10000));
}

TEST(VirtualMidi, RejectsUnknownClosedAndDoubleOpenedHandles) {
  VirtualMidiSystem midi(16, 64);
  midi.AddOutput("A");
  midi.AddInput("In");
  MidiHandle out = 0, again = 0;
  EXPECT_EQ(midi.OutOpen(out, 5), MMSYSERR_BADDEVICEID);
  ASSERT_EQ(midi.OutOpen(out, 0), MMSYSERR_NOERROR);
  // A second open of the same output is refused and must leave again at 0, so no caller takes it
  // for a usable handle.
  EXPECT_EQ(midi.OutOpen(again, 0), MMSYSERR_ALLOCATED);
  EXPECT_EQ(again, 0u);
  EXPECT_EQ(midi.OutShortMsg(0, 0x90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midi.OutShortMsg(out + 256, 0x90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midi.OutClose(out), MMSYSERR_NOERROR);
  EXPECT_FALSE(midi.OutIsOpen(0));
  const uint8_t sysex[3] = {0xF0, 1, 0xF7};
  EXPECT_EQ(midi.OutShortMsg(out, 0x90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midi.OutLongMsg(out, sysex, 3), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midi.OutReset(out), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midi.OutClose(out), MMSYSERR_INVALHANDLE);
  // None of the refused messages above may have reached the recording.
  EXPECT_TRUE(midi.Recorded(0).empty());

  // A reopened port gets a new handle; the old one stays dead, and an output handle is no input.
  MidiHandle reopened = 0;
  ASSERT_EQ(midi.OutOpen(reopened, 0), MMSYSERR_NOERROR);
  EXPECT_NE(reopened, out);
  EXPECT_EQ(midi.OutShortMsg(out, 0x90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midi.InStart(reopened), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midi.InClose(reopened), MMSYSERR_INVALHANDLE);
}

TEST(VirtualMidi, InjectsOnlyWhileStarted) {
  VirtualMidiSystem midi(16, 64);
  midi.AddInput("In 1");
  midi.AddInput("In 2");
  EXPECT_EQ(midi.InCount(), 2u);
  InLog log;
  MidiHandle in = 0;
  EXPECT_FALSE(midi.Inject(1, 0x90, 0));
  ASSERT_EQ(midi.InOpen(in, 1, LogInput, reinterpret_cast<uintptr_t>(&log)), MMSYSERR_NOERROR);
  EXPECT_NE(in, 0u);
  EXPECT_FALSE(midi.Inject(1, 0x643C90, 1));  // open, not started
  ASSERT_EQ(midi.InStart(in), MMSYSERR_NOERROR);
  EXPECT_TRUE(midi.Inject(1, 0x643C90, 42));
  EXPECT_EQ(log.lastHandle, in);
  ASSERT_EQ(midi.InStop(in), MMSYSERR_NOERROR);
  EXPECT_FALSE(midi.Inject(1, 0x3C80, 50));
  ASSERT_EQ(midi.InClose(in), MMSYSERR_NOERROR);
  EXPECT_FALSE(midi.InIsOpen(1));
  // The open and the close each make a callback, and just one of the injected messages does: those
  // sent before the start and after the stop leave no trace.
  EXPECT_EQ(log.kinds, (std::vector<uint32_t>{MIM_OPEN, MIM_DATA, MIM_CLOSE}));
  EXPECT_EQ(log.messages, std::vector<uint32_t>{0x643C90});
  EXPECT_EQ(log.stamps, std::vector<uint32_t>{42});
  EXPECT_EQ(midi.InStart(in), MMSYSERR_INVALHANDLE);
}

TEST(VirtualMidi, InjectedFailuresComeBackAndCanBeLifted) {
  VirtualMidiSystem midi(16, 64);
  midi.AddOutput("A");
  midi.AddInput("In");
  InLog log;
  const auto instance = reinterpret_cast<uintptr_t>(&log);
  MidiHandle out = 0, in = 0;

  // The forced error applies to one operation on one port and lasts until the same call with 0
  // lifts it.
  midi.InjectFailure(VirtualOp::OutOpen, 0, MMSYSERR_ALLOCATED);
  EXPECT_EQ(midi.OutOpen(out, 0), MMSYSERR_ALLOCATED);
  EXPECT_EQ(out, 0u);
  midi.InjectFailure(VirtualOp::OutOpen, 0, 0);
  ASSERT_EQ(midi.OutOpen(out, 0), MMSYSERR_NOERROR);

  midi.InjectFailure(VirtualOp::InOpen, 0, MMSYSERR_NOMEM);
  EXPECT_EQ(midi.InOpen(in, 0, LogInput, instance), MMSYSERR_NOMEM);
  midi.InjectFailure(VirtualOp::InOpen, 0, 0);
  ASSERT_EQ(midi.InOpen(in, 0, LogInput, instance), MMSYSERR_NOERROR);

  midi.InjectFailure(VirtualOp::InStart, 0, MMSYSERR_ERROR);
  EXPECT_EQ(midi.InStart(in), MMSYSERR_ERROR);
  EXPECT_FALSE(midi.InIsStarted(0));
  midi.InjectFailure(VirtualOp::InStart, 0, 0);
  ASSERT_EQ(midi.InStart(in), MMSYSERR_NOERROR);

  // Three different codes at once, so an operation that returned another one's error would be
  // noticed.
  midi.InjectFailure(VirtualOp::InStop, 0, MMSYSERR_NODRIVER);
  midi.InjectFailure(VirtualOp::InClose, 0, MMSYSERR_INVALPARAM);
  midi.InjectFailure(VirtualOp::OutClose, 0, MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(midi.InStop(in), MMSYSERR_NODRIVER);
  EXPECT_EQ(midi.InClose(in), MMSYSERR_INVALPARAM);
  EXPECT_EQ(midi.OutClose(out), MMSYSERR_NOTSUPPORTED);
  // A stop or close that fails changes nothing: the input still counts as started and the output
  // as open.
  EXPECT_TRUE(midi.InIsStarted(0));
  EXPECT_TRUE(midi.OutIsOpen(0));
}

// A timed output on a clock the test moves: song time 0 is tied to 1 s on the clock.
class TimedVirtualMidi : public ::testing::Test {
 protected:
  static constexpr int64_t kMs = 1'000'000;
  static constexpr int64_t kAnchorNs = 1000 * kMs;
  // The clock is set first, so that opening and anchoring already happen in manual time. The
  // anchor comes last because it needs the handle. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    SetManualClockForTests(kAnchorNs);
    midi.AddOutput("Timed");
    midi.SetTimed(0);
    ASSERT_EQ(midi.OutOpen(port, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(midi.OutTimed(port));
    ASSERT_EQ(midi.OutTimedAnchor(port, 0, kAnchorNs), MMSYSERR_NOERROR);
  }
  // The manual clock is not part of the fixture and would outlast it, so it is undone after each
  // test.
  void TearDown() override { SetManualClockForTests(-1); }
  // (packed, ms on the clock since the anchor) of what was played.
  std::vector<std::pair<uint32_t, int64_t>> Played() const {
    // A reset has no packed value and is shown as 0xFF. Times are turned from microseconds to
    // milliseconds after the anchor: 1,020,000 becomes 1,020,000,000 ns, less 1,000,000,000 is
    // 20,000,000 ns, or 20.
    std::vector<std::pair<uint32_t, int64_t>> played;
    for (const RecordedMessage& m : midi.Recorded(0))
      played.emplace_back(m.kind == RecordedKind::Reset ? 0xFFu : m.packed,
                          (static_cast<int64_t>(m.micros) * 1000 - kAnchorNs) / kMs);
    return played;
  }
  VirtualMidiSystem midi;
  MidiHandle port = 0;
};

TEST_F(TimedVirtualMidi, PlaysEachMessageAtItsTimeInTimeOrderAndALateOneAtOnce) {
  // Handed over out of order on purpose: 30, 20, 30. Play goes by time, and the two due at 30 keep
  // the order they were sent in, 0x92 before 0x93.
  ASSERT_EQ(midi.OutTimedShortMsg(port, 0x92, 30 * kMs), MMSYSERR_NOERROR);
  ASSERT_EQ(midi.OutTimedShortMsg(port, 0x91, 20 * kMs), MMSYSERR_NOERROR);
  ASSERT_EQ(midi.OutTimedShortMsg(port, 0x93, 30 * kMs), MMSYSERR_NOERROR);
  EXPECT_TRUE(Played().empty());
  SetManualClockForTests(kAnchorNs + 25 * kMs);
  // Stamped with 20, when it was due, although the clock jumped straight to 25.
  EXPECT_EQ(Played(), (std::vector<std::pair<uint32_t, int64_t>>{{0x91, 20}}));
  SetManualClockForTests(kAnchorNs + 40 * kMs);
  // Due at 10 with the clock at 40, so it is played and stamped at 40.
  ASSERT_EQ(midi.OutTimedShortMsg(port, 0x94, 10 * kMs), MMSYSERR_NOERROR);  // handed over late
  EXPECT_EQ(Played(),
            (std::vector<std::pair<uint32_t, int64_t>>{{0x91, 20}, {0x92, 30}, {0x93, 30}, {0x94, 40}}));
  TimedClock clock;
  ASSERT_TRUE(midi.OutTimedClock(port, kAnchorNs + 40 * kMs, clock));
  EXPECT_EQ(clock.songNs, 40 * kMs);
}

TEST_F(TimedVirtualMidi, ADropKeepsWhatIsDueSoonAndWhatIsSentAtOnceFollowsIt) {
  // The status byte tells the times apart: 0x9A for 10 ms, 0xAE for 30 and 0xCC for 60.
  for (int64_t ms : {10, 30, 60})
    ASSERT_EQ(midi.OutTimedShortMsg(port, 0x90 + ms, ms * kMs), MMSYSERR_NOERROR);
  const uint8_t sysEx[] = {0xF0, 0x7E, 0xF7};
  ASSERT_EQ(midi.OutTimedLongMsg(port, sysEx, 3, 70 * kMs, 77), MMSYSERR_NOERROR);
  SetManualClockForTests(kAnchorNs + 15 * kMs);
  TimedDrop drop;
  // At 15 ms 0x9A has been played. The drop keeps what is due before 15 + 40 = 55, which is 0xAE
  // at 30, and discards 0xCC at 60 and the SysEx at 70, whose tag 77 is handed back.
  ASSERT_EQ(midi.OutDropPending(port, &drop), MMSYSERR_NOERROR);
  EXPECT_EQ(drop.fromSongNs, 55 * kMs) << "the end of the 40 ms kept";
  EXPECT_EQ(drop.firstLongTag, 77u);
  EXPECT_EQ(midi.PendingTimed(0), 1u);
  // Sent at 15 ms, yet both wait for the end of the kept span and are played at 55, after 0xAE.
  // Otherwise a kept note could start after the reset.
  midi.OutReset(port);
  midi.OutShortMsg(port, 0x7BB0);
  SetManualClockForTests(kAnchorNs + 100 * kMs);
  EXPECT_EQ(Played(),
            (std::vector<std::pair<uint32_t, int64_t>>{{0x9A, 10}, {0xAE, 30}, {0xFF, 55}, {0x7BB0, 55}}));

  // Without a sender that hands over again nothing is kept, and nothing waits for it.
  midi.ClearRecorded(0);
  // The clock stands at 100, so 110 lies within the 40 ms that the first drop keeps, and 0x7BB1
  // has to wait behind it. The second drop, with nullptr, discards 0x95 as well and lets 0x7BB1
  // out at 100.
  ASSERT_EQ(midi.OutTimedShortMsg(port, 0x95, 110 * kMs), MMSYSERR_NOERROR);
  ASSERT_EQ(midi.OutDropPending(port, &drop), MMSYSERR_NOERROR);
  midi.OutShortMsg(port, 0x7BB1);
  ASSERT_EQ(midi.OutDropPending(port, nullptr), MMSYSERR_NOERROR);
  EXPECT_EQ(Played(), (std::vector<std::pair<uint32_t, int64_t>>{{0x7BB1, 100}}));
  EXPECT_EQ(midi.PendingTimed(0), 0u);
}

}  // namespace
}  // namespace zelbrin
