#pragma once
// The engine as the program runs it, on a clock that moves only when the test moves it: its
// timer is stopped, and the test runs the timer's ticks every 3 ms and, for the built-in synth,
// the audio callbacks at the pace of a sound card. What the port played is recorded with its time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/MidiEngine.h"
#include "engine/Sendthre.h"
#include "platform/BuiltInSynth.h"
#include "platform/MmTimer.h"
#include "platform/MsClock.h"
#include "platform/PostQueue.h"
#include "platform/VirtualMidi.h"
#include "song/PlaybackState.h"

namespace zelbrin::test {

class ManualClockEngine {
 public:
  /// A reset of the port, among the played messages.
  static constexpr uint32_t kReset = 0xFFFFFFFF;
  static constexpr int kCallbackFrames = 64;
  /// The same start every run, a few seconds before the ms clock wraps.
  static constexpr int64_t kStartNs = ((int64_t{1} << 32) - 3000) * 1'000'000;
  struct Played {
    uint32_t message;
    int64_t atNs;  // on the card's clock (synth) or the program's clock (virtual ports)
  };

  /// Starts the engine on system; synth is the system when it is the built-in synth (offline),
  /// midi when it is a virtual one; the clock then stands at startNs. False when the port did
  /// not open.
  bool Start(std::unique_ptr<MidiSystem> system, BuiltInSynthSystem* synth, VirtualMidiSystem* midi,
             int64_t startNs = kStartNs) {
    synth_ = synth;
    midi_ = midi;
    engine = std::make_unique<TMidiEngine>(std::move(system), &posts);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(engine->PortsReady() && TimerId.load() != 0)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    timeKillEvent(TimerId.exchange(0));
    if (engine->MidiOutHandles.Get(0) == 0) return false;
    nowNs_ = startNs;
    SetManualClockForTests(nowNs_);
    nextTickNs_ = nowNs_;
    cardStartNs_ = nowNs_;
    nextCallbackNs_ = nowNs_;
    if (synth_ != nullptr) {
      synth_->SetApplyProbe(
          [](void* self, uint32_t message, int64_t frame) {
            auto* me = static_cast<ManualClockEngine*>(self);
            me->applied_.push_back({message, frame});
          },
          this);
    }
    return true;
  }

  ~ManualClockEngine() {
    if (synth_ != nullptr) synth_->SetApplyProbe(nullptr, nullptr);
    Playing.store(false);
    engine.reset();
    SetManualClockForTests(-1);
  }

  /// Moves the clock on by durationNs, running the ticks and callbacks due meanwhile in time order.
  void Run(int64_t durationNs) {
    const int64_t endNs = nowNs_ + durationNs;
    float left[kCallbackFrames], right[kCallbackFrames];
    while (true) {
      const int64_t next = synth_ != nullptr ? std::min(nextTickNs_, nextCallbackNs_) : nextTickNs_;
      if (next > endNs) break;
      nowNs_ = next;
      SetManualClockForTests(next);
      if (synth_ != nullptr && next == nextCallbackNs_) {
        synth_->RenderAt(left, right, kCallbackFrames, next);
        ++callbacks_;
        nextCallbackNs_ =
            cardStartNs_ + static_cast<int64_t>(static_cast<double>(callbacks_ * kCallbackFrames) * 1e9 /
                                                synth_->SampleRate());
      } else {
        TimerProc(0, 0, 0, 0, 0);
        nextTickNs_ += 3'000'000;
        Notification n;
        while (posts.TryTake(n))
          if (n.message == WM_ENGINE_STATUS) statuses.push_back(static_cast<uint32_t>(n.wParam));
      }
    }
    nowNs_ = endNs;
    SetManualClockForTests(endNs);
  }

  /// Whether status was posted since the last call that found it; forgets it.
  bool TakeStatus(uint32_t status) {
    for (auto it = statuses.begin(); it != statuses.end(); ++it) {
      if (*it == status) {
        statuses.erase(statuses.begin(), it + 1);
        return true;
      }
    }
    return false;
  }

  /// What the port has played so far, in order.
  std::vector<Played> PlayedSoFar() const {
    std::vector<Played> played;
    if (synth_ != nullptr) {
      for (const auto& [message, frame] : applied_)
        played.push_back(
            {message, static_cast<int64_t>(static_cast<double>(frame) * 1e9 / synth_->SampleRate())});
    } else {
      for (const RecordedMessage& m : midi_->Recorded(0)) {
        if (m.kind == RecordedKind::Reset) played.push_back({kReset, static_cast<int64_t>(m.micros) * 1000});
        if (m.kind == RecordedKind::Short)
          played.push_back({m.packed, static_cast<int64_t>(m.micros) * 1000});
      }
    }
    return played;
  }

  /// Forgets what the port has played so far.
  void ClearPlayed() {
    applied_.clear();
    if (midi_ != nullptr) midi_->ClearRecorded(0);
  }

  int64_t NowNs() const { return nowNs_; }

  PostQueue posts;
  std::unique_ptr<TMidiEngine> engine;
  std::vector<uint32_t> statuses;

 private:
  BuiltInSynthSystem* synth_ = nullptr;
  VirtualMidiSystem* midi_ = nullptr;
  std::vector<std::pair<uint32_t, int64_t>> applied_;
  int64_t nowNs_ = 0;
  int64_t nextTickNs_ = 0;
  int64_t cardStartNs_ = 0;
  int64_t nextCallbackNs_ = 0;
  int64_t callbacks_ = 0;
};

}  // namespace zelbrin::test
