// PLACEHOLDER: replaced by the SysEx-list implementation.
#include "song/SysExlist.h"
namespace zelbrin {
bool TSysExList::AddSysEx(const uint8_t*&, uint32_t, uint32_t, const uint8_t*) { return false; }
int TSysExList::DestroyChain() { return 0; }
bool TSysExList::FindFirst(R_SYSEX_NODE*&) { return false; }
bool TSysExList::FindLast(R_SYSEX_NODE*&) { return false; }
std::string SysExToHex(const uint8_t*, uint32_t) { return {}; }
}  // namespace zelbrin
