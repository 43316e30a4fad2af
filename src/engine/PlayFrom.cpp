/*
 * Walks the SysEx chain node by node and stops at the first whose AbsTime reaches ms.
 */
#include "engine/PlayFrom.h"

#include "song/ReadWriteSMF.h"

namespace zelbrin {

R_SYSEX_NODE* FirstSysExFrom(const TSMF& song, uint32_t ms) {
  R_SYSEX_NODE* node = song.MySysExList.SysExChain;
  TSysExList::FindFirst(node);
  while (node != nullptr && node->AbsTime < ms) node = node->Next;
  return node;
}

}  // namespace zelbrin
