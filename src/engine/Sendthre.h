#pragma once
// The playback thread, which opens the ports and keeps the periodic timer alive, and the timer
// tick that sends every due event of the current song.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/ThreadManager.h"

namespace zelbrin {

class TMidiEngine;

/// Period of the playback timer in ms, and its id (0: none).
extern std::atomic<uint32_t> TimerPeriod;
extern std::atomic<uint32_t> TimerId;

class TSendThread : public TManagerClientThread {
 public:
  /// Starts running at once unless createSuspended. The manager and name are accepted, not kept.
  TSendThread(TMidiEngine& engine, TNewThreadManager* manager, bool createSuspended, const std::string& name);
  ~TSendThread() override;

  /// Ends the wait loop, waits for the thread, kills the timer and closes every port.
  void Stop();
  void PostToMain(uint32_t message, uintptr_t wParam, intptr_t lParam);

 protected:
  void Execute() override;

 private:
  TMidiEngine& engine_;
  std::mutex waitLock_;
  std::condition_variable wake_;
  bool stopped_ = false;
};

/// One timer tick: sends every due event of every track in track order, at most one due SysEx
/// message, and notices the end of the song. Never allocates, locks or logs.
void TimerProc(uint32_t timerId, uint32_t msg, uintptr_t user, uintptr_t reserved1, uintptr_t reserved2);

}  // namespace zelbrin
