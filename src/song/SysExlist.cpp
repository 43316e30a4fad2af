#include "song/SysExlist.h"

#include <cstring>
#include <new>

#include "song/SmfBytes_p.h"

namespace zelbrin {

bool TSysExList::AddSysEx(const uint8_t*& cursor, uint32_t ticks, uint32_t len, const uint8_t* last) {
  // The message never reaches beyond its declared length: whatever follows it belongs to the
  // next events. A length beyond the image leaves the cursor just past the last byte.
  const uint64_t left = cursor > last ? 0 : static_cast<uint64_t>(last - cursor) + 1;
  const uint64_t window = len < left ? len : left;
  const uint8_t* const start = cursor;
  cursor = len < left ? cursor + len : last + 1;
  if (len < 2 || window == 0) return false;
  const auto* eox = static_cast<const uint8_t*>(std::memchr(start, 0xF7, window));
  // No F7 inside the length: not a message that can be sent. F0 F7 alone carries nothing; it is
  // dropped here so that the writer never has to write one.
  if (eox == nullptr || eox == start) return false;
  const uint32_t k = static_cast<uint32_t>(eox - start);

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
  std::memcpy(node->Data + 1, start, k);
  node->Data[k + 1] = 0xF7;

  if (SysExChain != nullptr) {
    // Readers keep the reference on the node appended last; link behind whatever it points at.
    node->Prev = SysExChain;
    node->Next = SysExChain->Next;
    if (node->Next != nullptr) node->Next->Prev = node;
    SysExChain->Next = node;
  }
  SysExChain = node;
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
  std::string text = "$";
  if (data == nullptr) return text;
  text.reserve(1 + static_cast<size_t>(count) * 3);
  for (uint32_t i = 0; i < count; ++i) {
    text += HexText(data[i], 2);
    text += ' ';
  }
  return text;
}

}  // namespace zelbrin
