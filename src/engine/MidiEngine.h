#pragma once
// The device layer: lists and opens every MIDI port, sends to the selected output, passes MIDI
// input through, owns the song and the playback thread.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ResetChoice.h"
#include "engine/ThreadManager.h"
#include "engine/TimedHandOver.h"
#include "platform/MidiSystem.h"
#include "platform/Poster.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

class TSendThread;

/// Port handles by device number. Fixed storage, so that the timer and input threads can read
/// handles while the playback thread fills them without a reallocation under their feet.
class HMIDIINARR {
 public:
  static constexpr int kCapacity = 256;
  int Size() const { return size_.load(std::memory_order_acquire); }
  /// Sets the size (clamped to the capacity) and every handle to 0.
  void Reset(int size);
  /// Grows the size to size (clamped to the capacity); the handles stay.
  void Grow(int size);
  MidiHandle Get(int index) const {
    return index >= 0 && index < Size() ? handles_[static_cast<size_t>(index)].load(std::memory_order_acquire)
                                        : 0;
  }
  void Set(int index, MidiHandle handle) {
    if (index >= 0 && index < kCapacity)
      handles_[static_cast<size_t>(index)].store(handle, std::memory_order_release);
  }

 private:
  std::array<std::atomic<MidiHandle>, kCapacity> handles_{};
  std::atomic<int> size_{0};
};

class TMidiEngine {
 public:
  /// Creates the song and starts the playback thread, which opens every port and arms the timer.
  /// poster receives the notifications; it must outlive the engine (nullptr: none are posted).
  TMidiEngine(std::unique_ptr<MidiSystem> system, Poster* poster);
  virtual ~TMidiEngine();
  TMidiEngine(const TMidiEngine&) = delete;
  TMidiEngine& operator=(const TMidiEngine&) = delete;

  TSMF Song;
  std::unique_ptr<TSendThread> SendThread;
  HMIDIINARR MidiInHandles;
  std::atomic<int32_t> NumMidiIn{0};
  std::atomic<int32_t> NumMidiOut{0};
  std::unique_ptr<TNewThreadManager> ThreadMgr;
  std::array<std::atomic<uint32_t>, HMIDIINARR::kCapacity> MidiInStartTimes{};
  std::atomic<uint32_t> LastPlayTime{0};
  HMIDIINARR MidiOutHandles;
  /// Selected output; -1 sends nothing anywhere.
  std::atomic<int32_t> CurrentOut{0};
  std::atomic<uint8_t> ThruChannel{0};

  /// Appends the output port names in device order; 0, or -1 when no port was found in four tries.
  int32_t MIDIoutGetNames(std::vector<std::string>& list);
  /// Appends the nine capability lines of an output port; returns the query's result code.
  uint32_t MIDIoutGetCaps(std::vector<std::string>& list, uint32_t port);
  void MIDIOpenPorts();
  void MIDIClosePorts();
  /// After WM_PORTS_CHANGED, on the main thread: brings the port lists up to date and opens the
  /// ports of devices that came. A device that went keeps its number and its port, which takes
  /// messages again when the device comes back. Returns whether anything changed.
  bool RefreshPorts();

  /// OutPortResult before the port was tried.
  static constexpr uint32_t kPortNotTried = UINT32_MAX;
  /// True once the playback thread has tried to open every port, whether or not each opened.
  /// Nothing should be played before: a sound font may still be loading.
  bool PortsReady() const { return portsReady_.load(std::memory_order_acquire); }
  /// Waits up to timeoutMs for PortsReady and returns it.
  bool WaitPortsReady(int timeoutMs) const;
  /// The output device whose opening has not returned yet; -1 when none is being opened.
  int32_t OpeningOutPort() const { return openingOut_.load(std::memory_order_acquire); }
  /// Result code of opening output device (MMSYSERR_NOERROR: open); kPortNotTried until ready.
  uint32_t OutPortResult(int32_t device) const;
  /// Why output device did not open, in words (for the built-in synth: what it looked for and
  /// what each audio driver said); empty while it is open or before ready.
  std::string OutPortError(int32_t device) const;

  uint32_t SendShortMsg(int32_t port, uint32_t message);
  /// A message played on a MIDI input, which arrived at CLOCK_MONOTONIC arrivedNs.
  uint32_t SendLiveShortMsg(int32_t port, uint32_t message, int64_t arrivedNs);
  /// Sends a song's SysEx message in place; returns when the port no longer uses the bytes.
  uint32_t SendLongMsg(int32_t port, const uint8_t* data, uint32_t length);
  /// Sends a note-off to every key that sounds on the port, turns every note off, then All Sound
  /// Off on every channel. While a song plays on the
  /// selected port, what was handed over ahead of its time is taken back first and handed over
  /// again after the reset, so that nothing is lost.
  void ResetPort(int32_t port);
  /// Takes back what the selected port was handed over ahead of its time and lets the tick hand
  /// it over again under the tracks' current mute and solo flags; no reset.
  void HandOverAgain();
  /// Playing must be off and no tick running: drops what the selected port holds ahead of its
  /// time and moves the song's cursors back to the first event not played. When nothing was
  /// handed over since the last take-back and what that one kept still plays, the first event
  /// not played is where that kept part ends.
  TimedDrop TakeBackHandedOver();
  /// After a pause that is not resumed where it stopped (a stop, a jump): drops what the pause
  /// let the selected port keep, so that nothing of the old place sounds after it.
  void DropHandedOver();
  /// Counts an output whose device has gone as closed (main thread).
  void ClosePortLost(int32_t device);
  /// Opens an output again that is closed (after its device had gone); the result code.
  uint32_t ReopenPort(int32_t device);
  /// Silences the port and, unless Reset chooses none, returns it to its defaults (controllers,
  /// programs, volume, then the chosen reset SysEx and Reset's delay after it).
  void FullReset(int32_t port);
  /// Which reset FullReset sends; GM and 200 ms unless the user chose otherwise.
  ResetSetting Reset;
  /// Leaves the selected output at General MIDI defaults and selects device (opened again if its
  /// device had gone; -1: none). While playing, nothing handed over to the old port sounds after
  /// its reset: the new one gets it instead. Returns the open result of device.
  uint32_t SelectOutput(int32_t device);

  /// Reads a file into Song; CurrentSong := Song unless the result is negative; rewinds.
  int32_t LoadSongFile(const std::string& name);
  /// How many files LoadSongFile has read, so that what is derived from a song knows it is stale.
  uint32_t SongLoads = 0;
  /// Writes Song through the file writer; shows a message on failure.
  int SaveSongFile(const std::string& name);

  void PlayStart();
  /// Stops playing where the sound stops; the pause lies where what the port kept has played.
  /// What the port holds ahead is taken back once and the port silenced once (its reset lifts
  /// the pedal).
  void PlayPause();
  /// Goes on after PlayPause from where it stopped, moving the song clock on by the time paused.
  void PlayResume();
  void PlayStop();
  /// Plays at percent (25..200) of the song's own tempo from now on. While playing, what a timed
  /// port holds ahead is taken back and handed over again at the new tempo, so that the song
  /// goes on from what was heard without a jump or a lost note. Main thread.
  void SetTempo(uint32_t percent);

  /// Posts a notification to the main window, if there is one.
  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (poster_ != nullptr) poster_->Post(message, wParam, lParam);
  }
  MidiSystem& System() { return *system_; }

  /// Waits until a timer tick that may be walking the song has finished. Callers clear Playing first.
  void WaitForTickToFinish() const;
  /// Set by the tick while it runs (see WaitForTickToFinish).
  std::atomic<bool> TickBusy{false};
  /// Changes whenever playing starts, pauses, stops or a song is loaded; "song ended"
  /// carries the generation it belongs to.
  std::atomic<uint32_t> PlayGeneration{0};
  /// Song ms at which playing stops and kStatusLoopEnd is posted (the B of an A-B loop); nothing
  /// from there on is sent. -1: none.
  std::atomic<int64_t> LoopEndMs{-1};
  /// Underruns the selected timed port's audio device has had (as far as the tick has seen).
  std::atomic<uint32_t> AudioUnderruns{0};

 private:
  // An index outside the open ports (including -1, no port selected) sends nothing.
  bool IsPortIndex(int32_t port) const { return port >= 0 && port < MidiOutHandles.Size(); }

  void OpenEveryPort();
  void SetPortsReady();
  /// Turns off every note, the pedal and the sound of the port, without taking anything back.
  void Silence(MidiHandle handle);
  /// Opens output device unless it is open; records the result.
  void OpenOutput(int32_t device);
  /// Opens and starts input device unless it is open.
  void OpenInput(int32_t device);
  void ReadGroups();
  /// The ms clock instant at which what drop left on the selected port has played (now when it
  /// left nothing).
  uint32_t KeptEndAfter(const TimedDrop& drop, uint32_t startTime);
  /// The ms clock instant at which what the take-back that returned drop left on the selected
  /// port has played (now when it left nothing).
  uint32_t KeptEndOf(const TimedDrop& drop);

  std::unique_ptr<MidiSystem> system_;
  Poster* poster_;
  std::atomic<bool> portsReady_{false};
  std::atomic<int32_t> openingOut_{-1};
  mutable std::mutex readyMutex_;
  mutable std::condition_variable readyChanged_;
  std::array<std::atomic<uint32_t>, HMIDIINARR::kCapacity> outResults_{};
  std::array<std::atomic<int32_t>, HMIDIINARR::kCapacity> outGroups_{};
  std::array<std::atomic<int32_t>, HMIDIINARR::kCapacity> inGroups_{};
  friend void MidiInProc(MidiHandle, uint32_t, uintptr_t, uint32_t, uint32_t);
  friend void TimerProc(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t);
  /// What the timer tick remembers between ticks; only the timer thread touches it.
  struct TickMemory {
    HandOverState handOver;
    // The port whose loss was last reported, so that it is reported once.
    MidiHandle lostReported = 0;
  };
  TickMemory tick_;
  // Where what the last take-back let the selected port keep ends, on the ms clock and in song
  // ns (where the song clock goes on, at most the B of a stretch), and where that drop's
  // boundary lay in song ns (where the cursors go back to: what lies before it was kept, even
  // past a B set since); ahead is false once the song has jumped since or the port kept
  // nothing. Main thread.
  struct KeptPart {
    bool ahead = false;
    uint32_t endMs = 0;
    int64_t songNs = 0;
    int64_t droppedFromSongNs = 0;
  };
  KeptPart kept_;
  // Written by the playback thread before PortsReady, read only after it.
  std::vector<std::string> outErrors_;
};

/// The engine that the platform callbacks reach; set by the engine's constructor.
extern std::atomic<TMidiEngine*> Engine;

/// Input callback: forwards every message but the timing clock to the selected output, with the
/// channel of channel messages replaced by ThruChannel, and posts WM_MIDI_IN_ACTIVITY. Input from
/// the group of the selected output (its own echo) is not forwarded.
void MidiInProc(MidiHandle handle, uint32_t kind, uintptr_t instance, uint32_t param1, uint32_t param2);

}  // namespace zelbrin
