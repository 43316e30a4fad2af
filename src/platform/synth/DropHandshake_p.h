#pragma once
// Taking back what was handed over and not yet rendered: the sender queues a marker and waits
// until the renderer has taken it, or takes the queue over itself when no thread renders.
#include <cstdint>

#include "platform/MidiSystem.h"

namespace zelbrin::synth {

class AudioHost;
class BlockRenderer;
class HandOver;

/// Drops the timed messages handed over and not yet played; with dropped, keeps what is due very
/// soon and says what was taken back. MMSYSERR_ERROR when the audio thread did not take the drop
/// in time: the device then counts as gone and the queue is this side's.
uint32_t DropPending(HandOver& handOver, AudioHost& host, BlockRenderer& renderer, TimedDrop* dropped);

}  // namespace zelbrin::synth
