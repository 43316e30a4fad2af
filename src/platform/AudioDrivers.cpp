#include "platform/AudioDrivers.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/LibraryLog.h"

namespace zelbrin {
namespace {

// An unset variable and an empty one both come back as "", so callers test only for empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool Exists(const std::string& path) {
  return !path.empty() && access(path.c_str(), F_OK) == 0;
}

std::string RuntimeDir() {
  std::string dir = Env("XDG_RUNTIME_DIR");
  if (dir.empty()) dir = "/run/user/" + std::to_string(getuid());
  return dir;
}

}  // namespace

bool SoundServerRuns(const std::string& driver) {
  if (driver == "pipewire") {
    const std::string remote = Env("PIPEWIRE_REMOTE");
    return Exists(RuntimeDir() + "/" + (remote.empty() ? "pipewire-0" : remote));
  }
  if (driver == "pulseaudio") {
    // PipeWire's pulse server answers here too.
    return !Env("PULSE_SERVER").empty() || Exists(RuntimeDir() + "/pulse/native");
  }
  if (driver == "jack") {
    std::string server = Env("JACK_DEFAULT_SERVER");
    if (server.empty()) server = "default";
    const std::string uid = std::to_string(getuid());
    // For uid 1000 and server "default": /dev/shm/jack_default_1000_0, /dev/shm/jack-1000/default
    // or /tmp/jack-1000/default.
    return Exists("/dev/shm/jack_" + server + "_" + uid + "_0") ||
           Exists("/dev/shm/jack-" + uid + "/" + server) || Exists("/tmp/jack-" + uid + "/" + server);
  }
  // Other names, such as "alsa", need no server and pass.
  return true;
}

std::vector<std::string> AudioDriverOrder(const std::string& forced,
                                          const std::vector<std::string>& available) {
  auto offered = [&](const std::string& name) {
    return std::find(available.begin(), available.end(), name) != available.end();
  };
  std::string wanted = forced.empty() ? Env("ZELBRIN_AUDIO_DRIVER") : forced;
  // A named driver skips both checks and has no fallback; if it fails, opening audio fails.
  if (!wanted.empty()) return {wanted};
  std::vector<std::string> order;
  // No SDL2: FluidSynth cannot run it with a callback of the program's own, and starting SDL
  // would install handlers that swallow SIGINT and SIGTERM.
  for (const char* name : {"pipewire", "pulseaudio", "alsa", "jack"}) {
    if (offered(name) && SoundServerRuns(name)) order.push_back(name);
  }
  return order;
}

DeviceTiming TimingOfDevice(const std::string& driver, const std::string& alsaDevice) {
  if (driver != "alsa") return DeviceTiming::kKeepsTime;
  snd_pcm_t* pcm = nullptr;
  // Not blocking: a card another program holds is not waited for; the driver's own open says why.
  const std::string name = alsaDevice.empty() ? "default" : alsaDevice;
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    return DeviceTiming::kUnknown;
  // The chain is only told as text, the slaves' names included ("Plug PCM: Null PCM").
  std::string chain;
  snd_output_t* out = nullptr;
  if (snd_output_buffer_open(&out) == 0) {
    snd_pcm_dump(pcm, out);
    char* text = nullptr;
    const size_t length = snd_output_buffer_string(out, &text);
    if (text != nullptr) chain.assign(text, length);
    snd_output_close(out);
  }
  snd_pcm_close(pcm);
  if (chain.empty()) return DeviceTiming::kUnknown;
  return chain.find("Null PCM") != std::string::npos ? DeviceTiming::kTakesAtOnce : DeviceTiming::kKeepsTime;
}

KeepOwnSignals::KeepOwnSignals() {
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved[i]);
  sigset_t block;
  sigemptyset(&block);
  for (int signal : kSignals) sigaddset(&block, signal);
  pthread_sigmask(SIG_BLOCK, &block, &savedMask);
}

// Must run on the constructing thread, because the signal mask belongs to a thread.
KeepOwnSignals::~KeepOwnSignals() {
  for (size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction now {};
    sigaction(kSignals[i], nullptr, &now);
    // SA_SIGINFO tells which of the two handler fields is the valid one; they may share storage.
    const bool same = now.sa_flags == saved[i].sa_flags &&
                      ((now.sa_flags & SA_SIGINFO) != 0 ? now.sa_sigaction == saved[i].sa_sigaction
                                                        : now.sa_handler == saved[i].sa_handler);
    if (same) continue;
    sigaction(kSignals[i], &saved[i], nullptr);
    LogLibraryLine(std::string("an audio library took over signal ") + strsignal(kSignals[i]) +
                   "; given back");
  }
  // A signal that came meanwhile is delivered now, to its own handler.
  pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
}

}  // namespace zelbrin
