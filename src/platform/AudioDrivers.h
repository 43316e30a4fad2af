#pragma once
// Which of FluidSynth's audio drivers the built-in synth tries, and in which order.
#include <string>
#include <vector>

namespace zelbrin {

/// Whether a sound server of the kind runs for this user: "pipewire", "pulseaudio" or "jack".
/// Drivers of a server that does not run are not tried (JACK would even start one).
bool SoundServerRuns(const std::string& driver);

/// The drivers to try: forced alone when not empty (a setting, else $ZELBRIN_AUDIO_DRIVER);
/// otherwise PipeWire and PulseAudio where their server runs, ALSA, JACK where its server runs,
/// SDL2. Only drivers in available (those FluidSynth was built with) are kept.
std::vector<std::string> AudioDriverOrder(const std::string& forced,
                                          const std::vector<std::string>& available);

}  // namespace zelbrin
