#include "engine/ExactSongTime.h"

#include <algorithm>

#include "song/TickTime_p.h"

namespace zelbrin {

namespace {
constexpr R_TEMPO kDefault{0, 0, 500000, 120};
}

int64_t SongClockNs::At(const TSMF& song, uint32_t ticks) {
  // A song without a division has no measurable time, as its ms times say.
  if (song.Division == 0) return 0;
  const R_TEMPO* map = song.TempoList.TempoFirst();
  const auto count = static_cast<uint32_t>(song.TempoStarts.size());
  ScaledTime start = 0;
  const R_TEMPO* segment = &kDefault;
  if (map != nullptr && count > 0) {
    const auto holds = [&](uint32_t i) {
      return (i == 0 || map[i].AbsTicks <= ticks) && (i + 1 == count || ticks < map[i + 1].AbsTicks);
    };
    // Several tracks share one clock and take turns, so their positions jump to and fro: the
    // segment of the last call and the one after it are the usual answers, a search the rest.
    if (index_ >= count || !holds(index_)) {
      if (index_ + 1 < count && holds(index_ + 1)) {
        ++index_;
      } else {
        const R_TEMPO* after = std::upper_bound(map + 1, map + count, ticks,
                                                [](uint32_t t, const R_TEMPO& e) { return t < e.AbsTicks; });
        index_ = static_cast<uint32_t>(after - map) - 1;
      }
    }
    segment = &map[index_];
    start = song.TempoStarts[index_];
  }
  // start is in us times the division; times 1000 over the division gives ns.
  const ScaledTime scaled =
      SegmentClock(segment->AbsTicks, segment->Tempo, song.Division, start).ScaledAt(ticks);
  return static_cast<int64_t>(SegmentClock::RoundedQuotient(scaled * 1000, song.Division));
}

}  // namespace zelbrin
