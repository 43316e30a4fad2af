// The text chains' time pass.
#include <string>

#include "song/ChainTiming_p.h"
#include "song/LoadLog.h"
#include "song/SongTypes.h"
#include "song/Textlist.h"
#include "song/TickTime_p.h"

namespace zelbrin {

// Rewinds the caller's own reference to the chain's head, then hands TimeChainBySegments a
// callback that times a node from the exact, unrounded start of its tempo segment.
void TTextList::ChainSetTime(R_TEXT_NODE*& chain, const R_TEMPO* tempoMap, uint16_t division) {
  if (chain == nullptr) return;
  while (chain->Prev != nullptr) chain = chain->Prev;
  TimeChainBySegments(chain, tempoMap, [division](auto* node, const R_TEMPO& segment, ScaledTime start) {
    iListSetTime(node, segment, start, division);
  });
}

void TTextList::iListSetTime(R_TEXT_NODE* node, const R_TEMPO& segment, ScaledTime start, uint16_t division) {
  // A node ahead of its segment is still timed below, by a negative distance; the stress test
  // merely logs it.
  if (node->AbsTicks < segment.AbsTicks && StressTestRunning) {
    LoadLog.push_back(
        "Textlist line 353 File Error - iListSetTime :  ERROR in \"calculate_AbsTime\"\rAbsTicks:   " +
        std::to_string(node->AbsTicks) + "\r" + "TicksOffset: " + std::to_string(segment.AbsTicks) + "\r" +
        "TimeOffset: " + std::to_string(segment.AbsTime) + "\r");
  }
  // With segment tick and start 0, tempo 500000 and division 480, tick 720 gives 360000000 /
  // 480000 = 750 ms; division 0 gives 0 whatever the start.
  node->AbsTime = SegmentClock(segment.AbsTicks, segment.Tempo, division, start).TimeAt(node->AbsTicks);
}

}  // namespace zelbrin
