#include "platform/BuiltInSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/LibraryLog.h"
#include "platform/ShortMessage_p.h"
#include "platform/SoundFonts.h"
#include "platform/synth/AudioHost_p.h"
#include "platform/synth/BlockRenderer_p.h"
#include "platform/synth/DropHandshake_p.h"
#include "platform/synth/HandOver_p.h"
#include "platform/synth/OpenError_p.h"
#include "platform/synth/Ports_p.h"
#include "platform/synth/SongClock_p.h"

namespace zelbrin {
namespace {

using synth::AudioHost;
using synth::BlockRenderer;
using synth::HandOver;
using synth::SynthItem;

// The handle carries a serial so that a handle of an earlier open stays invalid.
constexpr uint32_t kHandleBase = 0x100;

// Even a real-time thread is held up now and then by tens of ms on a loaded machine or a
// virtual one; events handed over this far ahead still find their block.
constexpr int64_t kLookAheadNs = 60'000'000;

bool IsSysEx(const uint8_t* data, uint32_t length) {
  return data != nullptr && length >= 2 && data[0] == 0xF0 && data[length - 1] == 0xF7;
}

// Why font could not be loaded into synth; empty once it is in.
std::string LoadInto(fluid_synth_t* synth, const std::string& font) {
  LibraryLogCapture capture;
  if (fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED) return {};
  return font + " (" + (capture.Text().empty() ? "could not be loaded" : capture.Text()) + ")";
}

// Every font of a stack must load: a drum font without its GM font below would leave most of a
// song silent.
std::string LoadStack(fluid_synth_t* synth, const std::vector<std::string>& fonts) {
  for (const std::string& font : fonts) {
    if (std::string failed = LoadInto(synth, font); !failed.empty())
      return "the sound font stack could not be loaded: " + failed;
  }
  return {};
}

// The top font first, as it is heard: its presets replace those below.
std::string StackName(const std::vector<std::string>& fonts) {
  std::string name;
  for (auto it = fonts.rbegin(); it != fonts.rend(); ++it) name += (name.empty() ? "" : " over ") + *it;
  return name;
}

// Reverb, chorus and polyphony go into the settings that the next synth is made with.
void SetSoundSettings(fluid_settings_t* settings, const BuiltInSynthOptions& o) {
  fluid_settings_setint(settings, "synth.reverb.active", o.reverb ? 1 : 0);
  fluid_settings_setint(settings, "synth.chorus.active", o.chorus ? 1 : 0);
  // FluidSynth refuses a value outside its range and keeps its own.
  if (o.reverbLevel >= 0) fluid_settings_setnum(settings, "synth.reverb.level", o.reverbLevel);
  if (o.chorusLevel >= 0) fluid_settings_setnum(settings, "synth.chorus.level", o.chorusLevel);
  if (o.polyphony > 0) fluid_settings_setint(settings, "synth.polyphony", o.polyphony);
}

}  // namespace

// The port's own state is set up under setupMutex; the parts below own the rest, each of one
// thread or of the meeting of two: the hand-over (the senders and the renderer), the renderer
// (the thread that renders), the audio host (FluidSynth's driver and its thread).
struct BuiltInSynthSystem::Impl {
  BuiltInSynthOptions options;
  fluid_settings_t* settings = nullptr;
  std::atomic<MidiHandle> handle{0};
  uint32_t serial = 0;
  mutable std::mutex setupMutex;
  std::string openError;
  std::string fontName;
  std::vector<std::string> fontFiles;

  HandOver handOver;
  BlockRenderer renderer{handOver};
  AudioHost host{renderer};

  fluid_synth_t* Find(MidiHandle h) const {
    return h != 0 && handle.load(std::memory_order_acquire) == h ? renderer.Synth() : nullptr;
  }

  // An untimed short message; live ones are placed by their arrival.
  uint32_t PushShort(MidiHandle h, uint32_t packed, bool live, int64_t arrivedNs) {
    if (Find(h) == nullptr) return MMSYSERR_INVALHANDLE;
    if (!IsSendableShortMessage(packed)) return MMSYSERR_INVALPARAM;
    SynthItem item;
    item.kind = SynthItem::kShort;
    item.message = packed;
    item.live = live;
    item.monotonicNs = arrivedNs;
    return handOver.Push(item);
  }

  // Render and RenderAt: only for a synth without an audio driver.
  int RenderInto(float* left, float* right, int count, bool live, int64_t nowNs) {
    if (options.audio || count <= 0 || handle.load(std::memory_order_acquire) == 0 ||
        renderer.Synth() == nullptr)
      return 0;
    return renderer.RenderInto(left, right, count, live, nowNs);
  }

  // Only while no thread sends or renders: forgets everything queued and the clocks.
  void Reset() {
    handOver.Reset();
    host.Reset(settings, options.bufferFrames);
    renderer.Reset(options.sampleRate, host.BufferFrames());
  }

  void Release() {
    host.Stop();
    if (fluid_synth_t* synth = renderer.Synth(); synth != nullptr) delete_fluid_synth(synth);
    for (fluid_synth_t* left : {renderer.TakeBackOffer(), renderer.TakeRetired()})
      if (left != nullptr) delete_fluid_synth(left);
    renderer.Attach(nullptr);
    fontName.clear();
    fontFiles.clear();
  }

  // The stack, else the first font that loads; on failure openError says where it looked and
  // what went wrong.
  bool LoadFont() {
    if (!options.fontStack.empty()) {
      openError = LoadStack(renderer.Synth(), options.fontStack);
      if (openError.empty()) {
        fontName = StackName(options.fontStack);
        fontFiles = options.fontStack;
        return true;
      }
      if (!options.searchAfterStack) return false;
      LogLibraryLine("Zelbrin GM Synth: " + openError + "; the sound font is searched for instead");
      // A font of the failed stack may have loaded: the search starts on a clean synth.
      fluid_synth_t* failed = renderer.Synth();
      renderer.Attach(new_fluid_synth(settings));
      delete_fluid_synth(failed);
      openError.clear();
      if (renderer.Synth() == nullptr) {
        openError = "FluidSynth could not create a synthesizer";
        return false;
      }
    }
    const std::vector<std::string> candidates =
        options.soundFonts.empty() ? SoundFontCandidates(options.soundFont) : options.soundFonts;
    std::vector<std::string> failed;
    for (const std::string& font : candidates) {
      std::string why = LoadInto(renderer.Synth(), font);
      if (why.empty()) {
        fontName = font;
        fontFiles = {font};
        return true;
      }
      failed.push_back(std::move(why));
    }
    if (failed.empty()) {
      const std::vector<std::string> places =
          options.soundFonts.empty() ? SoundFontPlaces(options.soundFont) : options.soundFonts;
      openError = "no sound font found; looked in " + synth::Joined(places) +
                  " (a font can be named with ZELBRIN_SOUNDFONT)";
    } else {
      openError = "no sound font could be loaded: " + synth::Joined(failed);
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
    fluid_settings_setint(impl->settings, "synth.midi-channels", synth::kChannels);
    // Only the thread that renders ever calls the synth's event functions.
    fluid_settings_setint(impl->settings, "synth.threadsafe-api", 0);
    if (!impl->options.alsaDevice.empty())
      fluid_settings_setstr(impl->settings, "audio.alsa.device", impl->options.alsaDevice.c_str());
    SetSoundSettings(impl->settings, impl->options);
  }
}

BuiltInSynthSystem::~BuiltInSynthSystem() {
  impl->Release();
  if (impl->settings != nullptr) delete_fluid_settings(impl->settings);
}

int BuiltInSynthSystem::Render(float* left, float* right, int frames) {
  return impl->RenderInto(left, right, frames, false, 0);
}

int BuiltInSynthSystem::RenderAt(float* left, float* right, int frames, int64_t callbackNs) {
  return impl->RenderInto(left, right, frames, true, callbackNs);
}

int64_t BuiltInSynthSystem::PaceAt(int64_t callbackNs) {
  if (impl->options.audio) return callbackNs;
  return impl->renderer.Pace(callbackNs, impl->host.BufferFrames());
}

int64_t BuiltInSynthSystem::FramesRendered() const {
  return impl->renderer.Frames();
}

void BuiltInSynthSystem::SetApplyProbe(ApplyProbe probe, void* context) {
  impl->renderer.SetApplyProbe(probe, context);
}

bool BuiltInSynthSystem::PresetOf(int channel, ChannelPreset& preset) const {
  fluid_synth_t* synth = impl->renderer.Synth();
  if (impl->options.audio || synth == nullptr || impl->handle.load(std::memory_order_acquire) == 0)
    return false;
  fluid_preset_t* playing = fluid_synth_get_channel_preset(synth, channel);
  if (playing == nullptr) return false;
  preset.bank = fluid_preset_get_banknum(playing);
  preset.program = fluid_preset_get_num(playing);
  preset.name = fluid_preset_get_name(playing);
  fluid_sfont_t* font = fluid_preset_get_sfont(playing);
  preset.font = font != nullptr ? fluid_sfont_get_name(font) : "";
  return true;
}

uint32_t BuiltInSynthSystem::Underruns() const {
  return impl->renderer.Published().Underruns();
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
  impl->options.sampleRate = SampleRate();
  // Whatever an earlier open left queued belongs to another synth.
  impl->Reset();
  impl->renderer.Attach(new_fluid_synth(impl->settings));
  if (impl->renderer.Synth() == nullptr) {
    impl->openError = "FluidSynth could not create a synthesizer";
    return MMSYSERR_NOMEM;
  }
  // The audio device before the sound font: without a device the open fails at once instead of
  // after loading a font of up to 140 MB. It renders nothing until the font is in.
  if (impl->options.audio && !impl->host.Start(impl->settings, impl->options.audioDriver, impl->openError)) {
    impl->Release();
    return MMSYSERR_NODRIVER;
  }
  if (!impl->LoadFont()) {
    impl->Release();
    return MMSYSERR_ERROR;
  }
  if (impl->options.audio) impl->host.WarmUp();
  impl->host.SetReady();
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
  return impl->host.DriverName();
}

std::string BuiltInSynthSystem::SoundFont() const {
  std::lock_guard lock(impl->setupMutex);
  return impl->fontName;
}

std::vector<std::string> BuiltInSynthSystem::SoundFontFiles() const {
  std::lock_guard lock(impl->setupMutex);
  return impl->fontFiles;
}

void BuiltInSynthSystem::SetSoundOptions(const BuiltInSynthOptions& options) {
  std::lock_guard lock(impl->setupMutex);
  if (impl->settings == nullptr) return;
  BuiltInSynthOptions& o = impl->options;
  o.reverb = options.reverb;
  o.reverbLevel = options.reverbLevel;
  o.chorus = options.chorus;
  o.chorusLevel = options.chorusLevel;
  o.polyphony = options.polyphony;
  SetSoundSettings(impl->settings, o);
}

std::string BuiltInSynthSystem::SwitchSoundFonts(const std::vector<std::string>& fonts) {
  std::lock_guard lock(impl->setupMutex);
  if (impl->handle.load(std::memory_order_acquire) == 0) return "the built-in synth is not open";
  if (fonts.empty()) return "no sound font named";
  // Offline the caller renders: what the last switch replaced is no longer played.
  if (fluid_synth_t* old = impl->renderer.TakeRetired(); old != nullptr) delete_fluid_synth(old);
  fluid_synth_t* next = new_fluid_synth(impl->settings);
  if (next == nullptr) return "FluidSynth could not create a synthesizer";
  // Loaded beside the one that plays, which goes on meanwhile: a large font takes seconds.
  if (std::string error = LoadStack(next, fonts); !error.empty()) {
    delete_fluid_synth(next);
    return error;
  }
  if (fluid_synth_t* stale = impl->renderer.Offer(next); stale != nullptr) delete_fluid_synth(stale);
  if (impl->options.audio) {
    const auto until = std::chrono::steady_clock::now() + synth::kAudioThreadWait;
    while (impl->renderer.Synth() != next && !impl->host.Lost() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (impl->renderer.Synth() != next) {
      if (fluid_synth_t* back = impl->renderer.TakeBackOffer(); back != nullptr) {
        delete_fluid_synth(back);
        return "the audio device takes no sound; the sound font stays";
      }
    }
    // Taken: the audio thread set the old one aside before it played the new one.
    if (fluid_synth_t* old = impl->renderer.TakeRetired(); old != nullptr) delete_fluid_synth(old);
  }
  impl->fontName = StackName(fonts);
  impl->fontFiles = fonts;
  return {};
}

uint32_t BuiltInSynthSystem::OutShortMsg(MidiHandle handle, uint32_t packed) {
  return impl->PushShort(handle, packed, false, 0);
}

uint32_t BuiltInSynthSystem::OutLiveShortMsg(MidiHandle handle, uint32_t packed, int64_t arrivedNs) {
  return impl->PushShort(handle, packed, true, arrivedNs);
}

bool BuiltInSynthSystem::OutTimed(MidiHandle handle) {
  return impl->Find(handle) != nullptr;
}

uint32_t BuiltInSynthSystem::OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  SynthItem item;
  item.kind = SynthItem::kAnchor;
  item.songNs = songNs;
  item.monotonicNs = monotonicNs;
  return impl->handOver.PushAnchor(item);
}

uint32_t BuiltInSynthSystem::OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (!IsSendableShortMessage(packed)) return MMSYSERR_INVALPARAM;
  SynthItem item;
  item.kind = SynthItem::kTimedShort;
  item.songNs = songNs;
  item.message = packed;
  impl->handOver.MarkHandedOver();
  return impl->handOver.Push(item);
}

uint32_t BuiltInSynthSystem::OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length,
                                             int64_t songNs, uintptr_t tag) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (!IsSysEx(data, length)) return MMSYSERR_INVALPARAM;
  SynthItem item;
  item.kind = SynthItem::kTimedLong;
  item.songNs = songNs;
  item.tag = tag;
  impl->handOver.MarkHandedOver();
  return impl->handOver.PushLong(item, HandOver::kTickRing, data, length);
}

uint32_t BuiltInSynthSystem::OutDropPending(MidiHandle handle, TimedDrop* dropped) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  return synth::DropPending(impl->handOver, impl->host, impl->renderer, dropped);
}

int64_t BuiltInSynthSystem::OutTimedLookAheadNs(MidiHandle /*handle*/) {
  return kLookAheadNs;
}

bool BuiltInSynthSystem::OutMasterGain(MidiHandle handle, double level) {
  if (impl->Find(handle) == nullptr) return false;
  double full = 0.2;
  fluid_settings_getnum(impl->settings, "synth.gain", &full);
  // Set by the thread that renders: no other thread may call into the synth.
  impl->renderer.SetGain(static_cast<float>(full * std::clamp(level, 0.0, 1.0)));
  return true;
}

std::vector<PortPreset> BuiltInSynthSystem::OutPresets(MidiHandle handle) {
  // Under the setup lock no font switch deletes the synth; the renderer never changes its fonts.
  std::lock_guard lock(impl->setupMutex);
  fluid_synth_t* synth = impl->Find(handle);
  std::vector<PortPreset> presets;
  if (synth == nullptr) return presets;
  std::vector<bool> seen(129 * 128);
  // The font loaded last comes first and hides what the fonts below have in the same place.
  for (int i = 0; i < fluid_synth_sfcount(synth); ++i) {
    fluid_sfont_t* font = fluid_synth_get_sfont(synth, i);
    if (font == nullptr) continue;
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* preset = fluid_sfont_iteration_next(font)) {
      const int bank = fluid_preset_get_banknum(preset);
      const int program = fluid_preset_get_num(preset);
      if (bank < 0 || bank > 128 || program < 0 || program > 127) continue;
      if (seen[static_cast<size_t>(bank * 128 + program)]) continue;
      seen[static_cast<size_t>(bank * 128 + program)] = true;
      presets.push_back({bank, program, fluid_preset_get_name(preset)});
    }
  }
  std::sort(presets.begin(), presets.end(), [](const PortPreset& a, const PortPreset& b) {
    return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
  });
  return presets;
}

bool BuiltInSynthSystem::OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) {
  if (impl->Find(handle) == nullptr) return false;
  return synth::SongClockAt(impl->renderer.Published(), impl->handOver, impl->renderer.Rate(),
                            impl->host.BufferFrames(), nowNs, clock);
}

bool BuiltInSynthSystem::OutLost(MidiHandle handle, int64_t nowNs) {
  if (impl->Find(handle) == nullptr) return false;
  return impl->host.LostAt(nowNs);
}

uint32_t BuiltInSynthSystem::OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (!IsSysEx(data, length)) return MMSYSERR_INVALPARAM;
  SynthItem item;
  item.kind = SynthItem::kLong;
  std::lock_guard lock(impl->handOver.SendMutex());
  return impl->handOver.PushLong(item, HandOver::kSharedRing, data, length);
}

uint32_t BuiltInSynthSystem::OutReset(MidiHandle handle) {
  if (impl->Find(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  SynthItem item;
  item.kind = SynthItem::kReset;
  return impl->handOver.Push(item);
}

int BuiltInSynthSystem::BufferFrames() const {
  return impl->host.BufferFrames();
}

void BuiltInSynthSystem::SetBufferFrames(int frames) {
  std::lock_guard lock(impl->setupMutex);
  impl->options.bufferFrames = frames;
  if (impl->host.Running()) impl->host.Want(frames);
}

uint32_t BuiltInSynthSystem::BufferGrowths() const {
  return impl->host.Growths();
}

void BuiltInSynthSystem::Service() {
  std::lock_guard setup(impl->setupMutex);
  impl->host.Service(impl->settings, impl->handOver.SendMutex());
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
