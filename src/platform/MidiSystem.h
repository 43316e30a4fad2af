#pragma once
// MIDI output and input ports behind one set of operations with 32-bit result codes (0 = success).
// Backends: the ALSA sequencer, the built-in synth and, for tests, virtual ports.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelbrin {

// Result codes, numbered like the multimedia result codes the rest of the program expects.
constexpr uint32_t MMSYSERR_NOERROR = 0;
constexpr uint32_t MMSYSERR_ERROR = 1;
constexpr uint32_t MMSYSERR_BADDEVICEID = 2;
constexpr uint32_t MMSYSERR_ALLOCATED = 4;
constexpr uint32_t MMSYSERR_INVALHANDLE = 5;
constexpr uint32_t MMSYSERR_NODRIVER = 6;
constexpr uint32_t MMSYSERR_NOMEM = 7;
constexpr uint32_t MMSYSERR_NOTSUPPORTED = 8;
constexpr uint32_t MMSYSERR_INVALPARAM = 11;
constexpr uint32_t MIDIERR_STILLPLAYING = 65;
/// No room for the message now; it can be tried again later.
constexpr uint32_t MIDIERR_NOTREADY = 67;

/// Input callback message kinds.
constexpr uint32_t MIM_OPEN = 0x3C1;
constexpr uint32_t MIM_CLOSE = 0x3C2;
constexpr uint32_t MIM_DATA = 0x3C3;

/// Device technologies (wTechnology).
constexpr uint16_t MOD_MIDIPORT = 1;
constexpr uint16_t MOD_SYNTH = 2;
constexpr uint16_t MOD_SWSYNTH = 7;

/// Bytes a port's name may have; longer names are cut (never inside a UTF-8 character).
constexpr size_t kPortNameLimit = 31;

/// Capabilities of an output port, the fields that the capability lines show.
struct MidiOutCaps {
  uint16_t wMid = 0;
  uint16_t wPid = 0;
  uint32_t vDriverVersion = 0;  // major << 8 | minor
  std::string szPname;          // at most kPortNameLimit bytes
  uint16_t wTechnology = 0;
  uint16_t wVoices = 0;
  uint16_t wNotes = 0;
  uint16_t wChannelMask = 0;
  uint32_t dwSupport = 0;
};

/// 0 means "not open".
using MidiHandle = uint32_t;

/// What dropping a timed port's queue took back, so that the sender can hand it over again.
struct TimedDrop {
  /// Every message timed at or after this song time (ns) was not played, every earlier one was or
  /// will be;
  /// INT64_MAX when nothing had been handed over since the last anchor.
  int64_t fromSongNs = INT64_MAX;
  /// The tag of the first long message that was not played; 0 when none was dropped.
  uintptr_t firstLongTag = 0;
};

/// Where a timed port's sound stands on the system clock at a given instant.
struct TimedClock {
  int64_t songNs = 0;       // the song time the sound gives the instant, as the anchor tied them
  int64_t heardSongNs = 0;  // song time coming out of the device at the instant
  uint32_t steps = 0;       // jumps of the sound against the clock so far (underruns, late starts)
  uint32_t underruns = 0;
};

/// A sound a port's fonts offer: bank as the port selects it (bank select MSB; 128 for the
/// drum kits, which a drum channel selects by program alone) and program 0..127.
struct PortPreset {
  int bank = 0;
  int program = 0;
  std::string name;
  bool operator==(const PortPreset&) const = default;
};

/// Called on the backend's input thread: kind is MIM_DATA for a message, param1 the packed
/// message, param2 the time stamp in ms since the port was started.
using MidiInCallback = void (*)(MidiHandle handle, uint32_t kind, uintptr_t instance, uint32_t param1,
                                uint32_t param2);

class BuiltInSynthSystem;

class MidiSystem {
 public:
  virtual ~MidiSystem() = default;

  /// The built-in synth among the backends, for what only it has (its sound fonts); nullptr
  /// when there is none.
  virtual BuiltInSynthSystem* BuiltInSynth() { return nullptr; }

  /// Hardware ALSA ports, then the built-in synth, then the other ALSA ports. Never throws:
  /// where the sequencer or the synth is missing, the system offers what remains. soundFont and
  /// audioDriver are the settings of the built-in synth (empty: its own search and order).
  static std::unique_ptr<MidiSystem> CreateDefault(const std::string& soundFont = {},
                                                   const std::string& audioDriver = {});
  /// The same with every setting of the built-in synth (fonts, effects, polyphony).
  static std::unique_ptr<MidiSystem> CreateDefault(const struct BuiltInSynthOptions& synthOptions);

  virtual uint32_t OutCount() = 0;
  virtual uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) = 0;
  virtual uint32_t OutOpen(MidiHandle& handle, uint32_t device) = 0;
  /// Why the last OutOpen of device failed, in words; empty when it did not or nothing is known.
  virtual std::string OutOpenError(uint32_t /*device*/) { return {}; }
  /// Sends at once; real-time safe (no allocation, no blocking lock).
  virtual uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) = 0;
  /// A message played live (a key on a MIDI input) that arrived at CLOCK_MONOTONIC arrivedNs:
  /// a port that renders ahead places each one the same time after its arrival, so that keys
  /// are heard with one latency instead of whenever the next audio block is made. Real-time
  /// safe; sent at once where a port cannot place it.
  virtual uint32_t OutLiveShortMsg(MidiHandle handle, uint32_t packed, int64_t /*arrivedNs*/) {
    return OutShortMsg(handle, packed);
  }
  /// Sends a complete F0..F7 message; returns when the buffer is no longer in use.
  virtual uint32_t OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) = 0;
  /// Turns off every note and lifts the sustain pedal on every channel of the port.
  virtual uint32_t OutReset(MidiHandle handle) = 0;
  virtual uint32_t OutClose(MidiHandle handle) = 0;

  // A timed port plays messages at their song time on its own (audio) clock instead of at once.
  // Times are song times in ns; OutTimedAnchor ties a song time to a CLOCK_MONOTONIC instant
  // for the messages queued after it. All are real-time safe but OutDropPending. A message that
  // finds no room gets MIDIERR_NOTREADY and must be handed over again later, so that nothing
  // overtakes it.
  virtual bool OutTimed(MidiHandle /*handle*/) { return false; }
  virtual uint32_t OutTimedAnchor(MidiHandle /*handle*/, int64_t /*songNs*/, int64_t /*monotonicNs*/) {
    return MMSYSERR_NOTSUPPORTED;
  }
  virtual uint32_t OutTimedShortMsg(MidiHandle /*handle*/, uint32_t /*packed*/, int64_t /*songNs*/) {
    return MMSYSERR_NOTSUPPORTED;
  }
  /// The bytes are copied; tag comes back in TimedDrop when the message is dropped unplayed.
  virtual uint32_t OutTimedLongMsg(MidiHandle /*handle*/, const uint8_t* /*data*/, uint32_t /*length*/,
                                   int64_t /*songNs*/, uintptr_t /*tag*/) {
    return MMSYSERR_NOTSUPPORTED;
  }
  /// Drops the queued timed messages; on return none of them can still be played. A caller that
  /// hands over again passes dropped, which learns where the sound stops: the port may then keep
  /// what is due too soon to be handed over again in time, and what is sent after the drop takes
  /// effect after what was kept.
  virtual uint32_t OutDropPending(MidiHandle /*handle*/, TimedDrop* /*dropped*/) { return MMSYSERR_NOERROR; }
  /// Where the sound of the last anchor stands at nowNs; false while that is not known yet.
  virtual bool OutTimedClock(MidiHandle /*handle*/, int64_t /*nowNs*/, TimedClock& /*clock*/) {
    return false;
  }
  /// Work a port needs done now and then off the real-time threads (the playback thread calls
  /// it every 20 ms), such as giving an audio device a larger buffer after an underrun.
  virtual void Service() {}
  /// True when the port's device has gone (its audio stopped running); the port then plays
  /// nothing more and should be closed. Called from one thread at a time.
  virtual bool OutLost(MidiHandle /*handle*/, int64_t /*nowNs*/) { return false; }
  /// How far ahead of their time messages should be handed over, at least; 0: the sender's own
  /// choice. A port whose queue lives in the kernel plays on time even when the sender is late.
  virtual int64_t OutTimedLookAheadNs(MidiHandle /*handle*/) { return 0; }
  /// Sets the port's own output gain to level (0..1 of its full level, an amplitude factor);
  /// false for a port without one. Not on a real-time thread.
  virtual bool OutMasterGain(MidiHandle /*handle*/, double /*level*/) { return false; }
  /// The sounds the port's fonts offer, by bank and program; empty for a port that cannot say.
  virtual std::vector<PortPreset> OutPresets(MidiHandle /*handle*/) { return {}; }

  // Devices may come and go while the program runs (a USB device is unplugged, a software synth
  // quits). A device that went keeps its number and is no longer present; sending to it fails.
  virtual bool OutPresent(uint32_t device) { return device < OutCount(); }
  virtual bool InPresent(uint32_t device) { return device < InCount(); }
  /// callback(context) runs on a thread of the backend whenever a device came or went; set it
  /// before any port is opened. It must not block.
  virtual void SetPortsChangedCallback(void (* /*callback*/)(uintptr_t), uintptr_t /*context*/) {}
  /// Brings the lists up to date: a device that came back takes its old number (and an open
  /// port of it works again), a new one is added at the end. True when anything changed.
  virtual bool Rescan() { return false; }

  /// Ports of one group (an ALSA client) may pass what an output receives back to an input of
  /// the same group, as "Midi Through" does; -1 for a port that belongs to none.
  virtual int32_t OutGroup(uint32_t /*device*/) { return -1; }
  virtual int32_t InGroup(uint32_t /*device*/) { return -1; }

  virtual uint32_t InCount() = 0;
  /// Name of an input port, for listings.
  virtual std::string InName(uint32_t device) { return "Input " + std::to_string(device); }
  virtual uint32_t InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback,
                          uintptr_t instance) = 0;
  virtual uint32_t InStart(MidiHandle handle) = 0;
  virtual uint32_t InStop(MidiHandle handle) = 0;
  virtual uint32_t InClose(MidiHandle handle) = 0;
};

}  // namespace zelbrin
