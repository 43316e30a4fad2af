#pragma once
// Plain-language descriptions of stored MIDI events, as the event list shows them.
#include <cstdint>
#include <string>

namespace zelbrin {

/// Description of a packed short message (status | data1 << 8 | data2 << 16) listed for track
/// 1..NumTracks; percussion names follow the track number, not the channel.
std::string EventDescription(uint32_t message, int track);

/// Description of controller number with value.
std::string ControllerDescription(uint8_t number, uint8_t value);

/// value as digits upper-case hex digits.
std::string Hex(uint32_t value, int digits);

}  // namespace zelbrin
