/*
 * Recognises the SysEx messages that reset a synth, builds such messages, and settles which reset
 * a song calls for. EffectiveReset passes a fixed choice through; for FromFile it has FirstResetOf
 * walk the song's SysEx chain and test the nodes with ResetKindOf until one matches. Matching goes
 * by the leading bytes, so a message from ResetBytes is recognised as the kind it was built for.
 */
#include "engine/ResetChoice.h"

#include <initializer_list>

namespace zelbrin {
namespace {

// -1 matches any byte, such as a device id.
bool StartsWith(const uint8_t* data, uint32_t size, std::initializer_list<int> bytes) {
  // Must come before the loop, which reads data[i] for each pattern byte that is not a wildcard.
  if (size < bytes.size()) return false;
  uint32_t i = 0;
  for (int b : bytes) {
    if (b >= 0 && data[i] != b) return false;
    ++i;
  }
  return true;
}

}  // namespace

std::optional<ResetKind> ResetKindNamed(std::string_view name) {
  // A kind missing from this list cannot be found by name, so a new one has to be added here too.
  for (ResetKind kind :
       {ResetKind::None, ResetKind::Gm, ResetKind::Gm2, ResetKind::Gs, ResetKind::Xg, ResetKind::FromFile}) {
    if (name == ResetKindName(kind)) return kind;
  }
  return std::nullopt;
}

const char* ResetKindName(ResetKind kind) {
  switch (kind) {
    case ResetKind::None:
      return "none";
    case ResetKind::Gm:
      return "gm";
    case ResetKind::Gm2:
      return "gm2";
    case ResetKind::Gs:
      return "gs";
    case ResetKind::Xg:
      return "xg";
    case ResetKind::FromFile:
      return "file";
  }
  return "gm";
}

ResetKind ResetKindOf(const uint8_t* data, uint32_t size) {
  constexpr int any = -1;
  if (data == nullptr) return ResetKind::None;
  if (StartsWith(data, size, {0xF0, 0x7E, any, 0x09, 0x01})) return ResetKind::Gm;
  if (StartsWith(data, size, {0xF0, 0x7E, any, 0x09, 0x03})) return ResetKind::Gm2;
  // GS Reset, and the mode set of the modules that play GS and their own maps.
  if (StartsWith(data, size, {0xF0, 0x41, any, 0x42, 0x12, 0x40, 0x00, 0x7F}) ||
      StartsWith(data, size, {0xF0, 0x41, any, 0x42, 0x12, 0x00, 0x00, 0x7F}))
    return ResetKind::Gs;
  // XG System On and XG All Parameter Reset.
  if (StartsWith(data, size, {0xF0, 0x43, any, 0x4C, 0x00, 0x00}) && size > 6 &&
      (data[6] == 0x7E || data[6] == 0x7F))
    return ResetKind::Xg;
  return ResetKind::None;
}

ResetKind FirstResetOf(const TSMF& song) {
  R_SYSEX_NODE* node = song.MySysExList.SysExChain;
  if (node == nullptr || !TSysExList::FindFirst(node)) return ResetKind::None;
  for (; node != nullptr; node = node->Next) {
    if (const ResetKind kind = ResetKindOf(node->Data, node->Size); kind != ResetKind::None) return kind;
  }
  return ResetKind::None;
}

std::vector<uint8_t> ResetBytes(ResetKind kind) {
  switch (kind) {
    case ResetKind::Gm:
      return {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    case ResetKind::Gm2:
      return {0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7};
    case ResetKind::Gs:
      // The byte before F7 is the checksum over address and value: hex 40 + 00 + 7F + 00 is 191,
      // 191 mod 128 is 63, and 128 - 63 is 65, hex 41.
      return {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    case ResetKind::Xg:
      return {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    case ResetKind::None:
    case ResetKind::FromFile:
      break;
  }
  return {};
}

ResetKind EffectiveReset(ResetKind kind, const TSMF& song) {
  if (kind != ResetKind::FromFile) return kind;
  const ResetKind first = FirstResetOf(song);
  // FromFile never leaves this function, as ResetBytes has no message for it.
  return first == ResetKind::None ? ResetKind::Gm : first;
}

}  // namespace zelbrin
