/*
 * Defines the shared playback state with its values before any song is loaded: no song or cursor,
 * transport stopped, normal tempo.
 */
#include "song/PlaybackState.h"

namespace zelbrin {

std::atomic<TSMF*> CurrentSong{nullptr};
std::atomic<R_SYSEX_NODE*> SysExCursor{nullptr};
std::atomic<R_SYSEX_NODE*> SavedSysExCursor{nullptr};
std::atomic<uint32_t> StartTime{0};
std::atomic<uint32_t> StopTime{0};
std::atomic<int64_t> Elapsed{0};
std::atomic<bool> Playing{false};
std::atomic<uint8_t> TransportState{2};
std::atomic<bool> AnySolo{false};
std::atomic<uint32_t> TempoPercent{100};

}  // namespace zelbrin
