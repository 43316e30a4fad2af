#pragma once
// What every port backend checks before it sends a packed short message.
#include <cstdint>

namespace zelbrin {

/// Bytes of the short message that starts with status, 0 when status starts none (data bytes,
/// SysEx, undefined system bytes).
constexpr int ShortMessageLength(uint32_t status) {
  if (status < 0x80 || status > 0xFF) return 0;
  if (status < 0xC0 || (status >= 0xE0 && status < 0xF0)) return 3;
  if (status < 0xE0) return 2;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF:
      return 1;
    default:
      return 0;
  }
}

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

}  // namespace zelbrin
