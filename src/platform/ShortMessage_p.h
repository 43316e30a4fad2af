#pragma once
// What every port backend checks before it sends a packed short message.
#include <array>
#include <cstdint>

#include "song/StatusBytes.h"

namespace zelbrin {

/// Whether packed is a complete short message whose data bytes are all below 128; a note
/// transposed past 127 would otherwise reach the port as a status byte.
constexpr bool IsSendableShortMessage(uint32_t packed) {
  const int length = ShortMessageLength(packed & 0xFF);
  if (length == 0) return false;
  for (int i = 1; i < length; ++i) {
    if (((packed >> (8 * i)) & 0x80) != 0) return false;
  }
  return true;
}

/// What a port reset sends on every channel, in order: sustain pedal up (64), then All Notes Off
/// (123); notes turned off under a held pedal would keep sounding, and a pedal left down holds
/// every note played after a pause. All Sound Off is the caller's (the engine sends it once).
constexpr std::array<uint32_t, 32> PortResetMessages() {
  std::array<uint32_t, 32> messages{};
  for (uint32_t channel = 0; channel < 16; ++channel) {
    messages[2 * channel] = (0xB0 | channel) | 64u << 8;
    messages[2 * channel + 1] = (0xB0 | channel) | 123u << 8;
  }
  return messages;
}

}  // namespace zelbrin
