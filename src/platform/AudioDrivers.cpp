#include "platform/AudioDrivers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace zelbrin {
namespace {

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
    return Exists("/dev/shm/jack_" + server + "_" + uid + "_0") ||
           Exists("/dev/shm/jack-" + uid + "/" + server) || Exists("/tmp/jack-" + uid + "/" + server);
  }
  return true;
}

std::vector<std::string> AudioDriverOrder(const std::string& forced,
                                          const std::vector<std::string>& available) {
  auto offered = [&](const std::string& name) {
    return std::find(available.begin(), available.end(), name) != available.end();
  };
  std::string wanted = forced.empty() ? Env("ZELBRIN_AUDIO_DRIVER") : forced;
  if (!wanted.empty()) return {wanted};
  std::vector<std::string> order;
  for (const char* name : {"pipewire", "pulseaudio", "alsa", "jack", "sdl2"}) {
    if (offered(name) && SoundServerRuns(name)) order.push_back(name);
  }
  return order;
}

}  // namespace zelbrin
