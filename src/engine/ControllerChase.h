#pragma once
// Bringing a port's channels to the state a song has at a position before playing on from there:
// every controller, program and bank, pressure and pitch bend, the RPN and NRPN settings (bend
// range, tuning) and the SysEx setup (GS/XG parts, master volume). Notes are not chased.
#include <cstdint>
#include <vector>

namespace zelbrin {

class TSMF;
class TMidiEngine;
struct R_SYSEX_NODE;

/// One message of a chase: a short message, or (when sysEx is set) one of the song's SysEx.
struct ChaseStep {
  uint32_t message = 0;
  const R_SYSEX_NODE* sysEx = nullptr;
};

/// What a chase sends, in sending order.
struct ChaseState {
  std::vector<ChaseStep> steps;
};

/// The messages that put a port where the song is: the events before each track's PlayPos and
/// the SysEx messages before sysExFrom (nullptr: the whole chain) in the order the song sent
/// them (by time, at equal times track by track, SysEx last), each setting only by the last
/// message that set it, and none from before a reset SysEx (GM, GS, XG). First come defaults
/// for what the song sets only later, so that a jump backwards undoes it; with withSysEx false
/// the SysEx messages themselves are left out (the port kept them).
ChaseState ComputeChase(const TSMF& song, const R_SYSEX_NODE* sysExFrom, bool withSysEx = true);

/// Sends a chase to port. Main thread, Playing false.
void SendChase(TMidiEngine& engine, int32_t port, const ChaseState& state);

/// Lifts the sustain pedal on all 16 channels, so that nothing keeps sounding after a pause.
void ReleaseSustain(TMidiEngine& engine, int32_t port);

}  // namespace zelbrin
