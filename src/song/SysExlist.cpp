#include "song/SysExlist.h"

#include <cstring>
#include <new>

namespace zelbrin {

bool TSysExList::AddSysEx(const uint8_t*& cursor, uint32_t ticks, uint32_t len, const uint8_t* last) {
  if (len < 2) {
    cursor += len;
    return false;
  }
  // The declared length is not trusted for the copy: the message ends at the first F7, and the
  // scan never passes the last byte of the image.
  const uint8_t* eox = cursor;
  while (eox <= last && *eox != 0xF7) ++eox;
  if (eox > last) return false;
  const uint32_t k = static_cast<uint32_t>(eox - cursor);

  auto* node = new (std::nothrow) R_SYSEX_NODE;
  if (node == nullptr) return false;
  node->Data = new (std::nothrow) uint8_t[static_cast<size_t>(k) + 2];
  if (node->Data == nullptr) {
    delete node;
    return false;
  }
  node->AbsTicks = ticks;
  node->Size = k + 2;
  node->Data[0] = 0xF0;
  if (k > 0) std::memcpy(node->Data + 1, cursor, k);
  node->Data[k + 1] = 0xF7;

  if (SysExChain == nullptr) {
    SysExChain = node;
    cursor += len;
  } else {
    // Readers keep the reference on the node appended last; link behind whatever it points at.
    node->Prev = SysExChain;
    node->Next = SysExChain->Next;
    if (node->Next != nullptr) node->Next->Prev = node;
    SysExChain->Next = node;
    SysExChain = node;
    cursor = eox + 1;
  }
  ++numSysExMessages_;
  return true;
}

/// Frees every node and its data; the chain is empty afterwards.
int TSysExList::DestroyChain() {
  R_SYSEX_NODE* node = SysExChain;
  FindFirst(node);
  while (node != nullptr) {
    R_SYSEX_NODE* next = node->Next;
    delete[] node->Data;
    delete node;
    node = next;
  }
  SysExChain = nullptr;
  numSysExMessages_ = 0;
  return 0;
}

/// Moves the reference to the first node; false for an empty chain.
bool TSysExList::FindFirst(R_SYSEX_NODE*& reference) {
  if (reference == nullptr) return false;
  while (reference->Prev != nullptr) reference = reference->Prev;
  return true;
}

/// Moves the reference to the last node; false for an empty chain.
bool TSysExList::FindLast(R_SYSEX_NODE*& reference) {
  if (reference == nullptr) return false;
  while (reference->Next != nullptr) reference = reference->Next;
  return true;
}

std::string SysExToHex(const uint8_t* data, uint32_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "$";
  if (data == nullptr) return text;
  text.reserve(1 + static_cast<size_t>(count) * 3);
  for (uint32_t i = 0; i < count; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
    text += ' ';
  }
  return text;
}

}  // namespace zelbrin
