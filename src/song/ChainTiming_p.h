#pragma once
// The segment walk shared by the time passes of the text chains and the SysEx chain.
#include <cstdint>

#include "song/SongTypes.h"
#include "song/TickTime_p.h"

namespace zelbrin {

/// A song whose tempo map has no storage plays at the default tempo from its start.
inline constexpr R_TEMPO kDefaultTempo{0, 0, 500000, 120};

/// Times every node from first on: for each tempo segment in order, the nodes up to its end (the
/// next segment's start; 0x7FFFFFFF for the last one) are timed from it by setTime(node, segment,
/// exact segment start).
/// Chain order, not tick order, decides: a node behind its segment's start is timed from the
/// segment it is met in, and nodes beyond the last segment's end keep their time.
template <typename Node, typename SetTime>
void TimeChainBySegments(Node* first, const R_TEMPO* tempoMap, SetTime setTime) {
  constexpr uint32_t kLastSegmentEnd = 0x7FFFFFFF;
  if (tempoMap == nullptr) tempoMap = &kDefaultTempo;
  Node* node = first;
  ScaledTime start = FirstSegmentStart(*tempoMap);
  for (const R_TEMPO* segment = tempoMap; node != nullptr && segment->Tempo != 0; ++segment) {
    const bool last = segment == &kDefaultTempo || segment[1].Tempo == 0;
    const uint32_t end = last ? kLastSegmentEnd : segment[1].AbsTicks;
    for (; node != nullptr && node->AbsTicks <= end; node = node->Next) setTime(node, *segment, start);
    if (last) break;
    start = NextSegmentStart(*segment, start, segment[1]);
  }
}

}  // namespace zelbrin
