#pragma once
// How long a finished song's last sound may ring on (release, reverb) before the port is reset.
#include <cstdint>

namespace zelbrin {

class TSMF;

/// The longest a tail rings on after the end of a song.
constexpr uint32_t kRingOutMaxMs = 2000;

/// How long the port should still ring at the end of song played at percent of its tempo: what
/// is left of kRingOutMaxMs after the song's last note event, so that a song ending in silence
/// of its own is reset at once.
uint32_t RingOutMs(const TSMF& song, uint32_t percent);

}  // namespace zelbrin
