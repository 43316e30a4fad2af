// PLACEHOLDER: replaced by the SysEx chain's time pass.
#include "song/SongTypes.h"
#include "song/SysExlist.h"
namespace zelbrin {
void TSysExList::iChainSetTime(const R_TEMPO*, uint16_t) {}
void TSysExList::iSetTime(R_SYSEX_NODE*, const R_TEMPO&, uint16_t) {}
}  // namespace zelbrin
