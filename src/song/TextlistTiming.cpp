// The text chains' time pass.
#include <string>

#include "song/LoadLog.h"
#include "song/SongTypes.h"
#include "song/Textlist.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

// A song whose tempo map has no storage plays at the default tempo from its start.
constexpr R_TEMPO kDefaultTempo{0, 0, 500000, 120};
// End of the last segment: nodes beyond it keep their time.
constexpr uint32_t kLastSegmentEnd = 0x7FFFFFFF;

}  // namespace

void TTextList::ChainSetTime(R_TEXT_NODE*& chain, const R_TEMPO* tempoMap, uint16_t division) {
  if (chain == nullptr) return;
  while (chain->Prev != nullptr) chain = chain->Prev;
  if (tempoMap == nullptr) tempoMap = &kDefaultTempo;
  R_TEXT_NODE* node = chain;
  // Chain order, not tick order, decides: a node behind its segment's start is timed from the
  // segment it is met in.
  for (const R_TEMPO* segment = tempoMap; node != nullptr && segment->Tempo != 0; ++segment) {
    const bool last = segment == &kDefaultTempo || segment[1].Tempo == 0;
    const uint32_t end = last ? kLastSegmentEnd : segment[1].AbsTicks;
    for (; node != nullptr && node->AbsTicks <= end; node = node->Next)
      iListSetTime(node, *segment, division);
    if (last) break;
  }
}

void TTextList::iListSetTime(R_TEXT_NODE* node, const R_TEMPO& segment, uint16_t division) {
  if (node->AbsTicks < segment.AbsTicks && StressTestRunning) {
    LoadLog.push_back(
        "Textlist line 353 File Error - iListSetTime :  ERROR in \"calculate_AbsTime\"\rAbsTicks:   " +
        std::to_string(node->AbsTicks) + "\r" + "TicksOffset: " + std::to_string(segment.AbsTicks) + "\r" +
        "TimeOffset: " + std::to_string(segment.AbsTime) + "\r");
  }
  node->AbsTime =
      calculate_AbsTime(node->AbsTicks, segment.Tempo, segment.AbsTicks, division, segment.AbsTime);
}

}  // namespace zelbrin
