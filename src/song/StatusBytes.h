#pragma once
// How many bytes the message a status byte starts has: one table for the file reader and
// writer and for every port backend.
#include <cstdint>

namespace zelbrin {

/// Bytes of the short message that starts with status, 0 when status starts none: a data byte,
/// SysEx (F0, F7) and the undefined system bytes F4, F5, F9 and FD, which carry no data bytes
/// that anyone could count on.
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

}  // namespace zelbrin
