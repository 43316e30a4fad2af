// The SysEx chain's time pass.
#include <string>

#include "song/ChainTiming_p.h"
#include "song/LoadLog.h"
#include "song/SongTypes.h"
#include "song/SysExlist.h"
#include "song/TickTime_p.h"

namespace zelbrin {

// Rewinds the member SysExChain itself, not a copy, so the timing pass begins at the first node
// wherever reading left the reference.
void TSysExList::iChainSetTime(const R_TEMPO* tempoMap, uint16_t division) {
  if (SysExChain == nullptr) return;
  while (SysExChain->Prev != nullptr) SysExChain = SysExChain->Prev;
  // The walk supplies node, segment and start; only division has to be captured for iSetTime.
  TimeChainBySegments(SysExChain, tempoMap, [division](auto* node, const R_TEMPO& segment, ScaledTime start) {
    iSetTime(node, segment, start, division);
  });
}

void TSysExList::iSetTime(R_SYSEX_NODE* node, const R_TEMPO& segment, ScaledTime start, uint16_t division) {
  // This check only reports, and only while StressTestRunning is set: an early node still gets its
  // AbsTime below.
  if (node->AbsTicks < segment.AbsTicks && StressTestRunning) {
    LoadLog.push_back(
        "SysExlist line 201 File Error - iSetTime :  ERROR in \"calculate_AbsTime\"\r  AbsTicks:   " +
        std::to_string(node->AbsTicks) + "\r\n" + "  TicksOffset: " + std::to_string(segment.AbsTicks) +
        "\r\n" + "  TimeOffset: " + std::to_string(segment.AbsTime));
  }
  // The clock counts from start, not from segment.AbsTime, which serves the log text alone.
  node->AbsTime = SegmentClock(segment.AbsTicks, segment.Tempo, division, start).TimeAt(node->AbsTicks);
}

}  // namespace zelbrin
