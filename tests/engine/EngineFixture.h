#pragma once
// An engine on virtual ports with a song built in memory, and helpers to wait for notifications.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/MidiEngine.h"
#include "platform/MsClock.h"
#include "platform/PostQueue.h"
#include "platform/VirtualMidi.h"
#include "song/PlaybackState.h"

namespace zelbrin::test {

struct TimedEvent {
  uint32_t ms;
  uint32_t message;
};

class EngineFixture : public ::testing::Test {
 protected:
  // Builds the virtual ports, then the engine; waits until ports are open and the timer runs.
  // With timed, every output plays at its time on the clock, as every real port does.
  void StartEngine(int outputs = 1, int inputs = 0,
                   const std::function<void(VirtualMidiSystem&)>& beforeStart = nullptr, bool timed = false) {
    auto system = std::make_unique<VirtualMidiSystem>();
    for (int i = 0; i < outputs; ++i) {
      system->AddOutput("Out " + std::to_string(i));
      if (timed) system->SetTimed(static_cast<uint32_t>(i));
    }
    for (int i = 0; i < inputs; ++i) system->AddInput("In " + std::to_string(i));
    if (beforeStart) beforeStart(*system);
    midi = system.get();
    engine = std::make_unique<TMidiEngine>(std::move(system), &posts);
    ASSERT_TRUE(WaitUntil([&] { return engine->PortsReady() && timerRuns; }) || !expectTimer);
  }

  void TearDown() override {
    Playing.store(false);
    engine.reset();
  }

  /// Fills the engine's song with tracks of (ms, message) events, times already set, and makes it current.
  void MakeSong(const std::vector<std::vector<TimedEvent>>& tracks) {
    TSMF& song = engine->Song;
    song.Clear();
    song.NumTracks = static_cast<uint16_t>(tracks.size());
    song.Division = 480;
    ASSERT_EQ(song.iInitTracks(), 0);
    for (size_t t = 0; t < tracks.size(); ++t) {
      R_ONE_TRACK& store = song.Tracks[static_cast<int>(t + 1)];
      for (const TimedEvent& e : tracks[t]) {
        *store.WritePos = R_MIDI_EVENT{e.ms, e.ms, {e.message}};
        ++store.WritePos;
        ++store.NumMIDImessages;
      }
      *store.WritePos = R_MIDI_EVENT{kEndMarkerTicks, 0, {0}};
      ++store.WritePos;
    }
    CurrentSong.store(&song);
  }

  /// Appends a SysEx message at ms to the song's chain.
  void AddSysEx(uint32_t ms, const std::vector<uint8_t>& bodyAfterF0) {
    const uint8_t* cursor = bodyAfterF0.data();
    TSysExList& list = engine->Song.MySysExList;
    ASSERT_TRUE(list.AddSysEx(cursor, ms, static_cast<uint32_t>(bodyAfterF0.size()),
                              bodyAfterF0.data() + bodyAfterF0.size() - 1));
    R_SYSEX_NODE* last = list.SysExChain;
    TSysExList::FindLast(last);
    last->AbsTime = ms;
  }

  /// Rewinds and plays from song time startMs.
  void PlayFrom(int64_t startMs) {
    TSMF::Rewind();
    if (startMs != 0) {
      engine->Song.SetPlayPosition(static_cast<uint32_t>(startMs));
      StartTime.store(static_cast<uint32_t>(timeGetTime() - startMs));
    }
    engine->PlayStart();
  }

  /// Polls the notifications until pred holds or a generous timeout passes.
  bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      Drain();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void Drain() {
    Notification n;
    while (posts.TryTake(n)) {
      if (n.message == WM_ENGINE_STATUS && n.wParam == kStatusTimerRuns) timerRuns = true;
      notes.push_back(n);
    }
  }

  int CountNotes(uint32_t message, uintptr_t wParam) const {
    int count = 0;
    for (const Notification& n : notes) count += (n.message == message && n.wParam == wParam) ? 1 : 0;
    return count;
  }

  /// Waits for a few timer ticks so that anything that would still happen has happened.
  void LetTicksPass(int ms = 30) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    Drain();
  }

  PostQueue posts;
  VirtualMidiSystem* midi = nullptr;
  std::unique_ptr<TMidiEngine> engine;
  std::vector<Notification> notes;
  bool timerRuns = false;
  bool expectTimer = true;
};

}  // namespace zelbrin::test
