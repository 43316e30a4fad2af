// PLACEHOLDER: replaced by the song's time pass.
#include "song/ReadWriteSMF.h"
namespace zelbrin {
void TSMF::iCalcTempoTimes() {}
void TSMF::iCalcTrackTimes(R_ONE_TRACK&) {}
void TSMF::iCalcTotalTime() {}
void TSMF::iCalcTotalTicks() {}
}  // namespace zelbrin
