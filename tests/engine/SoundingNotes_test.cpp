// Every key that sounds gets its own note-off before a port reset, and only those keys: synths
// that ignore All Notes Off must fall silent too, and a slow DIN port must not get 2 048 messages.
#include "engine/SoundingNotes.h"

#include <algorithm>

#include "EngineFixture.h"
#include "platform/BuiltInSynth.h"

namespace zelbrin::test {
namespace {

// A timed port that plays nothing: it logs what it gets, and a drop takes back what was handed
// over at or after the boundary the test sets.
class ScriptedTimedPort : public MidiSystem {
 public:
  std::vector<uint32_t> log;  // short messages sent at once, and kReset for a reset
  static constexpr uint32_t kReset = 0xFFFFFFFF;
  int64_t dropFrom = INT64_MAX;

  uint32_t OutCount() override { return 1; }
  uint32_t OutCaps(uint32_t, MidiOutCaps&) override { return 0; }
  uint32_t OutOpen(MidiHandle& handle, uint32_t) override {
    handle = 7;
    return 0;
  }
  uint32_t OutShortMsg(MidiHandle, uint32_t packed) override {
    log.push_back(packed);
    return 0;
  }
  uint32_t OutLongMsg(MidiHandle, const uint8_t*, uint32_t) override { return 0; }
  uint32_t OutReset(MidiHandle) override {
    log.push_back(kReset);
    return 0;
  }
  uint32_t OutClose(MidiHandle) override { return 0; }
  bool OutTimed(MidiHandle) override { return true; }
  uint32_t OutTimedShortMsg(MidiHandle, uint32_t, int64_t) override { return 0; }
  uint32_t OutDropPending(MidiHandle, TimedDrop* dropped) override {
    if (dropped != nullptr) dropped->fromSongNs = dropFrom;
    return 0;
  }
  uint32_t InCount() override { return 0; }
  uint32_t InOpen(MidiHandle&, uint32_t, MidiInCallback, uintptr_t) override { return 1; }
  uint32_t InStart(MidiHandle) override { return 1; }
  uint32_t InStop(MidiHandle) override { return 1; }
  uint32_t InClose(MidiHandle) override { return 1; }
};

struct Handed {
  uint32_t message;
  int64_t atNs;  // -1: sent at once
};

struct DropCase {
  const char* what;
  std::vector<Handed> handed;
  int64_t dropFrom;  // INT64_MIN: dropped without a boundary (everything taken back)
  std::vector<uint32_t> noteOffs;
};

TEST(SoundingNotes, ADropSettlesEveryKeyByWhatItKept) {
  const std::vector<DropCase> cases = {
      {"note-off kept", {{0x643C90, 10}, {0x3C80, 15}}, 20, {}},
      {"note-off taken back", {{0x643C90, 10}, {0x3C80, 30}}, 20, {0x403C80}},
      {"velocity 0 is a note-off", {{0x643C90, 10}, {0x3C90, 15}}, 20, {}},
      {"later track's note-on after the kept off",
       {{0x3C80, 15}, {0x643C90, 10}, {0x643C90, 18}},
       20,
       {0x403C80}},
      {"off handed before its on", {{0x3C81, 15}, {0x643C91, 10}}, 20, {}},
      {"sent at once, off handed and kept", {{0x643C92, -1}, {0x3C82, 15}}, 20, {}},
      {"sent at once, off handed and taken back", {{0x643C92, -1}, {0x3C82, 25}}, 20, {0x403C82}},
      {"everything taken back", {{0x643C90, 10}, {0x3C80, 15}}, INT64_MIN, {0x403C80}},
      {"nothing was held", {{0x643C90, 10}, {0x3C80, 15}, {0x644090, 16}}, INT64_MAX, {0x404080}},
      {"note-off sent at once", {{0x643C90, 10}, {0x3C80, -1}}, 20, {}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto owned = std::make_unique<ScriptedTimedPort>();
    ScriptedTimedPort& port = *owned;
    auto system = WithSoundingNotes(std::move(owned));
    MidiHandle handle = 0;
    ASSERT_EQ(system->OutOpen(handle, 0), 0u);
    for (const Handed& h : c.handed) {
      if (h.atNs < 0) {
        system->OutShortMsg(handle, h.message);
      } else {
        system->OutTimedShortMsg(handle, h.message, h.atNs);
      }
    }
    port.log.clear();
    port.dropFrom = c.dropFrom;
    TimedDrop drop;
    system->OutDropPending(handle, c.dropFrom == INT64_MIN ? nullptr : &drop);
    system->OutReset(handle);
    std::vector<uint32_t> expected = c.noteOffs;
    expected.push_back(ScriptedTimedPort::kReset);
    EXPECT_EQ(port.log, expected);
  }
}

// A key settled as sounding by one drop stays so until its note-off is kept, however often the
// port drops and hands over again (a mute, then a tempo change).
TEST(SoundingNotes, AKeyIsNotForgottenOverRepeatedDropsAndReanchors) {
  auto owned = std::make_unique<ScriptedTimedPort>();
  ScriptedTimedPort& port = *owned;
  auto system = WithSoundingNotes(std::move(owned));
  MidiHandle handle = 0;
  ASSERT_EQ(system->OutOpen(handle, 0), 0u);
  PortNotes* notes = SoundingNotesOf(*system, handle);
  ASSERT_NE(notes, nullptr);
  system->OutTimedShortMsg(handle, 0x643C90, 10);
  system->OutTimedShortMsg(handle, 0x3C80, 50);
  port.dropFrom = 20;
  TimedDrop drop;
  system->OutDropPending(handle, &drop);
  system->OutTimedAnchor(handle, 0, 0);
  system->OutTimedShortMsg(handle, 0x3C80, 40);
  port.dropFrom = 30;
  system->OutDropPending(handle, &drop);
  EXPECT_EQ(notes->SoundingCount(), 1);
  system->OutTimedShortMsg(handle, 0x3C80, 5);
  system->OutTimedAnchor(handle, 0, 0);
  // Handed over on an old timeline and never settled: it may not have been played.
  EXPECT_EQ(notes->SoundingCount(), 1);
  system->OutTimedShortMsg(handle, 0x3C80, 5);
  port.dropFrom = 30;
  system->OutDropPending(handle, &drop);
  EXPECT_EQ(notes->SoundingCount(), 0);
}

class SoundingNotesEngine : public EngineFixture {};

// A note sounds when the port is reset: exactly its note-off precedes the reset, then the All
// Sound Off of every channel; a second reset has nothing left to turn off.
TEST_F(SoundingNotesEngine, AResetTurnsOffExactlyTheKeysThatSound) {
  StartEngine(1, 1);
  MakeSong({{{0, 0x643C90}, {0, 0x504093}, {5, 0x3C90}, {5000, 0x4083}}, {{0, 0x702499}, {6000, 0x2489}}});
  PlayFrom(0);
  ASSERT_TRUE(midi->Inject(0, 0x553090, 1));  // a key held on the keyboard, played through
  ASSERT_TRUE(WaitUntil([&] { return midi->RecordedShort(0).size() >= 5; }));
  LetTicksPass();
  midi->ClearRecorded(0);
  engine->ResetPort(0);
  std::vector<uint32_t> offs;
  bool resetSeen = false;
  for (const RecordedMessage& m : midi->Recorded(0)) {
    if (m.kind == RecordedKind::Reset) resetSeen = true;
    if (m.kind == RecordedKind::Short && (m.packed & 0xF0) == 0x80) {
      EXPECT_FALSE(resetSeen) << "note-off after the reset";
      offs.push_back(m.packed & 0xFFFF);
    }
  }
  EXPECT_TRUE(resetSeen);
  std::sort(offs.begin(), offs.end());
  EXPECT_EQ(offs, (std::vector<uint32_t>{0x2489, 0x3080, 0x4083}));

  midi->ClearRecorded(0);
  engine->ResetPort(0);
  for (uint32_t m : midi->RecordedShort(0)) EXPECT_NE(m & 0xF0, 0x80u);
}

}  // namespace
}  // namespace zelbrin::test

namespace zelbrin::test {
namespace {

// On the built-in synth: a note-off handed over ahead and taken back by a drop still reaches the
// synth, as the reset's own note-off, after what the drop kept.
TEST(SoundingNotesOnTheSynth, TheNoteOffTheDropTookBackIsSentBeforeTheReset) {
  auto owned = CreateOfflineSynthSystem();
  BuiltInSynthSystem& synth = *owned;
  auto system = WithSoundingNotes(std::move(owned));
  MidiHandle port = 0;
  if (system->OutOpen(port, 0) != MMSYSERR_NOERROR) GTEST_SKIP() << "no General MIDI sound font installed";
  std::vector<uint32_t> applied;
  synth.SetApplyProbe([](void* list, uint32_t message,
                         int64_t) { static_cast<std::vector<uint32_t>*>(list)->push_back(message); },
                      &applied);
  std::vector<float> left(4410), right(4410);
  system->OutTimedAnchor(port, 0, 0);
  system->OutTimedShortMsg(port, 0x643C90, 5'000'000);
  system->OutTimedShortMsg(port, 0x3C80, 500'000'000);
  synth.Render(left.data(), right.data(), 2205);  // 50 ms: the note sounds
  TimedDrop drop;
  system->OutDropPending(port, &drop);
  system->OutReset(port);
  synth.Render(left.data(), right.data(), 4410);
  EXPECT_EQ(applied, (std::vector<uint32_t>{0x643C90, 0x403C80}));
  synth.SetApplyProbe(nullptr, nullptr);
}

}  // namespace
}  // namespace zelbrin::test
