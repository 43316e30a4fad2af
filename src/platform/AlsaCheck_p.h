#pragma once
// Turning what an ALSA call returns into the program's result codes and into words.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/MidiSystem.h"

namespace zelbrin::alsa {

/// The program's result code for an ALSA result (0 or a negative errno).
constexpr uint32_t ResultOf(int alsaError) {
  switch (alsaError) {
    case 0:
      return MMSYSERR_NOERROR;
    case -EBUSY:
      return MMSYSERR_ALLOCATED;
    case -ENOMEM:
      return MMSYSERR_NOMEM;
    case -ENOENT:
    case -ENXIO:
    case -ENODEV:
      return MMSYSERR_NODRIVER;
    case -EAGAIN:
      return MIDIERR_NOTREADY;  // the kernel's pool is full: hand it over again later
    default:
      return MMSYSERR_ERROR;
  }
}

/// "ALSA sequencer: call failed: reason" for a negative result; empty for success.
inline std::string AlsaFailure(const char* call, int result) {
  if (result >= 0) return {};
  return std::string("ALSA sequencer: ") + call + " failed: " + snd_strerror(result);
}

}  // namespace zelbrin::alsa
