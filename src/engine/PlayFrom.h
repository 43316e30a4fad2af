#pragma once
// Where a song's SysEx messages resume when playing goes on from another place.
#include <cstdint>

namespace zelbrin {

class TSMF;
struct R_SYSEX_NODE;

/// The first SysEx message of song at or after ms; nullptr when none.
R_SYSEX_NODE* FirstSysExFrom(const TSMF& song, uint32_t ms);

}  // namespace zelbrin
