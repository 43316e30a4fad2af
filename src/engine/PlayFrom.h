#pragma once
// Playing on from another place of the song, as the jump of an A-B loop does: with the channels
// set as the song has them there and nothing left sounding from before.
#include <cstdint>

namespace zelbrin {

class TMidiEngine;
class TSMF;
struct R_SYSEX_NODE;

/// The first SysEx message of song at or after ms; nullptr when none.
R_SYSEX_NODE* FirstSysExFrom(const TSMF& song, uint32_t ms);

/// Stops playing (what a timed port holds ahead is taken back, the port silenced, the pedal
/// lifted), moves every cursor of CurrentSong (tracks, SysEx) to song time ms, sends the
/// controller state there and plays on from ms at the current tempo. Main thread.
void PlayFromPosition(TMidiEngine& engine, uint32_t ms);

}  // namespace zelbrin
