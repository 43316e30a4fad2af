#include "platform/BuiltInSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/AudioDrivers.h"
#include "platform/LibraryLog.h"
#include "platform/MsClock.h"
#include "platform/ShortMessage_p.h"
#include "platform/SoundFonts.h"
#include "platform/SpscRing.h"

namespace zelbrin {
namespace {

// The handle carries a serial so that a handle of an earlier open stays invalid.
constexpr uint32_t kHandleBase = 0x100;

// 8 periods of 64 frames: 11.6 ms at 44.1 kHz, half of FluidSynth's default of 16. 64 frames is
// FluidSynth's own block, so events still take effect at block edges; eight periods leave about
// 10 ms for a loaded desktop to catch up before the sound breaks up.
constexpr int kPeriodSize = 64;
constexpr int kPeriods = 8;

// Song time is tied to the audio clock this long after the tick that anchors it, so that the
// events of the anchoring moment itself, handed over by a tick up to a period late, still
// find their block ahead of them.
constexpr int64_t kLiveLeadNs = 5'000'000;
// Half of FluidSynth's 64-frame block: an event is applied at the block edge nearest its time.
constexpr int64_t kHalfBlock = 32;

struct TimedItem {
  enum Kind : uint8_t { kShort, kLong, kAnchor };
  int64_t songNs = 0;
  int64_t monotonicNs = 0;  // anchor only
  const uint8_t* data = nullptr;
  uint32_t message = 0;  // short: the packed message; long: the length
  uint32_t generation = 0;
  Kind kind = kShort;
};

// Plays a checked channel message or System Reset.
void PlayShort(fluid_synth_t* synth, uint32_t packed) {
  const int status = static_cast<int>(packed & 0xFF);
  const int channel = status & 0x0F;
  const int data1 = static_cast<int>((packed >> 8) & 0x7F);
  const int data2 = static_cast<int>((packed >> 16) & 0x7F);
  // FluidSynth's own results are not passed on: a note-off for a note that no longer sounds is
  // "failed" there but is no error of the port.
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, data1);
      break;
    case 0x90:
      fluid_synth_noteon(synth, channel, data1, data2);
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, data1, data2);
      break;
    case 0xB0:
      fluid_synth_cc(synth, channel, data1, data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth, channel, data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, data1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
      break;
    default:
      if (status == 0xFF) fluid_synth_system_reset(synth);
      break;
  }
}

std::vector<std::string> AvailableDrivers(fluid_settings_t* settings) {
  std::vector<std::string> names;
  fluid_settings_foreach_option(settings, "audio.driver", &names,
                                [](void* data, const char*, const char* option) {
                                  static_cast<std::vector<std::string>*>(data)->push_back(option);
                                });
  return names;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

struct BuiltInSynthSystem::Impl {
  BuiltInSynthOptions options;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  std::atomic<MidiHandle> handle{0};
  uint32_t serial = 0;
  mutable std::mutex setupMutex;
  std::string openError;
  std::string driverName;
  std::string fontName;

  // Timed messages: the tick pushes, the audio callback (or Render) pops into pending, which
  // only that thread touches. A new generation drops everything queued under the old one.
  SpscRing<TimedItem, 8192> queue;
  std::atomic<uint32_t> generation{0};
  std::atomic<uint32_t> seenGeneration{0};
  std::atomic<bool> audioRunning{false};
  static constexpr size_t kPendingCapacity = 4096;
  std::array<TimedItem, kPendingCapacity> pending{};
  size_t pendingCount = 0;
  uint32_t consumerGeneration = 0;
  bool anchored = false;
  int64_t anchorFrame = 0;
  int64_t anchorSongNs = 0;
  int64_t frames = 0;  // rendered since the synth was opened
  double rate = 44100.0;

  void Apply(const TimedItem& item) {
    if (item.kind == TimedItem::kLong) {
      fluid_synth_sysex(synth, reinterpret_cast<const char*>(item.data) + 1,
                        static_cast<int>(item.message - 2), nullptr, nullptr, nullptr, 0);
    } else {
      PlayShort(synth, item.message);
    }
  }

  int64_t FrameOf(const TimedItem& item) const {
    return anchorFrame + std::llround(static_cast<double>(item.songNs - anchorSongNs) * rate * 1e-9);
  }

  // Takes what the tick handed over; nowNs is the clock at the first frame about to be rendered.
  void TakeQueued(bool live, int64_t nowNs, int64_t leadNs) {
    const uint32_t current = generation.load(std::memory_order_acquire);
    if (current != consumerGeneration) {
      consumerGeneration = current;
      pendingCount = 0;
      anchored = false;
    }
    TimedItem item;
    while (queue.TryPop(item)) {
      if (item.generation != current) continue;
      if (item.kind == TimedItem::kAnchor) {
        // A late anchor moves the whole song later rather than crowding its first events.
        // Offline the sound is the clock: the anchor's song time is the next frame rendered.
        const double ahead =
            live ? static_cast<double>(item.monotonicNs + leadNs - nowNs) * rate * 1e-9 : 0.0;
        anchorFrame = frames + std::max<int64_t>(0, std::llround(ahead));
        anchorSongNs = item.songNs;
        anchored = true;
      } else if (!anchored || pendingCount == kPendingCapacity) {
        Apply(item);  // nothing to time it by, or no room: late rather than lost
      } else {
        pending[pendingCount++] = item;
      }
    }
    seenGeneration.store(current, std::memory_order_release);
  }

  // Applies every pending message due before the block that starts at frame, in hand-over order.
  void ApplyDue(int64_t frame) {
    size_t kept = 0;
    for (size_t i = 0; i < pendingCount; ++i) {
      if (FrameOf(pending[i]) < frame + kHalfBlock) {
        Apply(pending[i]);
      } else {
        pending[kept++] = pending[i];
      }
    }
    pendingCount = kept;
  }

  // Renders len frames in FluidSynth's own 64-frame blocks, applying the messages due at each.
  int Process(int len, int nfx, float* fx[], int nout, float* out[], bool live, int64_t nowNs,
              int64_t leadNs) {
    TakeQueued(live, nowNs, leadNs);
    constexpr int kMaxBuffers = 16;
    if (nout > kMaxBuffers || nfx > kMaxBuffers || nout < 1)
      return fluid_synth_process(synth, len, nfx, fx, nout, out);
    float* o[kMaxBuffers];
    float* e[kMaxBuffers];
    for (int done = 0; done < len;) {
      // Slices end on FluidSynth's own block edges, where a message takes effect, whatever
      // lengths the caller asks for.
      const int n = std::min(static_cast<int>(64 - frames % 64), len - done);
      if (frames % 64 == 0) ApplyDue(frames);
      for (int i = 0; i < nout; ++i) o[i] = out[i] + done;
      int result;
      if (nfx == 0 || fx == nullptr) {
        // Drivers without effect buffers: the effects go into the dry ones.
        float* mixed[4] = {o[0], o[nout > 1 ? 1 : 0], o[0], o[nout > 1 ? 1 : 0]};
        result = fluid_synth_process(synth, n, 4, mixed, nout, o);
      } else {
        for (int i = 0; i < nfx; ++i) e[i] = fx[i] + done;
        result = fluid_synth_process(synth, n, nfx, e, nout, o);
      }
      if (result != FLUID_OK) return result;
      done += n;
      frames += n;
    }
    return FLUID_OK;
  }

  static int AudioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* self = static_cast<Impl*>(data);
    return self->Process(len, nfx, fx, nout, out, true, MonotonicNanos(), kLiveLeadNs);
  }

  uint32_t Push(const TimedItem& item) {
    if (queue.TryPush(item)) return MMSYSERR_NOERROR;
    // A full queue: at once rather than never.
    if (item.kind == TimedItem::kShort) PlayShort(synth, item.message);
    if (item.kind == TimedItem::kLong) Apply(item);
    return MMSYSERR_NOERROR;
  }

  void Release() {
    audioRunning.store(false, std::memory_order_release);
    if (driver != nullptr) delete_fluid_audio_driver(driver);
    if (synth != nullptr) delete_fluid_synth(synth);
    driver = nullptr;
    synth = nullptr;
    driverName.clear();
    fontName.clear();
  }

  fluid_synth_t* Find(MidiHandle h) const {
    return h != 0 && handle.load(std::memory_order_acquire) == h ? synth : nullptr;
  }

  // The first driver that opens; on failure openError says what each one said.
  bool StartAudio() {
    const std::vector<std::string> order = AudioDriverOrder(options.audioDriver, AvailableDrivers(settings));
    std::vector<std::string> tried;
    const KeepOwnSignals signals;
    for (const std::string& name : order) {
      LibraryLogCapture capture;
      fluid_settings_setstr(settings, "audio.driver", name.c_str());
      driver = new_fluid_audio_driver2(settings, AudioCallback, this);
      if (driver != nullptr) {
        audioRunning.store(true, std::memory_order_release);
        driverName = name;
        return true;
      }
      tried.push_back(name + " (" + (capture.Text().empty() ? "could not be opened" : capture.Text()) + ")");
    }
    openError = order.empty() ? "no audio device: FluidSynth offers none of the audio drivers "
                                "pipewire, pulseaudio, alsa, jack"
                              : "no audio device; tried " + Joined(tried);
    return false;
  }

  // The first font that loads; on failure openError says where it looked and what went wrong.
  bool LoadFont() {
    const std::vector<std::string> candidates =
        options.soundFonts.empty() ? SoundFontCandidates(options.soundFont) : options.soundFonts;
    std::vector<std::string> failed;
    for (const std::string& font : candidates) {
      LibraryLogCapture capture;
      if (fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED) {
        fontName = font;
        return true;
      }
      failed.push_back(font + " (" + (capture.Text().empty() ? "could not be loaded" : capture.Text()) + ")");
    }
    if (failed.empty()) {
      const std::vector<std::string> places =
          options.soundFonts.empty() ? SoundFontPlaces(options.soundFont) : options.soundFonts;
      openError = "no sound font found; looked in " + Joined(places) +
                  " (a font can be named with ZELBRIN_SOUNDFONT)";
    } else {
      openError = "no sound font could be loaded: " + Joined(failed);
    }
    return false;
  }
};

BuiltInSynthSystem::BuiltInSynthSystem(BuiltInSynthOptions options) : impl(std::make_unique<Impl>()) {
  RouteLibraryMessages();
  impl->options = std::move(options);
  impl->settings = new_fluid_settings();
  if (impl->settings != nullptr) {
    fluid_settings_setnum(impl->settings, "synth.sample-rate", impl->options.sampleRate);
    fluid_settings_setint(impl->settings, "audio.period-size", kPeriodSize);
    fluid_settings_setint(impl->settings, "audio.periods", kPeriods);
  }
}

BuiltInSynthSystem::~BuiltInSynthSystem() {
  impl->Release();
  if (impl->settings != nullptr) delete_fluid_settings(impl->settings);
}

int BuiltInSynthSystem::Render(float* left, float* right, int frames) {
  if (impl->options.audio || frames <= 0) return 0;
  fluid_synth_t* synth = impl->handle.load(std::memory_order_acquire) != 0 ? impl->synth : nullptr;
  if (synth == nullptr) return 0;
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
  float* out[2] = {left, right};
  return impl->Process(frames, 0, nullptr, 2, out, false, 0, 0) == FLUID_OK ? frames : 0;
}

double BuiltInSynthSystem::SampleRate() const {
  double rate = 44100.0;
  if (impl->settings != nullptr) fluid_settings_getnum(impl->settings, "synth.sample-rate", &rate);
  return rate;
}

uint32_t BuiltInSynthSystem::OutCount() {
  return impl->settings != nullptr ? 1 : 0;
}

uint32_t BuiltInSynthSystem::OutCaps(uint32_t device, MidiOutCaps& caps) {
  if (device >= OutCount()) return MMSYSERR_BADDEVICEID;
  caps = MidiOutCaps{};
  caps.szPname = kPortName;
  caps.wTechnology = MOD_SWSYNTH;
  int polyphony = 0;
  fluid_settings_getint(impl->settings, "synth.polyphony", &polyphony);
  caps.wVoices = caps.wNotes = static_cast<uint16_t>(polyphony);
  caps.wChannelMask = 0xFFFF;
  int major = 0, minor = 0, micro = 0;
  fluid_version(&major, &minor, &micro);
  caps.vDriverVersion = static_cast<uint32_t>((major & 0xFF) << 8 | (minor & 0xFF));
  return MMSYSERR_NOERROR;
}

uint32_t BuiltInSynthSystem::OutOpen(MidiHandle& handle, uint32_t device) {
  handle = 0;
  if (device >= OutCount()) return MMSYSERR_BADDEVICEID;
  std::lock_guard lock(impl->setupMutex);
  if (impl->handle.load(std::memory_order_relaxed) != 0) return MMSYSERR_ALLOCATED;
  impl->openError.clear();
  impl->frames = 0;
  impl->pendingCount = 0;
  impl->anchored = false;
  // Whatever an earlier open left queued belongs to another synth.
  impl->consumerGeneration = impl->generation.fetch_add(1) + 1;
  impl->rate = SampleRate();
  impl->synth = new_fluid_synth(impl->settings);
  if (impl->synth == nullptr) {
    impl->openError = "FluidSynth could not create a synthesizer";
    return MMSYSERR_NOMEM;
  }
  // The audio device before the sound font: without a device the open fails at once instead of
  // after loading a font of up to 140 MB.
  if (impl->options.audio && !impl->StartAudio()) {
    impl->Release();
    return MMSYSERR_NODRIVER;
  }
  if (!impl->LoadFont()) {
    impl->Release();
    return MMSYSERR_ERROR;
  }
  handle = kHandleBase + ++impl->serial;
  impl->handle.store(handle, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

std::string BuiltInSynthSystem::OutOpenError(uint32_t device) {
  if (device >= OutCount()) return {};
  std::lock_guard lock(impl->setupMutex);
  return impl->openError;
}

std::string BuiltInSynthSystem::AudioDriver() const {
  std::lock_guard lock(impl->setupMutex);
  return impl->driverName;
}

std::string BuiltInSynthSystem::SoundFont() const {
  std::lock_guard lock(impl->setupMutex);
  return impl->fontName;
}

uint32_t BuiltInSynthSystem::OutShortMsg(MidiHandle handle, uint32_t packed) {
  fluid_synth_t* synth = impl->Find(handle);
  if (synth == nullptr) return MMSYSERR_INVALHANDLE;
  if (!IsSendableShortMessage(packed)) return MMSYSERR_INVALPARAM;
  PlayShort(synth, packed);
  return MMSYSERR_NOERROR;
}

bool BuiltInSynthSystem::OutTimed(MidiHandle handle) {
  return impl->Find(handle) != nullptr;
}

uint32_t BuiltInSynthSystem::OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  TimedItem item;
  item.kind = TimedItem::kAnchor;
  item.songNs = songNs;
  item.monotonicNs = monotonicNs;
  item.generation = impl->generation.load(std::memory_order_acquire);
  // Without room the anchor is lost and the messages play at once, which is still sound.
  impl->queue.TryPush(item);
  return MMSYSERR_NOERROR;
}

uint32_t BuiltInSynthSystem::OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (!IsSendableShortMessage(packed)) return MMSYSERR_INVALPARAM;
  TimedItem item;
  item.songNs = songNs;
  item.message = packed;
  item.generation = impl->generation.load(std::memory_order_acquire);
  return impl->Push(item);
}

uint32_t BuiltInSynthSystem::OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length,
                                             int64_t songNs) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (data == nullptr || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
    return MMSYSERR_INVALPARAM;
  TimedItem item;
  item.kind = TimedItem::kLong;
  item.songNs = songNs;
  item.data = data;
  item.message = length;
  item.generation = impl->generation.load(std::memory_order_acquire);
  return impl->Push(item);
}

uint32_t BuiltInSynthSystem::OutDropPending(MidiHandle handle) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  const uint32_t next = impl->generation.fetch_add(1, std::memory_order_acq_rel) + 1;
  // Offline, Render runs on the caller's thread and drops them before it plays anything more.
  // Live, the audio callback must have seen the new generation before a reset may follow; a
  // driver that stalls is given up on after a while rather than freezing the caller.
  if (!impl->audioRunning.load(std::memory_order_acquire)) return MMSYSERR_NOERROR;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (impl->seenGeneration.load(std::memory_order_acquire) != next) {
    if (std::chrono::steady_clock::now() > deadline) return MMSYSERR_ERROR;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return MMSYSERR_NOERROR;
}

uint32_t BuiltInSynthSystem::OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) {
  fluid_synth_t* synth = impl->Find(handle);
  if (synth == nullptr) return MMSYSERR_INVALHANDLE;
  if (data == nullptr || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
    return MMSYSERR_INVALPARAM;
  // FluidSynth takes the message without its F0 and F7.
  const int result = fluid_synth_sysex(synth, reinterpret_cast<const char*>(data) + 1,
                                       static_cast<int>(length - 2), nullptr, nullptr, nullptr, 0);
  return result == FLUID_OK ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

uint32_t BuiltInSynthSystem::OutReset(MidiHandle handle) {
  fluid_synth_t* synth = impl->Find(handle);
  if (synth == nullptr) return MMSYSERR_INVALHANDLE;
  // The pedal first: notes turned off under a held pedal would keep sounding.
  for (int channel = 0; channel < 16; ++channel) {
    fluid_synth_cc(synth, channel, 64, 0);
    fluid_synth_all_notes_off(synth, channel);
  }
  return MMSYSERR_NOERROR;
}

uint32_t BuiltInSynthSystem::OutClose(MidiHandle handle) {
  std::lock_guard lock(impl->setupMutex);
  MidiHandle expected = handle;
  if (handle == 0 || !impl->handle.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
    return MMSYSERR_INVALHANDLE;
  }
  impl->Release();
  return MMSYSERR_NOERROR;
}

uint32_t BuiltInSynthSystem::InCount() {
  return 0;
}

uint32_t BuiltInSynthSystem::InOpen(MidiHandle& handle, uint32_t, MidiInCallback, uintptr_t) {
  handle = 0;
  return MMSYSERR_BADDEVICEID;
}

uint32_t BuiltInSynthSystem::InStart(MidiHandle) {
  return MMSYSERR_INVALHANDLE;
}
uint32_t BuiltInSynthSystem::InStop(MidiHandle) {
  return MMSYSERR_INVALHANDLE;
}
uint32_t BuiltInSynthSystem::InClose(MidiHandle) {
  return MMSYSERR_INVALHANDLE;
}

std::unique_ptr<BuiltInSynthSystem> CreateOfflineSynthSystem() {
  BuiltInSynthOptions options;
  options.audio = false;
  return std::make_unique<BuiltInSynthSystem>(std::move(options));
}

}  // namespace zelbrin
