// What the engine tells the window about a play, and what it does when a port's device goes.
#include "EngineFixture.h"

namespace zelbrin::test {
namespace {

class EnginePlayStateTest : public EngineFixture {};

TEST_F(EnginePlayStateTest, SongEndedCarriesThePlayItBelongsTo) {
  StartEngine();
  MakeSong({{{0, 0x643C90}}});
  PlayFrom(0);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) == 1; }));
  const auto ended = std::find_if(notes.begin(), notes.end(), [](const Notification& n) {
    return n.message == WM_ENGINE_STATUS && n.wParam == kStatusSongEnded;
  });
  EXPECT_EQ(static_cast<uint32_t>(ended->lParam), engine->PlayGeneration.load())
      << "current while nothing changed";
  // A pause, a stop, a load or a new start each make it stale.
  for (const auto& step : std::vector<std::function<void()>>{
           [&] { engine->PlayPause(); }, [&] { engine->PlayStart(); }, [&] { engine->PlayStop(); },
           [&] { engine->LoadSongFile("/nonexistent.mid"); }}) {
    const uint32_t before = engine->PlayGeneration.load();
    step();
    EXPECT_NE(engine->PlayGeneration.load(), before);
  }
}

// A timed port whose device can be made to go away.
class LosableSystem : public VirtualMidiSystem {
 public:
  std::atomic<bool> gone{false};
  bool OutTimed(MidiHandle) override { return true; }
  bool OutLost(MidiHandle, int64_t) override { return gone.load(); }
};

TEST_F(EnginePlayStateTest, ALostDeviceIsReportedOnceCountsAsClosedAndCanBeOpenedAgain) {
  auto system = std::make_unique<LosableSystem>();
  system->AddOutput("Synth");
  LosableSystem* losable = system.get();
  engine = std::make_unique<TMidiEngine>(std::move(system), &posts);
  ASSERT_TRUE(WaitUntil([&] { return engine->PortsReady() && timerRuns; }));
  const MidiHandle before = engine->MidiOutHandles.Get(0);
  ASSERT_NE(before, 0u);

  losable->gone.store(true);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_PORT_ERROR, kPortErrOutLost) >= 1; }));
  LetTicksPass();
  EXPECT_EQ(CountNotes(WM_PORT_ERROR, kPortErrOutLost), 1) << "reported once, not every tick";
  engine->ClosePortLost(0);
  EXPECT_EQ(engine->MidiOutHandles.Get(0), 0u);
  EXPECT_NE(engine->OutPortResult(0), MMSYSERR_NOERROR);
  engine->ResetPort(0);  // a closed port is passed over, without waiting

  losable->gone.store(false);
  EXPECT_EQ(engine->ReopenPort(0), MMSYSERR_NOERROR);
  EXPECT_NE(engine->MidiOutHandles.Get(0), 0u);
  EXPECT_EQ(engine->OutPortResult(0), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace zelbrin::test
