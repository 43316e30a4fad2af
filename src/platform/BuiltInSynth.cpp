#include "platform/BuiltInSynth.h"

#include <fluidsynth.h>

#include <atomic>
#include <mutex>

#include "platform/AudioDrivers.h"
#include "platform/LibraryLog.h"
#include "platform/ShortMessage_p.h"
#include "platform/SoundFonts.h"

namespace zelbrin {
namespace {

// The handle carries a serial so that a handle of an earlier open stays invalid.
constexpr uint32_t kHandleBase = 0x100;

// 8 periods of 64 frames: 11.6 ms at 44.1 kHz, half of FluidSynth's default of 16. 64 frames is
// FluidSynth's own block, so events still take effect at block edges; eight periods leave about
// 10 ms for a loaded desktop to catch up before the sound breaks up.
constexpr int kPeriodSize = 64;
constexpr int kPeriods = 8;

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

  void Release() {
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
    for (const std::string& name : order) {
      LibraryLogCapture capture;
      fluid_settings_setstr(settings, "audio.driver", name.c_str());
      driver = new_fluid_audio_driver(settings, synth);
      if (driver != nullptr) {
        driverName = name;
        return true;
      }
      tried.push_back(name + " (" + (capture.Text().empty() ? "could not be opened" : capture.Text()) + ")");
    }
    openError = order.empty() ? "no audio device: FluidSynth offers none of the audio drivers "
                                "pipewire, pulseaudio, alsa, jack, sdl2"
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
  impl->openError.clear();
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
