#include "engine/Sendthre.h"

#include <algorithm>
#include <chrono>

#include "engine/DueEvents.h"
#include "engine/EngineMessages.h"
#include "engine/MidiEngine.h"
#include "engine/PlayState.h"
#include "engine/TimedHandOver.h"
#include "platform/LibraryLog.h"
#include "platform/MmTimer.h"
#include "platform/MsClock.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

std::atomic<uint32_t> TimerPeriod{0};
std::atomic<uint32_t> TimerId{0};

TSendThread::TSendThread(TMidiEngine& engine, TNewThreadManager* /*manager*/, bool createSuspended,
                         const std::string& /*name*/)
    : engine_(engine) {
  if (!createSuspended) Start();
}

TSendThread::~TSendThread() {
  Stop();
}

void TSendThread::Stop() {
  if (stopped_) return;
  stopped_ = true;
  {
    std::lock_guard<std::mutex> guard(waitLock_);
    Terminate();
  }
  wake_.notify_all();
  // The thread may still be opening ports: let it finish before the ports are closed.
  WaitFor();
  const uint32_t id = TimerId.exchange(0);
  if (id != 0) {
    timeEndPeriod(TimerPeriod.load());
    timeKillEvent(id);
  }
  engine_.MIDIClosePorts();
}

void TSendThread::PostToMain(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  engine_.Post(message, wParam, lParam);
}

void TSendThread::Execute() {
  StartTime.store(timeGetTime(), std::memory_order_release);
  engine_.MIDIOpenPorts();

  TimeCaps caps;
  if (timeGetDevCaps(caps) != TIMERR_NOERROR) {
    PostToMain(WM_ENGINE_STATUS, kStatusNoTimerCaps, 0);
    return;
  }
  // Two ms above the finest period: 3 ms on a usual system.
  const uint32_t period = caps.wPeriodMin + 2;
  TimerPeriod.store(period);
  PostToMain(WM_ENGINE_STATUS, kStatusTimerPeriod, static_cast<intptr_t>(period));
  timeBeginPeriod(period);
  const uint32_t id = timeSetEvent(period, 0, TimerProc, period, TIME_PERIODIC);
  if (id == 0) {
    PostToMain(WM_ENGINE_STATUS, kStatusNoTimer, 0);
    return;
  }
  TimerId.store(id);
  PostToMain(WM_ENGINE_STATUS, kStatusTimerRuns, 0);

  std::unique_lock<std::mutex> lock(waitLock_);
  while (!Terminated()) {
    try {
      wake_.wait_for(lock, std::chrono::milliseconds(20));
      // What the libraries said while sound was rendered is written out here, off the audio thread.
      FlushLibraryLog();
      engine_.System().Service();
    } catch (...) {
      PostToMain(WM_ENGINE_STATUS, kStatusWaitException, 0);
    }
  }
}

namespace {

void Tick(TMidiEngine& engine, HandOverState& handOver, MidiHandle& lostReported) {
  const int64_t nowNs = MonotonicNanos();
  const int32_t out = engine.CurrentOut.load(std::memory_order_relaxed);
  const MidiHandle port = out >= 0 ? engine.MidiOutHandles.Get(out) : 0;
  MidiSystem& system = engine.System();
  const bool timed = port != 0 && system.OutTimed(port);
  if (timed && port != lostReported && system.OutLost(port, nowNs)) {
    // The device behind the port has gone; the window closes the port and says so.
    lostReported = port;
    engine.Post(WM_PORT_ERROR, kPortErrOutLost, out);
  }

  // The ms clock of the same instant, so that Elapsed and the exact song time agree.
  const auto nowMs = static_cast<uint32_t>(nowNs / 1'000'000);
  const uint32_t startTime = StartTime.load(std::memory_order_acquire);
  const uint32_t percent = TempoPercent.load(std::memory_order_acquire);
  const int64_t elapsed = SongMsAt(nowMs, startTime, percent);
  if (!Playing.load(std::memory_order_seq_cst)) {
    // The clock stands: at 0 when stopped, where the pause left it when paused, and where it
    // was during a short stop inside a play (a tempo change, a mute).
    const auto transport = static_cast<PlayState>(TransportState.load(std::memory_order_acquire));
    if (transport == PlayState::Stopped) {
      Elapsed.store(0, std::memory_order_release);
    } else if (transport == PlayState::Paused) {
      Elapsed.store(SongMsAt(StopTime.load(std::memory_order_acquire), startTime, percent),
                    std::memory_order_release);
    }
    handOver.playing = false;
    return;
  }
  const uint32_t generation = engine.PlayGeneration.load(std::memory_order_acquire);

  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const int64_t loopEnd = engine.LoopEndMs.load(std::memory_order_acquire);
  if (timed && port != lostReported) {
    // A timed port gets every event within the look-ahead with its exact time, and the song
    // clock follows its sound.
    const TimedTickResult result = TimedPortTick(song, system, port, out, startTime, nowNs, handOver, percent,
                                                 loopEnd >= 0 ? loopEnd * 1'000'000 : INT64_MAX, generation);
    Elapsed.store(result.elapsedMs, std::memory_order_release);
    if (result.underruns != 0) engine.AudioUnderruns.store(result.underruns, std::memory_order_relaxed);
    if (result.handOver.atStop && !result.handOver.ended) {
      Playing.store(false, std::memory_order_seq_cst);
      handOver.playing = false;
      engine.Post(WM_ENGINE_STATUS, kStatusLoopEnd, static_cast<intptr_t>(generation));
    } else if (result.handOver.ended) {
      Playing.store(false, std::memory_order_seq_cst);
      handOver.playing = false;
      engine.Post(WM_ENGINE_STATUS, kStatusSongEnded, static_cast<intptr_t>(generation));
    }
    if (result.handOver.sysExSent) engine.Post(WM_ENGINE_STATUS, kStatusSysExSent, 0);
    return;
  }
  Elapsed.store(elapsed, std::memory_order_release);
  handOver.playing = false;
  handOver.anchored = false;
  // Nothing at or after the loop end is sent: the last ms before it is the last one due.
  const int64_t due = loopEnd >= 0 ? std::min(elapsed, loopEnd - 1) : elapsed;
  // A song without tracks ends at once, like one whose tracks hold nothing but their ends.
  if (song != nullptr) {
    const bool ended =
        SendDueTrackEvents(*song, due, [&](uint32_t message) { engine.SendShortMsg(out, message); });
    if (loopEnd >= 0 && elapsed >= loopEnd && !ended) {
      Playing.store(false, std::memory_order_seq_cst);
      engine.Post(WM_ENGINE_STATUS, kStatusLoopEnd, static_cast<intptr_t>(generation));
    } else if (ended) {
      Playing.store(false, std::memory_order_seq_cst);
      engine.Post(WM_ENGINE_STATUS, kStatusSongEnded, static_cast<intptr_t>(generation));
    }
  }
  if (SendDueSysEx(due, [&](const uint8_t* data, uint32_t size) { engine.SendLongMsg(out, data, size); })) {
    engine.Post(WM_ENGINE_STATUS, kStatusSysExSent, 0);
  }
}

}  // namespace

void TimerProc(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
  TMidiEngine* engine = Engine.load(std::memory_order_acquire);
  if (engine == nullptr) return;
  // Announce the tick before reading Playing, so that a writer that cleared Playing and then
  // sees TickBusy false knows no tick is walking the song.
  engine->TickBusy.store(true, std::memory_order_seq_cst);
  try {
    Tick(*engine, engine->tick_.handOver, engine->tick_.lostReported);
  } catch (...) {
    engine->Post(WM_ENGINE_STATUS, kStatusTickException, 0);
  }
  engine->TickBusy.store(false, std::memory_order_release);
}

}  // namespace zelbrin
