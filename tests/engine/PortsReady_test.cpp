// The point at which every port has been tried, what failed and why, and an engine without any
// open output.
#include <condition_variable>
#include <mutex>

#include "EngineFixture.h"
#include "engine/PortCaps.h"

namespace zelbrin::test {
namespace {

// Exercises the engine's opening of its ports on virtual devices: the state before and after the
// openings finish, one output failing among several, and a song played with no output open. One
// test builds the engine itself around a system that blocks in its opening call; the others inject
// a failure before the engine starts or call the preselection function directly with tables.
class PortsReadyTest : public EngineFixture {};

// Outputs whose opening waits until the test lets it go, as a sound font that loads for seconds.
class SlowOpeningSystem : public VirtualMidiSystem {
 public:
  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override {
    std::unique_lock lock(mutex);
    // The wait gives up the mutex, so Release can take it. Because go is checked as well as the
    // signal, a Release that comes first is not lost, and later openings pass straight through.
    released.wait(lock, [this] { return go; });
    return VirtualMidiSystem::OutOpen(handle, device);
  }
  void Release() {
    {
      std::lock_guard lock(mutex);
      go = true;
    }
    released.notify_all();
  }
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
};

TEST_F(PortsReadyTest, ReadyOnlyOnceEveryPortWasTried) {
  auto system = std::make_unique<SlowOpeningSystem>();
  system->AddOutput("Slow synth");
  // Taken before the move, since the engine then owns the system and the test still has to release
  // it.
  SlowOpeningSystem* slow = system.get();
  engine = std::make_unique<TMidiEngine>(std::move(system), &posts);
  EXPECT_FALSE(engine->PortsReady());
  // The opening is still held back, so this wait can only run out its 30 ms.
  EXPECT_FALSE(engine->WaitPortsReady(30));
  EXPECT_EQ(engine->OutPortResult(0), TMidiEngine::kPortNotTried);
  // The checks above are EXPECT, not ASSERT: an early return would skip this and leave the opening
  // waiting.
  slow->Release();
  EXPECT_TRUE(engine->WaitPortsReady(5000));
  EXPECT_TRUE(engine->PortsReady());
  EXPECT_EQ(engine->OutPortResult(0), MMSYSERR_NOERROR);
  EXPECT_NE(engine->MidiOutHandles.Get(0), 0u);
}

TEST_F(PortsReadyTest, AFailingOutputLeavesTheOthersOpenAndSaysWhy) {
  StartEngine(3, 1, [](VirtualMidiSystem& m) { m.InjectFailure(VirtualOp::OutOpen, 1, MMSYSERR_ALLOCATED); });
  ASSERT_TRUE(engine->PortsReady());
  EXPECT_EQ(CountNotes(WM_PORT_ERROR, kPortErrOutOpen), 1);
  for (const Notification& n : notes) {
    if (n.message == WM_PORT_ERROR) {
      EXPECT_EQ(n.lParam, static_cast<intptr_t>(MMSYSERR_ALLOCATED));
    }
  }
  EXPECT_TRUE(midi->OutIsOpen(0));
  EXPECT_FALSE(midi->OutIsOpen(1));
  EXPECT_TRUE(midi->OutIsOpen(2));
  EXPECT_TRUE(midi->InIsStarted(0));
  EXPECT_EQ(engine->OutPortResult(0), MMSYSERR_NOERROR);
  EXPECT_EQ(engine->OutPortResult(1), MMSYSERR_ALLOCATED);
  EXPECT_EQ(engine->OutPortResult(2), MMSYSERR_NOERROR);
  EXPECT_EQ(engine->OutPortError(1), "injected failure 4");
  EXPECT_EQ(engine->OutPortError(0), "");
  // Index 3 is one past the last of the three outputs and reads as not tried.
  EXPECT_EQ(engine->OutPortResult(3), TMidiEngine::kPortNotTried);

  // Thru and playback still reach the port behind the failed one.
  engine->CurrentOut.store(2);
  ASSERT_TRUE(midi->Inject(0, 0x643C90, 1));
  EXPECT_EQ(midi->RecordedShort(2), (std::vector<uint32_t>{0x643C90}));
}

TEST_F(PortsReadyTest, WithNoOpenOutputTheSongStillPlaysToItsEnd) {
  StartEngine(1, 0, [](VirtualMidiSystem& m) { m.InjectFailure(VirtualOp::OutOpen, 0, MMSYSERR_NODRIVER); });
  ASSERT_TRUE(engine->PortsReady());
  MakeSong({{{0, 0x643C90}, {20, 0x3C80}}});
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) == 1; }));
  engine->PlayPause();
  engine->FullReset(0);
  // Still empty after the pause and the full reset, so these sent nothing to the failed port
  // either.
  EXPECT_TRUE(midi->Recorded(0).empty());
}

TEST_F(PortsReadyTest, PreselectionSkipsPortsThatFailedToOpen) {
  struct Case {
    std::vector<std::string> names;
    std::vector<bool> opened;
    // Index into names, or -1 if ports exist but none opened; empty lists give 0. With outputs 0
    // and 2 open, "M-16DX" at 0 is passed over for "synth" at 2.
    int32_t expected;
  };
  const Case cases[] = {
      {{}, {}, 0},
      {{"a"}, {true}, 0},
      {{"a"}, {false}, -1},
      {{"hardware", "Zelbrin GM Synth", "Midi Through"}, {false, true, true}, 1},
      {{"hardware", "Zelbrin GM Synth", "Midi Through"}, {false, false, true}, 2},
      {{"hardware", "Zelbrin GM Synth"}, {false, false}, -1},
      {{"M-16DX", "broken", "synth"}, {true, false, true}, 2},
      // The one port that works is taken whatever its name, as a lone port is.
      {{"M-16DX", "broken"}, {true, false}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PreselectOutputPort(c.names, c.opened), c.expected) << c.names.size();
}

}  // namespace
}  // namespace zelbrin::test
