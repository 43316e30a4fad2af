#pragma once
// Which of FluidSynth's audio drivers the built-in synth tries, in which order, and how the
// program keeps its signals while they start.
#include <signal.h>

#include <array>
#include <string>
#include <vector>

#include "platform/DevicePacer.h"

namespace zelbrin {

/// Whether a sound server of the kind runs for this user: "pipewire", "pulseaudio" or "jack".
/// Drivers of a server that does not run are not tried (JACK would even start one).
bool SoundServerRuns(const std::string& driver);

/// The drivers to try: forced alone when not empty (a setting, else $ZELBRIN_AUDIO_DRIVER);
/// otherwise PipeWire and PulseAudio where their server runs, ALSA, JACK where its server runs.
/// Only drivers in available (those FluidSynth was built with) are kept.
std::vector<std::string> AudioDriverOrder(const std::string& forced,
                                          const std::vector<std::string>& available);

/// Whether the device a driver is about to play to keeps time. The sound servers' drivers always
/// do. For ALSA, the PCM alsaDevice ("" for "default") is opened and its chain of plugins read:
/// only one that ends in ALSA's null device takes sound at once; a card, the loopback card and
/// PipeWire's or PulseAudio's ALSA plugins keep time. kUnknown when the PCM cannot be opened now.
DeviceTiming TimingOfDevice(const std::string& driver, const std::string& alsaDevice);

/// The signals that end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) stay the program's while
/// an audio library starts: threads the calling thread starts meanwhile (the library's audio
/// threads) begin with them blocked, so that they reach the program's own threads, and a handler
/// a library installed for one of them is replaced by the one before when this ends.
class KeepOwnSignals {
 public:
  KeepOwnSignals();
  ~KeepOwnSignals();
  KeepOwnSignals(const KeepOwnSignals&) = delete;
  KeepOwnSignals& operator=(const KeepOwnSignals&) = delete;

 private:
  static constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  std::array<struct sigaction, kSignals.size()> saved{};
  sigset_t savedMask{};
};

}  // namespace zelbrin
