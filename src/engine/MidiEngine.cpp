#include "engine/MidiEngine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/EngineMessages.h"
#include "engine/PlayState.h"
#include "engine/Sendthre.h"
#include "engine/SoundingNotes.h"
#include "engine/SysExSend.h"
#include "engine/TickHold.h"
#include "engine/TimedHandOver.h"
#include "platform/MsClock.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

std::atomic<TMidiEngine*> Engine{nullptr};

namespace {
void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

void HMIDIINARR::Reset(int size) {
  if (size < 0) size = 0;
  if (size > kCapacity) size = kCapacity;
  for (auto& handle : handles_) handle.store(0, std::memory_order_relaxed);
  size_.store(size, std::memory_order_release);
}

void HMIDIINARR::Grow(int size) {
  if (size > kCapacity) size = kCapacity;
  if (size > Size()) size_.store(size, std::memory_order_release);
}

TMidiEngine::TMidiEngine(std::unique_ptr<MidiSystem> system, Poster* poster)
    : system_(WithSoundingNotes(std::move(system))), poster_(poster) {
  CurrentSong.store(nullptr);
  SysExCursor.store(nullptr);
  Engine.store(this, std::memory_order_release);
  system_->SetPortsChangedCallback(
      [](uintptr_t self) { reinterpret_cast<TMidiEngine*>(self)->Post(WM_PORTS_CHANGED, 0, 0); },
      reinterpret_cast<uintptr_t>(this));
  ThreadMgr = std::make_unique<TNewThreadManager>();
  SendThread = std::make_unique<TSendThread>(*this, ThreadMgr.get(), false, "MIDI-Thread");
}

TMidiEngine::~TMidiEngine() {
  system_->SetPortsChangedCallback(nullptr, 0);
  Playing.store(false, std::memory_order_seq_cst);
  if (SendThread) {
    SendThread->Stop();
    SendThread.reset();
  }
  ThreadMgr.reset();
  if (CurrentSong.load() == &Song) CurrentSong.store(nullptr);
  SysExCursor.store(nullptr);
  SavedSysExCursor.store(nullptr);
  TMidiEngine* self = this;
  Engine.compare_exchange_strong(self, nullptr);
  LoadLog.clear();
  MidiInHandles.Reset(0);
  MidiOutHandles.Reset(0);
}

int32_t TMidiEngine::MIDIoutGetNames(std::vector<std::string>& list) {
  uint32_t count = 0;
  for (int query = 0; query < 4; ++query) {
    count = system_->OutCount();
    NumMidiOut.store(static_cast<int32_t>(count));
    Pause(100);
    if (count > 0) break;
  }
  if (count == 0) {
    ShowMessage("TMidiEngine.MIDIoutGetNames() - no MIDIoutDevs found !");
    return -1;
  }
  for (uint32_t device = 0; device < count; ++device) {
    MidiOutCaps caps;
    system_->OutCaps(device, caps);
    list.push_back(caps.szPname);
  }
  return 0;
}

void TMidiEngine::MIDIOpenPorts() {
  // Whatever happens, waiters learn that opening is over; the engine runs with what opened.
  try {
    OpenEveryPort();
  } catch (...) {
  }
  SetPortsReady();
}

void TMidiEngine::OpenEveryPort() {
  Pause(10);
  int32_t numIn = 0;
  try {
    numIn = static_cast<int32_t>(system_->InCount());
  } catch (...) {
    Pause(100);
    numIn = static_cast<int32_t>(system_->InCount());
    ShowMessage("After Exception:  MIDIinDevs = " + std::to_string(numIn));
  }
  NumMidiIn.store(numIn);
  MidiInHandles.Reset(numIn);
  for (auto& start : MidiInStartTimes) start.store(0, std::memory_order_relaxed);

  const int32_t numOut = static_cast<int32_t>(system_->OutCount());
  NumMidiOut.store(numOut);
  MidiOutHandles.Reset(numOut);

  for (auto& result : outResults_) result.store(kPortNotTried, std::memory_order_relaxed);
  ReadGroups();
  outErrors_.assign(static_cast<size_t>(MidiOutHandles.Size()), std::string());
  // Every output is tried: here the built-in synth fails often (no sound font, no audio device)
  // and a hardware port may be held by another program, and neither may cost the others.
  for (int32_t device = 0; device < MidiOutHandles.Size(); ++device) {
    Pause(10);
    OpenOutput(device);
  }

  const int32_t inputs = MidiInHandles.Size();
  for (int32_t device = 0; device < inputs; ++device) {
    MidiHandle handle = 0;
    const uint32_t result =
        system_->InOpen(handle, static_cast<uint32_t>(device), MidiInProc, static_cast<uintptr_t>(device));
    if (result != MMSYSERR_NOERROR) {
      Post(WM_PORT_ERROR, kPortErrInOpen, static_cast<intptr_t>(result));
      continue;
    }
    MidiInHandles.Set(device, handle);
  }
  for (int32_t device = 0; device < inputs; ++device) {
    const MidiHandle handle = MidiInHandles.Get(device);
    if (handle == 0) continue;
    // The start time is stored before starting, so the first message already finds it; the
    // value is the clock right at the start either way.
    MidiInStartTimes[static_cast<size_t>(device)].store(timeGetTime(), std::memory_order_release);
    const uint32_t result = system_->InStart(handle);
    MidiInStartTimes[static_cast<size_t>(device)].store(timeGetTime(), std::memory_order_release);
    if (result != MMSYSERR_NOERROR) Post(WM_PORT_ERROR, kPortErrInStart, static_cast<intptr_t>(result));
  }
}

void TMidiEngine::ReadGroups() {
  const int32_t numOut = MidiOutHandles.Size();
  const int32_t numIn = MidiInHandles.Size();
  for (int32_t device = 0; device < HMIDIINARR::kCapacity; ++device) {
    const auto d = static_cast<uint32_t>(device);
    outGroups_[d].store(device < numOut ? system_->OutGroup(d) : -1, std::memory_order_relaxed);
    inGroups_[d].store(device < numIn ? system_->InGroup(d) : -1, std::memory_order_relaxed);
  }
}

void TMidiEngine::OpenOutput(int32_t device) {
  if (MidiOutHandles.Get(device) != 0) return;
  MidiHandle handle = 0;
  openingOut_.store(device, std::memory_order_release);
  const uint32_t result = system_->OutOpen(handle, static_cast<uint32_t>(device));
  openingOut_.store(-1, std::memory_order_release);
  outResults_[static_cast<size_t>(device)].store(result, std::memory_order_relaxed);
  if (outErrors_.size() <= static_cast<size_t>(device)) outErrors_.resize(static_cast<size_t>(device) + 1);
  if (result != MMSYSERR_NOERROR) {
    outErrors_[static_cast<size_t>(device)] = system_->OutOpenError(static_cast<uint32_t>(device));
    Post(WM_PORT_ERROR, kPortErrOutOpen, static_cast<intptr_t>(result));
    return;
  }
  outErrors_[static_cast<size_t>(device)].clear();
  MidiOutHandles.Set(device, handle);
}

void TMidiEngine::OpenInput(int32_t device) {
  if (MidiInHandles.Get(device) != 0) return;
  MidiHandle handle = 0;
  if (system_->InOpen(handle, static_cast<uint32_t>(device), MidiInProc, static_cast<uintptr_t>(device)) !=
      MMSYSERR_NOERROR)
    return;
  MidiInStartTimes[static_cast<size_t>(device)].store(timeGetTime(), std::memory_order_release);
  MidiInHandles.Set(device, handle);
  system_->InStart(handle);
}

bool TMidiEngine::RefreshPorts() {
  // Before the playback thread has opened the ports, the lists are its own.
  if (!PortsReady()) return false;
  if (!system_->Rescan()) return false;
  const auto numOut = static_cast<int32_t>(std::min<uint32_t>(system_->OutCount(), HMIDIINARR::kCapacity));
  const auto numIn = static_cast<int32_t>(std::min<uint32_t>(system_->InCount(), HMIDIINARR::kCapacity));
  const int32_t knownIn = MidiInHandles.Size();
  MidiOutHandles.Grow(numOut);
  MidiInHandles.Grow(numIn);
  NumMidiOut.store(numOut);
  NumMidiIn.store(numIn);
  ReadGroups();
  // Only devices never tried: one that failed before (the synth without an audio device) would
  // fail again, slowly.
  for (int32_t device = 0; device < numOut; ++device) {
    if (outResults_[static_cast<size_t>(device)].load(std::memory_order_relaxed) == kPortNotTried &&
        system_->OutPresent(static_cast<uint32_t>(device)))
      OpenOutput(device);
  }
  for (int32_t device = knownIn; device < numIn; ++device) {
    if (system_->InPresent(static_cast<uint32_t>(device))) OpenInput(device);
  }
  return true;
}

void TMidiEngine::SetPortsReady() {
  {
    std::lock_guard lock(readyMutex_);
    portsReady_.store(true, std::memory_order_release);
  }
  readyChanged_.notify_all();
}

bool TMidiEngine::WaitPortsReady(int timeoutMs) const {
  std::unique_lock lock(readyMutex_);
  return readyChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                [this] { return PortsReady(); });
}

uint32_t TMidiEngine::OutPortResult(int32_t device) const {
  if (!PortsReady() || device < 0 || device >= HMIDIINARR::kCapacity) return kPortNotTried;
  return outResults_[static_cast<size_t>(device)].load(std::memory_order_relaxed);
}

std::string TMidiEngine::OutPortError(int32_t device) const {
  if (!PortsReady() || device < 0 || static_cast<size_t>(device) >= outErrors_.size()) return {};
  return outErrors_[static_cast<size_t>(device)];
}

void TMidiEngine::MIDIClosePorts() {
  for (int32_t device = 0; device < MidiInHandles.Size(); ++device) {
    const MidiHandle handle = MidiInHandles.Get(device);
    if (handle == 0) continue;
    uint32_t result = system_->InStop(handle);
    if (result != MMSYSERR_NOERROR) Post(WM_PORT_ERROR, kPortErrInStop, static_cast<intptr_t>(result));
    result = system_->InClose(handle);
    if (result != MMSYSERR_NOERROR) Post(WM_PORT_ERROR, kPortErrInClose, static_cast<intptr_t>(result));
  }
  for (int32_t device = 0; device < MidiOutHandles.Size(); ++device) {
    const MidiHandle handle = MidiOutHandles.Get(device);
    // A port that never opened has nothing to close.
    if (handle == 0) continue;
    const uint32_t result = system_->OutClose(handle);
    if (result != MMSYSERR_NOERROR) Post(WM_PORT_ERROR, kPortErrOutClose, static_cast<intptr_t>(result));
    MidiOutHandles.Set(device, 0);
  }
  MidiInHandles.Reset(0);
  MidiOutHandles.Reset(0);
}

uint32_t TMidiEngine::SendShortMsg(int32_t port, uint32_t message) {
  if (!IsPortIndex(port)) return MMSYSERR_BADDEVICEID;
  return system_->OutShortMsg(MidiOutHandles.Get(port), message);
}

uint32_t TMidiEngine::SendLiveShortMsg(int32_t port, uint32_t message, int64_t arrivedNs) {
  if (!IsPortIndex(port)) return MMSYSERR_BADDEVICEID;
  return system_->OutLiveShortMsg(MidiOutHandles.Get(port), message, arrivedNs);
}

uint32_t TMidiEngine::SendLongMsg(int32_t port, const uint8_t* data, uint32_t length) {
  if (!IsPortIndex(port)) return MMSYSERR_BADDEVICEID;
  return system_->OutLongMsg(MidiOutHandles.Get(port), data, length);
}

TimedDrop TMidiEngine::TakeBackHandedOver() {
  TimedDrop drop;
  const int32_t out = CurrentOut.load();
  if (!IsPortIndex(out)) return drop;
  const uint32_t startTime = StartTime.load(std::memory_order_acquire);
  system_->OutDropPending(MidiOutHandles.Get(out), &drop);
  const bool tookBack = drop.fromSongNs != INT64_MAX;
  // The tempo only changes while nothing is handed over, so what was dropped went at this one.
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song != nullptr) {
    const uint32_t percent = TempoPercent.load(std::memory_order_acquire);
    // Nothing handed over since the last take-back, and what that one kept still plays: the
    // song goes on where the kept part ends, not where the clock stands, which a tempo change
    // has just anchored there. Nor can the port tell it before a tick has anchored it anew.
    // The cursors go back only to where that one's drop began: what lies before was kept and
    // has sounded or will, even past a B set since.
    if (!tookBack && kept_.ahead && PlayMsSince(kept_.endMs, timeGetTime()) > 0) {
      drop.fromSongNs = PlayFromSong(kept_.droppedFromSongNs, percent);
      RewindToDrop(*song, drop, percent);
      drop.fromSongNs = PlayFromSong(kept_.songNs, percent);
    } else {
      RewindToDrop(*song, drop, percent);
    }
    // A port may keep more than was handed over (a late tick, the end of an A-B stretch): the
    // song goes on from the first event not handed over, which has not sounded either, and at
    // the latest from the B of the stretch, where it stops: nothing at or after B was handed over,
    // and a song clock set past B would end the stretch before what was kept ahead of B played.
    if (tookBack) {
      const int64_t droppedFromSongNs = SongFromPlay(drop.fromSongNs, percent);
      drop.fromSongNs = std::min(drop.fromSongNs, FirstUnplayedNs(*song, percent));
      const int64_t loopEnd = LoopEndMs.load(std::memory_order_acquire);
      if (loopEnd >= 0)
        drop.fromSongNs = std::min(drop.fromSongNs, PlayFromSong(loopEnd * 1'000'000, percent));
      kept_ = {true, KeptEndAfter(drop, startTime), SongFromPlay(drop.fromSongNs, percent), droppedFromSongNs};
    }
  }
  if (drop.fromSongNs == INT64_MAX || song == nullptr) kept_.ahead = false;
  return drop;
}

uint32_t TMidiEngine::KeptEndOf(const TimedDrop& drop) {
  if (drop.fromSongNs == INT64_MAX) return timeGetTime();
  return kept_.ahead ? kept_.endMs : KeptEndAfter(drop, StartTime.load(std::memory_order_acquire));
}

void TMidiEngine::DropHandedOver() {
  kept_.ahead = false;
  const int32_t out = CurrentOut.load();
  if (IsPortIndex(out)) system_->OutDropPending(MidiOutHandles.Get(out), nullptr);
}

void TMidiEngine::HandOverAgain() {
  // A short stop: the tick must not walk the cursors while they move back.
  const TickHold hold(*this);
  TakeBackHandedOver();
}

void TMidiEngine::ResetPort(int32_t port) {
  if (!IsPortIndex(port)) return;
  const MidiHandle handle = MidiOutHandles.Get(port);
  const TickHold hold(*this);
  // Messages handed over ahead of their time must not sound after the reset; the cursors go
  // back to them, so that they are handed over again (or not, for a track just muted).
  if (port == CurrentOut.load()) {
    TakeBackHandedOver();
  } else {
    system_->OutDropPending(handle, nullptr);
  }
  Silence(handle);
}

void TMidiEngine::Silence(MidiHandle handle) {
  system_->OutReset(handle);
  for (uint32_t channel = 0; channel < 16; ++channel) system_->OutShortMsg(handle, 0x78B0 + channel);
}

void TMidiEngine::ClosePortLost(int32_t device) {
  if (!IsPortIndex(device)) return;
  const MidiHandle handle = MidiOutHandles.Get(device);
  if (handle == 0) return;
  {
    const TickHold hold(*this);
    MidiOutHandles.Set(device, 0);
  }
  system_->OutClose(handle);
  outResults_[static_cast<size_t>(device)].store(MMSYSERR_NODRIVER, std::memory_order_relaxed);
}

uint32_t TMidiEngine::ReopenPort(int32_t device) {
  if (!IsPortIndex(device)) return MMSYSERR_BADDEVICEID;
  if (MidiOutHandles.Get(device) != 0) return MMSYSERR_NOERROR;
  MidiHandle handle = 0;
  const uint32_t result = system_->OutOpen(handle, static_cast<uint32_t>(device));
  outResults_[static_cast<size_t>(device)].store(result, std::memory_order_relaxed);
  if (result == MMSYSERR_NOERROR) MidiOutHandles.Set(device, handle);
  return result;
}

void TMidiEngine::FullReset(int32_t port) {
  if (!IsPortIndex(port)) return;
  const MidiHandle handle = MidiOutHandles.Get(port);
  // Through the pause below too: what the tick handed over then would sound after the reset.
  const TickHold hold(*this);
  // What the selected port holds ahead goes back to the cursors, for the port that plays on.
  if (port == CurrentOut.load()) {
    TakeBackHandedOver();
  } else {
    system_->OutDropPending(handle, nullptr);
  }
  system_->OutReset(handle);
  const ResetKind kind = EffectiveReset(Reset.kind.load(std::memory_order_acquire), Song);
  // "None" leaves the device's own setup (a patch chosen on the module) as it is.
  for (uint32_t c = 0; c < 16; ++c) {
    system_->OutShortMsg(handle, 0x78B0 + c);  // All Sound Off
    if (kind == ResetKind::None) continue;
    system_->OutShortMsg(handle, 0x79B0 + c);    // Reset All Controllers
    system_->OutShortMsg(handle, 0x00B0 + c);    // Bank Select MSB 0
    system_->OutShortMsg(handle, 0x20B0 + c);    // Bank Select LSB 0
    system_->OutShortMsg(handle, 0x00C0 + c);    // Program 0
    system_->OutShortMsg(handle, 0x7F07B0 + c);  // Channel Volume 127
    system_->OutShortMsg(handle, 0x7F27B0 + c);  // Channel Volume LSB 127
  }
  if (kind == ResetKind::None) return;
  const std::vector<uint8_t> bytes = ResetBytes(kind);
  SendSysExBuffer(*system_, handle, bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Synthesizers need a moment after a reset before they take further messages.
  Pause(std::max(0, Reset.delayMs.load(std::memory_order_acquire)));
}

uint32_t TMidiEngine::SelectOutput(int32_t device) {
  // The old port's reset, the switch and the first hand-over to the new port in this order: no
  // tick in between hands anything to the old one.
  const TickHold hold(*this);
  FullReset(CurrentOut.load());
  uint32_t result = MMSYSERR_NOERROR;
  // A port whose device had gone is opened again when the user picks it.
  if (device >= 0 && MidiOutHandles.Get(device) == 0 && OutPortResult(device) != MMSYSERR_NOERROR)
    result = ReopenPort(device);
  CurrentOut.store(device);
  kept_.ahead = false;
  return result;
}

int32_t TMidiEngine::LoadSongFile(const std::string& name) {
  // The timer tick must not walk the song while it is rebuilt.
  TickHold hold(*this);
  hold.StayStopped();
  PlayGeneration.fetch_add(1, std::memory_order_acq_rel);
  // What a timed port still holds of the old song must not sound in the new one. (It holds
  // copies: nothing there points into the song about to be replaced.)
  const int32_t out = CurrentOut.load();
  if (IsPortIndex(out)) system_->OutDropPending(MidiOutHandles.Get(out), nullptr);
  kept_.ahead = false;
  CurrentSong.store(nullptr, std::memory_order_release);
  SysExCursor.store(nullptr, std::memory_order_release);
  SavedSysExCursor.store(nullptr, std::memory_order_release);
  const int32_t result = Song.LoadSong(name);
  ++SongLoads;
  // A new song plays whole and at its own tempo until told otherwise.
  LoopEndMs.store(-1, std::memory_order_release);
  TempoPercent.store(100, std::memory_order_release);
  CurrentSong.store(result >= 0 ? &Song : nullptr, std::memory_order_release);
  TSMF::Rewind();
  return result;
}

int TMidiEngine::SaveSongFile(const std::string& name) {
  const int result = Song.WriteFile(name);
  if (result != 0) ShowMessage("DEBUG:  Error while  Write File");
  return result;
}

void TMidiEngine::PlayStart() {
  kept_.ahead = false;
  PlayGeneration.fetch_add(1, std::memory_order_acq_rel);
  Playing.store(true, std::memory_order_seq_cst);
}

void TMidiEngine::PlayPause() {
  // Stop the tick first, so that the SysEx cursor saved below is the one it left.
  TickHold hold(*this);
  hold.StayStopped();
  PlayGeneration.fetch_add(1, std::memory_order_acq_rel);
  // What a timed port was handed ahead of its time and has not played comes again on resume.
  const TimedDrop drop = TakeBackHandedOver();
  const uint32_t keptEnd = KeptEndOf(drop);
  SavedSysExCursor.store(SysExCursor.load(std::memory_order_acquire), std::memory_order_release);
  SysExCursor.store(nullptr, std::memory_order_release);
  if (const int32_t out = CurrentOut.load(); IsPortIndex(out)) Silence(MidiOutHandles.Get(out));
  // The pause lies where the sound the port kept ends, and the song goes on from there: from
  // what was heard, and never over what is still to be heard.
  StopTime.store(keptEnd, std::memory_order_release);
  if (drop.fromSongNs != INT64_MAX && drop.fromSongNs >= 0)
    StartTime.store(keptEnd - static_cast<uint32_t>(drop.fromSongNs / 1'000'000), std::memory_order_release);
  Elapsed.store(SongMsAt(keptEnd, StartTime.load(std::memory_order_acquire),
                         TempoPercent.load(std::memory_order_acquire)),
                std::memory_order_release);
}

void TMidiEngine::PlayResume() {
  const int64_t paused = PlayMsSince(timeGetTime(), StopTime.load(std::memory_order_acquire));
  // Resumed before what the port kept has played, the song goes on where that ends.
  if (paused > 0)
    StartTime.store(StartTime.load(std::memory_order_acquire) + static_cast<uint32_t>(paused),
                    std::memory_order_release);
  SysExCursor.store(SavedSysExCursor.load(std::memory_order_acquire), std::memory_order_release);
  Playing.store(true, std::memory_order_seq_cst);
}

uint32_t TMidiEngine::KeptEndAfter(const TimedDrop& drop, uint32_t startTime) {
  const int64_t nowNs = MonotonicNanos();
  const int32_t out = CurrentOut.load();
  if (!IsPortIndex(out)) return static_cast<uint32_t>(nowNs / 1'000'000);
  return KeptEndMs(*system_, MidiOutHandles.Get(out), drop, nowNs, startTime);
}

void TMidiEngine::SetTempo(uint32_t percent) {
  percent = ClampedTempo(percent);
  const uint32_t old = TempoPercent.load(std::memory_order_acquire);
  if (percent == old) return;
  const TickHold hold(*this);
  const bool wasPlaying = hold.WasPlaying();
  // The clock instant at which the song position is kept: now while playing, the pause itself
  // while paused (the start time moves on by the time paused at resume).
  uint32_t at = timeGetTime();
  int64_t songMs = SongMsAt(at, StartTime.load(std::memory_order_acquire), old);
  if (wasPlaying) {
    // What a timed port holds ahead goes back and comes again at the new tempo, from where the
    // part it kept ends: begun any earlier, the two would overlap and a note kept could be
    // turned off before it is struck.
    const TimedDrop drop = TakeBackHandedOver();
    if (drop.fromSongNs != INT64_MAX && drop.fromSongNs >= 0) {
      at = KeptEndOf(drop);
      songMs = SongFromPlay(drop.fromSongNs, old) / 1'000'000;
    }
  } else if (static_cast<PlayState>(TransportState.load(std::memory_order_acquire)) == PlayState::Paused) {
    at = StopTime.load(std::memory_order_acquire);
    songMs = SongMsAt(at, StartTime.load(std::memory_order_acquire), old);
  }
  TempoPercent.store(percent, std::memory_order_release);
  StartTime.store(StartTimeFor(at, songMs, percent), std::memory_order_release);
}

void TMidiEngine::PlayStop() {
  PlayPause();
  DropHandedOver();
  StopTime.store(0, std::memory_order_release);
  SavedSysExCursor.store(nullptr, std::memory_order_release);
  Elapsed.store(0, std::memory_order_release);
  StartTime.store(0, std::memory_order_release);
}

void TMidiEngine::WaitForTickToFinish() const {
  while (TickBusy.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

void MidiInProc(MidiHandle /*handle*/, uint32_t kind, uintptr_t instance, uint32_t param1, uint32_t param2) {
  if (kind != MIM_DATA) return;
  const int64_t arrivedNs = MonotonicNanos();
  if (param1 == 0xF8) return;  // timing clock
  TMidiEngine* engine = Engine.load(std::memory_order_acquire);
  if (engine == nullptr) return;
  const int32_t out = engine->CurrentOut.load(std::memory_order_relaxed);
  // What the selected output passes back (its own echo) would be sent again without end.
  if (instance < static_cast<uintptr_t>(HMIDIINARR::kCapacity) && out >= 0 && out < HMIDIINARR::kCapacity) {
    const int32_t group = engine->inGroups_[instance].load(std::memory_order_relaxed);
    if (group >= 0 && group == engine->outGroups_[static_cast<size_t>(out)].load(std::memory_order_relaxed))
      return;
  }
  // Only channel messages have a channel; a system message such as Active Sensing (0xFE) would
  // turn into another one (0xFF, System Reset).
  const uint32_t status = param1 & 0xFF;
  const uint32_t message =
      status >= 0x80 && status <= 0xEF
          ? (param1 & 0xFFFFFFF0u) | (engine->ThruChannel.load(std::memory_order_relaxed) & 0x0Fu)
          : param1;
  engine->SendLiveShortMsg(out, message, arrivedNs);
  const uint32_t startTime = instance < static_cast<uintptr_t>(HMIDIINARR::kCapacity)
                                 ? engine->MidiInStartTimes[instance].load(std::memory_order_acquire)
                                 : 0;
  const uint32_t sincePlay = param2 + startTime - engine->LastPlayTime.load(std::memory_order_relaxed);
  engine->Post(WM_MIDI_IN_ACTIVITY, sincePlay, static_cast<intptr_t>(message));
}

}  // namespace zelbrin
