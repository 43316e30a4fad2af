#pragma once
// How the default system puts its backends together, open to tests with backends of their own.
#include <memory>

#include "platform/MidiSystem.h"

namespace zelbrin {

/// One system over both backends: the sequencer's hardware outputs (wTechnology other than
/// MOD_SWSYNTH), then the synth's outputs, then the sequencer's other outputs; the sequencer's
/// inputs. Either backend may be missing.
std::unique_ptr<MidiSystem> ComposeMidiSystems(std::unique_ptr<MidiSystem> sequencer,
                                               std::unique_ptr<MidiSystem> synth);

}  // namespace zelbrin
