#pragma once
// The song's System Exclusive messages as a chain of timed nodes in file order.
#include <cstdint>
#include <string>

#include "song/TickTime.h"

namespace zelbrin {

struct R_TEMPO;

struct R_SYSEX_NODE {
  uint32_t AbsTicks = 0;
  uint32_t AbsTime = 0;
  uint32_t Size = 0;
  uint8_t* Data = nullptr;  // owned: F0 ... F7
  R_SYSEX_NODE* Prev = nullptr;
  R_SYSEX_NODE* Next = nullptr;
};

class TSysExList {
 public:
  TSysExList() = default;
  // The song's Clear normally destroys the chain first; whatever is left is freed here.
  ~TSysExList() { DestroyChain(); }
  TSysExList(const TSysExList&) = delete;
  TSysExList& operator=(const TSysExList&) = delete;

  uint32_t NumSysExMessages() const { return numSysExMessages_; }
  R_SYSEX_NODE* SysExChain = nullptr;  // while reading: the node appended last

  /// Appends the message that starts at cursor (the byte after the length) up to the first F7
  /// inside the declared length; the cursor moves by len, but never further than one past last,
  /// the last byte of the file image. False when nothing was stored (no F7 inside the length,
  /// an empty message, a length below 2, or no memory).
  bool AddSysEx(const uint8_t*& cursor, uint32_t ticks, uint32_t len, const uint8_t* last);
  int DestroyChain();
  static bool FindFirst(R_SYSEX_NODE*& reference);
  static bool FindLast(R_SYSEX_NODE*& reference);

  /// Sets AbsTime of every node from the tempo map; logs nodes earlier than their segment.
  void iChainSetTime(const R_TEMPO* tempoMap, uint16_t division);
  static void iSetTime(R_SYSEX_NODE* node, const R_TEMPO& segment, ScaledTime start, uint16_t division);

 private:
  uint32_t numSysExMessages_ = 0;
};

/// "$" and every byte as two upper-case hex digits followed by a blank.
std::string SysExToHex(const uint8_t* data, uint32_t count);

}  // namespace zelbrin
