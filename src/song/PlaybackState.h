#pragma once
// Playback state shared by the song's cursor operations, the scheduler's timer tick and the
// windows. Writers clear Playing (release) before they move cursors or the clock and set it
// last; the timer tick reads Playing with acquire before it walks the cursors.
#include <atomic>
#include <cstdint>

#include "song/SysExlist.h"

namespace zelbrin {

class TSMF;

/// The song that playback and the windows use; nullptr when none is loaded.
extern std::atomic<TSMF*> CurrentSong;

extern std::atomic<R_SYSEX_NODE*> SysExCursor;
extern std::atomic<R_SYSEX_NODE*> SavedSysExCursor;
/// Millisecond clock value that corresponds to song time 0 at the current tempo (see PlaySpeed.h).
extern std::atomic<uint32_t> StartTime;
extern std::atomic<uint32_t> StopTime;
/// Song clock in ms, recomputed at every tick.
extern std::atomic<int64_t> Elapsed;
extern std::atomic<bool> Playing;
/// 0 playing, 1 paused, 2 stopped; written by the engine's transport only.
extern std::atomic<uint8_t> TransportState;
extern std::atomic<bool> AnySolo;
/// Playing speed in percent of the song's own tempo (25..200); changed only while Playing is off.
extern std::atomic<uint32_t> TempoPercent;

}  // namespace zelbrin
