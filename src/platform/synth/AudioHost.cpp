#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/AudioDrivers.h"
#include "platform/LibraryLog.h"
#include "platform/MsClock.h"
#include "platform/synth/AudioHost_p.h"
#include "platform/synth/BlockRenderer_p.h"
#include "platform/synth/OpenError_p.h"

namespace zelbrin::synth {
namespace {

// The most a callback waits for its time on a device that does not keep time: one block's worth
// at any rate a driver asks for.
constexpr int64_t kLongestPaceNs = 100'000'000;
// Underruns of the first second of sound do not grow the buffer: the audio thread's first renders
// fault in the library's code and the font's samples, and the program is still starting.
constexpr int64_t kSettlingNs = 1'000'000'000;
// A callback that has not come for this long means the audio device has gone.
constexpr int64_t kLostAfterNs = 500'000'000;

// The buffer FluidSynth's audio drivers are asked for: periods of periodSize frames.
struct AudioBuffer {
  int periodSize = kPeriodSize;
  int periods = kPeriods;
  int Frames() const { return periodSize * periods; }
};

// Periods of 64 frames while their count allows, longer ones beyond 4096 frames, so that every
// period ends on a block edge.
AudioBuffer FirstBuffer(int frames) {
  if (frames <= 0) return {};
  frames = std::min(frames, kMaxBufferFrames);
  const int periodSize =
      kPeriodSize * ((frames + kPeriodSize * kMaxPeriods - 1) / (kPeriodSize * kMaxPeriods));
  const int periods = std::clamp((frames + periodSize - 1) / periodSize, kMinPeriods, kMaxPeriods);
  return {periodSize, periods};
}

// What the settings hold, which is what FluidSynth took of what it was asked.
AudioBuffer BufferOf(fluid_settings_t* settings) {
  AudioBuffer buffer;
  fluid_settings_getint(settings, "audio.period-size", &buffer.periodSize);
  fluid_settings_getint(settings, "audio.periods", &buffer.periods);
  return buffer;
}

// Twice the buffer, at most maxFrames and within the ranges FluidSynth takes (it refuses a value
// outside them and keeps the old one): more periods while their range allows, else longer ones.
// The same buffer when it cannot grow.
AudioBuffer Grown(fluid_settings_t* settings, AudioBuffer buffer, int maxFrames) {
  if (buffer.Frames() * 2 > maxFrames) return buffer;
  int low = 0, high = 0;
  if (fluid_settings_getint_range(settings, "audio.periods", &low, &high) == FLUID_OK &&
      buffer.periods * 2 <= high)
    return {buffer.periodSize, buffer.periods * 2};
  if (fluid_settings_getint_range(settings, "audio.period-size", &low, &high) == FLUID_OK &&
      buffer.periodSize * 2 <= high)
    return {buffer.periodSize * 2, buffer.periods};
  return buffer;
}

std::vector<std::string> AvailableDrivers(fluid_settings_t* settings) {
  std::vector<std::string> names;
  fluid_settings_foreach_option(settings, "audio.driver", &names,
                                [](void* data, const char*, const char* option) {
                                  static_cast<std::vector<std::string>*>(data)->push_back(option);
                                });
  return names;
}

void Silence(int len, int nout, float* out[]) {
  for (int i = 0; i < nout; ++i) std::fill(out[i], out[i] + len, 0.0f);
}

}  // namespace

void AudioHost::Reset(fluid_settings_t* settings, int frames) {
  const AudioBuffer first = FirstBuffer(frames);
  bufferFrames.store(first.Frames(), std::memory_order_relaxed);
  fluid_settings_setint(settings, "audio.period-size", first.periodSize);
  fluid_settings_setint(settings, "audio.periods", first.periods);
  largestTold = false;
  underrunsServiced = 0;
  unpacedTold = false;
  lost.store(false, std::memory_order_relaxed);
  ready.store(false, std::memory_order_relaxed);
  warmUp.store(false, std::memory_order_relaxed);
  warm.store(false, std::memory_order_relaxed);
  callbacks.store(0, std::memory_order_relaxed);
  wantedFrames.store(-1, std::memory_order_relaxed);
  growths.store(0, std::memory_order_relaxed);
  lostSeenCallbacks = 0;
  lostSeenNs = 0;
}

bool AudioHost::Start(fluid_settings_t* settings, const std::string& wantedDriver, std::string& error) {
  const std::vector<std::string> order = AudioDriverOrder(wantedDriver, AvailableDrivers(settings));
  std::vector<std::string> tried;
  const KeepOwnSignals signals;
  char* alsaDevice = nullptr;
  fluid_settings_dupstr(settings, "audio.alsa.device", &alsaDevice);
  const std::string device = alsaDevice != nullptr ? alsaDevice : "";
  fluid_free(alsaDevice);
  for (const std::string& name : order) {
    LibraryLogCapture capture;
    // Known before the first callback: the loopback card, for one, was once taken for a device
    // that does not keep time after a stall, and then paced a buffer late on top of its own.
    renderer.SetDeviceTiming(TimingOfDevice(name, device));
    fluid_settings_setstr(settings, "audio.driver", name.c_str());
    driver = new_fluid_audio_driver2(settings, Callback, this);
    if (driver != nullptr) {
      audioRunning.store(true, std::memory_order_release);
      driverName = name;
      return true;
    }
    tried.push_back(name + " (" + (capture.Text().empty() ? "could not be opened" : capture.Text()) + ")");
  }
  error = order.empty() ? "no audio device: FluidSynth offers none of the audio drivers "
                          "pipewire, pulseaudio, alsa, jack"
                        : "no audio device; tried " + Joined(tried);
  return false;
}

void AudioHost::WarmUp() {
  warm.store(false, std::memory_order_relaxed);
  warmUp.store(true, std::memory_order_release);
  const auto until = std::chrono::steady_clock::now() + kAudioThreadWait;
  while (!warm.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  warmUp.store(false, std::memory_order_relaxed);
}

void AudioHost::SetReady() {
  readyNs = MonotonicNanos();
  ready.store(true, std::memory_order_release);
}

void AudioHost::Stop() {
  audioRunning.store(false, std::memory_order_release);
  ready.store(false, std::memory_order_release);
  if (driver != nullptr) delete_fluid_audio_driver(driver);
  driver = nullptr;
  driverName.clear();
}

void AudioHost::GiveUp() {
  lost.store(true, std::memory_order_seq_cst);
  while (consuming.load(std::memory_order_seq_cst))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool AudioHost::LostAt(int64_t nowNs) {
  if (Lost()) return true;
  if (!Running()) return false;
  const uint64_t seen = callbacks.load(std::memory_order_relaxed);
  if (seen != lostSeenCallbacks || lostSeenNs == 0) {
    lostSeenCallbacks = seen;
    lostSeenNs = nowNs;
    return false;
  }
  if (nowNs - lostSeenNs <= kLostAfterNs) return false;
  // From here on nobody waits for the audio thread; the next drop takes the queue over.
  lost.store(true, std::memory_order_seq_cst);
  return true;
}

void AudioHost::Service(fluid_settings_t* settings, std::mutex& sendMutex) {
  if (driver == nullptr || Lost()) return;
  if (renderer.FoundUnpaced() && !unpacedTold) {
    unpacedTold = true;
    LogLibraryLine(
        "Zelbrin GM Synth: the audio device takes sound without playing it in real time; "
        "the synth keeps time itself");
  }
  auto ms = [&](int frames) {
    return std::to_string(std::lround(frames * 1000.0 / renderer.Rate())) + " ms";
  };
  const int asked = wantedFrames.exchange(-1, std::memory_order_relaxed);
  if (asked >= 0) {
    const AudioBuffer wanted = FirstBuffer(asked);
    if (wanted.Frames() != BufferOf(settings).Frames()) {
      const int frames = Restart(settings, sendMutex, wanted.periodSize, wanted.periods);
      if (frames == 0) return;
      // Underruns at the new size are the device's answer to it.
      underrunsServiced = renderer.Published().Underruns();
      largestTold = false;
      LogLibraryLine("Zelbrin GM Synth: the buffer is now " + ms(frames) + ", as chosen");
      return;
    }
  }
  const uint32_t underruns = renderer.Published().Underruns();
  if (underruns == underrunsServiced) return;
  underrunsServiced = underruns;
  if (MonotonicNanos() - readyNs < kSettlingNs) return;
  const AudioBuffer now = BufferOf(settings);
  const AudioBuffer wanted = Grown(settings, now, kMaxBufferFrames);
  if (wanted.Frames() == now.Frames()) {
    // A restart would only cost a gap in the sound.
    if (!largestTold)
      LogLibraryLine("Zelbrin GM Synth: audio underrun; the buffer stays at " + ms(now.Frames()) +
                     ", the largest it is given");
    largestTold = true;
    return;
  }
  const int frames = Restart(settings, sendMutex, wanted.periodSize, wanted.periods);
  if (frames == 0) return;
  growths.fetch_add(1, std::memory_order_relaxed);
  LogLibraryLine("Zelbrin GM Synth: audio underrun; the buffer is now " + ms(frames));
}

int AudioHost::Restart(fluid_settings_t* settings, std::mutex& sendMutex, int periodSize, int periods) {
  // No drop may wait for the audio thread while it is replaced.
  std::lock_guard send(sendMutex);
  delete_fluid_audio_driver(driver);
  driver = nullptr;
  // The new driver's thread warms up before it renders sound.
  ready.store(false, std::memory_order_release);
  fluid_settings_setint(settings, "audio.period-size", periodSize);
  fluid_settings_setint(settings, "audio.periods", periods);
  fluid_settings_setstr(settings, "audio.driver", driverName.c_str());
  const int frames = BufferOf(settings).Frames();
  bufferFrames.store(frames, std::memory_order_relaxed);
  // The new thread takes the renderer over.
  renderer.RestartClock(frames);
  driver = new_fluid_audio_driver2(settings, Callback, this);
  if (driver == nullptr) {
    audioRunning.store(false, std::memory_order_release);
    lost.store(true, std::memory_order_seq_cst);
    LogLibraryLine("Zelbrin GM Synth: the audio device could not be opened again with another buffer");
    return 0;
  }
  WarmUp();
  SetReady();
  return frames;
}

int AudioHost::Callback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
  auto* self = static_cast<AudioHost*>(data);
  int64_t now = MonotonicNanos();
  self->consuming.store(true, std::memory_order_seq_cst);
  // A device given up on may still call once more; the queue is no longer its.
  if (self->Lost()) {
    self->consuming.store(false, std::memory_order_release);
    Silence(len, nout, out);
    return FLUID_OK;
  }
  const int64_t at = std::min(self->renderer.Pace(now, self->BufferFrames()), now + kLongestPaceNs);
  if (at > now) {
    const timespec until{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    now = MonotonicNanos();
  }
  // Silence while the sound font loads, paced as well: a large font takes a second or more.
  if (!self->ready.load(std::memory_order_acquire)) {
    if (self->warmUp.load(std::memory_order_acquire) && !self->warm.load(std::memory_order_relaxed)) {
      self->renderer.WarmUp();
      self->warm.store(true, std::memory_order_release);
    }
    self->renderer.DeliverSilence(len);
    self->consuming.store(false, std::memory_order_release);
    Silence(len, nout, out);
    return FLUID_OK;
  }
  self->callbacks.fetch_add(1, std::memory_order_relaxed);
  const int result = self->renderer.Process(len, nfx, fx, nout, out, true, now);
  self->consuming.store(false, std::memory_order_release);
  return result;
}

}  // namespace zelbrin::synth
