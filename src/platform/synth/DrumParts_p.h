#pragma once
// Which channels play drums, as GS and XG modules decide it and FluidSynth does not: the GS
// "use for rhythm part" parameter, and in XG mode the drum banks (MSB 127 and 126) on any
// channel. Owned by the thread that renders; nothing here allocates.
#include <fluidsynth.h>

#include <cstdint>

namespace zelbrin::synth {

class DrumParts {
 public:
  /// Forgets the mode: a fresh synth plays GM (and FluidSynth's own GS bank select).
  void Reset() { xg = false; }
  /// After FluidSynth took the SysEx message data (F0 ... F7) of length bytes.
  void AfterSysEx(fluid_synth_t* synth, const uint8_t* data, uint32_t length);
  /// Before FluidSynth takes the channel message packed.
  void BeforeShort(fluid_synth_t* synth, uint32_t packed);

 private:
  bool xg = false;
};

}  // namespace zelbrin::synth
