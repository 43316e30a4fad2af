#include "platform/BuiltInSynth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/AlsaSequencer_p.h"
#include "platform/ShortMessage_p.h"

namespace zelbrin {
namespace {

void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
      fluid_set_log_function(level, nullptr, nullptr);
    // FluidSynth's ALSA audio driver reports a missing sound card through libasound.
    SilenceAlsaLibrary();
  });
}

// The handle carries a serial so that a handle of an earlier open stays invalid.
constexpr uint32_t kHandleBase = 0x100;

}  // namespace

#if defined(__SANITIZE_THREAD__)
// FluidSynth loads sound fonts on OpenMP threads, whose uninstrumented synchronisation
// ThreadSanitizer cannot see; without this every program that opens the synth reports races
// inside libgomp.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libgomp.so\n";
}
#endif

struct BuiltInSynthSystem::Impl {
  BuiltInSynthOptions options;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  std::atomic<MidiHandle> handle{0};
  uint32_t serial = 0;
  std::mutex setupMutex;

  void Release() {
    if (driver != nullptr) delete_fluid_audio_driver(driver);
    if (synth != nullptr) delete_fluid_synth(synth);
    driver = nullptr;
    synth = nullptr;
  }

  fluid_synth_t* Find(MidiHandle h) const {
    return h != 0 && handle.load(std::memory_order_acquire) == h ? synth : nullptr;
  }
};

BuiltInSynthSystem::BuiltInSynthSystem(BuiltInSynthOptions options) : impl(std::make_unique<Impl>()) {
  QuietFluidSynth();
  impl->options = std::move(options);
  impl->settings = new_fluid_settings();
}

BuiltInSynthSystem::~BuiltInSynthSystem() {
  impl->Release();
  if (impl->settings != nullptr) delete_fluid_settings(impl->settings);
}

int BuiltInSynthSystem::Render(float* left, float* right, int frames) {
  if (impl->options.audio || frames <= 0) return 0;
  fluid_synth_t* synth = impl->handle.load(std::memory_order_acquire) != 0 ? impl->synth : nullptr;
  if (synth == nullptr) return 0;
  return fluid_synth_write_float(synth, frames, left, 0, 1, right, 0, 1) == FLUID_OK ? frames : 0;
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
  const std::string* soundFont = nullptr;
  for (const std::string& candidate : impl->options.soundFonts) {
    if (access(candidate.c_str(), R_OK) == 0) {
      soundFont = &candidate;
      break;
    }
  }
  if (soundFont == nullptr) return MMSYSERR_ERROR;
  impl->synth = new_fluid_synth(impl->settings);
  if (impl->synth == nullptr) return MMSYSERR_NOMEM;
  // The audio device before the sound font: without a device the open fails at once instead of
  // after loading a font of up to 140 MB.
  if (impl->options.audio) {
    impl->driver = new_fluid_audio_driver(impl->settings, impl->synth);
    if (impl->driver == nullptr) {
      impl->Release();
      return MMSYSERR_NODRIVER;
    }
  }
  if (fluid_synth_sfload(impl->synth, soundFont->c_str(), 1) == FLUID_FAILED) {
    impl->Release();
    return MMSYSERR_ERROR;
  }
  handle = kHandleBase + ++impl->serial;
  impl->handle.store(handle, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

uint32_t BuiltInSynthSystem::OutShortMsg(MidiHandle handle, uint32_t packed) {
  fluid_synth_t* synth = impl->Find(handle);
  if (synth == nullptr) return MMSYSERR_INVALHANDLE;
  if (!IsSendableShortMessage(packed)) return MMSYSERR_INVALPARAM;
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
  for (int channel = 0; channel < 16; ++channel) {
    fluid_synth_all_notes_off(synth, channel);
    fluid_synth_all_sounds_off(synth, channel);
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
