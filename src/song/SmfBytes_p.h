#pragma once
// Bounded readers for the bytes of a file image, shared by the file reader and the track decoder.
#include <cstdint>
#include <string>

namespace zelbrin {

/// Reads a variable-length quantity of at most four bytes; false when the image ends inside it
/// (the cursor then stands one past the last byte).
inline bool readVarLength(const uint8_t*& aPByte, const uint8_t* last, uint32_t& value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (aPByte > last) {
      value = v;
      return false;
    }
    const uint8_t b = *aPByte++;
    v = (v << 7) | (b & 0x7Fu);
    if ((b & 0x80u) == 0) break;
  }
  value = v;
  return true;
}

/// Reads an unsigned big-endian number of n bytes (n above 4 counts as 4, 0 as 1); false when
/// the image ends first (the cursor then stands one past the last byte).
inline bool readBigEndian(const uint8_t*& aPByte, const uint8_t* last, uint32_t n, uint32_t& value) {
  if (n > 4) n = 4;
  if (n == 0) n = 1;
  uint32_t v = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (aPByte > last) {
      value = v;
      return false;
    }
    v = (v << 8) | *aPByte++;
  }
  value = v;
  return true;
}

/// Bytes left from the cursor up to and including the last byte of the image.
inline uint64_t BytesLeft(const uint8_t* aPByte, const uint8_t* last) {
  return aPByte > last ? 0 : static_cast<uint64_t>(last - aPByte) + 1;
}

/// Upper-case hexadecimal digits of value, at least `digits` of them (at most 16).
inline std::string HexText(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[16];
  int n = 0;
  do {
    text[15 - n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (n < 16 && (value != 0 || n < digits));
  return std::string(text + 16 - n, static_cast<size_t>(n));
}

}  // namespace zelbrin
